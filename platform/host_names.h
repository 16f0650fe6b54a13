// Names and host paths as strings, for lookups and error lines only: no
// file is reached by these paths (see platform/path_walk.h).
#ifndef VARNO_PLATFORM_HOST_NAMES_H
#define VARNO_PLATFORM_HOST_NAMES_H

#include <string>
#include <string_view>
#include <vector>

// What "NUL" in an existing directory opens.
constexpr const char* kNullDevice = "/dev/null";

// Upper case for the 26 ASCII letters only, as DOS folds names, without a
// branch: bit 5 off for a-z.
inline char foldedCase(char c) { return static_cast<char>(c & ~((c >= 'a' && c <= 'z') << 5)); }

// Whether two names are the same without regard to case (foldedCase()).
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldedCase(a[i]) != foldedCase(b[i])) return false;
  }
  return true;
}

// A name that no file can have: one holding a NUL byte, which the system
// would take for the name's end.
inline bool namesNoFile(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// The names of a path between its separators (any of separators), empty
// ones dropped: "a//b/" is "a", "b".
std::vector<std::string_view> namesIn(std::string_view path, std::string_view separators = "/");

// A name in a host directory ("" is the current one, where the name stands
// alone), with one separator between them.
std::string joinPath(const std::string& directory, std::string_view name);

// The directory part of an absolute host path ("/" for "/x").
std::string directoryOf(const std::string& path);

#endif
