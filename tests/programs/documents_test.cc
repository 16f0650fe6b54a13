// What the sysop reads is what the programs do: --help of each program lists
// the statuses of the one catalogue in its words, and the manual pages, the
// README and the guide list exactly the statuses their program ends with;
// their example commands run as written on a sample board, and every path
// they give a program is one it is installed at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/area_screen.h"
#include "platform/exit_statuses.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

using Labels = std::set<std::string>;

std::string source(const std::string& file) { return bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/" + file); }

// Lower case, and a line break in the source counts as the blank it shows as.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c == '\n' ? ' ' : std::tolower(c); });
  return text;
}

// The labels of the statuses the program ends with, or of every status.
Labels catalogueLabels(std::optional<Program> program = std::nullopt) {
  Labels labels;
  for (const ExitStatusEntry& entry : exitStatusCatalogue()) {
    if (!program || entry.endsProgram(*program)) labels.emplace(entry.label);
  }
  return labels;
}

const ExitStatusEntry* entryOf(const std::string& label) {
  for (const ExitStatusEntry& entry : exitStatusCatalogue()) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

// The text between a heading (a line starting with it) and the next line
// starting with `next`.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
  size_t start = text.find("\n" + heading);
  if (start == std::string::npos) return "";
  size_t end = text.find("\n" + next, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The statuses of a manual page's EXIT STATUS: the tags after .TP, where
// ".BR 2 \", \" 3" tags two and ".BI 128+ n" is 128+n.
Labels manualLabels(const std::string& page) {
  Labels labels;
  std::istringstream lines(section(page, ".SH EXIT STATUS", ".SH "));
  bool tag = false;
  for (std::string line; std::getline(lines, line); tag = line == ".TP") {
    if (!tag) continue;
    std::string words;
    for (char c : line.substr(line.find(' ') + 1)) words += (c == '"' || c == ',') ? ' ' : c;
    std::istringstream tokens(words);
    std::string previous;
    for (std::string token; tokens >> token; previous = token) {
      if (previous == "128+" && token == "n") labels.insert("128+n");
      else if (std::all_of(token.begin(), token.end(), ::isdigit)) labels.insert(token);
    }
  }
  return labels;
}

// The first cells of a Markdown table's rows under a heading.
Labels tableLabels(const std::string& text, const std::string& heading) {
  Labels labels;
  std::istringstream lines(section(text, heading, "## "));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos) continue;
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    if (cell != "status") labels.insert(cell);
  }
  return labels;
}

// --help's "Exit status:" lines: label and the rest of the line.
std::map<std::string, std::string> helpStatuses(const char* program) {
  bbs::ProcessOptions options;
  options.arguments = {"--help"};
  bbs::ProcessResult run = bbs::runProgram(program, options);
  EXPECT_EQ(run.exitStatus, 0) << program;
  std::istringstream all(run.out);
  for (std::string line; std::getline(all, line);) {
    EXPECT_LE(line.size(), 79u) << program << " --help is wider than a terminal: " << line;
  }
  std::map<std::string, std::string> statuses;
  std::istringstream lines(section(run.out, "Exit status:", "\n"));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);  // the heading itself
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    std::istringstream words(line);
    std::string label;
    words >> label;
    std::string rest;
    std::getline(words, rest);
    statuses[label] = rest.substr(rest.find_first_not_of(' '));
  }
  return statuses;
}

struct ProgramDocuments {
  const char* program;
  const char* page;
  Program id;  // whose statuses the catalogue names
};

const ProgramDocuments kPrograms[] = {
    {"varno", "docs/man/varno.1", Program::kVarno},
    {"varnocfg", "docs/man/varnocfg.1", Program::kVarnocfg},
    {"varnoview", "docs/man/varnoview.1", Program::kVarnoview},
};

TEST(Documents, HelpListsTheCatalogueInItsWords) {
  for (const ProgramDocuments& p : kPrograms) {
    std::map<std::string, std::string> statuses = helpStatuses(p.program);
    Labels labels;
    for (const auto& [label, text] : statuses) {
      labels.insert(label);
      const ExitStatusEntry* entry = entryOf(label);
      ASSERT_NE(entry, nullptr) << p.program << " --help: " << label;
      EXPECT_EQ(text.rfind(entry->meaning, 0), 0u) << p.program << " --help: " << label << " " << text;
    }
    EXPECT_EQ(labels, catalogueLabels(p.id)) << p.program;
  }
}

