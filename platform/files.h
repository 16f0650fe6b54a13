// The platform layer: every file operation of the programs goes through
// here. Paths arrive as DOS paths (as VARNO.CFG and the operator write them)
// and are mapped to host paths; failures come back as a Status with the DOS
// error number and both paths.
//
// DOS path to host path:
//  - a leading drive "X:" stands for the directory in $VARNO_DRIVE_X (the
//    letter upper-cased), or "/" when that is not set;
//  - "\" and "/" both separate names; empty names are dropped;
//  - without a leading separator the path is relative to the current
//    directory, or to the drive's directory when it has a drive;
//  - each name is looked up exactly, then without regard to ASCII case;
//  - "NUL" in an existing directory is the null device.
#ifndef VARNO_COMMON_FILES_H
#define VARNO_COMMON_FILES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

// The host path of an existing file or directory, or of the place where one
// would be created. On failure *host holds the best mapping there is (for the
// error line) and the status says 3 when a directory on the way is missing
// or is no directory, 2 when only the last name is missing.
Status mapDosPath(std::string_view dosPath, std::string* host);

// Opens a text file for reading and reads all of it. A directory fails with 5.
// *opened, when given, tells a failed open (the file is as good as missing)
// from a read or close that failed after it.
Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened = nullptr);

// Opens a file for reading only and closes it again: the probes of the
// configuration program. "NUL" opens in every existing directory.
bool probeFile(std::string_view dosPath);

// A file of fixed-size records, read from the first record to the last in
// large blocks. Opened for reading only: the programs never write these.
class RecordFile {
 public:
  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  Status open(std::string_view dosPath, size_t recordSize);
  // True when the read position has reached or passed the file's length.
  bool atEnd() const { return position_ >= length_; }
  // Makes *record point at the next record's bytes, valid until the next
  // call; fails with 100 when fewer bytes than a record are left or the read
  // fails.
  Status next(const uint8_t** record);
  // The whole records that follow, as many as the block in memory holds (at
  // least one): *records points at *count records in a row, valid until the
  // next call. Fails as next does. One call per block, not per record.
  Status nextRecords(const uint8_t** records, size_t* count);
  Status close();

 private:
  Status fill();
  Status holdRecord();

  int fd_ = -1;
  size_t recordSize_ = 0;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t bufferStart_ = 0;  // offset of the next unread byte in buffer_
  size_t bufferEnd_ = 0;    // bytes held in buffer_
  std::string dosPath_;
  std::string hostPath_;
};

// A file replaced as a whole: written to a new file in the same directory,
// flushed, closed and renamed over the old one, keeping its permission bits.
// Until commit() succeeds the old file stays as it was; a file abandoned (or
// destroyed without commit) leaves no temporary file behind.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  Status create(std::string_view dosPath);
  Status write(std::string_view bytes);
  Status commit();
  void abandon();

 private:
  Status flushBuffer();
  Status keepModeAndSync();

  int fd_ = -1;
  std::string buffer_;
  std::string dosPath_;
  std::string hostPath_;
  std::string tempPath_;
};

// Writes bytes as the whole new content of a file, through ReplacementFile.
Status replaceFile(std::string_view dosPath, std::string_view bytes);

#endif
