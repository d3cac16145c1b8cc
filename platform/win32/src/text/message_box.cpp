// MessageBoxW/MessageBoxA over the message-box script.
#include "message_box_script.h"

#include "win32/text.h"

#include <algorithm>

namespace ovw::text {

// Answers message boxes from a script instead of showing them. MessageBoxW checks the type, fills
// a record and passes it to the process-wide MessageBoxScript, which picks an answer the box has a
// button for, logs the record and returns the answer; MessageBoxA converts its text and takes the
// same path. The msgbox_* functions at the end let a caller prepare the script and read the log,
// with the shared state guarded by one mutex.
std::vector<int> msgbox_buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

int msgbox_default_answer(UINT type) {
  const std::vector<int> buttons = msgbox_buttons(type);
  if (buttons.empty()) return 0;
  // The default button is stored in bits 8 to 11: MB_YESNO | MB_DEFBUTTON2 gives index 1 and IDNO,
  // while MB_OK | MB_DEFBUTTON3 gives index 2, which is out of range, and so IDOK.
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

MessageBoxScript& MessageBoxScript::instance() {
  static MessageBoxScript script;
  return script;
}

int MessageBoxScript::answer(MsgBoxRecord box) {
  MsgBoxResponder responder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!answers_.empty()) {
      box.scripted = answers_.front();
      answers_.pop_front();
    } else {
      // Copied under the lock, so a concurrent set_responder or clear cannot replace it during the
      // call. It is consulted only while the queue is empty.
      responder = responder_;
    }
  }
  // The responder runs unlocked: it may show a box of its own or change the script.
  if (responder) box.scripted = responder(box);
  const std::vector<int> buttons = msgbox_buttons(box.type);
  const bool possible = std::find(buttons.begin(), buttons.end(), box.scripted) != buttons.end();
  box.answer = possible ? box.scripted : msgbox_default_answer(box.type);
  // Saved before the record is moved into the log. A box shown by the responder finishes first and
  // is therefore logged before the outer one.
  const int result = box.answer;
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(box));
  return result;
}

void MessageBoxScript::push_answer(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void MessageBoxScript::set_responder(MsgBoxResponder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<MsgBoxRecord> MessageBoxScript::log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void MessageBoxScript::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
  responder_ = nullptr;
  log_.clear();
}

}  // namespace ovw::text

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // An unknown button set fails before the script is touched: no queued answer is used up and
  // nothing is logged.
  if (ovw::text::msgbox_buttons(type).empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  ovw::MsgBoxRecord box;
  box.owner = owner;
  box.text = text ? text : u"";
  box.caption = caption ? caption : u"Error";
  box.type = type;
  box.thread = std::this_thread::get_id();
  return ovw::text::MessageBoxScript::instance().answer(std::move(box));
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::u16string wideText = ansi_to_utf16(text ? text : "");
  const std::u16string wideCaption = caption ? ansi_to_utf16(caption) : std::u16string();
  // A null caption must stay null so that MessageBoxW supplies "Error"; an empty caption stays
  // empty.
  return MessageBoxW(owner, wideText.c_str(), caption ? wideCaption.c_str() : nullptr, type);
}

namespace ovw {

void msgbox_push_answer(int answer) { text::MessageBoxScript::instance().push_answer(answer); }
void msgbox_set_responder(MsgBoxResponder responder) {
  text::MessageBoxScript::instance().set_responder(std::move(responder));
}
std::vector<MsgBoxRecord> msgbox_log() { return text::MessageBoxScript::instance().log(); }
void msgbox_clear() { text::MessageBoxScript::instance().clear(); }

}  // namespace ovw