TEST(Documents, ManualPagesListWhatTheProgramEndsWith) {
  for (const ProgramDocuments& p : kPrograms) {
    std::string page = source(p.page);
    EXPECT_EQ(manualLabels(page), catalogueLabels(p.id)) << p.page;
    std::string statuses = lowered(section(page, ".SH EXIT STATUS", ".SH "));
    for (const std::string& label : catalogueLabels(p.id)) {
      EXPECT_NE(statuses.find(lowered(std::string(entryOf(label)->meaning))), std::string::npos)
          << p.page << " lacks the words of " << label;
    }
  }
}

TEST(Documents, ReadmeAndGuideListEveryStatus) {
  const struct {
    const char* file;
    const char* heading;
  } tables[] = {{"README.md", "## Exit statuses"}, {"docs/guide.md", "## What to do on each exit status"}};
  for (const auto& t : tables) {
    std::string text = source(t.file);
    EXPECT_EQ(tableLabels(text, t.heading), catalogueLabels()) << t.file;
  }
  // The README's table gives each status the catalogue's meaning.
  std::istringstream rows(section(source("README.md"), "## Exit statuses", "## "));
  std::set<std::string> checked;
  for (std::string row; std::getline(rows, row);) {
    const ExitStatusEntry* entry = row.rfind("| ", 0) == 0 ? entryOf(row.substr(2, row.find(" |", 2) - 2)) : nullptr;
    if (!entry) continue;
    EXPECT_NE(lowered(row).find(entry->meaning), std::string::npos) << row;
    checked.emplace(entry->label);
  }
  EXPECT_EQ(checked, catalogueLabels());
}

// The page of the area screen is as long as the guide and the manual page
// say.
TEST(Documents, AreaPageSizeIsTheScreensOwn) {
  const std::string areas = std::to_string(kAreasPerPage);
  const struct {
    const char* file;
    std::string words;
  } cases[] = {
      {"docs/guide.md", "shows " + areas + " areas at a time"},
      {"docs/guide.md", "the next " + areas + " areas"},
      {"docs/man/varnocfg.1", ", " + areas + " at a time"},
  };
  for (const auto& c : cases) EXPECT_NE(source(c.file).find(c.words), std::string::npos) << c.file << ": " << c.words;
}

// A wrong argument ends with the usage status the documents name.
TEST(Documents, WrongArgumentEndsWithTheUsageStatus) {
  for (const ProgramDocuments& p : kPrograms) {
    bbs::ProcessOptions options;
    options.arguments = {"--no-such-option"};
    bbs::ProcessResult run = bbs::runProgram(p.program, options);
    EXPECT_EQ(run.exitStatus, kWrongArgumentStatus) << p.program;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << p.program << ": " << run.err;
  }
}

// The examples' text as the shell gets it: a manual page's escapes for "\",
// "-" and "'", and its string of the programs' directory, as the page says.
std::string deroffed(std::string line, const std::string& page) {
  std::smatch bindir;
  std::regex_search(page, bindir, std::regex("\n\\.ds bindir ([^\n]*)"));
  const std::pair<std::string, std::string> escapes[] = {
      {"\\e", "\\"}, {"\\-", "-"}, {"\\(aq", "'"}, {"\\*[bindir]", bindir.size() > 1 ? bindir[1].str() : "?"}};
  for (const auto& [from, to] : escapes) line = bbs::replacedAll(line, from, to);
  return line;
}

// Whether a line of an example runs one of the programs: a command of it (a
// part between pipes) whose first word after its variables is the name.
bool runsAProgram(const std::string& line) {
  std::istringstream parts(line);
  for (std::string part; std::getline(parts, part, '|');) {
    std::istringstream words(part);
    std::string word;
    while (words >> word && word.find('=') != std::string::npos && word[0] != '-') {
    }
    if (word == "varno" || word == "varnocfg" || word == "varnoview") return true;
  }
  return false;
}

// The example blocks of a manual page (.nf to .fi) that run a program, each
// its lines that run one and the cd lines among them, as the shell gets them.
std::vector<std::vector<std::string>> manualExamples(const std::string& page) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream lines(page);
  std::vector<std::string> block;
  bool inBlock = false, runs = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".nf") {
      inBlock = true;
      runs = false;
      block.clear();
    } else if (line == ".fi") {
      if (runs) blocks.push_back(block);
      inBlock = false;
    } else if (inBlock) {
      std::string shell = deroffed(line, page);
      bool command = runsAProgram(shell) && !std::isdigit(static_cast<unsigned char>(shell[0]));
      if (command || shell.rfind("cd ", 0) == 0) block.push_back(shell);
      runs = runs || command;
    }
  }
  return blocks;
}

