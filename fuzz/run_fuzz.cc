// A whole generator run, in this process, on a board made in memory from
// the input: VARNO.CFG with paths of any bytes, FBASES.DAT and listing
// files with short records, odd length bytes and many records, then more
// of the tree (directories, files and old bulletins in the way, names of
// any case and control bytes, links of the sysop's or another user's to
// the board, out of it, in loops, hard links), the run as root or as the
// sysop, and a signal after some number of looks. Any status may come out;
// what must hold: the run ends with every handle closed; a failed run
// leaves the tree as it was; no run leaves a temporary file; a successful
// one leaves whole bulletins wherever it wrote; and nothing outside the
// board is ever written (testing/memory_file_system.h).
#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "board/records.h"
#include "console/console.h"
#include "fuzz/fuzz_support.h"
#include "generator/run.h"

namespace {

bool wholeBulletin(const std::string& bytes) {
  return bytes.starts_with("%CL|10") && bytes.ends_with("\r\n%PA\r\n");
}

// A listing's records: a few from the input, or many alike (past the
// platform's 64 KiB block) with counts that differ.
void appendListing(std::string* listing, FuzzInput& in, uint8_t flags) {
  if (flags & 0x20) {
    std::string_view fileName = in.view(in.byte() % 15);
    uint16_t downloads = in.word();
    for (int r = in.word() % 700; r > 0; --r) {
      appendDirRecord(listing, fileName, static_cast<uint16_t>(downloads + r * 7), -1, '\0');
    }
  } else {
    for (int r = in.byte() % 12; r > 0; --r) {
      std::string_view fileName = in.view(in.byte() % 15);
      int lengthByte = (flags & 0x40) ? in.byte() : -1;
      appendDirRecord(listing, fileName, in.word(), lengthByte, '\0');
    }
  }
  if (flags & 0x80) listing->append(in.view(in.byte() % kDirRecordSize));  // a short last record
}

// The selected names, VARNO.CFG, the areas, then up to two listing files.
void makeBoard(MemoryFileSystem& files, FuzzInput& in, uint8_t flags) {
  std::vector<std::string> names;
  for (int i = in.byte() % 6; i > 0; --i) names.push_back(in.text(in.byte() % 15));
  if (flags & 0x01) {
    std::string dataPath = boardPath(in);
    std::string bulletinPath = boardPath(in);
    std::string config = formatConfig(dataPath, bulletinPath, static_cast<int16_t>(in.word()), names);
    if (flags & 0x02) config += in.text(in.byte() % 32);  // a hand-edited tail
    files.writeFile("/bbs/VARNO.CFG", config);
  }
  files.writeFile("/bbs/OUT/VARNO.ASC", kPreviousBulletin);
  std::string areas;
  std::vector<std::string> listNames;
  for (int i = in.byte() % 6; i > 0; --i) {
    uint8_t pick = in.byte();
    std::string listName = (pick & 0x80) && !names.empty() ? names[pick % names.size()] : in.text(pick % 14);
    int lengthByte = (pick & 0x40) ? in.byte() : -1;
    appendAreaRecord(&areas, in.view(in.byte() % 48), listName, lengthByte, '\x5a');
    listNames.push_back(listName);
  }
  if (flags & 0x04) areas += in.text(in.byte() % kAreaRecordSize);  // a short last record
  if (!(flags & 0x08)) files.writeFile(flags & 0x10 ? "/bbs/DATA/fbases.dat" : "/bbs/DATA/FBASES.DAT", areas);
  for (size_t i = 0; i < listNames.size() && i < 2; ++i) {
    std::string name = listNames[i] + (in.byte() & 1 ? ".dir" : kListingExtension);
    if (name.find_first_of(std::string_view("/\0", 2)) != std::string::npos || name.starts_with(".")) continue;
    std::string& listing = scratch(0);
    appendListing(&listing, in, flags);
    files.writeFile("/bbs/DATA/" + name, listing);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint8_t flags = in.byte();
  uint8_t signalAfter = in.byte();
  uint8_t shape = in.byte();
  MemoryBoard board;
  MemoryFileSystem& files = board.files();
  makeBoard(files, in, flags);
  growBoard(files, in, 16);
  if (shape & 0x01) files.setUser(0, 0);
  TreeBefore before(files);

  // A signal after some looks at the flag (0: none).
  int looks = 0;
  SignalPoll poll = [&] { return signalAfter != 0 && ++looks >= signalAfter % 16 ? SIGTERM : 0; };
  Console console;
  Status status = run(console, poll);

  check(files.openHandles() == 0);
  TreeBefore::Now now = before.look(files);
  check(now.outsideAsBefore);
  if (!status.ok()) check(now.treeAsBefore);
  if (status.code > 128) check(status.code == 128 + SIGTERM && signalAfter != 0);
  if (!status.ok()) return 0;
  std::string& bytes = scratch(1);
  for (const auto& [path, isNew] : now.changed) {
    check(!isNew || !isLeftOver(path));
    check(files.readFile(path, &bytes) && wholeBulletin(bytes));
  }
  check(now.nothingGone);
  return 0;
}
