#pragma once
// The scripted user behind MessageBox: a queue of answers, an optional responder and a log of every
// box. It is one process-wide object so that boxes shown on any thread meet the same script; the
// window layer's dialogs can take their answers from it as well.
#include "win32/errors.h"
#include "win32/messagebox.h"

#include <deque>
#include <mutex>
#include <vector>

// Not yet among the shared codes of win32/errors.h; the platform's number.
#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1158L
#endif

namespace ovw::text {

// The buttons of a box type in the order the box shows them (Help not counted: it does not close
// the box); empty for a button set that does not exist.
std::vector<int> msgbox_buttons(UINT type);
// The answer a non-interactive run gives: the default button, the first one when the default names
// a button the box does not have.
int msgbox_default_answer(UINT type);

class MessageBoxScript {
 public:
  static MessageBoxScript& instance();

  // Answers a box: the next queued answer, else the responder's, else the default button. A scripted
  // answer the box has no button for falls back to the default. The box is logged.
  int answer(MsgBoxRecord box);

  void push_answer(int answer);
  void set_responder(MsgBoxResponder responder);
  std::vector<MsgBoxRecord> log() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  MsgBoxResponder responder_;
  std::vector<MsgBoxRecord> log_;
};

}  // namespace ovw::text
