#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "board/records.h"

namespace fs = std::filesystem;

uint16_t FuzzInput::word() {
  uint8_t low = byte();
  return static_cast<uint16_t>(low | byte() << 8);
}

std::string FuzzInput::text(size_t length) {
  length = std::min(length, size_ - std::min(at_, size_));
  std::string t(reinterpret_cast<const char*>(data_ + at_), length);
  at_ += length;
  return t;
}

std::string areaRecordBytes(std::string_view areaName, std::string_view listName, int listNameLengthByte,
                            char filler) {
  std::string bytes(kAreaRecordSize, filler);
  uint8_t* record = reinterpret_cast<uint8_t*>(bytes.data());
  AreaRecord area;
  area.areaName.assign(areaName);
  area.listName.assign(listName);
  area.encode(record);
  if (listNameLengthByte >= 0) record[AreaRecord::kListNameOffset] = static_cast<uint8_t>(listNameLengthByte);
  return bytes;
}

std::string dirRecordBytes(std::string_view fileName, uint16_t downloads, int fileNameLengthByte, char filler) {
  std::string bytes(kDirRecordSize, filler);
  uint8_t* record = reinterpret_cast<uint8_t*>(bytes.data());
  NameString name;
  name.assign(fileName);
  DirRecord::encode(name, downloads, record);
  if (fileNameLengthByte >= 0) record[DirRecord::kFileNameOffset] = static_cast<uint8_t>(fileNameLengthByte);
  return bytes;
}

namespace {

std::string& scratchDirectory() {
  static std::string path;
  return path;
}

}  // namespace

void enterScratchDirectory(const char* prefix) {
  std::string& base = scratchDirectory();
  base = std::string(fs::exists("/dev/shm") ? "/dev/shm/" : "/tmp/") + prefix + "-XXXXXX";
  check(mkdtemp(base.data()) != nullptr);
  check(chdir(base.c_str()) == 0);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratchDirectory(), ignored);
  });
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
