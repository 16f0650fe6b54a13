/*
 * Turns error numbers and errno values into the one line a program ends with. Errno values are
 * first reduced to DOS numbers by dosErrorFromErrno, and Status::message then joins number,
 * meaning and paths. The DOS path has its separators collapsed before its control bytes are named,
 * while the host path only has the control bytes named.
 */
#include "platform/status.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/exit_statuses.h"

const char* dosErrorMeaning(int code) {
  // kOk is never looked up, so it gets the same fallback text as a number without an entry.
  const ExitStatusEntry* entry = code == kOk ? nullptr : findExitStatus(code);
  return entry ? entry->meaning.data() : "file error";
}

namespace {

// The DOS path as the sysop would type it: a doubled separator names the
// same place as one, and a path built as data path + "\" + name would show
// one where the configured path already ends in "\".
std::string collapsedSeparators(std::string_view dosPath) {
  std::string shown;
  for (char c : dosPath) {
    bool separator = c == '\\' || c == '/';
    bool afterSeparator = !shown.empty() && (shown.back() == '\\' || shown.back() == '/');
    // The first separator of a run is kept, whichever kind it is: C:\RG\\DATA becomes C:\RG\DATA,
    // and a "\/" becomes "\".
    if (!(separator && afterSeparator)) shown.push_back(c);
  }
  return shown;
}

constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

}  // namespace

std::string withControlBytesNamed(std::string_view text) {
  std::string shown;
  for (char c : text) {
    // Where char is signed, a byte of 128 or more would be negative, pass the test below 32 and
    // index before the table.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32) shown += std::string("<") + kControlNames[byte] + ">";
    else if (byte == 127) shown += "<DEL>";
    else shown.push_back(c);
  }
  return shown;
}

std::string Status::message(std::string_view program) const {
  std::string line(program);
  line += ": error " + std::to_string(code) + " (" + dosErrorMeaning(code) + ")";
  if (!dosPath.empty() || !hostPath.empty()) {
    line += ": " + withControlBytesNamed(collapsedSeparators(dosPath));
    if (!hostPath.empty()) line += " (" + withControlBytesNamed(hostPath) + ")";
  }
  return line;
}

int dosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST: return kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskWriteError;
  }
  // Errors without a case, such as EIO, follow the direction: 101 when writing, 100 when reading.
  // ENOSPC, EFBIG and EDQUOT give 101 either way.
  return writing ? kDiskWriteError : kDiskReadError;
}
