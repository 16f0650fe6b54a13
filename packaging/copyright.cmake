# Writes TARGET, the package's copyright file in Debian's machine-readable
# format, from LICENSE: the licence is kept in one file, and the package says
# the same as the repository.
#   cmake -DLICENSE=LICENSE -DTARGET=copyright -P copyright.cmake
file(READ "${LICENSE}" licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holderLine "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" start)
if(holder STREQUAL "" OR start LESS 0)
  message(FATAL_ERROR "copyright.cmake: ${LICENSE} lacks its copyright line or its text")
endif()

# In a control field every line of the text starts with a space, and an empty
# line is written as " ." (Debian's control syntax).
string(SUBSTRING "${licence}" ${start} -1 text)
string(STRIP "${text}" text)
string(REPLACE "\n" "\n " text " ${text}")
string(REPLACE "\n \n" "\n .\n" text "${text}")

file(WRITE "${TARGET}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: varno\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${text}\n")
