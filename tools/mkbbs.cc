// mkbbs: writes a synthetic BBS board for the demo, the tests and the
// benchmarks: FBASES.DAT, one .DIR listing per area and a VARNO.CFG that
// selects every area. The same seed always gives the same bytes.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "board/records.h"
#include "cli/command_line.h"
#include "platform/exit_statuses.h"

namespace {

// Bounds the suffix in listName: even if all areas shared a topic, the number would have at most
// five digits, so at least three characters of the name remain.
constexpr int kMaxAreas = 10000;

// Entries are picked by index modulo the table's length, so adding, removing or reordering one
// changes the boards that existing seeds give. The same holds for the two tables below.
const char* const kTopics[] = {
    "Games", "Utilities", "Graphics", "Music", "Programming", "Comms", "BBS Doors",
    "Text Files", "Archivers", "Windows", "OS/2", "Amiga", "Demos", "Modem Tools",
    "Pascal", "Fonts", "Sound", "Virus Scanners", "Business", "Education", "Hobbies",
    "Ham Radio", "Science", "Shareware", "Fun", "Disk Tools", "Printing", "Networks",
    "Database", "Editors", "Astronomy", "Flight Sims", "Adventure", "Puzzles",
    "Batch Files", "Mail Readers", "Fidonet", "QWK Tools", "ANSI Art", "Linux"};
const char* const kStems[] = {
    "PK", "ZIP", "DOOM", "TEL", "QMODEM", "ARJ", "LHA", "WIN", "DSZ", "BW", "SLMR", "VGA",
    "SB", "MOD", "PLAY", "EDIT", "TERM", "DISK", "FAST", "MEGA", "TURBO", "WORD", "CALC",
    "STAR", "TREK", "CHESS", "SNAKE", "TETRIS", "FONT", "SCAN", "MAIL", "QWK", "ANSI"};
const char* const kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "MOD", "COM", "ZOO"};
template <typename T, size_t N>
constexpr uint64_t countOf(T (&)[N]) { return N; }

// The defaults are repeated as text in kUsage; change both together.
struct Options {
  int areas = 12;
  int files = 25;
  uint64_t seed = 1;
  // Counts then come from the file's position and draw no random numbers, so the same seed gives
  // other names than without this option.
  bool rising = false;
  bool lowerCase = false;  // listing files named in lower case
  int otherFiles = 0;      // empty files beside the board's own
  int top = 10;
  std::string dataPath = ".\\";
  std::string bulletinPath = ".\\";
  std::string directory;
};

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state moves by a fixed odd step and wraps modulo 2^64, so it takes all 2^64 values before
  // repeating; the multiplications and shifts only scramble the copy that is returned.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to bound - 1; bound must not be 0.
  uint64_t below(uint64_t bound) { return next() % bound; }
  // Both ends are included: between(9, 15) adds 0 to 6 to 9. The full 64-bit range would wrap the
  // bound to 0.
  uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }

 private:
  uint64_t state_;
};

// A long tail: most files are rarely downloaded, a few very often, and a few
// past 32767, where a signed 16-bit count would turn negative.
uint16_t tailCount(Random& random) {
  // The tier is in thousandths: 600, 250, 110, 32, 4 and 4 add up to 1000. A second draw then
  // picks the count evenly within the tier, so 993 leads to a count from 10000 to 32767.
  uint64_t tier = random.below(1000);
  if (tier < 600) return static_cast<uint16_t>(random.between(0, 9));
  if (tier < 850) return static_cast<uint16_t>(random.between(10, 99));
  if (tier < 960) return static_cast<uint16_t>(random.between(100, 999));
  if (tier < 992) return static_cast<uint16_t>(random.between(1000, 9999));
  if (tier < 996) return static_cast<uint16_t>(random.between(10000, 32767));
  return static_cast<uint16_t>(random.between(32768, 65535));
}

std::string colour(Random& random) {
  // The code after the bar has two digits, hence the extra zero for 9: "|09", but "|12".
  uint64_t code = random.between(9, 15);
  return (code < 10 ? "|0" : "|") + std::to_string(code);
}

