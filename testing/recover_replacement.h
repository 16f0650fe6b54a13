// The recovery of a replaced file that no one reads now, for the tests
// that cut a replacement off and then look at what the next run finds.
#ifndef VARNO_TESTING_RECOVER_REPLACEMENT_H
#define VARNO_TESTING_RECOVER_REPLACEMENT_H

#include <string_view>

#include "platform/status.h"

// Opens the file that dosPath names for reading, recovers it under its
// lock as a run does before it reads the file (recoverOpenedFile in
// platform/replacement_file.h) and closes it. A path that leads to no file
// that opens is no failure here; otherwise the result is the recovery's.
Status recoverReplacement(std::string_view dosPath);

#endif
