/*
 * Recovers a replaced file through one open handle, which is closed whether recoverOpenedFile
 * succeeds or fails, before its status is handed back.
 */
#include "testing/recover_replacement.h"

#include <string>

#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"

Status recoverReplacement(std::string_view dosPath) {
  int handle;
  std::string hostPath;
  if (!openForReading(dosPath, &handle, &hostPath).ok()) return Status::success();
  Status status = recoverOpenedFile(dosPath, handle, hostPath);
  fileSystem().close(handle);
  return status;
}
