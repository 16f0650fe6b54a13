// VARNO.CFG: the settings and the selected areas, carried from the
// configuration program to the generator. Text in CP437, lines ended by
// CR LF, the meaning of a line given by its position: data path, bulletin
// path, topCount, then one listName per selected area.
#ifndef VARNO_BOARD_CONFIG_FILE_H
#define VARNO_BOARD_CONFIG_FILE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/counted.h"
#include "platform/status.h"

constexpr const char* kConfigFileName = "VARNO.CFG";
constexpr int kMaxSelectedNames = 1024;
// The bulletin's name, which follows the bulletin path as it stands.
constexpr const char* kBulletinFileName = "VARNO.ASC";

// The number of line 3, and of N typed in the configuration program: an
// optional "+" or "-" and decimal digits, nothing else. Values beyond 16
// bits saturate to -32768..32767. False for any other text.
bool parseNumber(std::string_view text, int16_t* value);

struct ConfigSettings {
  PathString dataPath;
  PathString bulletinPath;
  int16_t topCount = 0;           // saturated to -32768..32767
  bool numberWellFormed = true;
  // The number as written, for the lines that name it: its first
  // kNumberTextShown characters, "..." after them when there are more; and
  // the line it stands on (3, or later after blank lines).
  std::string numberText;
  int numberLine = 3;
};

constexpr size_t kNumberTextShown = 24;

// What one reading of VARNO.CFG gives (readConfigFile, board/config_store.h).
// Only what the programs use is kept, so a file of any size, or one that
// never ends, costs the same memory.
struct ConfigFile {
  bool opened = false;  // false: it could not be opened; status says why
  // The open, else a read or the close, else 106 for a malformed number on
  // line 3 (the names are read all the same).
  Status status;
  ConfigSettings settings;
  std::vector<NameString> names;  // the first kMaxSelectedNames names
  uint64_t namesLeftOut = 0;      // names after those, read and dropped
  int lfOnlyLine = 0;             // as ConfigReader::lfOnlyLine, of what was read
  // Every read wanted was made: a failure in status after that is the
  // close's, and the settings and names are what the file holds.
  bool readWhole = false;
};

// Where a ConfigReader takes its bytes from: each call gives the next piece
// of the file, an empty one at its end. A piece stays valid until the next
// call.
using ConfigSource = std::function<std::string_view()>;

// What a name line is handed over in, piece by piece, however long it is.
using ConfigLinePiece = std::function<void(std::string_view)>;

// Reads the bytes of an opened VARNO.CFG by the rules all readers share: a
// line ends at CR (an LF right behind it is passed over, a lone LF is an
// ordinary character); character 26 ends the file. It holds no more of the
// file than the piece it is in, so a file of any size costs the same.
class ConfigReader {
 public:
  // The whole file at once; the bytes must outlive the reader.
  explicit ConfigReader(std::string_view bytes);
  explicit ConfigReader(ConfigSource source);

  // Lines 1 to 3: the two paths (first 40 characters of each line) and the
  // number, which may stand on a later line when line 3 is blank.
  ConfigSettings readConfigSettings();
  // The next name (first 12 characters of the line); false at end of file.
  bool readConfigName(NameString* name);
  // The next name line whole, however long, in pieces; false at end of file.
  // A save that keeps the names a file already holds writes them back
  // unchanged.
  bool readConfigNameLine(const ConfigLinePiece& piece);

  // The first line read so far that holds an LF without a CR before it,
  // counted by the CRs that end lines as the reader does; 0 when there is
  // none. Such a file was written with Linux line ends, and its lines run
  // together here.
  int lfOnlyLine() const { return lfOnlyLine_; }

 private:
  bool atEnd();  // takes the next piece when this one is used up
  // Up to CR, handed to piece; the CR and an LF behind it are passed over.
  template <typename Piece>
  void readLine(const Piece& piece);
  template <int Capacity>
  void readLineInto(CountedString<Capacity>* text);
  // Looks at bytes as they are passed for line ends, until a lone LF is found.
  void noteLineEnds(std::string_view passed);

  ConfigSource source_;
  std::string_view piece_;  // the unread rest of the current piece
  bool ended_ = false;      // the source is used up, or a Ctrl-Z was met
  int line_ = 1;            // the line the next byte is on
  bool afterCr_ = false;    // the last byte passed was CR
  int lfOnlyLine_ = 0;
};

// The bytes writeConfig writes: paths and the number on lines 1 to 3, then
// CR LF before every name, nothing after the last line.
std::string formatConfig(std::string_view dataPath, std::string_view bulletinPath,
                         int topCount, const std::vector<std::string>& names);

#endif
