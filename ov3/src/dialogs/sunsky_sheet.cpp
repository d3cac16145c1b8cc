// The sun and sky sheet: its pages share the working copy, the page the next sheet opens at and the
// centring of the sheet by the first page that starts.
#include "core/core_state.h"
#include "dialogs/sunsky_pages.h"
#include "ov3/dialogs.h"

namespace {

struct SheetState {
  int start_page = 0;
  bool centre_once = true;
  bool by_hand = false;
};
SheetState g_sheet;

}  // namespace

void ov_sunsky_page_started(HWND page) {
  if (g_sheet.centre_once) {
    ov_center_window(GetParent(page));
    g_sheet.centre_once = false;
  }
  ov_init_window_text(page, nullptr);
}

void ov_sunsky_remember_page(int index) { g_sheet.start_page = index; }

bool ov_sunsky_by_hand() { return g_sheet.by_hand; }
