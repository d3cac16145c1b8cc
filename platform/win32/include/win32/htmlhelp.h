#pragma once
// The HTML Help viewer. Nothing is shown here: every call is recorded for the tests
// (ovw::html_help_log) and answers no viewer window.
#include "types.h"

#include <string>
#include <vector>

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_FINDER 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012

// file: the help file, optionally followed by "::/" and a topic; data: a topic (HH_DISPLAY_TOPIC,
// a text pointer) or a context number. A null window for HH_CLOSE_ALL.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

namespace ovw {
struct HtmlHelpCall {
  std::u16string file;   // as given, with its "::/topic" when there is one
  UINT command = 0;
  std::u16string topic;  // HH_DISPLAY_TOPIC with a text
  DWORD_PTR data = 0;    // any other command's data
};
// The calls so far, oldest first.
std::vector<HtmlHelpCall> html_help_log();
void html_help_log_clear();
}  // namespace ovw
