/*
 * Turns the bytes of a configuration file into settings and names, and settings and names back
 * into bytes. Reading only goes forward: readConfigSettings has to come first, then one of the
 * name readers until it returns false. They share piece_, which atEnd refills once it is used up,
 * and each byte taken from it is also shown to noteLineEnds.
 */
#include "board/config_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "console/cp437.h"

namespace {

// The number rule, fed one character at a time so that a number of any
// length is judged without being held: an optional sign, then digits only.
// The magnitude stops growing past 16 bits, which saturate anyway.
class NumberText {
 public:
  void add(char c) {
    // The count lets a sign through only as the first character, so "-5" is a number while "5-"
    // and "--5" are malformed.
    if (count_++ == 0 && (c == '+' || c == '-')) {
      negative_ = c == '-';
    } else if (c >= '0' && c <= '9') {
      digits_ = true;
      // From 100000 on, further digits cannot change the saturated result: "99999999999" stops at
      // 999999 and value gives 32767.
      if (magnitude_ < 100000) magnitude_ = magnitude_ * 10 + (c - '0');
    } else {
      malformed_ = true;
    }
  }
  bool value(int16_t* value) const {
    // Without digits_ an empty text or a lone sign would pass as 0. On false *value is left as it
    // was.
    if (malformed_ || !digits_) return false;
    long long signedValue = negative_ ? -magnitude_ : magnitude_;
    if (signedValue > std::numeric_limits<int16_t>::max()) signedValue = std::numeric_limits<int16_t>::max();
    if (signedValue < std::numeric_limits<int16_t>::min()) signedValue = std::numeric_limits<int16_t>::min();
    *value = static_cast<int16_t>(signedValue);
    return true;
  }

 private:
  size_t count_ = 0;
  bool negative_ = false;
  bool digits_ = false;
  bool malformed_ = false;
  long long magnitude_ = 0;
};

bool isBlank(char c) { return static_cast<uint8_t>(c) <= 32; }

}  // namespace

bool parseNumber(std::string_view text, int16_t* value) {
  NumberText number;
  for (char c : text) number.add(c);
  return number.value(value);
}

ConfigReader::ConfigReader(std::string_view bytes)
    : ConfigReader([bytes, given = false]() mutable {
        if (given) return std::string_view();
        given = true;
        return bytes;
      }) {}

ConfigReader::ConfigReader(ConfigSource source) : source_(std::move(source)) {}

bool ConfigReader::atEnd() {
  while (piece_.empty() && !ended_) {
    piece_ = source_();
    if (piece_.empty()) ended_ = true;
    size_t end = piece_.find(kEndOfFile);
    // The bytes before character 26 are still served; ended_ only keeps the source from being
    // asked again.
    if (end != std::string_view::npos) {
      piece_ = piece_.substr(0, end);
      ended_ = true;
    }
  }
  return piece_.empty();
}

// afterCr_ outlives the call, so a CR at the end of one piece and the LF that opens the next still
// count as a pair.
void ConfigReader::noteLineEnds(std::string_view passed) {
  for (size_t i = 0; i < passed.size() && lfOnlyLine_ == 0; ++i) {
    if (passed[i] == '\n' && !afterCr_) lfOnlyLine_ = line_;
    if (passed[i] == '\r') ++line_;
    afterCr_ = passed[i] == '\r';
  }
}

template <typename Piece>
void ConfigReader::readLine(const Piece& piece) {
  while (!atEnd()) {
    size_t end = piece_.find('\r');
    std::string_view text = piece_.substr(0, end);
    noteLineEnds(text);
    // The text is handed over before atEnd can run again, because fetching the next piece may end
    // the validity of this one.
    piece(text);
    if (end == std::string_view::npos) {
      piece_ = {};
      continue;
    }
    piece_.remove_prefix(end + 1);
    noteLineEnds("\r");
    if (!atEnd() && piece_.front() == '\n') {
      piece_.remove_prefix(1);
      noteLineEnds("\n");
    }
    return;
  }
}

template <int Capacity>
void ConfigReader::readLineInto(CountedString<Capacity>* text) {
  text->length = 0;
  readLine([text](std::string_view piece) {
    // A full string takes 0 bytes, but the line is still read to its end, so the next read starts
    // on the next line: a path of 50 characters keeps 40 and the other 10 are dropped.
    size_t taken = std::min<size_t>(piece.size(), Capacity - text->length);
    std::memcpy(text->chars + text->length, piece.data(), taken);
    text->length = static_cast<uint8_t>(text->length + taken);
  });
}

ConfigSettings ConfigReader::readConfigSettings() {
  ConfigSettings settings;
  readLineInto(&settings.dataPath);
  readLineInto(&settings.bulletinPath);
  while (!atEnd() && isBlank(piece_.front())) {
    if (piece_.front() == '\r') ++settings.numberLine;
    noteLineEnds(piece_.substr(0, 1));
    piece_.remove_prefix(1);
  }
  if (atEnd()) return settings;  // no number at all: 0, well-formed
  NumberText number;
  // Stops in front of the blank without taking it, so the readLine below still finds the CR: "10
  // 20" gives 10, and " 20" goes with the rest of the line.
  for (size_t length = 0; !atEnd() && !isBlank(piece_.front()); ++length) {
    number.add(piece_.front());
    if (length < kNumberTextShown) settings.numberText.push_back(piece_.front());
    if (length == kNumberTextShown) settings.numberText += "...";
    noteLineEnds(piece_.substr(0, 1));
    piece_.remove_prefix(1);
  }
  settings.numberWellFormed = number.value(&settings.topCount);
  if (!settings.numberWellFormed) settings.topCount = 0;
  readLine([](std::string_view) {});  // the rest of the number's line
  return settings;
}

bool ConfigReader::readConfigName(NameString* name) {
  // Testing for the end first keeps a CR LF after the last name from adding an empty name; a blank
  // line between names does give one.
  if (atEnd()) return false;
  readLineInto(name);
  return true;
}

bool ConfigReader::readConfigNameLine(const ConfigLinePiece& piece) {
  if (atEnd()) return false;
  readLine(piece);
  return true;
}

std::string formatConfig(std::string_view dataPath, std::string_view bulletinPath,
                         int topCount, const std::vector<std::string>& names) {
  std::string bytes;
  bytes.append(dataPath).append("\r\n");
  bytes.append(bulletinPath).append("\r\n");
  bytes.append(std::to_string(topCount));
  for (const std::string& name : names) bytes.append("\r\n").append(name);
  return bytes;
}
