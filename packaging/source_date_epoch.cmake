# The time a release's files carry in the package, as Debian's reproducible
# builds take it: the date of the newest released version in CHANGELOG.md
# (the "## [1.0.0] - 2026-12-24" line below Unreleased), at midnight UTC, the
# same moment as the package changelog's trailer. Seconds since 1970.
#   varno_source_date_epoch(${CMAKE_SOURCE_DIR}/CHANGELOG.md epoch)
function(varno_source_date_epoch changelog result)
  file(STRINGS "${changelog}" dates REGEX "^## \\[[^]]+\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]")
  list(LENGTH dates count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${changelog} names no released version with its date")
  endif()
  list(GET dates 0 newest)
  string(REGEX REPLACE "^.* - ([0-9]+)-([0-9]+)-([0-9]+).*$" "\\1;\\2;\\3" day "${newest}")
  list(GET day 0 y)
  list(GET day 1 m)
  list(GET day 2 d)
  # Days from 1970-01-01 to the date in the proleptic Gregorian calendar,
  # counted in years that start on 1 March, so that a leap day ends its year.
  math(EXPR m "1${m} - 100")
  math(EXPR d "1${d} - 100")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ((${m} + 9) % 12) + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR seconds "(${era} * 146097 + ${doe} - 719468) * 86400")
  set(${result} ${seconds} PARENT_SCOPE)
endfunction()