// "|12Games |07& |14Fun", or one coloured topic; at most 40 bytes.
std::string areaName(Random& random, std::string* first) {
  *first = kTopics[random.below(countOf(kTopics))];
  std::string second = kTopics[random.below(countOf(kTopics))];
  std::string name = colour(random) + *first;
  std::string pair = name + " |07& " + colour(random) + second;
  // The coin is tossed first and the second topic and colour are drawn even if unused, so an area
  // name always takes five draws. Moving the toss behind the other tests would shift all that
  // follows. The pair has 12 bytes besides its topics, leaving 28 for both.
  return random.below(2) == 0 && *first != second && pair.size() <= 40 ? pair : name;
}

// Up to 8 letters and digits of the topic, made unique with a number.
std::string listName(std::string_view topic, std::set<std::string>* used) {
  // Upper case throughout, so names that differ here still differ once listingFileName lowers
  // them. "OS/2" gives "OS2" and "Programming" gives "PROGRAMM".
  std::string base;
  for (char c : topic) {
    if (std::isalnum(static_cast<unsigned char>(c)) && base.size() < 8)
      base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::string name = base;
  // The name must be unique because it names the listing file: a repeat would overwrite the
  // earlier area's listing. The base is cut to fit the number, so PROGRAMM is followed by PROGRAM2
  // and, for the tenth, PROGRA10.
  for (int number = 2; used->count(name); ++number) {
    std::string suffix = std::to_string(number);
    name = base.substr(0, 8 - suffix.size()) + suffix;
  }
  used->insert(name);
  return name;
}

// Mostly full 8.3 names such as "TURBO643.ARJ"; one in eight shorter. The
// BBS stores a name as DOS lists it, the stem padded with blanks to eight
// ("QMO06   .MOD"), so every name takes 12 characters and the bulletin's
// columns line up as on the real board.
std::string fileName(Random& random) {
  std::string stem = kStems[random.below(countOf(kStems))];
  while (stem.size() < 5) stem += kStems[random.below(countOf(kStems))];
  std::string number = std::to_string(random.between(100, 999));
  // The short form keeps two to five letters and the last two digits: "QMODEM" cut to three with
  // 106 gives "QMO06". The usual form is exactly eight characters.
  if (random.below(8) == 0) stem = stem.substr(0, random.between(2, 5)) + number.substr(1);
  else stem = stem.substr(0, 5) + number;
  stem.resize(8, ' ');
  return stem + "." + kExtensions[random.below(countOf(kExtensions))];
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode matters on Windows, where text mode would put a carriage return before each byte
  // of a record that equals a line feed.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also catches a disk that fills up at the end, as
  // well as a failed open.
  out.close();
  if (!out) std::cerr << "mkbbs: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

// One area's listing; index counts the files of the whole board so far.
std::string listing(const Options& options, Random& random, uint64_t* index) {
  // Widened before multiplying: 10000 areas of 1000000 files exceed a 32-bit int.
  uint64_t total = static_cast<uint64_t>(options.areas) * options.files;
  std::string bytes;
  for (int f = 0; f < options.files; ++f, ++*index) {
    // Zeroed so that a byte encode might leave alone is the same on each run.
    uint8_t record[kDirRecordSize] = {};
    NameString name;
    name.assign(fileName(random));
    // Rising counts run from 0 for the board's first file to 65535 for its last, across areas.
    // With 300 files, index 1 gives 65535 / 299 = 219. A single file gets 0, which avoids dividing
    // by zero.
    uint16_t count = options.rising
                         ? static_cast<uint16_t>(total > 1 ? *index * 65535 / (total - 1) : 0)
                         : tailCount(random);
    DirRecord::encode(name, count, record);
    bytes.append(reinterpret_cast<const char*>(record), kDirRecordSize);
  }
  return bytes;
}

std::string listingFileName(const Options& options, std::string name) {
  name += kListingExtension;
  // Only the name on disk changes, extension included; the area record and the configuration keep
  // upper case.
  if (options.lowerCase) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// Files the programs never look for, such as the uploads and logs of a
// crowded data directory: they only make its listing long.
bool writeOtherFiles(const Options& options, const std::filesystem::path& directory) {
  for (int i = 0; i < options.otherFiles; ++i) {
    std::string name = "upload" + std::to_string(i) + ".zip";
    if (!writeFile(directory / name, "")) return false;
  }
  return true;
}

bool writeBoard(const Options& options) {
  std::filesystem::path directory(options.directory);
  std::error_code error;
  // The error code is tested, not the result, which is also false when the directory already
  // exists.
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::cerr << "mkbbs: cannot create " << options.directory << ": " << error.message() << "\n";
    return false;
  }
  // One generator serves the whole board, so changing the number of files also changes the names
  // of later areas.
  Random random(options.seed);
  std::set<std::string> used;
  std::vector<std::string> names;
  std::string areas;
  uint64_t index = 0;
  for (int a = 0; a < options.areas; ++a) {
    uint8_t record[kAreaRecordSize] = {};
    std::string topic;
    AreaRecord area;
    area.areaName.assign(areaName(random, &topic));
    std::string list = listName(topic, &used);
    area.listName.assign(list);
    area.encode(record);
    areas.append(reinterpret_cast<const char*>(record), kAreaRecordSize);
    // Areas past the limit still get a record and a listing, but are not selected in the
    // configuration.
    if (names.size() < kMaxSelectedNames) names.push_back(list);
    if (!writeFile(directory / listingFileName(options, list), listing(options, random, &index))) return false;
  }
  // Written last and in this order, stopping at the first failure; files already written stay in
  // place.
  return writeOtherFiles(options, directory) && writeFile(directory / kAreaFileName, areas) &&
         writeFile(directory / kConfigFileName,
                   formatConfig(options.dataPath, options.bulletinPath, options.top, names));
}

bool number(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would reject a good
  // number.
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  // Rejects empty text, trailing characters such as "12x" and values outside low to high. The
  // value is stored even when the result is false.
  return errno == 0 && end != text && *end == '\0' && *value >= low && *value <= high;
}

constexpr const char* kUsage =
    "Usage: mkbbs [--areas A] [--files F] [--seed S] [--rising] [--top N]\n"
    "             [--lower-case] [--other-files K]\n"
    "             [--data-path PATH] [--bulletin-path PATH] DIR\n"
    "Writes a synthetic board to DIR: FBASES.DAT with A areas (default 12),\n"
    "A listings of F files each (default 25) and a VARNO.CFG that selects\n"
    "every area (at most 1024) with N rows (default 10). The paths in\n"
    "VARNO.CFG default to .\\, so that 'cd DIR && varno' works. --rising\n"
    "writes counts that rise over the whole scan. --lower-case names the\n"
    "listing files in lower case (games.dir for GAMES); --other-files adds K\n"
    "empty files (upload0.zip and so on) to DIR. The same seed (default 1)\n"
    "gives the same board.\n";

// Returns -1 when the options are complete, else the exit status.
int parseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    // Tested before each ++i, so a value is never read past the last argument.
    bool hasValue = i + 1 < argc;
    long long value = 0;
    if (word == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (word == "--rising") {
      options->rising = true;
    } else if (word == "--lower-case") {
      options->lowerCase = true;
    } else if (word == "--other-files" && hasValue && number(argv[++i], 0, 1000000, &value)) {
      options->otherFiles = static_cast<int>(value);
    } else if (word == "--areas" && hasValue && number(argv[++i], 0, kMaxAreas, &value)) {
      options->areas = static_cast<int>(value);
    } else if (word == "--files" && hasValue && number(argv[++i], 0, 1000000, &value)) {
      options->files = static_cast<int>(value);
    } else if (word == "--seed" && hasValue && number(argv[++i], 0, INT64_MAX, &value)) {
      options->seed = static_cast<uint64_t>(value);
    } else if (word == "--top" && hasValue && number(argv[++i], -32768, 32767, &value)) {
      options->top = static_cast<int>(value);
    } else if (word == "--data-path" && hasValue) {
      options->dataPath = argv[++i];
    } else if (word == "--bulletin-path" && hasValue) {
      options->bulletinPath = argv[++i];
    } else if (!word.starts_with("-") && options->directory.empty()) {
      options->directory = word;
    } else {
      // Also reached when a value is missing or out of range: word still holds the option, so
      // "--areas 20000" reports '--areas'. A second directory ends here too.
      std::cerr << "mkbbs: bad argument '" << word << "'\n" << kUsage;
      return kWrongArgumentStatus;
    }
  }
  if (options->directory.empty()) {
    std::cerr << "mkbbs: no directory given\n" << kUsage;
    return kWrongArgumentStatus;
  }
  // Not 0, since --help ends the program with that status.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = parseOptions(argc, argv, &options);
  if (status >= 0) return status;
  if (!writeBoard(options)) return 1;
  std::cout << "mkbbs: " << options.areas << " areas of " << options.files << " files in "
            << options.directory << "\n";
  return 0;
}
