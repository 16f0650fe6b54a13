/*
 * Turns a fuzzer's bytes into a board in memory and the records its files hold. One FuzzInput is
 * read front to back by boardName, boardPath, linkText and growBoard alike, so the order of the
 * calls decides what an input means. A target makes a MemoryBoard, lets growBoard add to its tree,
 * and the destructor puts the tree back. The file system behind start, the scratch buffers and
 * growBoard's two lists outlive an input, so they are reset for reuse, not made anew.
 */
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <vector>

#include "board/records.h"
#include "platform/journal.h"
#include "platform/name_lookup.h"


uint16_t FuzzInput::word() {
  // Read in a statement of its own, as the operands of | have no fixed order. With one byte 0x34
  // left the word is 0x0034.
  uint8_t low = byte();
  return static_cast<uint16_t>(low | byte() << 8);
}

std::string FuzzInput::text(size_t length) { return std::string(view(length)); }

std::string_view FuzzInput::view(size_t length) {
  // Cut to what is left, so at_ never passes size_: with 10 bytes, at_ 8 and length 5, the view
  // has 2 bytes and at_ becomes 10.
  length = std::min(length, size_ - std::min(at_, size_));
  std::string_view t(reinterpret_cast<const char*>(data_ + at_), length);
  at_ += length;
  return t;
}

void appendAreaRecord(std::string* bytes, std::string_view areaName, std::string_view listName,
                      int listNameLengthByte, char filler) {
  size_t at = bytes->size();
  bytes->append(kAreaRecordSize, filler);
  // Taken only after the append, which may move the string's buffer.
  uint8_t* record = reinterpret_cast<uint8_t*>(bytes->data() + at);
  AreaRecord area;
  area.areaName.assign(areaName);
  area.listName.assign(listName);
  area.encode(record);
  // Comes after encode, which would otherwise put the name's own length back; -1 keeps that
  // length.
  if (listNameLengthByte >= 0) record[AreaRecord::kListNameOffset] = static_cast<uint8_t>(listNameLengthByte);
}

void appendDirRecord(std::string* bytes, std::string_view fileName, uint16_t downloads, int fileNameLengthByte,
                     char filler) {
  size_t at = bytes->size();
  bytes->append(kDirRecordSize, filler);
  uint8_t* record = reinterpret_cast<uint8_t*>(bytes->data() + at);
  NameString name;
  name.assign(fileName);
  DirRecord::encode(name, downloads, record);
  if (fileNameLengthByte >= 0) record[DirRecord::kFileNameOffset] = static_cast<uint8_t>(fileNameLengthByte);
}

std::string areaRecordBytes(std::string_view areaName, std::string_view listName, int listNameLengthByte,
                            char filler) {
  std::string bytes;
  appendAreaRecord(&bytes, areaName, listName, listNameLengthByte, filler);
  return bytes;
}

std::string dirRecordBytes(std::string_view fileName, uint16_t downloads, int fileNameLengthByte, char filler) {
  std::string bytes;
  appendDirRecord(&bytes, fileName, downloads, fileNameLengthByte, filler);
  return bytes;
}

// which is 0 to 3. A second call with the same number empties the buffer an earlier caller may
// still hold, so texts needed together take different numbers.
std::string& scratch(int which) {
  static std::string kept[4];
  std::string& buffer = kept[which];
  buffer.clear();
  return buffer;
}

