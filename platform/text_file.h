// Files read whole (VARNO.CFG) and the probes of the configuration program,
// through DOS paths (platform/dos_path.h).
#ifndef VARNO_PLATFORM_TEXT_FILE_H
#define VARNO_PLATFORM_TEXT_FILE_H

#include <string>
#include <string_view>

#include "platform/status.h"

// Opens a text file for reading and reads all of it. A directory fails with 5.
// *opened, when given, tells a failed open (the file is as good as missing)
// from a read or close that failed after it.
Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened = nullptr);

// Opens a file for reading only and closes it again: the probes of the
// configuration program. "NUL" opens in every existing directory.
bool probeFile(std::string_view dosPath);

#endif
