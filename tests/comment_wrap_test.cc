// Comments wrapped once: a `//` line cut short in the middle of a sentence,
// the rest of it left on the next line, is the trace of an edit that did
// not wrap the paragraph again, and reads as two broken halves. A line is
// cut short when it is much shorter than the comment lines around it, does
// not end a sentence, and the next line goes on in lower case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// At most this share of the shorter of its neighbours' lengths.
constexpr double kCutShort = 0.6;

struct CommentLine {
  size_t number;       // from 1
  size_t indent;       // of the `//`
  std::string text;    // after the `//`
  size_t length;       // of the whole line
};

// The runs of `//` lines at one indentation, each a paragraph or more.
std::vector<std::vector<CommentLine>> commentBlocks(std::string_view source) {
  std::vector<std::vector<CommentLine>> blocks(1);
  std::istringstream lines{std::string(source)};
  size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    size_t indent = line.find_first_not_of(" \t");
    bool comment = indent != std::string::npos && line.compare(indent, 2, "//") == 0;
    std::vector<CommentLine>& block = blocks.back();
    if (!block.empty() && (!comment || block.back().indent != indent)) blocks.emplace_back();
    if (comment) blocks.back().push_back({number, indent, line.substr(indent + 2), line.size()});
  }
  return blocks;
}

bool endsASentence(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos || std::string_view(".!?:").find(text[end]) != std::string_view::npos;
}

// Whether the text is prose going on in lower case: one space, then a
// small letter (not a list item, code or a table, which are indented).
bool goesOnInLowerCase(std::string_view text) {
  return text.size() > 1 && text[0] == ' ' && std::islower(static_cast<unsigned char>(text[1]));
}

// The lines of a file cut short, each "line: its text".
std::vector<std::string> cutShortLines(std::string_view source) {
  std::vector<std::string> found;
  for (const std::vector<CommentLine>& block : commentBlocks(source)) {
    for (size_t k = 0; k + 1 < block.size(); ++k) {
      const CommentLine& line = block[k];
      if (line.text.starts_with("  ") || endsASentence(line.text) || !goesOnInLowerCase(block[k + 1].text)) continue;
      size_t neighbour = block[k + 1].length;
      if (k > 0) neighbour = std::min(neighbour, block[k - 1].length);
      if (line.length > kCutShort * neighbour) continue;
      found.push_back(std::to_string(line.number) + ": //" + line.text);
    }
  }
  return found;
}

TEST(CommentWraps, NoCommentLineOfTheTreeIsCutShort) {
  const fs::path root = VARNO_SOURCE_DIR;
  std::vector<std::string> found;
  for (const char* folder : {"console", "terminal", "platform", "board", "cli", "generator", "config", "tools",
                             "testing", "tests", "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cc") continue;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      for (const std::string& line : cutShortLines(text.str())) {
        found.push_back(fs::relative(entry.path(), root).string() + ":" + line);
      }
    }
  }
  EXPECT_TRUE(found.empty()) << "comment lines cut short, to be wrapped again with the lines after them:\n"
                             << testing::PrintToString(found);
}

TEST(CommentWraps, ACutShortLineIsFoundAndAWholeParagraphPasses) {
  struct WrapCase {
    const char* what;
    const char* source;
    std::vector<std::string> found;
  };
  const WrapCase cases[] = {
      {"cut in the middle",
       "// The next few listings are asked of the device, so that it reads\n"
       "// several at once. What\n"
       "// the scan does with them stays in the file's order, whatever the\n"
       "// device does meanwhile.\n",
       {"2: // several at once. What"}},
      {"the first line of a block", "  // The data\n  // directory is walked once, and every listing opened by name.\n",
       {"1: // The data"}},
      {"a paragraph whose last line is short", "// One sentence that runs on to the end\n// of the line here.\n", {}},
      {"a sentence that ends, and a new one",
       "// A first sentence that takes the whole line up to the end of it.\n"
       "// Done.\n"
       "// the next line in lower case after a full stop is no cut.\n",
       {}},
      {"a short line before an indented list",
       "// The rules, in the order they are asked of the board at hand\n// are:\n//   each of them in turn\n",
       {}},
      {"a short line before a capital", "// The rows of the table, from the first to the last\n// of\n// Them.\n", {}},
      {"a comment after code is its own block", "int a;  // short\nint b;\n// goes on in lower case, a long line of it\n",
       {}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(cutShortLines(c.source), c.found) << c.what;
}

}  // namespace
