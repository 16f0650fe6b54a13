#include "tests/helpers/scripted_keys.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

int ScriptedKeys::nextKey() {
  if (position_ < script_.size()) return static_cast<uint8_t>(script_[position_++]);
  ++callsAfterEnd_;
  return finalKey_;
}

std::string extendedKey(int scanCode) {
  std::string key(1, '\0');
  key += static_cast<char>(scanCode);
  return key;
}

InDirectory::InDirectory(const std::string& path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr || chdir(path.c_str()) != 0) std::abort();
  previous_ = buffer;
}

InDirectory::~InDirectory() {
  if (chdir(previous_.c_str()) != 0) std::abort();
}

ScriptedRun runScripted(const std::string& directory, std::string script, int finalKey,
                        int stopStatus) {
  InDirectory here(directory);
  ScriptedKeys keys(std::move(script), finalKey, stopStatus);
  Console console(&keys);
  ScriptedRun run;
  run.result = runConfigProgram(console);
  run.screen = console.screen();
  run.callsAfterEnd = keys.callsAfterEnd();
  return run;
}
