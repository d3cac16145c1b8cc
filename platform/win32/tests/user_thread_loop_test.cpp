// What a person does to windows outside any modal loop: owned windows following their owner as it is
// minimised and restored, a frame dragged, and clicks, keys, typed text and menu picks reaching a
// modeless window through its thread's own loop.
#include "win32/kernel.h"
#include "win32/modules.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::mutex g_mu;
std::vector<Seen> g_seen;
HWND g_refuses = nullptr;  // hears WM_SHOWWINDOW without passing it on

void record(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  std::lock_guard<std::mutex> g(g_mu);
  g_seen.push_back({h, m, wp, lp});
}

std::vector<Seen> seen_by(HWND h, UINT msg) {
  std::lock_guard<std::mutex> g(g_mu);
  std::vector<Seen> out;
  for (const Seen& s : g_seen)
    if (s.hwnd == h && s.msg == msg) out.push_back(s);
  return out;
}

LRESULT CALLBACK recording_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SHOWWINDOW:
    case WM_SIZE:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_COMMAND: record(h, m, wp, lp); break;
    case WM_KEYDOWN:
      // The modifiers as the window sees them while it handles the key.
      record(h, m, wp, MAKELPARAM(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0));
      break;
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lp);
      record(h, m, wp, MAKELPARAM(r->left, r->top));
      record(h, m, wp, MAKELPARAM(r->right, r->bottom));
      // The frame is kept at least 350 wide, on the side being dragged.
      if (r->right - r->left < 350) {
        if (wp == WMSZ_LEFT || wp == WMSZ_TOPLEFT || wp == WMSZ_BOTTOMLEFT) r->left = r->right - 350;
        else r->right = r->left + 350;
      }
      return TRUE;
    }
  }
  if (m == WM_SHOWWINDOW && h == g_refuses) return 0;
  return DefWindowProcW(h, m, wp, lp);
}

HWND make_window(DWORD style, HWND owner = nullptr, HMENU menu = nullptr) {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recording_proc;
    wc.lpszClassName = u"OvThreadLoopTest";
    return RegisterClassExW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"OvThreadLoopTest", u"Test", style, 100, 100, 400, 300, owner, menu, nullptr, nullptr);
}

std::array<LONG, 4> box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The thread's own loop, as long as it finds something to do.
void run_own_loop() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TEST(UserOwnedWindows, FollowTheirOwnerAsItIsMinimisedAndRestored) {
  HWND owner = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND shown = make_window(WS_POPUP | WS_VISIBLE, owner);
  HWND hidden = make_window(WS_POPUP, owner);
  HWND stays = make_window(WS_POPUP | WS_VISIBLE, owner);
  HWND other = make_window(WS_POPUP | WS_VISIBLE);  // owned by nobody
  g_refuses = stays;
  // An owned window on a thread that is busy when its owner is minimised: nobody waits for it.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND far = nullptr;
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    far = make_window(WS_POPUP | WS_VISIBLE, owner);
    SetEvent(made);
    WaitForSingleObject(go, INFINITE);
    run_own_loop();
    WaitForSingleObject(finish, INFINITE);
  });
  WaitForSingleObject(made, INFINITE);
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_seen.clear();
  }

  ShowWindow(owner, SW_MINIMIZE);
  ASSERT_EQ(seen_by(shown, WM_SHOWWINDOW).size(), 1u);
  EXPECT_EQ(seen_by(shown, WM_SHOWWINDOW)[0].wp, WPARAM(FALSE));
  EXPECT_EQ(seen_by(shown, WM_SHOWWINDOW)[0].lp, SW_PARENTCLOSING);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_TRUE(seen_by(hidden, WM_SHOWWINDOW).empty());
  EXPECT_TRUE(seen_by(other, WM_SHOWWINDOW).empty());
  EXPECT_TRUE(IsWindowVisible(other));
  ASSERT_EQ(seen_by(stays, WM_SHOWWINDOW).size(), 1u);
  EXPECT_TRUE(IsWindowVisible(stays));  // its procedure kept it
  EXPECT_TRUE(seen_by(far, WM_SHOWWINDOW).empty());  // not taken yet by its busy thread
  SetEvent(go);
  while (IsWindowVisible(far)) Sleep(1);
  ASSERT_EQ(seen_by(far, WM_SHOWWINDOW).size(), 1u);
  EXPECT_EQ(seen_by(far, WM_SHOWWINDOW)[0].lp, SW_PARENTCLOSING);

  // Minimised again: nothing new; restored: only the windows told to hide are told to show.
  ShowWindow(owner, SW_SHOWMINIMIZED);
  EXPECT_EQ(seen_by(shown, WM_SHOWWINDOW).size(), 1u);
  ShowWindow(owner, SW_RESTORE);
  ASSERT_EQ(seen_by(shown, WM_SHOWWINDOW).size(), 2u);
  EXPECT_EQ(seen_by(shown, WM_SHOWWINDOW)[1].wp, WPARAM(TRUE));
  EXPECT_EQ(seen_by(shown, WM_SHOWWINDOW)[1].lp, SW_PARENTOPENING);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(seen_by(hidden, WM_SHOWWINDOW).empty());
  EXPECT_EQ(seen_by(stays, WM_SHOWWINDOW).size(), 2u);

  // A window its program hid while the owner was minimised stays hidden when the owner comes back.
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(shown, SW_HIDE);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_FALSE(IsIconic(owner));

  SetEvent(finish);
  worker.join();
  CloseHandle(finish);
  CloseHandle(go);
  CloseHandle(made);
}

