// The outcome of a file operation, in the error numbers that the programs
// end with, with the file it concerns as the DOS path and the host path.
#ifndef VARNO_PLATFORM_STATUS_H
#define VARNO_PLATFORM_STATUS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exit_statuses.h"

// The meaning of an error number, for the one error line.
const char* dosErrorMeaning(int code);

// What a program was doing with the file when access was refused (5), for
// the error line: the one step the sysop must give the run's user rights
// for. Making a new file needs the right to write its directory, renaming
// over the old file too; the other two need rights on the file itself.
enum class Operation : uint8_t { unstated, reading, writing, makingNewFileIn, renamingOver };

struct Status {
  int code = kOk;          // a FileError, or signalStatus() of a signal (platform/exit_statuses.h)
  std::string dosPath;     // the path as the configuration names it
  std::string hostPath;    // what it mapped to on this machine
  // An open refused (5) because the path names no regular file (a
  // directory, a device, a FIFO), not because of the file's permissions.
  bool notAFile = false;
  Operation operation = Operation::unstated;  // told only for 5
  // What the line adds after the paths: the cause the number alone does not
  // tell ("5,900 bytes: not a whole number of 146-byte records").
  std::string cause = {};

  bool ok() const { return code == kOk; }

  static Status success() { return Status{}; }
  static Status error(int code, std::string_view dosPath, std::string_view hostPath) {
    return Status{code, std::string(dosPath), std::string(hostPath)};
  }

  // Names the step of a refused access, unless a deeper call named it
  // already; any other status is returned as it is.
  Status during(Operation step) &&;

  // The one line a program prints when a file operation ends its run, the
  // DOS path with its doubled separators shown once and the host path
  // exact and absolute, e.g.
  // "varno: error 2 (file not found): C:\RG\DATA\FBASES.DAT (/rg/data/fbases.dat)".
  // A refused access says first what was refused ("error 5 (access denied):
  // making a new file in C:\RG\MISC (/rg/misc)"), the cause follows the
  // paths. A control byte in either path is shown by its name
  // (withControlBytesNamed).
  std::string message(std::string_view program) const;
};

// A host path as the sysop can find it from anywhere: one that does not
// start at the root lies in the current directory.
std::string absoluteHostPath(std::string_view hostPath);

// A count as the lines show it, thousands apart: "5,900".
std::string withThousands(uint64_t count);

// The text with each control byte (0 to 31 and 127) written as its ASCII
// name in angle brackets, "<LF>", "<CR>", "<ESC>": a path that holds a line
// end from a VARNO.CFG written on Linux then reads as what it is, and the
// line stays one line on a terminal and in a mail.
std::string withControlBytesNamed(std::string_view text);

// Turns an errno value into the error number; writing selects 101 for the
// errors of a full disk or a file size limit.
int dosErrorFromErrno(int err, bool writing);

#endif
