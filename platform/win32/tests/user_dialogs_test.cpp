// Dialogs from a resource module, the modal loop driven by the scriptable user, file dialogs and
// resources.
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/messagebox.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/text.h"
#include "win32/user.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// A failed load is recorded but does not stop the caller, since a function that returns a value
// cannot use ASSERT_TRUE; the caller then goes on with a null handle.
HMODULE res_module() {
  HMODULE m = LoadLibraryW(u"ovusertestres");
  EXPECT_TRUE(m);
  return m;
}

std::u16string text_of(HWND h) {
  WCHAR buf[256];
  GetWindowTextW(h, buf, 256);
  return buf;
}

std::u16string class_of(HWND h) {
  WCHAR buf[64];
  GetClassNameW(h, buf, 64);
  return buf;
}

// Turns the window's screen rectangle into coordinates of its parent's client area, the space in
// which a template places its controls. MapWindowPoints treats the RECT as two POINTs, hence the
// count of 2, and a null source window means screen coordinates.
RECT rect_in_parent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(UserDialogs, TemplateGivesControlsWithIdsClassesTextsAndPositions) {
  HWND dlg = CreateDialogParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(text_of(dlg), u"Name");
  struct Case {
    int id;
    const char16_t* cls;
    const char16_t* text;
    RECT px;  // dialog units at 8 x 16 base units: x * 2, y * 2
  };
  const Case cases[] = {
      {1000, u"Static", u"&Name:", {12, 16, 92, 32}},
      {1001, u"Edit", u"", {100, 12, 300, 36}},
      {1002, u"Button", u"&Bright", {12, 52, 132, 72}},
      {1003, u"ComboBox", u"", {140, 52, 300, 172}},
      {IDOK, u"Button", u"OK", {100, 120, 200, 148}},
      {IDCANCEL, u"Button", u"Cancel", {208, 120, 308, 148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND h = GetDlgItem(dlg, c.id);
    ASSERT_TRUE(h);
    EXPECT_EQ(class_of(h), c.cls);
    EXPECT_EQ(text_of(h), c.text);
    RECT r = rect_in_parent(h);
    if (c.id == 1003) {
      // A drop-down list's window is its selection field, one line of its font (the default GUI
      // font in a dialog without one) and a margin high; the template's height is the list's,
      // which CB_GETDROPPEDCONTROLRECT gives.
      TEXTMETRICW tm{};
      HDC dc = GetDC(h);
      auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
      HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      EXPECT_EQ(r.bottom - r.top, tm.tmHeight + 8);
      // Overwrites r with the dropped-down rectangle in screen coordinates, so it has to be mapped
      // to the dialog again before the common edge checks below.
      ASSERT_TRUE(SendMessageW(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r)));
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    }
    EXPECT_EQ(r.left, c.px.left);
    EXPECT_EQ(r.top, c.px.top);
    EXPECT_EQ(r.right, c.px.right);
    EXPECT_EQ(r.bottom, c.px.bottom);
  }
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 160);
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height:
  // left 4 * 8 / 4 = 8, bottom 16 * 16 / 8 = 32.
  RECT du{4, 8, 8, 16};
  MapDialogRect(dlg, &du);
  EXPECT_EQ(du.left, 8);
  EXPECT_EQ(du.bottom, 32);
  EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
  DestroyWindow(dlg);
}

// What name_proc and edit_spy saw while a modal dialog ran. The dialog is gone once
// DialogBoxParamW returns, so its state has to be copied here first. Tests that run several
// dialogs assign a fresh Result before each one, so that a value from an earlier run cannot
// satisfy a check.
struct Result {
  bool ownerDisabled = false;
  HWND focusAfterInit = nullptr;
  std::u16string name;
  UINT bright = 0;
  // CB_GETCURSEL gives -1 for no selection, so -2 marks a value that was never read.
  int comboSel = -2;
  int clicks = 0;
  LONG_PTR user = 0;
  bool shiftSeen = false;
};
Result g_r;

