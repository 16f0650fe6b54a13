#include "board/config_file.h"

#include <limits>

#include "platform/dos_path.h"
#include "platform/replacement_file.h"

namespace {

constexpr char kEndOfFile = 26;

}  // namespace

bool parseNumber(std::string_view text, int16_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (magnitude < 100000) magnitude = magnitude * 10 + (text[i] - '0');
  }
  long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int16_t>::max()) signedValue = std::numeric_limits<int16_t>::max();
  if (signedValue < std::numeric_limits<int16_t>::min()) signedValue = std::numeric_limits<int16_t>::min();
  *value = static_cast<int16_t>(signedValue);
  return true;
}

Status malformedNumber(std::string_view configPath) {
  std::string host;
  mapDosPath(configPath, &host);
  return Status::error(kInvalidNumericFormat, configPath, host);
}

ConfigReader::ConfigReader(std::string_view bytes) : bytes_(bytes) {
  size_t end = bytes_.find(kEndOfFile);
  if (end != std::string_view::npos) bytes_ = bytes_.substr(0, end);
}

std::string_view ConfigReader::readLine() {
  size_t start = position_;
  size_t end = bytes_.find('\r', start);
  if (end == std::string_view::npos) end = bytes_.size();
  position_ = end;
  if (position_ < bytes_.size()) {
    ++position_;  // the CR
    if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
  }
  return bytes_.substr(start, end - start);
}

void ConfigReader::skipRestOfLine() { readLine(); }

ConfigSettings ConfigReader::readConfigSettings() {
  ConfigSettings settings;
  settings.dataPath.assign(readLine());
  settings.bulletinPath.assign(readLine());
  while (!atEnd() && static_cast<uint8_t>(bytes_[position_]) <= 32) ++position_;
  if (atEnd()) return settings;  // no number at all: 0, well-formed
  size_t start = position_;
  while (!atEnd() && static_cast<uint8_t>(bytes_[position_]) > 32) ++position_;
  settings.numberWellFormed =
      parseNumber(bytes_.substr(start, position_ - start), &settings.topCount);
  if (!settings.numberWellFormed) settings.topCount = 0;
  skipRestOfLine();
  return settings;
}

bool ConfigReader::readConfigName(NameString* name) {
  if (atEnd()) return false;
  name->assign(readLine());
  return true;
}

bool ConfigReader::readConfigNameLine(std::string_view* line) {
  if (atEnd()) return false;
  *line = readLine();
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

Status writeConfig(std::string_view dataPath, std::string_view bulletinPath, int topCount,
                   const std::vector<std::string>& names) {
  return replaceFile(kConfigFileName, formatConfig(dataPath, bulletinPath, topCount, names));
}
