#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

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

std::string countedField(std::string_view text, size_t capacity, int lengthByte, char filler) {
  std::string field(1, static_cast<char>(lengthByte >= 0 ? lengthByte : std::min(text.size(), capacity)));
  field += text.substr(0, capacity);
  field.resize(capacity + 1, filler);
  return field;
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
