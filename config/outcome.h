// How a command or a screen of the configuration program ended: the menu
// goes on, or the program ends (the input ended, a hang-up or signal, or a
// file operation failed).
#ifndef VARNO_CONFIG_OUTCOME_H
#define VARNO_CONFIG_OUTCOME_H

#include "console/console.h"
#include "platform/status.h"

struct Outcome {
  enum Kind { kGoOn, kEndOfInput, kStop, kFailed };

  Kind kind = kGoOn;
  Status status;  // for kFailed: the operation that ended the run

  bool goesOn() const { return kind == kGoOn; }

  static Outcome goOn() { return Outcome{}; }
  static Outcome failed(const Status& status) { return Outcome{kFailed, status}; }
  // The outcome for readKey's kKeyEndOfInput or kKeyStop.
  static Outcome fromKey(int key) { return Outcome{key == kKeyStop ? kStop : kEndOfInput, {}}; }
};

#endif
