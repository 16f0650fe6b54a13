// What the fuzz targets share: a check that stops the run as a finding, a
// reader that turns the fuzzer's bytes into the pieces of a board, and the
// scratch directory and fixture files of the targets that run on a board.
#ifndef VARNO_FUZZ_FUZZ_SUPPORT_H
#define VARNO_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// libFuzzer reports an abort as a finding, with the input that caused it.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// The fuzzer's input read from the front; past its end every byte is 0 and
// every text empty, so any input makes a whole board.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word();  // little-endian
  std::string text(size_t length);  // at most length bytes

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The BBS's records as the board writes them (AreaRecord::encode,
// DirRecord::encode), texts cut to their fields, over a record of filler
// bytes. A name length byte of 0 or more then takes the place of the name's
// own, as in a damaged record.
std::string areaRecordBytes(std::string_view areaName, std::string_view listName, int listNameLengthByte,
                            char filler);
std::string dirRecordBytes(std::string_view fileName, uint16_t downloads, int fileNameLengthByte, char filler);

// Makes a fresh directory for the whole fuzzing process (in /dev/shm when
// there is one, named after prefix) and makes it the current directory of
// every run; it is removed when the fuzzer ends normally.
void enterScratchDirectory(const char* prefix);

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

#endif