// The README's Use commands: the sh block under "## Use", comments dropped.
std::vector<std::string> readmeUseCommands() {
  std::vector<std::string> commands;
  std::istringstream lines(section(source("README.md"), "## Use", "## "));
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      continue;
    }
    if (!inBlock) continue;
    line = line.substr(0, line.find(" #"));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) commands.push_back(line);
  }
  return commands;
}

// A board moved from DOS, as the examples name it: its drive C: in
// /srv/bbs (here a temporary directory), RG/DATA in capitals and RG/misc
// in small letters, VARNO.CFG in /srv/bbs/varno, a web root in
// /var/www/html.
class SampleBoard : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkbbs("--areas 3 --files 5 --seed 3 --top 10 --data-path C:\\RG\\DATA\\ --bulletin-path "
                    "C:\\RG\\MISC\\ " + board / "RG/DATA"),
              0);
    board.makeDirectory("RG/misc");
    board.makeDirectory("www/html");
    board.write("varno/VARNO.CFG", board.read("RG/DATA/VARNO.CFG"));
    unlink((board / "RG/DATA/VARNO.CFG").c_str());
    root = std::filesystem::canonical(board.path()).string();
  }

  static int mkbbs(const std::string& arguments) {
    bbs::ProcessOptions options;
    std::istringstream words(arguments);
    for (std::string word; words >> word;) options.arguments.push_back(word);
    return bbs::runProgram("mkbbs", options).exitStatus;
  }

  // Runs the commands in one shell, in the directory of VARNO.CFG, with the
  // built programs first on the search path and /srv/bbs and /var/www/html
  // standing for the board's directories: each must end with 0 and say
  // nothing on standard error.
  void runAsWritten(const std::vector<std::string>& commands, const std::string& keys) {
    std::string script = "set -e -o pipefail\n";
    for (const std::string& command : commands) {
      std::cout << "[ example ] " << command << "\n";
      std::string shell = bbs::replacedAll(command, "/srv/bbs", root);
      script += bbs::replacedAll(shell, "/var/www/html", root + "/www/html") + "\n";
    }
    bbs::ProcessOptions options;
    options.arguments = {"-c", script};
    options.directory = root + "/varno";
    options.input = keys;
    options.environment = {{"PATH", std::string(VARNO_BIN_DIR) + ":/usr/bin:/bin"}};
    options.unset = {"VARNO_DRIVE_C"};
    options.timeoutSeconds = 60;
    bbs::ProcessResult run = bbs::runProgram("/bin/bash", options);
    EXPECT_EQ(run.exitStatus, 0) << script << run.err;
    EXPECT_EQ(run.err, "") << script;
  }

  bbs::TempDir board;
  std::string root;
};

TEST_F(SampleBoard, ReadmeUseCommandsRunAsWritten) {
  std::vector<std::string> commands = readmeUseCommands();
  ASSERT_FALSE(commands.empty());
  // The keys of varnocfg: S saves the settings as they stand.
  runAsWritten(commands, "S");
  EXPECT_EQ(bbs::bulletinFiles(board.read("RG/misc/VARNO.ASC")).size(), 10u);
}

TEST_F(SampleBoard, ManualExamplesRunAsWritten) {
  std::vector<std::vector<std::string>> blocks;
  for (const ProgramDocuments& p : kPrograms) {
    for (const std::vector<std::string>& block : manualExamples(source(p.page))) blocks.push_back(block);
  }
  ASSERT_EQ(blocks.size(), 2u) << "the pipe of varnocfg(1) and the examples of varnoview(1)";
  bool less = !bbs::onPath("less").empty();
  // The pipe of varnocfg(1) selects every area, as mkbbs's VARNO.CFG does,
  // on a VARNO.CFG that selects none.
  const std::string every = board.read("varno/VARNO.CFG");
  board.write("varno/VARNO.CFG", every.substr(0, every.find("10\r\n") + 2));
  runAsWritten(blocks[0], "");
  EXPECT_EQ(board.read("varno/VARNO.CFG"), every);
  bbs::ProcessOptions generator;
  generator.directory = root + "/varno";
  generator.environment = {{"VARNO_DRIVE_C", root}};
  ASSERT_EQ(bbs::runProgram("varno", generator).exitStatus, 0);
  if (!less) GTEST_SKIP() << "less is not installed: the examples of varnoview(1) are not run";
  runAsWritten(blocks[1], "");
  EXPECT_NE(board.read("RG/misc/VARNO.ANS").find("SAUCE00"), std::string::npos);
  EXPECT_NE(board.read("www/html/top.html").find("</html>"), std::string::npos);
}

