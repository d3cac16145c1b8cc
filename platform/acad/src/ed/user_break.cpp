// The user's break: Escape pressed while a command works without prompting.
#include "ed_internal.h"

using namespace ovacad;

namespace {
constexpr char16_t kEscape = u'\x1b';

// Takes an Escape at the front of the text; true when there was one.
bool take_escape(std::u16string& text) {
  if (text.empty() || text[0] != kEscape) return false;
  text.erase(0, 1);
  return true;
}
}  // namespace

int acedUsrBrk() {
  if (cancel_pending()) return 1;
  DocState* d = current_doc();
  if (!d) return 0;
  // The key reaches the drawing's command line (the key pressed there queues it, typed-ahead text
  // holds it) while the command is busy: it is the next thing the user typed.
  bool pressed = take_escape(d->typed);
  if (!pressed && d->typed.empty() && !d->queue.empty()) {
    pressed = take_escape(d->queue.front().text);
    if (pressed && d->queue.front().text.empty()) d->queue.pop_front();
  }
  if (!pressed) return 0;
  press_escape();
  return 1;
}
