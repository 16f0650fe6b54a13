// Golden files: the expected bytes of a rendering, kept under tests/golden/.
// With VARNO_UPDATE_GOLDEN=1 in the environment every golden test writes what
// it got into its file before it compares, so one run rewrites them all; the
// diff is then reviewed like any change.
#ifndef VARNO_TESTS_HELPERS_GOLDEN_H
#define VARNO_TESTS_HELPERS_GOLDEN_H

#include <string>
#include <string_view>

namespace bbs {

// A file under tests/golden/ in the source tree.
std::string goldenPath(std::string_view name);

// Whether this run rewrites the golden files (VARNO_UPDATE_GOLDEN=1).
bool updatingGolden();

// The golden file's bytes ("" when missing), after `actual` has been
// written into it when this run rewrites them.
std::string golden(std::string_view name, std::string_view actual);

}  // namespace bbs

#endif