// The lines that name where a program is: each names it where an
// installation puts it, /usr/bin for the package and /usr/local/bin for
// make install (the package's unit names /usr/bin; make install rewrites it).
TEST(Documents, ProgramPathsAreWhereTheyAreInstalled) {
  // A path that ends in a program's name; the board's own directories in
  // the examples (/srv/bbs/varno) are none.
  const std::regex programPath("(/[A-Za-z/]*)/(varno|varnocfg|varnoview)(?![/.\\w-])");
  const char* files[] = {"README.md", "docs/guide.md", "docs/man/varno.1", "docs/man/varnocfg.1",
                         "docs/man/varnoview.1", "docs/man/varno.cfg.5", "debian/varno.service"};
  std::set<std::string> directories;
  for (const char* file : files) {
    std::string text = source(file);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::string shown = deroffed(line, text);
      bool named = false;
      for (std::sregex_iterator it(shown.begin(), shown.end(), programPath), end; it != end; ++it) {
        std::string directory = (*it)[1];
        // The board's own directories, and the settings file /etc/default/varno.
        if (directory.rfind("/srv/", 0) == 0 || directory == "/etc/default") continue;
        named = true;
        directories.insert(directory);
        EXPECT_TRUE(directory == "/usr/bin" || directory == "/usr/local/bin") << file << ": " << line;
      }
      if (shown.rfind("ExecStart", 0) == 0 || shown.rfind("#ExecStart", 0) == 0) {
        named = true;
        EXPECT_TRUE(shown.rfind("ExecStart=/usr/bin/varno", 0) == 0 ||
                    shown.rfind("ExecStartPost=/usr/bin/varnoview", 0) == 0 ||
                    shown.rfind("#ExecStartPost=/usr/bin/varnoview", 0) == 0)
            << file << ": " << line;
      }
      if (named) std::cout << "[ path    ] " << file << ": " << shown << "\n";
    }
  }
  EXPECT_EQ(directories, (std::set<std::string>{"/usr/bin", "/usr/local/bin"}));
  // The README says which installation puts them where.
  std::string install = section(source("README.md"), "## Install", "## ");
  EXPECT_NE(install.find("make install    # the programs in /usr/local/bin"), std::string::npos) << install;
  EXPECT_NE(install.find("the programs in `/usr/bin`"), std::string::npos) << install;
}

// The manual pages are made as they are installed: the cron line of varno(1)
// names the program where that installation put it.
TEST(Documents, InstalledManualPagesNameTheirPrefix) {
  std::string cmake = bbs::onPath("cmake");
  std::string gzip = bbs::onPath("gzip");
  if (cmake.empty() || gzip.empty()) GTEST_SKIP() << "cmake or gzip is not on PATH: no installation is made";
  if (access(VARNO_BIN_DIR, W_OK) != 0) {
    GTEST_SKIP() << "the build directory is another user's (cmake --install writes there): no installation is made";
  }
  for (const char* prefix : {"/usr", "/usr/local"}) {
    bbs::TempDir dest;
    bbs::ProcessOptions options;
    options.arguments = {"--install", VARNO_BIN_DIR, "--prefix", prefix};
    options.environment = {{"DESTDIR", dest.path()}};
    options.timeoutSeconds = 60;
    bbs::ProcessResult installed = bbs::runProgram(cmake, options);
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    bbs::ProcessOptions unzip;
    unzip.arguments = {"-dc", dest / (std::string(prefix).substr(1) + "/share/man/man1/varno.1.gz")};
    bbs::ProcessResult page = bbs::runProgram(gzip, unzip);
    ASSERT_EQ(page.exitStatus, 0) << page.err;
    std::string program = std::string(prefix) + "/bin/varno";
    std::string cron;
    std::istringstream lines(page.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("30 4 * * *", 0) == 0) cron = deroffed(line, page.out);
    }
    std::cout << "[ path    ] " << prefix << "/share/man/man1/varno.1.gz: " << cron << "\n";
    EXPECT_NE(cron.find(" " + program + " "), std::string::npos) << prefix << ": " << cron;
    EXPECT_TRUE(dest.exists(program.substr(1))) << program;
  }
}

}  // namespace
