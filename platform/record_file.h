// Files of fixed-size records (FBASES.DAT and the listings), reached by a
// DOS path or by name in a directory opened for the run.
#ifndef VARNO_PLATFORM_RECORD_FILE_H
#define VARNO_PLATFORM_RECORD_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

class Directory;

// A file of fixed-size records, read from the first record to the last in
// large blocks. Opened for reading only: the programs never write these.
class RecordFile {
 public:
  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // readFor, when given, is the directory whose rule says whether the file
  // may be read (Directory::mayBeRead): else 5.
  Status open(std::string_view dosPath, size_t recordSize, const Directory* readFor = nullptr);
  // Opens name in directory, which dosPath names in full for the error
  // lines: an open, a status and, at the end, a close, whatever the
  // directory holds. A name with a separator in it is walked from
  // dosPath instead.
  Status open(Directory& directory, std::string_view name, std::string_view dosPath, size_t recordSize);
  // Opens spelling, exactly as it is, in the directory of the handle: true
  // only for a regular file opened so. Anything else (no such name, a
  // link where links are checked, a failed call) closes what was opened
  // and is for open above to meet again and answer. hostPath is what the
  // error lines of the file's reads name.
  bool openExactly(const Directory& directory, const std::string& spelling, std::string_view dosPath,
                   std::string hostPath, size_t recordSize);
  // Leaves out of count records in a row, in place, those the caller has
  // no use for, moving the others to the front in their order; returns how
  // many are left.
  using Sift = size_t (*)(uint8_t* records, size_t count, const void* context);
  // Reads the file's first bytes, up to bytes of them, into memory now, and
  // leaves out what sift leaves out of them; the records are then served
  // from there, and the reads go on from the file past them. A failed read
  // is kept, and answered where the records it would have read are asked
  // for; so are the last bytes, too few for a record.
  void readAhead(size_t bytes, Sift sift, const void* context);
  uint64_t length() const { return length_; }
  // Whether the first read found the file's bytes outside the page cache:
  // the board is being read from the device, and reading ahead pays.
  bool cameFromDevice() const { return cameFromDevice_; }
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
  Status start(std::string_view dosPath, size_t recordSize);
  Status opened(const Status& status, const struct stat& info, const Directory* readFor);
  Status fill(size_t wanted);
  int readBehind(size_t max, size_t* got);
  size_t siftFrom(size_t from, Sift sift, const void* context);
  Status holdRecord();

  int fd_ = -1;
  size_t recordSize_ = 0;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;     // bytes buffer_ holds room for
  size_t bufferStart_ = 0;  // offset of the next unread byte in buffer_
  size_t bufferEnd_ = 0;    // bytes held in buffer_
  bool firstRead_ = true;
  bool cameFromDevice_ = false;
  Status heldError_;  // a read of readAhead that failed, not yet answered
  std::string dosPath_;
  std::string hostPath_;
};

#endif
