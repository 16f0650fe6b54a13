// The outcome of a file operation, in the error numbers that the programs
// end with, with the file it concerns as the DOS path and the host path.
#ifndef VARNO_PLATFORM_STATUS_H
#define VARNO_PLATFORM_STATUS_H

#include <string>
#include <string_view>

// The numbers a failed file operation ends a run with, as the DOS program
// numbered them: DOS's own error codes of a failed open, read, write or
// close (2 to 5), a lock another program holds past the wait (33, DOS's
// lock violation), and the run-time error numbers of a record read that
// comes up short (100), a failed write (101) and a malformed number (106).
enum FileError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kLockViolation = 33,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
};

// The meaning of an error number, for the one error line.
const char* dosErrorMeaning(int code);

struct Status {
  int code = kOk;          // a FileError, or signalStatus() of a signal (console/console.h)
  std::string dosPath;     // the path as the configuration names it
  std::string hostPath;    // what it mapped to on this machine
  // An open refused (5) because the path names no regular file (a
  // directory, a device, a FIFO), not because of the file's permissions.
  bool notAFile = false;

  bool ok() const { return code == kOk; }

  static Status success() { return Status{}; }
  static Status error(int code, std::string_view dosPath, std::string_view hostPath) {
    return Status{code, std::string(dosPath), std::string(hostPath)};
  }

  // The one line a program prints when a file operation ends its run, the
  // DOS path with its doubled separators shown once and the host path
  // exact, e.g.
  // "varno: error 2 (file not found): C:\RG\DATA\FBASES.DAT (/rg/data/fbases.dat)".
  // A control byte in either path is shown by its name (withControlBytesNamed).
  std::string message(std::string_view program) const;
};

// The text with each control byte (0 to 31 and 127) written as its ASCII
// name in angle brackets, "<LF>", "<CR>", "<ESC>": a path that holds a line
// end from a VARNO.CFG written on Linux then reads as what it is, and the
// line stays one line on a terminal and in a mail.
std::string withControlBytesNamed(std::string_view text);

// Turns an errno value into the error number; writing selects 101 for the
// errors of a full disk or a file size limit.
int dosErrorFromErrno(int err, bool writing);

#endif
