// DOS paths to host paths: drives, both separators, names found without
// regard to case, and NUL.
#include "platform/dos_path.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/directory_names.h"
#include "platform/host_file.h"
#include "platform/link_path.h"

namespace {

using host_file::equalIgnoringCase;
using host_file::isDirectory;
using host_file::joinPath;
using host_file::kNullDevice;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The directory of drive letter: $VARNO_DRIVE_X, or "/" for C: when that is
// not set. False for a drive that does not exist.
bool driveDirectory(char letter, std::string* directory) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string variable = std::string("VARNO_DRIVE_") + letter;
  const char* value = std::getenv(variable.c_str());
  if (value && *value) {
    *directory = value;
    return true;
  }
  *directory = "/";
  return letter == 'C';
}

// The directory a DOS path starts from, and the names after it: a drive's
// directory, the current drive's (C:) for a path from the root, or "" for
// the current directory. False when the path names a drive that does not
// exist.
bool startDirectory(std::string_view* path, std::string* base) {
  base->clear();
  if (path->size() >= 2 && (*path)[1] == ':' && std::isalpha(static_cast<unsigned char>((*path)[0]))) {
    char letter = (*path)[0];
    path->remove_prefix(2);
    return driveDirectory(letter, base);
  }
  if (!path->empty() && isSeparator((*path)[0])) return driveDirectory('C', base);
  return true;
}

std::vector<std::string_view> splitNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      if (i > start) names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

}  // namespace

Status mapDosPath(std::string_view dosPath, std::string* host) {
  std::string_view rest = dosPath;
  std::string directory;
  if (!startDirectory(&rest, &directory)) {
    host->clear();
    return Status::error(kPathNotFound, dosPath, "");
  }
  bool fromRoot = !directory.empty();
  std::vector<std::string_view> names = splitNames(rest);
  std::vector<std::string> above;  // the directories passed on the way, for ".."
  *host = directory.empty() ? "." : directory;
  if (names.empty() && !isDirectory(directory)) return Status::error(kPathNotFound, dosPath, *host);
  // Whether directory is known to be one: the current directory and the
  // root always are, any directory on the way once it has been looked up.
  bool knownDirectory = directory.empty() || directory == "/";
  for (size_t i = 0; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    if (fromRoot && (names[i] == ".." || names[i] == ".")) {
      // As on DOS, ".." goes back a name and stays at the drive's root: a
      // path never leaves its drive.
      if (names[i] == ".." && !above.empty()) {
        directory = std::move(above.back());
        above.pop_back();
      }
      *host = directory;
      continue;
    }
    if (last && equalIgnoringCase(names[i], "NUL") && isDirectory(directory)) {
      *host = kNullDevice;
      return Status::success();
    }
    // ".\" on the way names the directory itself: nothing to look up (the
    // data path ".\" would otherwise cost every listing's open a stat).
    if (!last && knownDirectory && names[i] == ".") {
      *host = directory = joinPath(directory, names[i]);
      continue;
    }
    struct stat info;
    std::string next;
    int err = host_file::lookUpName(directory, names[i], &next, &info);
    *host = next;
    if (err == 0 && !last && !S_ISDIR(info.st_mode)) err = ENOTDIR;
    if (err != 0) {
      for (size_t j = i + 1; j < names.size(); ++j) *host = joinPath(*host, names[j]);
      int code = dosErrorFromErrno(err, false);
      if (err == ENOENT) code = last && isDirectory(directory) ? kFileNotFound : kPathNotFound;
      return Status::error(code, dosPath, *host);
    }
    above.push_back(std::move(directory));
    directory = next;
    knownDirectory = true;
  }
  return Status::success();
}

std::string currentHostDirectory() {
  std::string here = link_path::workingDirectory();
  return here.empty() ? "." : here;
}
