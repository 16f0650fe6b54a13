/*
 * Maps a name to a file in the source tree and reads it back from disk, after overwriting it in an
 * updating run.
 */
#include "tests/helpers/golden.h"

#include <cstdlib>

#include "tests/helpers/temp_dir.h"

namespace bbs {

std::string goldenPath(std::string_view name) {
  return std::string(VARNO_SOURCE_DIR) + "/tests/golden/" + std::string(name);
}

bool updatingGolden() {
  const char* value = std::getenv("VARNO_UPDATE_GOLDEN");
  // Only the exact value 1 counts: "true" or an empty value leaves the files alone.
  return value != nullptr && std::string_view(value) == "1";
}

std::string golden(std::string_view name, std::string_view actual) {
  if (updatingGolden()) writeFile(goldenPath(name), actual);
  return readFile(goldenPath(name));
}

}  // namespace bbs
