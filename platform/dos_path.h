// A DOS path taken apart, before any file is looked at (as VARNO.CFG and the
// operator write it):
//  - a leading drive "X:" stands for the directory in $VARNO_DRIVE_X (the
//    letter upper-cased); C: is "/" when its variable is not set, any other
//    drive without one does not exist (3, path not found);
//  - a path from the root without a drive ("\", "\MISC\") is on the
//    current drive, C:, as on DOS;
//  - "\" and "/" both separate names; empty names are dropped;
//  - without a leading separator the path is relative to the current
//    directory, or to the drive's directory when it has a drive;
//  - in a path with a drive or from the root, ".." goes back one name and
//    stays at the drive's root when there is none to go back.
// The names are then looked up one by one (platform/path_walk.h).
#ifndef VARNO_PLATFORM_DOS_PATH_H
#define VARNO_PLATFORM_DOS_PATH_H

#include <string>
#include <string_view>
#include <vector>

// How a path is written: as VARNO.CFG writes it (drives, both separators,
// names without regard to case), or as a Linux path, which is used as it
// is given (varnoview's FILE and --output without a drive).
enum class PathStyle { dos, host };

// The style of a path a user gives on the command line: a drive letter and
// a colon make it a DOS path, anything else is a Linux path.
PathStyle styleOfArgument(std::string_view path);

struct DosPath {
  // The host directory the names start from: a drive's directory, or "" for
  // the current directory.
  std::string start;
  // Whether the path has a drive or starts at the root: then ".." stays on
  // the drive.
  bool onDrive = false;
  std::vector<std::string_view> names;  // into the parsed text
};

// Takes dosPath apart; false for a drive that does not exist.
bool parseDosPath(std::string_view dosPath, DosPath* path);

// The DOS path of an absolute host path, on the drive whose directory holds
// it (the deepest such directory): C:\RG\MISC\VARNO.ASC for
// /srv/bbs/RG/MISC/VARNO.ASC with VARNO_DRIVE_C=/srv/bbs; "" when no drive
// holds it.
std::string dosFormOf(std::string_view hostPath);

#endif