TEST(UserFrameDrag, SizingComesFirstAndTheWindowMayChangeTheRectangle) {
  HWND w = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    int edge, dx, dy;
    RECT proposed, final;
  };
  const Case cases[] = {
      {WMSZ_RIGHT, 50, 0, {100, 100, 550, 400}, {100, 100, 550, 400}},
      {WMSZ_LEFT, 100, 0, {200, 100, 500, 400}, {150, 100, 500, 400}},      // kept 350 wide on the left
      {WMSZ_BOTTOMRIGHT, -100, 30, {100, 100, 400, 430}, {100, 100, 450, 430}},
      {WMSZ_TOP, 0, -40, {100, 60, 500, 400}, {100, 60, 500, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    MoveWindow(w, 100, 100, 400, 300, FALSE);
    {
      std::lock_guard<std::mutex> g(g_mu);
      g_seen.clear();
    }
    ovw::script_drag_frame(w, c.edge, c.dx, c.dy);
    run_own_loop();
    EXPECT_EQ(ovw::script_pending(), 0u);
    std::vector<UINT> order;
    {
      std::lock_guard<std::mutex> g(g_mu);
      for (const Seen& s : g_seen)
        if (order.empty() || order.back() != s.msg) order.push_back(s.msg);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE}));
    auto sizing = seen_by(w, WM_SIZING);
    ASSERT_EQ(sizing.size(), 2u);
    EXPECT_EQ(sizing[0].wp, WPARAM(c.edge));
    EXPECT_EQ(box({short(LOWORD(sizing[0].lp)), short(HIWORD(sizing[0].lp)), short(LOWORD(sizing[1].lp)),
                   short(HIWORD(sizing[1].lp))}),
              box(c.proposed));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(box(r), box(c.final));
    auto size = seen_by(w, WM_SIZE);
    ASSERT_FALSE(size.empty());
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(size.back().lp, MAKELPARAM(client.right, client.bottom));
  }
  // A frame that does not size cannot be dragged.
  HWND fixed = make_window(WS_POPUP | WS_CAPTION | WS_VISIBLE);
  DestroyWindow(w);
  ovw::script_drag_frame(fixed, WMSZ_RIGHT, 50, 0);
  run_own_loop();
  EXPECT_TRUE(seen_by(fixed, WM_SIZING).empty());
  RECT r;
  GetWindowRect(fixed, &r);
  EXPECT_EQ(r.right - r.left, 400);
}

struct DialogRun {
  std::u16string name;
  LRESULT choice = -1;
  int command = 0;
  DWORD thread = 0;
};
DialogRun g_run;

INT_PTR CALLBACK modeless_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (const char16_t* s : {u"Low", u"Medium", u"High"})
      SendDlgItemMessageW(dlg, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    WCHAR buf[64];
    GetDlgItemTextW(dlg, 1001, buf, 64);
    g_run.name = buf;
    g_run.choice = SendDlgItemMessageW(dlg, 1003, CB_GETCURSEL, 0, 0);
    g_run.command = LOWORD(wp);
    g_run.thread = GetCurrentThreadId();
    DestroyWindow(dlg);
    PostQuitMessage(0);
    return TRUE;
  }
  return FALSE;
}

