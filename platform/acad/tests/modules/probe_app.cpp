// A module that looks at the command processor from inside its commands: what CMDNAMES and
// CMDACTIVE read, text it queues while it runs, a string it asks of the user, a transparent
// command, a timed wait on the host's clock, a progress meter, a posted quit and a window of its
// own on a thread of its own that the answers file's person works.
#include "aced.h"

#include <windows.h>
#include <win32/text.h>

#include <string>

namespace {

std::u16string var_text(const ACHAR* name) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return u"?";
  if (r.restype == RTSHORT) return utf8_to_utf16(std::to_string(r.resval.rint));
  std::u16string s = r.resval.rstring ? r.resval.rstring : u"";
  acutDelString(r.resval.rstring);
  return s;
}

void print_state(const ACHAR* who) {
  acutPrintf(u"%s: CMDNAMES=%s CMDACTIVE=%s\n", who, var_text(u"CMDNAMES").c_str(), var_text(u"CMDACTIVE").c_str());
}

// Queues AFTERCMD, then asks a line of text.
void probe_command() {
  print_state(u"probecmd");
  acDocManagerPtr()->sendStringToExecute(curDoc(), u"AFTERCMD\n", false);
  ACHAR text[256] = u"";
  const int r = acedGetString(1, u"Probe text: ", text, 256);
  acutPrintf(u"probecmd: string %d \"%s\"\n", r, r == RTNORM ? text : u"");
}

void after_command() { print_state(u"aftercmd"); }

void transparent_command() { print_state(u"probet"); }

// Waits up to 20 s for an event another thread sets after 300 ms, and prints how long it took.
DWORD WINAPI set_later(LPVOID event) {
  Sleep(300);
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}
void wait_command() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const ULONGLONG start = GetTickCount64();
  HANDLE thread = CreateThread(nullptr, 0, set_later, event, 0, nullptr);
  const DWORD r = WaitForSingleObject(event, 20000);
  const ULONGLONG waited = GetTickCount64() - start;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(event);
  acutPrintf(u"probewait: %s after %u ms\n", r == WAIT_OBJECT_0 ? u"set" : u"timed out", unsigned(waited));
}

// A long command's progress meter, 0 to 50 step by step.
void meter_command() {
  acedSetStatusBarProgressMeter(u"Probing", 0, 50);
  for (int i = 0; i <= 50; ++i) acedSetStatusBarProgressMeterPos(i);
  acedRestoreStatusBar();
}

// Posts the quit message: the host quits at its next idle pass.
void quit_command() { PostQuitMessage(0); }

// PROBEWIN: a window with a text field (100), a list (101: "low", "high"), a Close button (1) and a
// menu bar ("Go" 10, the grayed "Never" 11) on a thread whose own loop runs until Close. The
// command waits for the thread and prints what the window heard.
struct WindowRun {
  std::u16string heard;
  DWORD thread = 0;
};
WindowRun g_window;

LRESULT CALLBACK probe_window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && lp == 0) g_window.heard += u" menu " + utf8_to_utf16(std::to_string(LOWORD(wp)));
  if (m == WM_COMMAND && LOWORD(wp) == 1) {
    WCHAR text[64] = u"";
    GetDlgItemTextW(h, 100, text, 64);
    const LRESULT choice = SendDlgItemMessageW(h, 101, LB_GETCURSEL, 0, 0);
    g_window.heard += u" text \"" + std::u16string(text) + u"\" choice " + utf8_to_utf16(std::to_string(choice));
    g_window.thread = GetCurrentThreadId();
    DestroyWindow(h);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

DWORD WINAPI window_thread(LPVOID) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = probe_window_proc;
  wc.lpszClassName = u"OvProbeWindow";
  RegisterClassExW(&wc);
  HMENU bar = CreateMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 10, u"Go");
  AppendMenuW(sub, MF_STRING | MF_GRAYED, 11, u"Never");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Probe");
  HWND w = CreateWindowExW(0, u"OvProbeWindow", u"Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                           bar, nullptr, nullptr);
  CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 24, w, reinterpret_cast<HMENU>(100),
                  nullptr, nullptr);
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 40, 200, 100, w,
                              reinterpret_cast<HMENU>(101), nullptr, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"low"));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"high"));
  CreateWindowExW(0, u"Button", u"Close", WS_CHILD | WS_VISIBLE, 10, 150, 80, 24, w, reinterpret_cast<HMENU>(1), nullptr,
                  nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_KEYDOWN) g_window.heard += u" key " + utf8_to_utf16(std::to_string(m.wParam));
    if (IsWindow(w) && IsDialogMessageW(w, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

void window_command() {
  g_window = WindowRun{};
  HANDLE thread = CreateThread(nullptr, 0, window_thread, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  acutPrintf(u"probewin:%s on %s thread\n", g_window.heard.c_str(),
             g_window.thread && g_window.thread != GetCurrentThreadId() ? u"its own" : u"the CAD");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBECMD", u"PROBECMD", ACRX_CMD::kMODAL, probe_command);
      acedRegCmds->addCommand(u"OVPROBE", u"AFTERCMD", u"AFTERCMD", ACRX_CMD::kMODAL, after_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBET", u"PROBET", ACRX_CMD::kTRANSPARENT, transparent_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEWAIT", u"PROBEWAIT", ACRX_CMD::kMODAL, wait_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEMETER", u"PROBEMETER", ACRX_CMD::kMODAL, meter_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEQUIT", u"PROBEQUIT", ACRX_CMD::kMODAL, quit_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEWIN", u"PROBEWIN", ACRX_CMD::kMODAL, window_command);
      break;
    case AcRx::kUnloadAppMsg: acedRegCmds->removeGroup(u"OVPROBE"); break;
    default: break;
  }
  return AcRx::kRetOK;
}
