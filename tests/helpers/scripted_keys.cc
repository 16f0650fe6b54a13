/*
 * Feeds a prepared key script to the configuration program inside a chosen directory and collects
 * its result, final screen and count of reads past the script.
 */
#include "tests/helpers/scripted_keys.h"

#include "tests/helpers/temp_dir.h"

int ScriptedKeys::nextKey() {
  // The cast keeps high bytes positive: 0xE1 is returned as 225, not -31.
  if (position_ < script_.size()) return static_cast<uint8_t>(script_[position_++]);
  ++callsAfterEnd_;
  return finalKey_;
}

std::string extendedKey(int scanCode) {
  std::string key(1, '\0');
  key += static_cast<char>(scanCode);
  return key;
}

ScriptedRun runScripted(const std::string& directory, std::string script, int finalKey,
                        int stopSignal) {
  bbs::InDirectory here(directory);
  ScriptedKeys keys(std::move(script), finalKey, stopSignal);
  Console console(&keys);
  ScriptedRun run;
  run.result = runConfigProgram(console);
  run.screen = console.screen();
  run.callsAfterEnd = keys.callsAfterEnd();
  return run;
}
