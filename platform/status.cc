#include "platform/status.h"

#include <cerrno>
#include <csignal>
#include <cstring>

const char* dosErrorMeaning(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kDiskReadError: return "disk read error";
    case kDiskWriteError: return "disk write error";
    case kInvalidNumericFormat: return "invalid numeric format";
  }
  if (code > 128 && code < 128 + 65) return "stopped by a signal";
  return "file error";
}

std::string Status::message(std::string_view program) const {
  std::string line(program);
  line += ": error " + std::to_string(code) + " (" + dosErrorMeaning(code) + ")";
  if (!dosPath.empty() || !hostPath.empty()) {
    line += ": " + dosPath;
    if (!hostPath.empty()) line += " (" + hostPath + ")";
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
  return writing ? kDiskWriteError : kDiskReadError;
}
