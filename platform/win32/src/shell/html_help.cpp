// The HTML Help viewer as a recorder.
#include "win32/htmlhelp.h"

#include <mutex>

namespace {
std::mutex g_lock;
// Use the reference only with g_lock held. The list is never freed, so calls made while statics
// are being destroyed still find it.
std::vector<ovw::HtmlHelpCall>& calls() {
  static auto* log = new std::vector<ovw::HtmlHelpCall>;
  return *log;
}
}  // namespace

HWND HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data) {
  ovw::HtmlHelpCall call;
  call.file = file ? file : u"";
  call.command = command;
  // Only for this command is data read as a pointer to text; otherwise the raw value is recorded.
  if (command == HH_DISPLAY_TOPIC && data) call.topic = reinterpret_cast<LPCWSTR>(data);
  else call.data = data;
  std::lock_guard<std::mutex> hold(g_lock);
  calls().push_back(call);
  return nullptr;
}

std::vector<ovw::HtmlHelpCall> ovw::html_help_log() {
  std::lock_guard<std::mutex> hold(g_lock);
  return calls();
}

void ovw::html_help_log_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  calls().clear();
}
