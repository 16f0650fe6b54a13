/*
 * Makes throw-away directories for tests and reads and writes whole files in them. A TempDir picks
 * its base once, in the constructor, and its file methods resolve names below that path before
 * using readFile(), writeFile() or the filesystem library. InDirectory changes the current
 * directory of the whole process, so its objects must end in the reverse order of their making.
 */
#include "tests/helpers/temp_dir.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace bbs {

namespace {

// True when every directory from the root down to `path` lets any user pass.
bool everyoneMayEnter(const fs::path& path) {
  fs::path walked;
  // Checks each prefix in turn: for /root/tmp it looks at /, /root and /root/tmp, and a 0700 /root
  // makes the answer false.
  for (const fs::path& part : fs::absolute(path)) {
    walked /= part;
    struct stat info;
    if (stat(walked.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// $TMPDIR when set and open to every user (the tests that run a program as
// another user need to reach their tree), else /tmp.
std::string temporaryBase() {
  const char* base = std::getenv("TMPDIR");
  if (base != nullptr && *base != '\0' && everyoneMayEnter(base)) return base;
  return "/tmp";
}

}  // namespace

TempDir::TempDir() {
  std::string name = temporaryBase() + "/varno-test-XXXXXX";
  // mkdtemp replaces the X's inside name itself and creates the directory with mode 0700. Without
  // a directory no test can go on, hence the abort.
  if (mkdtemp(name.data()) == nullptr) std::abort();
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  fs::path file = *this / relative;
  fs::create_directories(file.parent_path());
  writeFile(file.string(), bytes);
}

std::string TempDir::read(std::string_view relative) const { return readFile(*this / relative); }

bool TempDir::exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(*this / relative, ignored);
}

void TempDir::makeDirectory(std::string_view relative) const { fs::create_directories(*this / relative); }

void TempDir::replaceByDirectory(std::string_view relative) const {
  // Removing a name that does not exist is no error, so this also works where nothing was.
  fs::remove_all(*this / relative);
  makeDirectory(relative);
}

std::vector<std::string> TempDir::list(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code ignored;
  // A directory that cannot be opened gives an empty list. The order of iteration is unspecified,
  // so the names are sorted below.
  for (const auto& entry : fs::directory_iterator(relative.empty() ? path_ : *this / relative, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::openToEveryone() const {
  chmod(path_.c_str(), 0777);
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    // The owner's write bit decides for files: 0644 becomes 0666, while 0444 and 0000 stay, so a
    // test's unwritable files remain so.
    if (S_ISDIR(info.st_mode)) {
      chmod(entry.path().c_str(), 0777);
    } else if (info.st_mode & S_IWUSR) {
      chmod(entry.path().c_str(), 0666);
    }
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // From a file that did not open nothing is inserted, which leaves the result empty.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The stream closes on return, so a readFile() right after sees all the bytes.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

InDirectory::InDirectory(const std::string& path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr || chdir(path.c_str()) != 0) std::abort();
  previous_ = buffer;
}

InDirectory::~InDirectory() {
  // Going on in the wrong directory would mislead every later relative path.
  if (chdir(previous_.c_str()) != 0) std::abort();
}

}  // namespace bbs