TEST(UserThreadLoop, ScriptedActionsReachAModelessDialogOnItsOwnThread) {
  ovw::script_type(1001, u"Hall");
  ovw::script_choose(1003, u"high");
  ovw::script_key(VK_RETURN);  // through the loop's dialog manager: the default button
  DWORD loopThread = 0;
  std::thread ui([&] {
    loopThread = GetCurrentThreadId();
    HWND dlg = CreateDialogParamW(LoadLibraryW(u"ovusertestres"), MAKEINTRESOURCEW(100), nullptr, modeless_proc, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      if (IsWindow(dlg) && IsDialogMessageW(dlg, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  });
  ui.join();
  EXPECT_EQ(g_run.command, IDOK);
  EXPECT_EQ(g_run.name, u"Hall");
  EXPECT_EQ(g_run.choice, 2);
  EXPECT_EQ(g_run.thread, loopThread);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

TEST(UserThreadLoop, ActionsWaitForTheWindowTheyReachAndForModalLoops) {
  HWND w = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // No control 4242 here: the click waits, and so does everything queued after it.
  ovw::script_click(4242);
  ovw::script_drag_frame(w, WMSZ_RIGHT, 10, 0);
  run_own_loop();
  EXPECT_EQ(ovw::script_pending(), 2u);
  ovw::script_clear();
  // While a modal loop runs anywhere, its actions are its own.
  ovw::script_drag_frame(w, WMSZ_RIGHT, 10, 0);
  HWND modal = make_window(WS_POPUP | WS_VISIBLE);
  ovw::script_modal_enter(modal);
  run_own_loop();
  EXPECT_EQ(ovw::script_pending(), 1u);
  ovw::script_modal_leave(modal);
  DestroyWindow(modal);
  // A loop taking only some messages, or only looking, is not the thread's own loop.
  MSG m;
  PeekMessageW(&m, w, 0, 0, PM_REMOVE);
  PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(ovw::script_pending(), 1u);
  // A hidden window takes no input; shown again, it does.
  ShowWindow(w, SW_HIDE);
  run_own_loop();
  EXPECT_EQ(ovw::script_pending(), 1u);
  ShowWindow(w, SW_SHOW);
  run_own_loop();
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(seen_by(w, WM_SIZING).size(), 2u);
}

TEST(UserThreadLoop, KeysCarryTheirModifiersWhileTheWindowHandlesThem) {
  HWND w = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetFocus(w);
  ovw::script_key(VK_TAB, ovw::PointerShift);
  ovw::script_key(VK_DOWN, ovw::PointerControl);
  ovw::script_key(VK_UP);
  run_own_loop();
  const std::vector<Seen> keys = seen_by(w, WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].lp, MAKELPARAM(1, 0));
  EXPECT_EQ(keys[1].lp, MAKELPARAM(0, 1));
  EXPECT_EQ(keys[2].lp, MAKELPARAM(0, 0));
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // let go once the loop ran dry
  DestroyWindow(w);
}

TEST(UserThreadLoop, MenuCommandsArePickedInTheMenuBarWhenEnabled) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU more = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 100, u"Open");
  AppendMenuW(file, MF_STRING | MF_GRAYED, 101, u"Gone");
  AppendMenuW(file, MF_STRING, 102, u"Later");  // disabled as the menu opens
  AppendMenuW(more, MF_STRING, 103, u"Deep");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"File");
  HWND w = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, bar);
  {
    std::lock_guard<std::mutex> g(g_mu);
    g_seen.clear();
  }
  EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_ENABLED);
  struct Disabler {
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wp), 102, MF_BYCOMMAND | MF_GRAYED);
      return recording_proc(h, m, wp, lp);
    }
  };
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Disabler::proc));
  for (UINT_PTR id : {101, 102, 103, 100}) ovw::script_menu_command(id);
  run_own_loop();
  EXPECT_EQ(ovw::script_pending(), 0u);
  std::vector<WPARAM> commands;
  for (const Seen& s : seen_by(w, WM_COMMAND)) commands.push_back(s.wp);
  EXPECT_EQ(commands, (std::vector<WPARAM>{103, 100}));
  EXPECT_EQ(seen_by(w, WM_INITMENU).size(), 4u);
  // "Deep" opens File and then More, at its place in File.
  auto popups = seen_by(w, WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 5u);
  EXPECT_EQ(popups[2].wp, reinterpret_cast<WPARAM>(file));
  EXPECT_EQ(popups[3].wp, reinterpret_cast<WPARAM>(more));
  EXPECT_EQ(LOWORD(popups[3].lp), 3);
}

}  // namespace
