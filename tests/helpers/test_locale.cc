// The programs write their glyphs in the locale's character set, so every
// test and every program it starts runs in C.UTF-8 (which every Debian
// has), whatever the shell that ran the tests had; a test that wants
// another locale sets LC_ALL for its own child.
#include <stdlib.h>

namespace {

const bool kInUtf8 = [] { return setenv("LC_ALL", "C.UTF-8", 1) == 0; }();

}  // namespace
