// Any ranked table the scan can leave, built from the input by offers, and
// the bulletin formatted from it and written on a board made in memory.
// The table must be the N best offers in order (ties: earliest first,
// count 0 never), also when the same offers come as blocks of listing
// records; the bulletin must carry the names' bytes unchanged, list exactly
// the rows with a positive count among rows 1 to min(N, 99), and keep its
// frame whatever the names hold. The write goes to a DOS path of any bytes
// on a board with old bulletins, links and odd names in the way
// (fuzz/fuzz_support.h), and must leave a whole bulletin or, failing, the
// board as it was (checkWrite).
#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "fuzz/fuzz_support.h"
#include "generator/bulletin.h"
#include "generator/top_table.h"
#include "platform/status.h"

namespace {

struct Offer {
  AreaNameString areaName;
  NameString fileName;
  uint16_t downloads = 0;
};

// The rows a correct table holds: the offers with a positive count, ranked
// by count with ties in offer order, the first n of them.
std::vector<Offer> expectedRows(std::vector<Offer> offers, int n) {
  std::erase_if(offers, [](const Offer& o) { return o.downloads == 0; });
  std::stable_sort(offers.begin(), offers.end(),
                   [](const Offer& a, const Offer& b) { return a.downloads > b.downloads; });
  if (offers.size() > static_cast<size_t>(n)) offers.resize(static_cast<size_t>(n));
  return offers;
}

void checkTable(const TopTable& table, const std::vector<Offer>& expected) {
  for (int i = 1; i <= kTopRows; ++i) {
    const TopEntry& row = table.row(i);
    if (static_cast<size_t>(i) <= expected.size()) {
      const Offer& want = expected[static_cast<size_t>(i) - 1];
      check(row.count == want.downloads && row.areaName == want.areaName && row.fileName == want.fileName);
    } else {
      check(row.count == 0 && row.areaName.empty() && row.fileName.empty());
    }
  }
}

// The same offers as the generator hands them over: each run of offers of
// one area as its listing records, in pieces of `piece` records.
TopTable tableFromRecords(int n, const std::vector<Offer>& offers, size_t piece) {
  TopTable table;
  table.reset(n);
  for (size_t first = 0; first < offers.size();) {
    size_t end = first;
    std::string& records = scratch(0);
    for (; end < offers.size() && offers[end].areaName == offers[first].areaName; ++end) {
      appendDirRecord(&records, offers[end].fileName.view(), offers[end].downloads, -1, '\0');
    }
    table.startArea(offers[first].areaName);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(records.data());
    for (size_t done = 0; done < end - first; done += piece) {
      table.offerRecords(bytes + done * kDirRecordSize, std::min(piece, end - first - done));
    }
    first = end;
  }
  return table;
}

// What a row must hold, piece by piece, added to *body.
void addExpectedRow(std::string* body, const Offer& row, unsigned top) {
  std::string_view name = row.areaName.view();
  int nameWidth = 25 + 3 * static_cast<int>(std::count(name.begin(), name.end(), '|'));
  body->append("|02\xB3 ").append(name.substr(0, static_cast<size_t>(nameWidth)));
  if (nameWidth > static_cast<int>(name.size())) body->append(static_cast<size_t>(nameWidth) - name.size(), ' ');
  body->append(" |02\xB3 |10");
  for (char c : row.fileName.view()) body->push_back((c >= 0 && c < 32) || c == 127 ? '_' : c);  // control bytes are written as "_"
  body->append(" |02\xB3|11");
  char digits[8];
  int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(row.downloads));
  int width = countWidth(top);
  check(width >= 1 && width <= 4);
  if (length <= width) body->append(static_cast<size_t>(width - length + 1), ' ');
  body->append(digits, static_cast<size_t>(length)).append(" |02\xB3 ");
  int bar = barLength(row.downloads, top);
  check(bar >= 0 && bar <= 25 && (row.downloads != top || bar == 25));
  check(bar == static_cast<int>((2500ULL * row.downloads + 99ULL * top) / (100ULL * top)));
  for (int k = 0; k < bar; ++k) {
    int colour = 9 + k % 7;
    const char code[] = {'|', static_cast<char>('0' + colour / 10), static_cast<char>('0' + colour % 10), '\xFE'};
    body->append(code, sizeof code);
  }
  if (bar < 25) body->append(static_cast<size_t>(25 - bar), ' ');
  body->append(" |02\xB3\r\n");
}

