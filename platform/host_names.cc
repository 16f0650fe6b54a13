/*
 * Splits and joins paths purely as text, so "." and ".." pass through like other names.
 */
#include "platform/host_names.h"

std::string joinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // Without the test for 0, "/x" would give "", which joinPath() treats as the current directory.
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The views point into path's characters, which must outlive the result.
std::vector<std::string_view> namesIn(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> names;
  // Room for them all at once: no more names than separators, and one.
  size_t most = 1;
  for (char c : path) most += separators.find(c) != std::string_view::npos;
  names.reserve(most);
  size_t start = 0;
  // The step past the end closes the last name: in "a/b", i = 3 adds "b".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && separators.find(path[i]) == std::string_view::npos) continue;
    if (i > start) names.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return names;
}
