/*
 * Turns errno values into the programs' error numbers and a Status into the one line a run ends
 * with. dosErrorFromErrno() picks the number, during() can add the refused step as the Status is
 * handed up, and message() puts the parts together. The paths stay raw in the Status: collapsing
 * separators, making the host path absolute and naming control bytes happen only while the line is
 * built.
 */
#include "platform/status.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/exit_statuses.h"
#include "platform/file_system.h"
#include "platform/host_names.h"

const char* dosErrorMeaning(int code) {
  const ExitStatusEntry* entry = code == kOk ? nullptr : findExitStatus(code);
  // data() is handed out as a C string, so each entry's text must end in a NUL. kOk and a number
  // without an entry both read "file error".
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
    if (!(separator && afterSeparator)) shown.push_back(c);
  }
  return shown;
}

constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

// The directory a DOS path's last name lies in: up to its last separator,
// or its drive; "" for a name in the current directory.
std::string dosDirectoryOf(std::string_view dosPath) {
  size_t last = dosPath.find_last_of("\\/");
  // The root keeps its separator: "\" and "C:\".
  bool root = last == 0 || (last == 2 && dosPath[1] == ':');
  // "C:\RG\A" gives "C:\RG", but "C:\A" has its last separator at index 2 and gives "C:\", since
  // "C:" alone would mean the drive's current directory.
  if (last != std::string_view::npos) return std::string(dosPath.substr(0, root ? last + 1 : last));
  if (dosPath.size() >= 2 && dosPath[1] == ':') return std::string(dosPath.substr(0, 2));
  return "";
}

const char* operationWords(Operation operation) {
  switch (operation) {
    case Operation::reading: return "reading ";
    case Operation::writing: return "writing ";
    case Operation::makingNewFileIn: return "making a new file in ";
    case Operation::renamingOver: return "renaming over ";
    case Operation::unstated: break;
  }
  return "";
}

}  // namespace

std::string absoluteHostPath(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.starts_with('/')) return std::string(hostPath);
  std::string here = fileSystem().workingDirectory();
  // Without a working directory the relative path is shown as it is rather than joined to nothing.
  if (here.empty()) return std::string(hostPath);
  while (hostPath.starts_with("./")) hostPath.remove_prefix(2);
  if (hostPath == ".") return here;
  return joinPath(here, hostPath);
}

std::string withThousands(uint64_t count) {
  std::string digits = std::to_string(count);
  std::string shown;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: for 5900 that is at i = 1,
    // giving "5,900".
    if (i > 0 && (digits.size() - i) % 3 == 0) shown.push_back(',');
    shown.push_back(digits[i]);
  }
  return shown;
}

Status Status::during(Operation step) && {
  if (code == kAccessDenied && operation == Operation::unstated) operation = step;
  return std::move(*this);
}

std::string withControlBytesNamed(std::string_view text) {
  std::string shown;
  for (char c : text) {
    // Plain char may be signed: a byte from 128 up would then be negative, pass the test below 32
    // and index before the table.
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
  std::string dos = collapsedSeparators(dosPath);
  std::string host = absoluteHostPath(hostPath);
  Operation shown = code == kAccessDenied ? operation : Operation::unstated;
  if (shown == Operation::makingNewFileIn) {
    // Works on the collapsed path: cutting "C:\RG\\A" at its last separator would leave "C:\RG\".
    dos = dosDirectoryOf(dos);
    if (!host.empty()) host = directoryOf(host);
  }
  if (!dos.empty() || !host.empty()) {
    line += std::string(": ") + operationWords(shown);
    if (!dos.empty()) line += withControlBytesNamed(dos);
    if (!dos.empty() && !host.empty()) line += " ";
    // The host path stands in parentheses only when a DOS path precedes it.
    if (!host.empty()) line += (dos.empty() ? "" : "(") + withControlBytesNamed(host) + (dos.empty() ? "" : ")");
  }
  // A stated cause takes the place of the general note about a file that is not regular.
  if (!cause.empty()) line += ": " + withControlBytesNamed(cause);
  else if (code == kAccessDenied && notAFile) line += ": not a regular file";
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
  // writing decides only for errno values without a case above, such as EIO; ENOSPC is a write
  // error whichever way it is set.
  return writing ? kDiskWriteError : kDiskReadError;
}
