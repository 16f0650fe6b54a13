// The terminal's set-up as a stack of undo steps: each step that changed
// something pushes how to put it back, and the end (or a failure half way)
// undoes them newest first, each once.
#ifndef VARNO_TERMINAL_TERMINAL_UNDO_H
#define VARNO_TERMINAL_TERMINAL_UNDO_H

#include <functional>
#include <utility>
#include <vector>

class UndoStack {
 public:
  UndoStack() = default;
  UndoStack(const UndoStack&) = delete;
  UndoStack& operator=(const UndoStack&) = delete;
  ~UndoStack() { undoAll(); }

  void push(std::function<void()> undo) { steps_.push_back(std::move(undo)); }
  void undoAll() {
    while (!steps_.empty()) {
      std::function<void()> step = std::move(steps_.back());
      steps_.pop_back();
      step();
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};

#endif
