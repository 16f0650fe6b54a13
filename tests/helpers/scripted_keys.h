// Scripted runs of the configuration program: a key source that plays a
// script of PC key bytes and then ends the input, and a run of the whole
// program on such a script in a chosen current directory.
#ifndef VARNO_TESTS_HELPERS_SCRIPTED_KEYS_H
#define VARNO_TESTS_HELPERS_SCRIPTED_KEYS_H

#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/screen.h"
#include "config/program.h"

// Plays the script's bytes one by one, then answers finalKey for ever
// (kKeyEndOfInput, or kKeyStop with the given stop status).
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string script, int finalKey = kKeyEndOfInput, int stopSignal = 0)
      : script_(std::move(script)), finalKey_(finalKey), stopSignal_(stopSignal) {}

  int nextKey() override;
  int stopSignal() const override { return stopSignal_; }
  // How many calls went past the script's end.
  int callsAfterEnd() const { return callsAfterEnd_; }

 private:
  std::string script_;
  size_t position_ = 0;
  int finalKey_;
  int stopSignal_;
  int callsAfterEnd_ = 0;
};

// An extended key as the keyboard gives it: 0, then the scan code.
std::string extendedKey(int scanCode);
namespace pc {
inline const std::string kUp = extendedKey(72);
inline const std::string kDown = extendedKey(80);
inline const std::string kLeft = extendedKey(75);
inline const std::string kPageUp = extendedKey(73);
inline const std::string kPageDown = extendedKey(81);
inline const std::string kInsert = extendedKey(82);
inline const std::string kDelete = extendedKey(83);
inline const std::string kF7 = extendedKey(65);
constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
}  // namespace pc

struct ScriptedRun {
  Screen screen;
  ConfigResult result;
  int callsAfterEnd = 0;  // more than 0: the program waited past the script
};

// Runs the configuration program in `directory` on the script.
ScriptedRun runScripted(const std::string& directory, std::string script,
                        int finalKey = kKeyEndOfInput, int stopSignal = 0);

#endif
