// The layers of the tree, checked on every #include: each folder uses only
// the folders below it, and the pure ones no system header. The libraries'
// link order catches a forbidden call; this catches a forbidden header,
// inline code included, before anyone builds on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/helpers/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One layer: the folder it governs, the other folders it may include from, and whether headers in
// angle brackets must be the standard library's without ".h".
struct FolderRule {
  std::string_view folder;
  std::vector<std::string_view> mayUse;  // our folders, beside its own
  bool standardOnly;                     // no <....h>: no system calls
};

// Permissions are not inherited: a folder that may use "board" gets "console" only if its own list
// names it, as "generator" does. The first test walks each folder listed here and requires it to
// exist, so a renamed folder must be renamed here too.
const std::vector<FolderRule> kRules = {
    {"console", {}, true},
    {"terminal", {"console"}, false},
    {"platform", {}, false},
    {"board", {"console", "platform"}, true},
    {"cli", {"platform"}, true},
    {"generator", {"board", "platform", "console"}, false},
    {"config", {"board", "platform", "console"}, false},
    {"tools", {"board", "platform", "console", "terminal", "cli"}, false},
    // Test support, above the product: no program's folder names it.
    {"testing", {"platform"}, false},
};

// A program's main.cc also opens the terminal and reads the command line.
const std::vector<std::string_view> kMainAlsoUses = {"terminal", "cli"};

// Folders whose files may include any layer: they test or measure them.
const std::vector<std::string_view> kFreeFolders = {"tests", "bench", "fuzz"};

// A null result means that no rule covers the folder. brokenIncludes then reports nothing, while
// EveryFolderOfSourcesHasARule uses it to find folders left out. The pointer leads into kRules,
// which lives as long as the process.
const FolderRule* ruleOf(std::string_view folder) {
  for (const FolderRule& rule : kRules) {
    if (rule.folder == folder) return &rule;
  }
  return nullptr;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether `file` ("generator/run.cc") may include `target` ("board/records.h").
std::string judgeQuoted(const FolderRule& rule, std::string_view file, std::string_view target) {
  // The answer is "" when the include is allowed and the reason otherwise. A target without a
  // slash is refused even for a neighbour in the same folder: "save.h" from config/save.cc has to
  // be written "config/save.h".
  size_t slash = target.find('/');
  if (slash == std::string_view::npos) return "names no folder";
  std::string_view folder = target.substr(0, slash);
  if (folder == rule.folder || contains(rule.mayUse, folder)) return "";
  // If file has no slash, rfind gives npos and adding 1 wraps to 0, so the whole name is compared.
  bool isMain = file.substr(file.rfind('/') + 1) == "main.cc";
  // The exemption needs both the file name and one of these two folders: generator/main.cc may
  // include "terminal/terminal.h", generator/run.cc may not, and a main.cc in "board" would gain
  // nothing.
  if (isMain && (rule.folder == "generator" || rule.folder == "config") && contains(kMainAlsoUses, folder)) {
    return "";
  }
  return "reaches into " + std::string(folder) + "/";
}

// The faults of one file's #include lines, one "file: line: why" each.
std::vector<std::string> brokenIncludes(std::string_view file, std::string_view text) {
  std::vector<std::string> faults;
  // For "tests/any_test.cc" the folder is "tests", which has no rule, so any include passes.
  const FolderRule* rule = ruleOf(file.substr(0, file.find('/')));
  if (rule == nullptr) return faults;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find_first_not_of(" \t");
    // The 8 is the length of "#include". Leading blanks are skipped first, so an indented
    // directive is judged as well.
    if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
    // Whichever of the two opening marks comes first decides the kind of include; a directive with
    // neither, such as one naming a macro, is passed over.
    size_t open = line.find_first_of("\"<", at + 8);
    if (open == std::string::npos) continue;
    size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    // For #include "console/cp437.h" open is 9 and close is 25, so 15 characters from position 10
    // give console/cp437.h.
    std::string target = line.substr(open + 1, close - open - 1);
    std::string why;
    if (line[open] == '"') {
      why = judgeQuoted(*rule, file, target);
    } else if (rule->standardOnly && target.size() > 2 && target.ends_with(".h")) {
      // The ".h" ending tells the two kinds apart: in "console" <unistd.h> is a fault and <string>
      // is not. The C names such as <stdint.h> are refused too, while <cstdint> passes.
      why = "uses a system header";
    }
    if (!why.empty()) faults.push_back(std::string(file) + ": " + line + ": " + why);
  }
  return faults;
}

bool isSource(const fs::path& path) { return path.extension() == ".cc" || path.extension() == ".h"; }

