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
  // Opens spelling, exactly as it is, in the directory (a link followed
  // only where the directory does not check links), and returns true only
  // for a regular file opened so that the directory lets be read. Anything
  // else (no such name, a link where links are checked, a failed call)
  // closes what was opened and returns false, with no error: the open above
  // meets the same and answers it. hostPath is what the error lines of the
  // file's reads name.
  bool openExactly(const Directory& directory, const std::string& spelling, std::string_view dosPath,
                   std::string hostPath, size_t recordSize);
  // A sift of count records in a row: moves those the caller has a use for
  // to the front, in place and in their order, and returns how many they
  // are.
  using Sift = size_t (*)(uint8_t* records, size_t count, const void* context);
  // Reads the file's first bytes, at most bytes of them, into memory now,
  // and keeps of their whole records only those sift keeps; next and
  // nextRecords serve those first, then go on reading the file after them.
  // A read that fails here is kept and answered where the records it would
  // have read are asked for; so are the last bytes, too few for a record.
  void readAhead(size_t bytes, Sift sift, const void* context);
  uint64_t length() const { return length_; }
  // Whether the file's first read found its bytes outside the page cache
  // (EAGAIN from a read that may not wait): the board is being read from
  // the device, and asking for the next files ahead pays.
  bool cameFromDevice() const { return cameFromDevice_; }
  // True when the read position has reached or passed the file's length.
  bool atEnd() const { return position_ >= length_; }
  // Makes *record point at the next record's bytes, valid until the next
  // call; fails with 100 when fewer bytes than a record are left (the line
  // then gives the file's size and the record size) or the read fails.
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
  Status cutRecord() const;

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