// The edit control's own procedure, saved by name_proc when it subclasses the control. edit_spy
// must pass every message on to it, or the control would stop working as an edit field.
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK edit_spy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // GetKeyState returns a signed 16-bit value whose top bit means "down", so a negative result
  // says Shift is held at this moment.
  if (msg == WM_KEYDOWN && wp == VK_SHIFT) g_r.shiftSeen = GetKeyState(VK_SHIFT) < 0;
  return CallWindowProcW(g_editProc, h, msg, wp, lp);
}

// Dialog procedure for template 100. It prepares the controls at WM_INITDIALOG and, on OK or
// Cancel, copies their state to g_r before ending the dialog with the pressed button's id, which
// becomes DialogBoxParamW's result.
INT_PTR CALLBACK name_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // lp is the last argument of DialogBoxParamW; tests pass the owner's handle there, or 0,
      // which leaves ownerDisabled false.
      HWND owner = reinterpret_cast<HWND>(lp);
      g_r.ownerDisabled = owner && !IsWindowEnabled(owner);
      // An arbitrary value, read back when the dialog closes to show that the per-dialog slot
      // keeps it.
      SetWindowLongPtrW(dlg, DWLP_USER, 1234);
      g_editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(GetDlgItem(dlg, 1001), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_spy)));
      for (const char16_t* s : {u"Low", u"Medium", u"High"})
        SendDlgItemMessageW(dlg, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // TRUE lets the dialog manager put the focus on the first tab stop, which the typed keys in
      // KeysReachTheDialogManager rely on.
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == 1002 && HIWORD(wp) == BN_CLICKED) ++g_r.clicks;
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        WCHAR buf[64];
        GetDlgItemTextW(dlg, 1001, buf, 64);
        g_r.name = buf;
        g_r.bright = IsDlgButtonChecked(dlg, 1002);
        g_r.comboSel = int(SendDlgItemMessageW(dlg, 1003, CB_GETCURSEL, 0, 0));
        g_r.user = GetWindowLongPtrW(dlg, DWLP_USER);
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The static initializer registers the class on the first call only, since registering the same
// name again would fail; each call creates a new visible window.
HWND owner_window() {
  static ATOM a = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OvDlgOwner";
    return RegisterClassExW(&wc);
  }();
  (void)a;
  return CreateWindowExW(0, u"OvDlgOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST(UserDialogs, ScriptedModalDialogReturnsTheButtonItPressed) {
  HWND owner = owner_window();
  // The steps are queued before the dialog opens because DialogBoxParamW does not return until the
  // dialog has ended. The lower-case "high" and "ok" match the texts "High" and "OK", so case does
  // not matter.
  ovw::script_type(1001, u"Atrium");
  ovw::script_click(1002);
  ovw::script_choose(1003, u"high");
  ovw::script_click_text(u"ok");
  INT_PTR r = DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), owner, name_proc, reinterpret_cast<LPARAM>(owner));
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(g_r.ownerDisabled);
  // The owner is disabled only while the modal loop runs and must be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(g_r.name, u"Atrium");
  EXPECT_EQ(g_r.bright, UINT(BST_CHECKED));
  EXPECT_EQ(g_r.clicks, 1);
  // name_proc adds Low, Medium and High in that order, so High has index 2.
  EXPECT_EQ(g_r.comboSel, 2);
  EXPECT_EQ(g_r.user, 1234);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(ovw::user_find_window({u"", -1, u"Name"}), nullptr);  // gone after the loop
}

TEST(UserDialogs, ModalDialogWithoutScriptIsCancelledAtOnce) {
  INT_PTR r = DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, name_proc, 0);
  EXPECT_EQ(r, IDCANCEL);
  // A dialog whose procedure ignores Cancel still ends.
  r = DialogBoxParamW(res_module(), MAKEINTRESOURCEW(101), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  EXPECT_EQ(r, IDCANCEL);
  // There is no template 999, so no dialog is created and the call reports failure with -1, which
  // differs from any button id.
  EXPECT_EQ(DialogBoxParamW(res_module(), MAKEINTRESOURCEW(999), nullptr, name_proc, 0), -1);
}

