# Writes TARGET as SOURCE compressed the way Debian wants its manual pages and
# changelogs: gzip -9n, so the bytes never depend on the build's time or name.
# With VERSION set, the source field of a manual page's .TH line ("VARNO ...")
# becomes "VARNO VERSION", so the pages show the version the programs print;
# with BINDIR set, the page's string bindir (".ds bindir ...", the programs'
# directory its examples name) becomes BINDIR, where they are installed.
#   cmake -DSOURCE=docs/man/varno.1 -DTARGET=varno.1.gz [-DVERSION=1.0.0]
#         [-DBINDIR=/usr/bin] -DGZIP=/usr/bin/gzip -P gzip_file.cmake
foreach(required SOURCE TARGET GZIP)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "gzip_file.cmake: ${required} is not set")
  endif()
endforeach()

set(plain "${TARGET}.plain")
if(DEFINED VERSION)
  file(READ "${SOURCE}" text)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"VARNO[^\"\n]*\"" "\\1\"VARNO ${VERSION}\"" text "${text}")
  if(NOT text MATCHES "^\\.TH [^\n]*\"VARNO ${VERSION}\"")
    message(FATAL_ERROR "gzip_file.cmake: ${SOURCE} does not start with a .TH line naming VARNO")
  endif()
  if(DEFINED BINDIR)
    string(REGEX REPLACE "\n\\.ds bindir [^\n]*" "\n.ds bindir ${BINDIR}" text "${text}")
  endif()
  file(WRITE "${plain}" "${text}")
else()
  configure_file("${SOURCE}" "${plain}" COPYONLY)
endif()

execute_process(COMMAND "${GZIP}" -9n -c "${plain}" OUTPUT_FILE "${TARGET}" RESULT_VARIABLE status)
file(REMOVE "${plain}")
if(NOT status EQUAL 0)
  file(REMOVE "${TARGET}")
  message(FATAL_ERROR "gzip_file.cmake: gzip failed on ${SOURCE}: ${status}")
endif()
