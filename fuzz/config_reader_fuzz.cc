// VARNO.CFG as a hand-edited file can hold it, read the way each of the
// three readers reads it: the generator (settings, then every name, at most
// 1024 kept), the configuration program's start-up (settings only) and the
// area loader (settings dropped, the names compared with a listName), whole
// and in pieces as the programs read it.
// Whatever the bytes, no field exceeds its capacity, nothing past the input
// is read, reading ends, and a file that writeConfig could have written
// reads back as what it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "console/cp437.h"
#include "fuzz/fuzz_support.h"

namespace {

void checkSettings(const ConfigSettings& settings) {
  check(settings.dataPath.length <= 40);
  check(settings.bulletinPath.length <= 40);
  if (!settings.numberWellFormed) check(settings.topCount == 0);
}

// The generator's reader. Every call to readConfigName consumes at least
// one byte, so there are never more names than bytes plus one.
std::vector<std::string> readAsGenerator(std::string_view bytes, ConfigSettings* settings) {
  ConfigReader reader(bytes);
  *settings = reader.readConfigSettings();
  checkSettings(*settings);
  std::vector<std::string> names;
  NameString name;
  size_t calls = 0;
  while (reader.readConfigName(&name)) {
    check(name.length <= 12);
    check(++calls <= bytes.size() + 1);
    if (names.size() < kMaxSelectedNames) names.emplace_back(name.view());
  }
  return names;
}

// The programs read the file in blocks: the same bytes handed over in
// pieces of any size must read exactly as the whole.
void checkPieces(std::string_view bytes, const ConfigSettings& settings, const std::vector<std::string>& names) {
  size_t size = bytes.empty() ? 1 : 1 + static_cast<uint8_t>(bytes[0]) % 17;
  size_t position = 0;
  ConfigReader reader([&]() {
    std::string_view piece = bytes.substr(std::min(position, bytes.size()), size);
    position += size;
    return piece;
  });
  ConfigSettings again = reader.readConfigSettings();
  check(again.dataPath == settings.dataPath && again.bulletinPath == settings.bulletinPath);
  check(again.topCount == settings.topCount && again.numberWellFormed == settings.numberWellFormed);
  std::vector<std::string> namesAgain;
  NameString name;
  while (reader.readConfigName(&name)) {
    if (namesAgain.size() < kMaxSelectedNames) namesAgain.emplace_back(name.view());
  }
  check(namesAgain == names);
}

// The area loader: one listName, compared with every saved name.
bool loaderSelects(std::string_view bytes, std::string_view listName) {
  ConfigReader reader(bytes);
  checkSettings(reader.readConfigSettings());
  bool selected = false;
  NameString name;
  while (reader.readConfigName(&name)) selected = selected || name == listName;
  return selected;
}

bool writable(std::string_view text) {
  return text.find('\r') == std::string_view::npos && text.find(kEndOfFile) == std::string_view::npos;
}

// A file writeConfig writes from what was read must read back the same,
// unless a field holds a byte that ends a line or the file, or the last
// name is empty (a line end right before the end gives no name).
void checkRoundTrip(const ConfigSettings& settings, const std::vector<std::string>& names) {
  if (!writable(settings.dataPath.view()) || !writable(settings.bulletinPath.view())) return;
  for (const std::string& name : names) {
    if (!writable(name)) return;
  }
  if (!names.empty() && names.back().empty()) return;
  std::string bytes = formatConfig(settings.dataPath.view(), settings.bulletinPath.view(),
                                   settings.topCount, names);
  ConfigSettings again;
  std::vector<std::string> namesAgain = readAsGenerator(bytes, &again);
  check(again.dataPath == settings.dataPath);
  check(again.bulletinPath == settings.bulletinPath);
  check(again.topCount == settings.topCount);
  check(again.numberWellFormed);
  check(namesAgain == names);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConfigSettings settings;
  std::vector<std::string> names = readAsGenerator(bytes, &settings);
  checkPieces(bytes, settings, names);

  // The start-up reader stops after the settings and must agree with the
  // generator on them.
  ConfigReader startUp(bytes);
  ConfigSettings early = startUp.readConfigSettings();
  check(early.dataPath == settings.dataPath && early.topCount == settings.topCount);

  // The loader marks an area exactly when a stored name equals its listName.
  for (size_t i = 0; i < names.size() && i < 4; ++i) check(loaderSelects(bytes, names[i]));
  if (names.empty()) check(!loaderSelects(bytes, ""));

  if (names.size() < kMaxSelectedNames) checkRoundTrip(settings, names);
  return 0;
}
