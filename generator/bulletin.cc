#include "generator/bulletin.h"

#include <algorithm>

#include "platform/replacement_file.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);
constexpr char kBarCell = static_cast<char>(254);

int digits(unsigned value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// A border: a corner, then each column's field and its two spaces in
// horizontal lines, with a joint between columns and a corner at the end.
void appendBorder(std::string* out, int width, char left, char joint, char right) {
  out->append("|02").push_back(left);
  out->append(kAreaNameCells + 2, kHorizontal).push_back(joint);
  out->append(kFileNameCells + 2, kHorizontal).push_back(joint);
  out->append(static_cast<size_t>(width + 2), kHorizontal).push_back(joint);
  out->append(kBarCells + 2, kHorizontal).push_back(right);
  out->append(kLineEnd);
}

// Every "|" of the whole name counts as the start of a three-character code,
// also one beyond the cut or among another code's two characters.
void appendAreaName(std::string* out, std::string_view name) {
  int width = kAreaNameCells + 3 * static_cast<int>(std::count(name.begin(), name.end(), '|'));
  out->append(name.substr(0, static_cast<size_t>(width)));
  if (width > static_cast<int>(name.size())) out->append(static_cast<size_t>(width) - name.size(), ' ');
}

// A DOS file name holds no control bytes; one uploaded with them (ESC, BEL,
// NUL) would reach every caller's terminal raw, so each is written as "_".
// Area names are the sysop's own text and stay as stored.
void appendFileName(std::string* out, std::string_view name) {
  for (char c : name) out->push_back((c >= 0 && c < 32) || c == 127 ? '_' : c);
}

// The cells' colours 9 to 15 in turn, each code written whole.
void appendBar(std::string* out, int length) {
  static constexpr std::string_view kColours[] = {"|09", "|10", "|11", "|12", "|13", "|14", "|15"};
  for (int k = 0; k < length; ++k) out->append(kColours[k % 7]).push_back(kBarCell);
  if (length < kBarCells) out->append(static_cast<size_t>(kBarCells - length), ' ');
}

void appendRow(std::string* out, const TopEntry& entry, int width, unsigned top) {
  out->append("|02").append(1, kVertical).append(" ");
  appendAreaName(out, entry.areaName.view());
  out->append(" |02").append(1, kVertical).append(" |10");
  appendFileName(out, entry.fileName.view());
  out->append(" |02").append(1, kVertical).append("|11");
  if (digits(entry.count) <= width) out->append(static_cast<size_t>(width - digits(entry.count) + 1), ' ');
  out->append(std::to_string(entry.count));
  out->append(" |02").append(1, kVertical).append(" ");
  appendBar(out, barLength(entry.count, top));
  out->append(" |02").append(1, kVertical);
  out->append(kLineEnd);
}

}  // namespace

int countWidth(unsigned topCount) { return std::min(digits(topCount), kMaxCountDigits); }

int barLength(unsigned count, unsigned top) {
  if (top == 0) return 0;
  uint64_t numerator = 2500ULL * count + 99ULL * top;
  return static_cast<int>(numerator / (100ULL * top));
}

BulletinText formatBulletin(int topCount, const TopTable& table) {
  unsigned top = table.row(1).count;
  int width = countWidth(top);
  BulletinText text;
  std::string& body = text.body;
  int rows = std::clamp(topCount, 0, kTopRows);
  // Room for the rows at once (a row with its bar is some 200 bytes).
  body.reserve(256 + static_cast<size_t>(rows) * 256);
  body.append("%CL|10").append(23, ' ').append("VARNO v1.00 by Dovecrag Software!").append(kLineEnd);
  body.append("|11").append(31, ' ').append("Top |12").append(std::to_string(topCount));
  body.append(" |11Downloads").append(kLineEnd);
  appendBorder(&body, width, static_cast<char>(218), static_cast<char>(194), static_cast<char>(191));
  for (int i = 1; i <= rows; ++i) {
    if (table.row(i).count > 0) appendRow(&body, table.row(i), width, top);
  }
  appendBorder(&text.footer, width, static_cast<char>(192), static_cast<char>(193), static_cast<char>(217));
  text.footer.append("%PA").append(kLineEnd);
  return text;
}

Status writeBulletin(std::string_view bulletinPath, int topCount, const TopTable& table,
                     const std::function<Status()>& beforeCommit) {
  std::string path(bulletinPath);
  path += kBulletinFileName;
  BulletinText text = formatBulletin(topCount, table);
  ReplacementFile file;
  Status status = file.create(path);
  if (status.ok()) status = file.write(text.body);
  if (status.ok()) status = file.write(text.footer);
  if (status.ok() && beforeCommit) status = beforeCommit();
  if (status.ok()) status = file.commit();
  return status;  // a file not committed is abandoned when it goes
}