// The worker spins until the dialog procedure publishes its handle, then changes a control's text
// and posts the closing command. The text is sent, so it is in place before the command is posted.
// The handle is static so that the lambdas can use it without captures, which the conversion to a
// plain dialog procedure requires.
TEST(UserDialogs, StatusDialogWithoutScriptWaitsForTheProgramToCloseIt) {
  static std::atomic<HWND> shown{nullptr};
  std::thread worker([] {
    while (!shown.load()) std::this_thread::yield();
    SetDlgItemTextW(shown.load(), IDCANCEL, u"Stop");  // sent across threads while the dialog waits
    PostMessageW(shown.load(), WM_COMMAND, IDOK, 0);
  });
  auto proc = [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      shown = dlg;
      return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
      WCHAR text[16];
      GetDlgItemTextW(dlg, IDCANCEL, text, 16);
      // The condition covers both tests: 5 needs IDOK and the changed text, while a cancel or an
      // unchanged text gives 6. The expected 5 thus proves that the worker's two calls arrived in
      // order.
      EndDialog(dlg, LOWORD(wp) == IDOK && u16cmp(text, u"Stop") == 0 ? 5 : 6);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamW(res_module(), MAKEINTRESOURCEW(102), nullptr, proc, 0), 5);
  // A std::thread that is still joinable when destroyed ends the process, so the worker is joined
  // before the test leaves.
  worker.join();
}

TEST(UserDialogs, KeysReachTheDialogManager) {
  struct Case {
    std::vector<int> keys;
    INT_PTR expected;
    const char16_t* typed;
    UINT bright;
  };
  const Case cases[] = {
      {{VK_RETURN}, IDOK, u"", BST_UNCHECKED},               // Enter presses the default button
      {{VK_ESCAPE}, IDCANCEL, u"", BST_UNCHECKED},           // Escape cancels
      {{'A', 'B', VK_RETURN}, IDOK, u"ab", BST_UNCHECKED},   // the focus starts on the first tab stop
      {{VK_TAB, VK_SPACE, VK_RETURN}, IDOK, u"", BST_CHECKED},  // Tab moves on, Space clicks
  };
  for (const Case& c : cases) {
    // Keys are queued first, as the dialog takes them while it runs. In the last case Tab moves
    // from the edit field to the check box, Space checks it, and Enter still presses the default
    // OK.
    for (int k : c.keys) ovw::script_key(k);
    g_r = Result{};
    EXPECT_EQ(DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, name_proc, 0), c.expected);
    EXPECT_EQ(g_r.name, c.typed);
    EXPECT_EQ(g_r.bright, c.bright);
  }
  // Shift closes nothing; once the script is used up the dialog is cancelled, as in the test
  // without a script.
  ovw::script_key(VK_SHIFT);
  g_r = Result{};
  DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, name_proc, 0);
  EXPECT_TRUE(g_r.shiftSeen);  // the key state shows the key down while it is handled
  // The top bit must be clear again, so a scripted key does not stay down after the dialog.
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST(UserDialogs, DialogFontSetsUnitsAndReachesControls) {
  HWND dlg = CreateDialogParamW(res_module(), MAKEINTRESOURCEW(101), nullptr, nullptr, 0);
  ASSERT_TRUE(dlg);
  auto font = SendMessageW(dlg, WM_GETFONT, 0, 0);
  EXPECT_NE(font, 0);
  // The control's edges in dialog units. This template names its own font, so the expected pixels
  // come from MapDialogRect instead of fixed numbers.
  RECT want{8, 8, 192, 18};
  MapDialogRect(dlg, &want);
  HWND bar = GetDlgItem(dlg, 1001);
  EXPECT_EQ(SendMessageW(bar, WM_GETFONT, 0, 0), font);
  RECT got = rect_in_parent(bar);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
  DestroyWindow(dlg);
  // Destroying the dialog destroys its child windows too.
  EXPECT_FALSE(IsWindow(bar));
}

