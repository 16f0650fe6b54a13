// The platform layer: every file operation of the programs goes through
// here. Paths arrive as DOS paths (as VARNO.CFG and the operator write them)
// and are mapped to host paths; failures come back as a Status with the DOS
// error number and both paths.
//
// DOS path to host path:
//  - a leading drive "X:" stands for the directory in $VARNO_DRIVE_X (the
//    letter upper-cased); C: is "/" when its variable is not set, any other
//    drive without one does not exist (3, path not found);
//  - a path from the root without a drive ("\", "\MISC\") is on the
//    current drive, C:, as on DOS;
//  - "\" and "/" both separate names; empty names are dropped;
//  - without a leading separator the path is relative to the current
//    directory, or to the drive's directory when it has a drive;
//  - in a path with a drive or from the root, ".." goes back one name and
//    stays at the drive's root when there is none to go back;
//  - each name is looked up exactly, then without regard to ASCII case;
//  - "NUL" in an existing directory is the null device.
#ifndef VARNO_PLATFORM_DOS_PATH_H
#define VARNO_PLATFORM_DOS_PATH_H

#include <string>
#include <string_view>

#include "platform/status.h"

// The host path of an existing file or directory, or of the place where one
// would be created. On failure *host holds the best mapping there is (for the
// error line) and the status says 3 when a directory on the way is missing
// or is no directory, 2 when only the last name is missing.
Status mapDosPath(std::string_view dosPath, std::string* host);

// The host directory that a path without drive or leading separator starts
// from, as a message names it; "." when the system cannot tell.
std::string currentHostDirectory();

#endif
