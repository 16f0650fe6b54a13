#include "terminal/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>
#include <utility>

namespace {

// The locale's name as setlocale(LC_CTYPE, "") would look it up.
std::string_view localeName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

bool namesUtf8(std::string_view name) {
  for (std::string_view spelling : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
    if (name.find(spelling) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string localeCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return namesUtf8(localeName()) ? "UTF-8" : "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

// The terminal's entry is read only where a terminal is there to use it:
// the screen's set serves descriptors that are terminals only, and the keys
// a terminal's input only. A nightly run into a pipe reads no terminfo file.
TerminalCharsets TerminalCharsets::atStart() {
  bool aTerminal = isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
  return TerminalCharsets(localeCodeset(), aTerminal ? readTerminfo(getenv("TERM")) : TerminfoEntry{});
}

TerminalCharsets::TerminalCharsets(std::string codeset, TerminfoEntry entry)
    : entry_(std::move(entry)),
      text_(textCharset(codeset)),
      screen_(terminalCharset(codeset, entry_.type), entry_.type.lineDrawing) {}

Charset TerminalCharsets::forOutput(int fd) const { return isatty(fd) ? screen_.charset() : text_; }
