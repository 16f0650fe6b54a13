// The bulletin, VARNO.ASC: a framed table with one row per ranked file
// (area name, file name, count and a bar of coloured blocks scaled to the
// top count), coloured with pipe codes for the BBS that shows it. Lines end
// with CR LF; the file opens with "%CL" and ends with the "%PA" line.
#ifndef VARNO_GENERATOR_BULLETIN_H
#define VARNO_GENERATOR_BULLETIN_H

#include <functional>
#include <string>
#include <string_view>

#include "board/config_file.h"
#include "platform/status.h"
#include "generator/top_table.h"


// The frame's four columns, in the cells of their fields: the area name,
// the file name (a DOS name, 8.3 as stored), the count's digits and the bar.
// Each column holds its field with a space on either side, between five
// vertical lines, so at four digits the frame is 79 columns wide: one less
// than the callers' screen, whose last column would wrap the line.
constexpr int kAreaNameCells = 25;
constexpr int kFileNameCells = NameString::kCapacity;
constexpr int kMaxCountDigits = 4;
constexpr int kBarCells = 25;
constexpr int kFrameColumns =
    5 + (kAreaNameCells + 2) + (kFileNameCells + 2) + (kMaxCountDigits + 2) + (kBarCells + 2);
static_assert(kFrameColumns == 79);

// The bulletin's bytes in two pieces: the body, which grows with the rows,
// and the fixed footer.
struct BulletinText {
  std::string body;    // title, "Top" line, top border, the rows
  std::string footer;  // bottom border and the "%PA" line
};

// Formats the bulletin for N rows (the "Top" line shows N as given; rows 1
// to N, at most 99, with a positive count are listed).
BulletinText formatBulletin(int topCount, const TopTable& table);

// The width of the count column's digits, 1 to kMaxCountDigits, from the top
// count; a five-digit count fills its column without a space before it.
int countWidth(unsigned topCount);
// Bar cells for a count against the top count, exactly in integers:
// floor(25 * count / top + 0.99).
int barLength(unsigned count, unsigned top);

// Writes bulletinPath followed directly by "VARNO.ASC" as a new file, synced
// and renamed over the old one; when it returns success the new bulletin is
// in place. beforeCommit runs once all the bytes are handed over, before
// they are synced and renamed; a failure it returns, like any failed file
// operation, leaves the previous bulletin as it was and no new file behind.
Status writeBulletin(std::string_view bulletinPath, int topCount, const TopTable& table,
                     const std::function<Status()>& beforeCommit);

#endif
