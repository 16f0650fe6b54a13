// Symbolic links resolved name by name, with root's rule for following them.
#include "platform/link_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace link_path {
namespace {

constexpr int kMostLinks = 40;  // as the kernel: more is taken for a loop

// The names of a host path in order; empty names and "." dropped.
void prependNames(std::string_view path, std::deque<std::string>* names) {
  std::vector<std::string> found;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string_view name = path.substr(start, i - start);
    if (!name.empty() && name != ".") found.emplace_back(name);
    start = i + 1;
  }
  names->insert(names->begin(), found.begin(), found.end());
}

// A link is trusted when root owns it, or when whoever owns it also owns
// what it points to: then it gives its owner nothing they did not have.
bool mayFollow(const std::string& link, const struct stat& linkInfo) {
  if (linkInfo.st_uid == 0) return true;
  struct stat pointedTo;
  return stat(link.c_str(), &pointedTo) == 0 && pointedTo.st_uid == linkInfo.st_uid;
}

bool readLink(const std::string& link, std::string* text) {
  std::vector<char> buffer(4096);
  ssize_t got = readlink(link.c_str(), buffer.data(), buffer.size());
  if (got < 0 || static_cast<size_t>(got) == buffer.size()) return false;
  text->assign(buffer.data(), static_cast<size_t>(got));
  return true;
}

}  // namespace

bool checksLinks() { return geteuid() == 0; }

std::string workingDirectory() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

Status resolve(std::string_view dosPath, const std::string& host, std::string* target) {
  std::string done = host.starts_with('/') ? "" : workingDirectory();  // "" is "/"
  if (done == "/") done.clear();
  std::deque<std::string> names;
  prependNames(host, &names);
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      done = done.empty() ? done : done.substr(0, done.find_last_of('/'));
      continue;
    }
    std::string next = done + "/" + name;
    struct stat info;
    if (lstat(next.c_str(), &info) != 0) {
      if (errno == ENOENT && names.empty()) {
        *target = std::move(next);  // to be made
        return Status::success();
      }
      return Status::error(errno == ENOENT ? kPathNotFound : dosErrorFromErrno(errno, false), dosPath, next);
    }
    if (!S_ISLNK(info.st_mode)) {
      done = std::move(next);
      continue;
    }
    std::string text;
    if (++links > kMostLinks) return Status::error(kPathNotFound, dosPath, next);
    if (checksLinks() && !mayFollow(next, info)) return Status::error(kAccessDenied, dosPath, next);
    if (!readLink(next, &text)) return Status::error(kPathNotFound, dosPath, next);
    if (text.starts_with('/')) done.clear();
    prependNames(text, &names);
  }
  *target = done.empty() ? "/" : done;
  return Status::success();
}

int openResolved(const std::string& target, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd = syscall(SYS_openat2, AT_FDCWD, target.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  // Kernels before 5.6 (or a filter that forbids the call): at least the
  // last name must not have become a link.
  return ::open(target.c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace link_path