TEST(UserDialogs, ItemHelpersReadNumbersAndSetChecks) {
  HWND dlg = CreateDialogParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_TRUE(dlg);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
  };
  // A leading space is accepted, but a trailing letter or an empty text fails with value 0. The
  // limits are those of 32 bits: 4294967295 is the largest unsigned value, and 2147483648 is one
  // too many when signed, while its negative still fits.
  const Case cases[] = {
      {u"42", FALSE, 42, TRUE},           {u" -7", TRUE, UINT(-7), TRUE},    {u"-7", FALSE, 0, FALSE},
      {u"12x", TRUE, 0, FALSE},           {u"", TRUE, 0, FALSE},             {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},   {u"2147483648", TRUE, 0, FALSE},   {u"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    SetDlgItemTextW(dlg, 1001, c.text);
    // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the check.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dlg, 1001, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  SetDlgItemInt(dlg, 1001, UINT(-15), TRUE);
  EXPECT_EQ(text_of(GetDlgItem(dlg, 1001)), u"-15");
  CheckDlgButton(dlg, 1002, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1002), UINT(BST_CHECKED));
  // CheckRadioButton sets each button of the range, whatever its kind.
  CheckRadioButton(dlg, 1002, 1002, 1003);
  // The range holds only 1002 and the button to check, 1003, lies outside it, so 1002 is cleared.
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1002), UINT(BST_UNCHECKED));
  EXPECT_EQ(SendDlgItemMessageW(dlg, 1002, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DestroyWindow(dlg);
}

TEST(UserDialogs, ClickingAWindowFoundByQuery) {
  ovw::script_click_window({u"button", IDOK, u""});
  g_r = Result{};
  EXPECT_EQ(DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, name_proc, 0), IDOK);
  // A dialog that ends itself while it starts never waits for anyone.
  auto quick = [](HWND dlg, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) EndDialog(dlg, 77);
    return FALSE;
  };
  ovw::script_click(IDOK);
  EXPECT_EQ(DialogBoxParamW(res_module(), MAKEINTRESOURCEW(100), nullptr, quick, 0), 77);
  EXPECT_EQ(ovw::script_pending(), 1u);  // the click was not needed
  // The script is shared by all tests; a click left in it would be taken by the next dialog.
  ovw::script_clear();
}

TEST(UserDialogs, MessageBoxAnswersComeFromTheSameScript) {
  ovw::script_message_box(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Orvista", MB_YESNO), IDNO);
  // The one scripted answer is spent, so this result is the default button, which MB_DEFBUTTON2
  // makes No.
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Orvista", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST(UserDialogs, FileDialogsTakeScriptedPaths) {
  WCHAR file[MAX_PATH] = u"";
  WCHAR title[MAX_PATH] = u"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = MAX_PATH;
  ofn.lpstrDefExt = u"jpg";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;

  ovw::script_file_answer(u"C:\\view");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\view.jpg");
  EXPECT_EQ(std::u16string(title), u"view.jpg");
  // In C:\view.jpg the name starts at index 3, after the drive and backslash, and the extension at
  // index 8, just past the dot.
  EXPECT_EQ(ofn.nFileOffset, 3);
  EXPECT_EQ(ofn.nFileExtension, 8);

  ovw::script_file_cancel();
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Zero tells a cancel from a real failure, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));  // no answer at all: cancelled too

  // A file that must exist and does not is refused; the next answer is taken.
  ofn.Flags = OFN_FILEMUSTEXIST;
  ovw::script_file_answer(u"C:\\missing.jpg");
  ovw::script_file_cancel();
  EXPECT_FALSE(GetOpenFileNameW(&ofn));

  // Without the must-exist flag the path gets as far as the buffer size check.
  ofn.Flags = 0;
  ofn.nMaxFile = 4;
  ovw::script_file_answer(u"C:\\long.jpg");
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  // On this error the start of the buffer receives the size needed: 11 characters for C:\long.jpg
  // plus the terminator.
  EXPECT_EQ(file[0], 12);
}

