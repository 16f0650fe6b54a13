// The configuration program's area loader on a board made in memory from
// the input: a data directory reached by one of its spellings (a link of
// the sysop's among them), FBASES.DAT in any case among other names, a
// VARNO.CFG of any bytes (the loader only reads it)
// and an FBASES.DAT whose areas take their listNames from that file or from
// the input, with odd length bytes and a short last record. The outcome
// must be what the rules give: 106 for a malformed number once an area is
// read, 100 for a short record, else the first 1024 areas in file order,
// each selected exactly when one of the first 1024 saved names equals its
// listName, with the saved names beyond the 1024th counted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "board/records.h"
#include "config/area_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/host_names.h"

namespace {

// Paths the loader must find the data directory by, as the sysop types them.
const char* const kDataPaths[] = {"DATA\\", "data", "C:\\DATA\\", ".\\Data\\", "\\DATA", "LINKED\\"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  uint8_t flags = in.byte();
  std::string config = in.text(in.byte() | (in.byte() & 0x03) << 8);

  // What the rules say VARNO.CFG holds.
  ConfigReader reader(config);
  bool wellFormed = reader.readConfigSettings().numberWellFormed;
  std::vector<std::string> saved;
  NameString name;
  // The first 1024 names mark areas, as the generator takes them; the rest
  // are only counted.
  uint64_t names = 0;
  while (reader.readConfigName(&name)) {
    if (saved.size() < static_cast<size_t>(kMaxSelectedNames)) saved.emplace_back(name.view());
    ++names;
  }
  uint64_t leftOut = names - saved.size();

  std::string& bases = scratch(0);
  // Now and then more than the list holds: the loader stops at 1024.
  int areas = (flags & 0x18) == 0x18 ? 1024 + in.byte() % 4 : in.byte() % 8;
  for (int i = 0; i < std::min(areas, 8); ++i) {
    uint8_t pick = in.byte();
    std::string_view listName = (pick & 0x80) && !saved.empty() ? saved[pick % saved.size()] : in.view(pick % 14);
    int lengthByte = (pick & 0x40) ? in.byte() : -1;
    appendAreaRecord(&bases, in.view(in.byte() % 48), listName, lengthByte, static_cast<char>(flags));
  }
  // The rest alike, without names: one record, then those made so far
  // copied after them.
  if (areas > 8) {
    size_t named = bases.size();
    size_t end = named + static_cast<size_t>(areas - 8) * kAreaRecordSize;
    bases.reserve(end);
    appendAreaRecord(&bases, "", "", -1, static_cast<char>(flags));
    while (bases.size() < end) bases.append(bases, named, std::min(bases.size() - named, end - bases.size()));
  }
  bool shortRecord = flags & 0x04;
  if (shortRecord) bases += in.view(1 + in.byte() % 236);
  shortRecord = shortRecord && bases.size() % kAreaRecordSize != 0;

  MemoryBoard board;
  MemoryFileSystem& files = board.files();
  files.writeFile(flags & 0x20 ? "/bbs/DATA/fbases.dat" : "/bbs/DATA/FBASES.DAT", bases);
  files.makeLink("/bbs/LINKED", "DATA");
  // Other names beside it, none of them FBASES.DAT in any case.
  for (int i = in.byte() % 4; i > 0; --i) {
    std::string name = boardName(in);
    if (!equalIgnoringCase(name, kAreaFileName)) files.writeFile("/bbs/DATA/" + name, in.view(in.byte()));
  }
  bool haveConfig = !(flags & 0x01);
  if (haveConfig) files.writeFile("/bbs/VARNO.CFG", config);
  if (flags & 0x40) files.setUser(0, 0);

  auto list = std::make_unique<AreaList>();
  Status status = loadAreaList(kDataPaths[in.byte() % 6], list.get());
  check(files.openHandles() == 0);
  int whole = static_cast<int>(bases.size() / kAreaRecordSize);
  if (haveConfig && !wellFormed && whole > 0) {
    check(status.code == 106);
  } else if (shortRecord && whole < kMaxAreas) {
    check(status.code == 100);
  } else {
    check(status.ok());
    check(list->areaCount == std::min(whole, kMaxAreas));
    check(list->namesLeftOut == (haveConfig && whole > 0 ? leftOut : 0));
    // The saved names in order, each area's looked up among them at once.
    std::vector<std::string_view> sorted(saved.begin(), saved.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i <= list->areaCount; ++i) {
      const AreaEntry& entry = list->at(i);
      check(entry.listName.length <= 12 && entry.areaName.length <= 40);
      // The stored listName: its length byte and the bytes of its field.
      size_t field = static_cast<size_t>(i - 1) * kAreaRecordSize + AreaRecord::kListNameOffset;
      size_t length = static_cast<uint8_t>(bases[field]);
      std::string_view stored = std::string_view(bases).substr(field + 1, std::min<size_t>(length, 12));
      bool selected = haveConfig && length <= 12 && std::binary_search(sorted.begin(), sorted.end(), stored);
      check((entry.selectFlag == 'Y') == selected);
    }
  }
  return 0;
}
