// VARNO.CFG: the settings and the selected areas, carried from the
// configuration program to the generator. Text in CP437, lines ended by
// CR LF, the meaning of a line given by its position: data path, bulletin
// path, topCount, then one listName per selected area.
#ifndef VARNO_BOARD_CONFIG_FILE_H
#define VARNO_BOARD_CONFIG_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/counted.h"
#include "platform/status.h"

constexpr const char* kConfigFileName = "VARNO.CFG";
constexpr int kMaxSelectedNames = 1024;

// The number of line 3, and of N typed in the configuration program: an
// optional "+" or "-" and decimal digits, nothing else. Values beyond 16
// bits saturate to -32768..32767. False for any other text.
bool parseNumber(std::string_view text, int16_t* value);

// The failure a malformed number on line 3 ends a run with (106), naming the
// configuration file.
Status malformedNumber(std::string_view configPath = kConfigFileName);

struct ConfigSettings {
  PathString dataPath;
  PathString bulletinPath;
  int16_t topCount = 0;           // saturated to -32768..32767
  bool numberWellFormed = true;
};

// Reads the bytes of an opened VARNO.CFG by the rules all readers share: a
// line ends at CR (an LF right behind it is passed over, a lone LF is an
// ordinary character); character 26 ends the file. The bytes must outlive
// the reader, which only looks at them.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view bytes);

  // Lines 1 to 3: the two paths (first 40 characters of each line) and the
  // number, which may stand on a later line when line 3 is blank.
  ConfigSettings readConfigSettings();
  // The next name (first 12 characters of the line); false at end of file.
  bool readConfigName(NameString* name);
  // The next name line whole, however long; false at end of file. A save
  // that keeps the names a file already holds writes them back unchanged.
  bool readConfigNameLine(std::string_view* line);

 private:
  bool atEnd() const { return position_ >= bytes_.size(); }
  std::string_view readLine();  // up to CR; the CR and an LF behind it are passed over
  void skipRestOfLine();

  std::string_view bytes_;
  size_t position_ = 0;
};

// The bytes writeConfig writes: paths and the number on lines 1 to 3, then
// CR LF before every name, nothing after the last line.
std::string formatConfig(std::string_view dataPath, std::string_view bulletinPath,
                         int topCount, const std::vector<std::string>& names);

// Replaces VARNO.CFG in the current directory atomically.
Status writeConfig(std::string_view dataPath, std::string_view bulletinPath, int topCount,
                   const std::vector<std::string>& names);

#endif