TEST(IncludeRule, EveryIncludeInTheTreeKeepsToItsLayer) {
  const fs::path root = VARNO_SOURCE_DIR;
  std::vector<std::string> faults;
  int files = 0;
  for (const FolderRule& rule : kRules) {
    // Stops with the folder's name in the message; the directory iterator below would throw on a
    // missing folder.
    ASSERT_TRUE(fs::is_directory(root / rule.folder)) << rule.folder;
    for (const auto& entry : fs::recursive_directory_iterator(root / rule.folder)) {
      if (!entry.is_regular_file() || !isSource(entry.path())) continue;
      ++files;
      // The path must be relative to the root and use forward slashes, because brokenIncludes
      // takes the text before the first slash as the folder.
      std::string name = fs::relative(entry.path(), root).generic_string();
      for (std::string& fault : brokenIncludes(name, bbs::readFile(entry.path()))) faults.push_back(fault);
    }
  }
  // Without this floor a walk that met hardly any files would find no faults and pass.
  EXPECT_GT(files, 50) << "the source tree was not found at " << root;
  std::string shown;
  // All faults are gathered and shown together, so one run lists every include to mend.
  for (const std::string& fault : faults) shown += fault + "\n";
  EXPECT_TRUE(faults.empty()) << shown;
}

// A folder of sources that no rule names would escape the check.
TEST(IncludeRule, EveryFolderOfSourcesHasARule) {
  const fs::path root = VARNO_SOURCE_DIR;
  EXPECT_FALSE(fs::exists(root / "common"));
  for (const auto& folder : fs::directory_iterator(root)) {
    std::string name = folder.path().filename().string();
    // Plain files in the root, folders with a rule and the free folders need no further look.
    if (!folder.is_directory() || ruleOf(name) != nullptr || contains(kFreeFolders, name)) continue;
    if (name.starts_with(".") || fs::exists(folder.path() / "CMakeCache.txt")) continue;  // a build
    // Looks only at files directly in the folder, not in its subfolders.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      EXPECT_FALSE(entry.is_regular_file() && isSource(entry.path())) << entry.path() << " has no layer";
    }
  }
}

// A single include line, the file it is imagined in, and whether the rules let it pass.
struct IncludeCase {
  const char* file;
  const char* line;
  bool allowed;
};

TEST(IncludeRule, ForbiddenIncludesAreFoundAndAllowedOnesPass) {
  // Nothing is read from disk: each line is given to brokenIncludes as the whole text of its file,
  // so the files need not exist. Many cases come in pairs that differ in one point, such as
  // generator/run.cc and generator/main.cc including the same terminal header.
  const IncludeCase cases[] = {
      {"console/screen.cc", "#include \"console/cp437.h\"", true},
      {"console/screen.cc", "#include \"terminal/terminal.h\"", false},
      {"console/keys.cc", "#include <unistd.h>", false},
      {"console/keys.cc", "#include <string>", true},
      {"terminal/terminal.cc", "#include \"console/screen.h\"", true},
      {"terminal/terminal.cc", "#include \"board/pipe_codes.h\"", false},
      {"platform/dos_path.cc", "#include \"console/cp437.h\"", false},
      {"platform/dos_path.cc", "#include <dirent.h>", true},
      {"board/records.h", "#include \"platform/status.h\"", true},
      {"board/pipe_codes.cc", "  #include \"terminal/terminal.h\"", false},
      {"board/pipe_codes.cc", "#include <fcntl.h>", false},
      {"cli/command_line.cc", "#include \"platform/exit_statuses.h\"", true},
      {"cli/command_line.cc", "#include \"board/config_file.h\"", false},
      {"generator/run.cc", "#include \"config/menu.h\"", false},
      {"generator/run.cc", "#include \"terminal/terminal.h\"", false},
      {"generator/main.cc", "#include \"terminal/terminal.h\"", true},
      {"generator/main.cc", "#include \"cli/command_line.h\"", true},
      {"config/main.cc", "#include \"generator/run.h\"", false},
      {"config/save.cc", "#include \"save.h\"", false},
      {"tools/varnoview.cc", "#include \"terminal/terminal.h\"", true},
      {"tools/mkbbs.cc", "#include \"generator/top_table.h\"", false},
      {"tests/any_test.cc", "#include \"generator/run.h\"", true},
      {"tests/any_test.cc", "#include \"testing/memory_file_system.h\"", true},
      {"platform/path_walk.cc", "#include \"testing/memory_file_system.h\"", false},
      {"generator/run.cc", "#include \"testing/memory_file_system.h\"", false},
      {"tools/mkbbs.cc", "#include \"testing/memory_file_system.h\"", false},
      {"testing/memory_file_system.cc", "#include \"platform/host_names.h\"", true},
      {"testing/memory_file_system.cc", "#include \"board/records.h\"", false},
  };
  for (const IncludeCase& c : cases) {
    // An empty fault list means allowed, so the check fails both when a forbidden include slips
    // through and when a permitted one is reported.
    EXPECT_EQ(brokenIncludes(c.file, c.line).empty(), c.allowed) << c.file << ": " << c.line;
  }
}

}  // namespace
