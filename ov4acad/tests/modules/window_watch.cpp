// A module loaded beside the render host in the headless CAD host that answers, from the command
// line, what became of the render host's control window:
//
//   (ovwatch_control)  (window thread main): window 1 when a control window exists; thread 1 when a
//                      thread other than the calling (CAD) thread owns it; main 1 when the CAD main
//                      window takes input (is enabled)
//   (ovwatch_after_load RESULTS PNG STATUS)
//                      looks, from a thread of its own, at the control window a later command opens
//                      as a person waiting for a model load would: once the status field shows the
//                      text STATUS and the display window shows more than its background, it writes
//                      the view tab 0 label and whether the status was seen to RESULTS, saves the
//                      display window as PNG and clicks Close. Nothing seen within 100 seconds is
//                      written as such, and the window is closed all the same.
#include "acdocman.h"
#include "aced.h"

#include "ov3/dialogs.h"
#include "ov3/sys_calls.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void answer_control() {
  HWND control = FindWindowW(u"OVACADCONTROL", nullptr);
  const DWORD owner = control ? GetWindowThreadProcessId(control, nullptr) : 0;
  resbuf* out = acutBuildList(RTSHORT, control ? 1 : 0, RTSHORT, owner && owner != GetCurrentThreadId() ? 1 : 0, RTSHORT,
                              IsWindowEnabled(adsw_acadMainWnd()) ? 1 : 0, 0);
  acedRetList(out);
  acutRelRb(out);
}

std::thread g_watch;

// The view tab control: the control window's tab control other than the method tabs (1153).
HWND view_tabs(HWND control) {
  for (HWND c = GetWindow(control, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR cls[64] = u"";
    GetClassNameW(c, cls, 64);
    if (std::u16string(cls) == u"SysTabControl32" && GetDlgCtrlID(c) != 1153) return c;
  }
  return nullptr;
}

// The pixels of a w x h area of a DC, row by row.
std::vector<COLORREF> pixels_of(HDC source, int w, int h) {
  std::vector<COLORREF> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(GetPixel(source, x, y));
  return out;
}

// Whether the status field shows the text: its pixels are those of the field drawn with that text.
bool status_shows(HWND status, const std::u16string& text) {
  RECT rc{};
  GetClientRect(status, &rc);
  const int w = rc.right, h = rc.bottom;
  if (w <= 0 || h <= 0) return false;
  HDC dc = GetDC(status);
  const auto shown = pixels_of(dc, w, h);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
  ReleaseDC(status, dc);
  HGDIOBJ oldBitmap = SelectObject(mem, bm);
  FillRect(mem, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(mem, ov_get_window_font());
  ov_DrawStatusText(mem, &rc, text.c_str(), 0);
  SelectObject(mem, oldFont);
  const auto expected = pixels_of(mem, w, h);
  SelectObject(mem, oldBitmap);
  DeleteObject(bm);
  DeleteDC(mem);
  return shown == expected;
}

// Whether more than one pixel in a hundred of the display window differs from its corner.
bool display_shows_model(HWND display) {
  RECT rc{};
  GetClientRect(display, &rc);
  if (rc.right <= 0 || rc.bottom <= 0) return false;
  HDC dc = GetDC(display);
  const COLORREF background = GetPixel(dc, 0, 0);
  long differing = 0, all = 0;
  for (int y = 0; y < rc.bottom; y += 2)
    for (int x = 0; x < rc.right; x += 2, ++all)
      if (GetPixel(dc, x, y) != background) ++differing;
  ReleaseDC(display, dc);
  return differing * 100 > all;
}

void watch_load(std::string results, std::string png, std::u16string status_text) {
  const uint64_t start = GetTickCount64();
  bool seen = false;
  HWND control = nullptr, display = nullptr;
  while (GetTickCount64() - start < 100000) {
    control = FindWindowW(u"OVACADCONTROL", nullptr);
    display = control ? FindWindowExW(control, nullptr, u"OVACADDISPLAY", nullptr) : nullptr;
    HWND status = control ? GetDlgItem(control, 1165) : nullptr;
    if (display && status && IsWindowEnabled(control) && status_shows(status, status_text) &&
        display_shows_model(display)) {
      seen = true;
      break;
    }
    Sleep(100);
  }
  std::ofstream out(results, std::ios::binary | std::ios::trunc);
  out << "status " << (seen ? 1 : 0) << "\n";
  if (HWND tabs = control ? view_tabs(control) : nullptr) {
    WCHAR label[128] = u"";
    TCITEMW item{};
    item.mask = TCIF_TEXT, item.pszText = label, item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    out << "tab0 " << utf16_to_utf8(label) << "\n";
  }
  if (display) ovw::save_png(display, png);
  out.close();
  if (control) PostMessageW(control, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(control, IDOK)));
}

void start_watch() {
  std::string texts[3];
  int n = 0;
  resbuf* args = acedGetArgs();
  for (resbuf* rb = args; rb && n < 3; rb = rb->rbnext)
    if (rb->restype == RTSTR) texts[n++] = utf16_to_utf8(rb->resval.rstring);
  if (n < 3 || g_watch.joinable()) {
    acedRetNil();
    return;
  }
  g_watch = std::thread(watch_load, texts[0], texts[1], utf8_to_utf16(texts[2]));
  acedRetT();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg: acrxRegisterAppMDIAware(appId); break;
    case AcRx::kLoadDwgMsg:
      acedDefun(u"ovwatch_control", 1);
      acedDefun(u"ovwatch_after_load", 2);
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) answer_control();
      if (acedGetFunCode() == 2) start_watch();
      break;
    case AcRx::kUnloadAppMsg:
      if (g_watch.joinable()) g_watch.join();
      break;
    default: break;
  }
  return AcRx::kRetOK;
}