std::string border(int width, char left, char joint, char right) {
  std::string line = "|02";
  line += left;
  line.append(27, '\xC4') += joint;
  line.append(14, '\xC4') += joint;
  line.append(static_cast<size_t>(width) + 2, '\xC4') += joint;
  line.append(27, '\xC4') += right;
  return line + "\r\n";
}

void checkBulletin(const BulletinText& text, int n, const std::vector<Offer>& rows) {
  unsigned top = rows.empty() ? 0 : rows.front().downloads;
  int width = countWidth(top);
  std::string& body = scratch(1);
  body.append("%CL|10").append(23, ' ').append("VARNO v1.00 by Dovecrag Software!\r\n");
  body.append("|11").append(31, ' ').append("Top |12").append(std::to_string(n)).append(" |11Downloads\r\n");
  body += border(width, '\xDA', '\xC2', '\xBF');
  for (const Offer& row : rows) addExpectedRow(&body, row, top);
  check(text.body == body);
  check(text.footer == border(width, '\xC0', '\xC1', '\xD9') + "%PA\r\n");
}

// The bulletin written where the path leads on the board: a whole one
// with exactly the formatted bytes wherever the write changed the tree, or
// on a failure (one of its own, or the commit refused) the tree exactly as
// it was; never a temporary file left, nothing outside the board written,
// every handle closed.
void checkWrite(MemoryBoard& board, std::string_view bulletinPath, int n, const TopTable& table,
                const BulletinText& text, bool refuse) {
  MemoryFileSystem& files = board.files();
  TreeBefore before(files);
  Status status = writeBulletin(bulletinPath, n, table, [refuse] {
    return refuse ? Status::error(kDiskWriteError, "VARNO.ASC", "VARNO.ASC") : Status::success();
  });
  check(files.openHandles() == 0);
  TreeBefore::Now now = before.look(files);
  check(now.outsideAsBefore);
  check(!(refuse && status.ok()));
  if (!status.ok()) {
    check(now.treeAsBefore);
    return;
  }
  std::string& bytes = scratch(2);
  for (const auto& [path, isNew] : now.changed) {
    check(!isNew || !isLeftOver(path));
    check(files.readFile(path, &bytes) && bytes.size() == text.body.size() + text.footer.size() &&
          bytes.starts_with(text.body) && bytes.ends_with(text.footer));
  }
  check(now.nothingGone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes of N (signed); a byte of shape (bit 0: the write is root's,
  // bit 1: the commit is refused, bits 2 to 4: steps of the board's tree);
  // the bulletin's DOS path and the board's steps; then offers to the end:
  // a length byte and the area name, a length byte and the file name, two
  // bytes of the count.
  FuzzInput input(data, size);
  int16_t n = static_cast<int16_t>(input.word());
  // Mostly small tables, where the ranking has most to get wrong.
  if (n > 0 && (n & 0x100) == 0) n = static_cast<int16_t>(n % 8 + 1);
  uint8_t shape = input.byte();
  MemoryBoard board;
  MemoryFileSystem& files = board.files();
  files.writeFile("/bbs/OUT/VARNO.ASC", kPreviousBulletin);
  std::string bulletinPath = boardPath(input);
  growBoard(files, input, shape >> 2 & 0x07);
  if (shape & 0x01) files.setUser(0, 0);

  TopTable table;
  table.reset(n);
  std::vector<Offer> offers;
  while (!input.empty()) {
    Offer offer;
    offer.areaName.assign(input.text(input.byte() % 48));
    offer.fileName.assign(input.text(input.byte() % 16));
    offer.downloads = input.word();
    table.offer(offer.areaName, offer.fileName, offer.downloads);
    offers.push_back(offer);
  }
  std::vector<Offer> expected = expectedRows(offers, std::clamp<int>(n, 0, kTopRows));
  checkTable(table, expected);
  checkTable(tableFromRecords(n, offers, 1 + static_cast<size_t>(n & 0x3FF)), expected);
  // The text the write must leave is what formatBulletin gives, checked.
  BulletinText text = formatBulletin(n, table);
  checkBulletin(text, n, expected);
  checkWrite(board, bulletinPath, n, table, text, shape & 0x02);
  return 0;
}
