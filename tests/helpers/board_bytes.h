// The bytes of the board's files as tests write them, built here on their
// own (not with the programs' decoders) so a fault in one is not hidden by
// the same fault in the other:
//
//   bbs.write("DATA/FBASES.DAT", bbs::areaRecord("|10Games", "GAMES"));
//   bbs.write("VARNO.CFG", bbs::configBytes("DATA", "MISC\\", "10", {"GAMES"}));
#ifndef VARNO_TESTS_HELPERS_BOARD_BYTES_H
#define VARNO_TESTS_HELPERS_BOARD_BYTES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bbs {

// One FBASES.DAT record of 237 bytes. The length bytes are the texts'
// lengths unless given (-1 keeps the real one), so a test can store a length
// that does not match its text or exceeds the field. Texts longer than their
// field are cut to it; the other bytes are `filler`.
std::string areaRecord(std::string_view areaName, std::string_view listName,
                       int areaNameLengthByte = -1, int listNameLengthByte = -1,
                       uint8_t filler = 0);
// One .DIR record of 146 bytes: fileName at 0, downloads at 76 (little-endian).
std::string dirRecord(std::string_view fileName, uint16_t downloads,
                      int fileNameLengthByte = -1, uint8_t filler = 0);

// FBASES.DAT with count areas: "Area 1" listed as "A1", and so on.
std::string numberedBases(int count);

// VARNO.CFG as the configuration program writes it: the paths and the
// number on lines 1 to 3, CR LF before every name, nothing after the last.
std::string configBytes(std::string_view dataPath, std::string_view bulletinPath,
                        std::string_view topCount, const std::vector<std::string>& names);

// The file names of a bulletin's rows, in order: each stands between the
// file column's " |02│ |10" and the next " |02".
std::vector<std::string> bulletinFiles(const std::string& bulletin);

}  // namespace bbs

#endif