TEST(UserDialogs, FileAnswersNameTheChosenFilter) {
  WCHAR file[MAX_PATH] = u"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the extra
  // null that closes the list. Filter indexes count from 1, so 3 is TARGA.
  ofn.lpstrFilter = u"JPEG (*.jpg)\0*.jpg\0BMP (*.bmp)\0*.bmp\0TARGA (*.tga)\0*.tga\0";
  ofn.nFilterIndex = 3;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = u"tga";

  ovw::script_file_answer(u"C:\view.png", 2);
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(std::u16string(file), u"C:\view.png");

  // Without a named filter the starting one stays; with no starting one the first is shown.
  ovw::script_file_answer(u"C:\view.png");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  // The same structure is used again, so it starts from the 2 stored by the previous call.
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  ofn.nFilterIndex = 0;
  ovw::script_file_answer(u"C:\view.png");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(ofn.nFilterIndex, 1u);

  // A filter the dialog does not offer is no choice: that answer is passed over for the next.
  ovw::script_file_answer(u"C:\a.png", 4);
  ovw::script_file_answer(u"C:\b.png", 3);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\b.png");
  EXPECT_EQ(ofn.nFilterIndex, 3u);
}

TEST(UserDialogs, ResourcesOfTheModule) {
  HMODULE m = res_module();
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(m, 5030, buf, 64), 7);
  EXPECT_EQ(std::u16string(buf), u"Save As");
  // Five characters of room hold four and the terminator; the text is cut and the count is what
  // was copied.
  EXPECT_EQ(LoadStringW(m, 5030, buf, 5), 4);
  EXPECT_EQ(std::u16string(buf), u"Save");
  EXPECT_EQ(LoadStringW(m, 4000, buf, 64), 0);
  // String blocks in the platform's layout: block 5030/16 + 1 holds 5030 at slot 6.
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(5030 / 16 + 1), RT_STRING);
  ASSERT_TRUE(r);
  auto* p = static_cast<const char16_t*>(LockResource(LoadResource(m, r)));
  // Each entry is a length followed by that many characters, with no terminator. An empty slot is
  // a single 0, so the step of 1 + length passes it as well.
  for (int i = 0; i < 6; ++i) p += 1 + p[0];
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(std::u16string(p + 1, 7), u"Save As");
  HRSRC d = FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_TRUE(d);
  EXPECT_EQ(SizeofResource(m, d), 3u);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(8), RT_RCDATA), nullptr);
  EXPECT_TRUE(LoadIconW(m, MAKEINTRESOURCEW(141)));
  EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(142)), nullptr);
  // Predefined cursors are shared, so loading one twice gives the same handle.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_TRUE(LoadBitmapW(m, MAKEINTRESOURCEW(129)));
}

// A class's cursor set after its windows exist reaches all of them: the field is the class's.
TEST(UserClasses, ClassCursorFromAResourceModuleServesEveryWindowOfTheClass) {
  HMODULE m = res_module();
  HCURSOR hand = LoadCursorW(m, MAKEINTRESOURCEW(109));
  ASSERT_TRUE(hand);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hCursor = arrow;
  wc.lpszClassName = u"OvClassCursorTest";
  ASSERT_TRUE(RegisterClassExW(&wc));
  HWND a = CreateWindowExW(0, u"OvClassCursorTest", u"a", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"OvClassCursorTest", u"b", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  // Setting a class value returns the previous one. It is set through a and read through b to show
  // that both windows share it.
  EXPECT_EQ(SetClassLongPtrW(a, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(hand)), reinterpret_cast<ULONG_PTR>(arrow));
  EXPECT_EQ(GetClassLongPtrW(b, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(hand));
  // Starts from a different cursor, so that the check below proves WM_SETCURSOR changed it.
  SetCursor(arrow);
  EXPECT_TRUE(SendMessageW(b, WM_SETCURSOR, reinterpret_cast<WPARAM>(b), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), hand);
  // Without a class cursor the window leaves the cursor to its parent (answers FALSE).
  SetClassLongPtrW(a, GCLP_HCURSOR, 0);
  EXPECT_FALSE(SendMessageW(a, WM_SETCURSOR, reinterpret_cast<WPARAM>(a), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetClassLongPtrW(a, GCL_STYLE), 0u);
  // Zero is also a valid class value, as the style above shows, so only the last error tells a bad
  // index apart; it is cleared first to rule out an old one.
  SetLastError(0);
  EXPECT_EQ(GetClassLongPtrW(a, 12345), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  // Both windows go first, because a class cannot be unregistered while windows of it exist.
  DestroyWindow(a);
  DestroyWindow(b);
  UnregisterClassW(u"OvClassCursorTest", nullptr);
  SetCursor(nullptr);
}

}  // namespace