namespace {

const char* const kBoardNames[] = {"DATA",      "data",      "OUT",       "Out",       "FBASES.DAT", "fbases.dat",
                                   "VARNO.ASC", "varno.asc", "VARNO.CFG", "GAMES.DIR", "games.dir",  "Games.Dir",
                                   "UTILS.DIR", "LINKED",    "NUL",       "nul"};
const char* const kBoardPaths[] = {"DATA\\",  "DATA",   "data\\\\", ".\\DATA\\", "C:\\DATA\\", "\\Data", "MISSING\\",
                                   "",        "OUT\\",  "out/",     "C:\\OUT",   "NOPE\\",     "NUL",    "LINKED\\",
                                   "\\..\\OUT\\", "DATA\\NUL", "c:data", "DATA\\GAMES.DIR\\"};
const char* const kLinkTexts[] = {"DATA",          "../OUT", "/outside/OUT", "/outside/DATA", "/bbs/DATA", "loop",
                                  "..",            "/",      "OUT/VARNO.ASC", "/outside/OUT/VARNO.ASC", "missing",
                                  "/dev/null",     "../../outside/OUT", "/bbs/LINKED"};

// The modulo keeps any byte within the table: 19 of 16 names gives entry 3. An input that has run
// out reads 0 and so gets the first entry.
template <size_t n>
std::string pick(const char* const (&choices)[n], uint8_t byte) {
  return choices[byte % n];
}

// Looks for a whole component "..", so "DATA\.." climbs and "a..b" does not. The loop runs one
// past the end to test the last component too.
bool climbs(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
    if (path.substr(start, i - start) == "..") return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

MemoryFileSystem& MemoryBoard::start() {
  static MemoryFileSystem* files = [] {
    check(setenv("VARNO_DRIVE_C", "/bbs", 1) == 0);
    auto* made = new MemoryFileSystem;
    made->remove("/tmp");  // open to everyone: a run may write there
    made->setUser(kStranger, kStranger);
    made->writeFile("/outside/DATA/FBASES.DAT", areaRecordBytes("Elsewhere", "GAMES", -1, '\0'));
    made->writeFile("/outside/DATA/GAMES.DIR", dirRecordBytes("AWAY.ZIP", 9, -1, '\0'));
    made->writeFile("/outside/OUT/VARNO.ASC", "the stranger's bulletin\r\n");
    made->writeFile("/outside/VARNO.CFG", "");
    made->setUser(kSysop, kSysop);
    made->makeDirectory("/bbs/DATA");
    made->makeDirectory("/bbs/OUT");
    made->setWorkingDirectory("/bbs");
    // What backToStart returns to, so whatever every input shall find has to be made before this.
    made->keepAsStart();
    return made;
  }();
  return *files;
}

MemoryBoard::MemoryBoard() : files_(start()) {}

// The body runs before using_ is destroyed, so this file system is still the one in use during
// both calls.
MemoryBoard::~MemoryBoard() {
  files_.backToStart();
  forgetKeptNames();
}

bool isLeftOver(std::string_view path) {
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  constexpr std::string_view kTemporary = ".new-";
  // The size test comes first, as the subtraction below would wrap for a short name. At least one
  // character must precede ".new-": "A.new-abcdef" (12) counts, ".new-abcdef" (11) does not.
  bool temporary = name.size() > kTemporary.size() + 6 &&
                   name.substr(name.size() - 6 - kTemporary.size(), kTemporary.size()) == kTemporary;
  // A journal is its file's name and the suffix journalName adds to any.
  return temporary || name.ends_with(journalName(""));
}

std::string boardName(FuzzInput& in) {
  uint8_t byte = in.byte();
  // Three of four byte values choose from the table; the rest give up to 12 raw bytes.
  if (byte < 0xC0) return pick(kBoardNames, byte);
  std::string name = in.text(byte % 13);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  // Byte 0xC3 asks for 195 % 13 = 0 characters and so ends as "_x".
  if (name.empty() || name == "." || name == "..") name += "_x";
  return name;
}

std::string boardPath(FuzzInput& in) {
  uint8_t byte = in.byte();
  if (byte < 0xC0) return pick(kBoardPaths, byte);
  std::string path = in.text(byte % 40);
  // Done before the climbs test, since taking out a line end can join two dots into "..".
  std::erase_if(path, [](char c) { return c == '\r' || c == '\n'; });
  bool fromRoot = !path.empty() && (path[0] == '\\' || path[0] == '/');
  bool onDrive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  // "..\OUT" becomes "\..\OUT"; a path with a root or a drive letter is left as it is.
  if (!fromRoot && !onDrive && climbs(path)) path.insert(0, "\\");
  return path;
}

std::string linkText(FuzzInput& in) {
  uint8_t byte = in.byte();
  if (byte < 0xC0) return pick(kLinkTexts, byte);
  std::string text = in.text(byte % 24);
  std::erase(text, '\0');
  return text;
}

void growBoard(MemoryFileSystem& files, FuzzInput& in, int steps) {
  // Kept from one input to the next, their strings assigned.
  static std::vector<std::string> directories;
  static std::vector<std::string> made;
  // Drops the directories an earlier input added, which are no longer in the tree.
  directories.resize(3);
  directories[0] = "/bbs";
  directories[1] = "/bbs/DATA";
  directories[2] = "/bbs/OUT";
  made.clear();
  for (int step = 0; step < steps && !in.empty(); ++step) {
    uint8_t kind = in.byte();
    std::string path = directories[in.byte() % directories.size()] + "/" + boardName(in);
    struct stat info;
    if (files.statusOf(path, &info) == 0) continue;
    // The top bit picks the owner, the remainder by 7 the piece: 0x81 is 129, remainder 3, a link
    // of the other user's.
    uid_t owner = kind & 0x80 ? MemoryBoard::kOtherUser : MemoryBoard::kSysop;
    switch (kind % 7) {
      // Later steps may choose this directory as parent, so trees can nest.
      case 0: files.makeDirectory(path); directories.push_back(path); break;
      case 1: files.writeFile(path, in.text(in.word() % 512)); break;
      case 2: files.writeFile(path, kPreviousBulletin); break;
      case 3: files.makeLink(path, linkText(in)); break;
      case 4: {
        if (made.empty()) continue;
        const std::string& other = made[in.byte() % made.size()];
        // Only a regular file gets a second name; an entry of made can also be a directory or a
        // link.
        if (files.statusOf(other, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        files.makeHardLink(other, path);
        break;
      }
      case 5: {
        if (made.empty()) continue;
        const std::string& other = made[in.byte() % made.size()];
        // Keeps the permission and sticky bits and drops set-user-ID and set-group-ID: 07777
        // becomes 01777.
        files.setMode(other, in.word() & 01777);
        // Nothing was made at path, so the loop goes on without giving it an owner or listing it.
        continue;
      }
      default: files.writeFile(path, areaRecordBytes(in.text(8), in.text(8), -1, '\0'));
    }
    files.setOwner(path, owner, owner);
    made.push_back(path);
  }
}
