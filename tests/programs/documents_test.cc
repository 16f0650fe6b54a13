// What the sysop reads is what the programs do: --help of each program lists
// the statuses of the one catalogue in its words, and the manual pages, the
// README and the guide list exactly the statuses their program ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/area_screen.h"
#include "platform/exit_statuses.h"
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

}  // namespace
