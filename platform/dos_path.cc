// DOS paths taken apart: drives and both separators.
#include "platform/dos_path.h"

#include <cctype>
#include <cstdlib>

#include "platform/host_names.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The directory of drive letter: $VARNO_DRIVE_X, or "/" for C: when that is
// not set. False for a drive that does not exist.
bool driveDirectory(char letter, std::string* directory) {
  // The cast keeps a byte above 127 from reaching toupper as a negative number, which is
  // undefined.
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string variable = std::string("VARNO_DRIVE_") + letter;
  const char* value = std::getenv(variable.c_str());
  // A variable set to the empty string counts as not set, so C: is still "/" then.
  if (value && *value) {
    *directory = value;
    return true;
  }
  *directory = "/";
  return letter == 'C';
}

}  // namespace

PathStyle styleOfArgument(std::string_view path) {
  bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  return drive ? PathStyle::dos : PathStyle::host;
}

bool parseDosPath(std::string_view dosPath, DosPath* path) {
  *path = DosPath{};
  std::string_view rest = dosPath;
  bool known = true;
  // The drive is cut off before the names are split: "D:MISC\A.TXT" gives MISC and A.TXT, just as
  // "D:\MISC\A.TXT" does.
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    known = driveDirectory(rest[0], &path->start);
    rest.remove_prefix(2);
    path->onDrive = true;
  } else if (!rest.empty() && isSeparator(rest[0])) {
    known = driveDirectory('C', &path->start);
    path->onDrive = true;
  }
  // The names are filled in even when the drive does not exist, so callers have to go by the
  // result.
  path->names = namesIn(rest, "\\/");
  return known;
}

std::string dosFormOf(std::string_view hostPath) {
  if (!hostPath.starts_with('/')) return "";
  std::string form;
  size_t deepest = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string directory;
    if (!driveDirectory(letter, &directory) || !directory.starts_with('/')) continue;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    size_t length = directory == "/" ? 0 : directory.size();
    // The match has to end at a name's end: /srv/bbs holds /srv/bbs/RG but not /srv/bbs2. A host
    // path shorter than the directory fails the first comparison, so hostPath[length] is not read
    // past its end.
    bool holds = hostPath.substr(0, length) == std::string_view(directory).substr(0, length) &&
                 (hostPath.size() == length || hostPath[length] == '/');
    // Of two drives on the same directory the earlier letter stays, as an equal length does not
    // replace it.
    if (!holds || (!form.empty() && length <= deepest)) continue;
    deepest = length;
    form = std::string(1, letter) + ":";
    for (std::string_view name : namesIn(hostPath.substr(length))) form += "\\" + std::string(name);
    // No names were added, so the path is the drive's directory itself and becomes "C:\".
    if (form.size() == 2) form += "\\";
  }
  return form;
}
