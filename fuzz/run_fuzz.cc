// A whole generator run, in this process, on a board made from the input in
// a scratch directory: VARNO.CFG, FBASES.DAT and up to two listing files,
// with short records, odd length bytes, missing pieces and a signal that
// arrives after some number of looks. Any status may come out; what must
// hold is that the run ends, a failed run leaves the previous bulletin byte
// for byte as it was, no run leaves a temporary file, and a successful one
// leaves a whole bulletin.
//
// The paths in VARNO.CFG are chosen by the harness from a fixed set inside
// the scratch directory, so no input can make the run write anywhere else.
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "console/console.h"
#include "board/records.h"
#include "fuzz/fuzz_support.h"
#include "generator/run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrevious = "the previous bulletin\r\n";
constexpr const char* kDataPaths[] = {"DATA\\", "DATA", "data\\\\", ".\\DATA\\", "MISSING\\", ""};
constexpr const char* kBulletinPaths[] = {"OUT\\", "out/", "OUT", "NOPE\\"};

// A listing name the harness can write as a file name of its own.
bool plainName(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

// The selected names, then the areas, then up to two listing files.
void makeBoard(FuzzInput& in, uint8_t flags) {
  std::vector<std::string> names;
  for (int i = in.byte() % 6; i > 0; --i) names.push_back(in.text(in.byte() % 15));
  if (flags & 0x01) {
    std::string config = formatConfig(kDataPaths[in.byte() % 6], kBulletinPaths[in.byte() % 4],
                                      static_cast<int16_t>(in.word()), names);
    if (flags & 0x02) config += in.text(in.byte() % 32);  // a hand-edited tail
    writeFile("VARNO.CFG", config);
  }
  std::string areas;
  std::vector<std::string> listNames;
  for (int i = in.byte() % 6; i > 0; --i) {
    uint8_t pick = in.byte();
    std::string listName = (pick & 0x80) && !names.empty() ? names[pick % names.size()] : in.text(pick % 14);
    int lengthByte = (pick & 0x40) ? in.byte() : -1;
    areas += areaRecordBytes(in.text(in.byte() % 48), listName, lengthByte, '\x5a');
    listNames.push_back(listName);
  }
  if (flags & 0x04) areas += in.text(in.byte() % kAreaRecordSize);  // a short last record
  if (!(flags & 0x08)) writeFile(std::string("DATA/") + kAreaFileName, areas);
  for (size_t i = 0; i < listNames.size() && i < 2; ++i) {
    if (!plainName(listNames[i]) || (flags & (0x10 << i))) continue;
    std::string listing;
    for (int r = in.byte() % 12; r > 0; --r) {
      std::string fileName = in.text(in.byte() % 15);
      int lengthByte = (flags & 0x40) ? in.byte() : -1;
      listing += dirRecordBytes(fileName, in.word(), lengthByte, '\0');
    }
    if (flags & 0x80) listing += in.text(in.byte() % kDirRecordSize);
    writeFile("DATA/" + listNames[i] + kListingExtension, listing);
  }
}

void clearBoard() {
  for (const char* entry : {"VARNO.CFG", "OUTVARNO.ASC", "DATA", "OUT", "NOPE"}) fs::remove_all(entry);
  fs::create_directory("DATA");
  fs::create_directory("OUT");
  writeFile("OUT/VARNO.ASC", kPrevious);
}

bool leftTemporaryFile() {
  for (const fs::path& directory : {fs::path("OUT"), fs::path(".")}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      if (entry.path().filename().string().find(".new-") != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory("varno-run-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint8_t flags = in.byte();
  uint8_t signalAfter = in.byte();
  clearBoard();
  makeBoard(in, flags);

  // A signal after some looks at the flag (0: none).
  int looks = 0;
  SignalPoll poll = [&] { return signalAfter != 0 && ++looks >= signalAfter % 16 ? SIGTERM : 0; };
  Console console;
  Status status = run(console, poll);

  check(!leftTemporaryFile());
  std::string bulletin = readFile("OUT/VARNO.ASC");
  if (!status.ok()) {
    check(bulletin == kPrevious);
  } else if (fs::exists("VARNO.CFG") && bulletin != kPrevious) {
    check(bulletin.starts_with("%CL|10") && bulletin.ends_with("\r\n%PA\r\n"));
  }
  if (status.code > 128) check(status.code == 128 + SIGTERM && signalAfter != 0);
  return 0;
}
