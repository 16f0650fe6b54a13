// The generator's run from start to end: VARNO.CFG, the progress screen,
// the scan of the selected areas' listing files, the bulletin.
#ifndef VARNO_GENERATOR_RUN_H
#define VARNO_GENERATOR_RUN_H

#include <functional>
#include <string>
#include <string_view>

#include "board/config_file.h"
#include "console/console.h"
#include "board/warnings.h"
#include "generator/selected_listings.h"
#include "platform/status.h"

// The signal that asks the run to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// or 0.
using SignalPoll = std::function<int()>;

// Runs the generator on the console's screen. The result is the exit status
// with the file it concerns: 0 at a normal end and when VARNO.CFG is
// missing, the DOS error number of the first failed file operation, or 128
// plus the number of a signal seen between areas or during a long listing.
// Every failure leaves the previous bulletin as it was. configPath is the
// DOS path of the configuration, the current directory's VARNO.CFG unless a
// test names another. What the sysop should hear of beside the status goes
// into warnings, when given. reader is how the listings are read
// (generator/selected_listings.h): a test names one, the programs leave
// the choice to the board.
Status run(Console& console, const SignalPoll& pendingSignal,
           std::string_view configPath = kConfigFileName, Warnings* warnings = nullptr,
           ListingsReader reader = ListingsReader::kForTheBoard);

// The directory a host path lies in, made absolute from the current one:
// where a missing VARNO.CFG was looked for.
std::string hostDirectoryOf(const std::string& hostPath);

#endif
