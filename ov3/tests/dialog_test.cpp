// The dialog toolbox: templates of the resource library, keyed texts, the dialog font, placement,
// the name prompt under the scriptable user and DIB sections.
#include "core_end.h"
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/core.h"
#include "ov3/dialogs.h"
#include "ov3/sys_calls.h"
#include "ov_test_env.h"
#include "win32/user_script.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The dialog procedure the template tests pass in. Re-texting happens on WM_INITDIALOG, before the
// caller gets the dialog's handle, so the tests can read the texts straight after creation. FALSE
// leaves other messages to the dialog's default handling and, for WM_INITDIALOG, tells the system
// not to set the focus.
INT_PTR retext_on_init(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) ov_init_window_text(dialog, nullptr);
  return FALSE;
}

// Looks the item up by position because separators and submenu titles have no id of their own to
// ask for. The zeroed buffer makes a failed lookup read as an empty text; a text longer than 255
// units is cut.
std::u16string menu_text(HMENU menu, int position) {
  WCHAR text[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return text;
}

// A string table of the test's own, written as a UTF-16 file in the sandbox.
_OV3_STRING_TABLE table_from(const std::u16string& lines) {
  // The name is the same for each table, so a new table overwrites the file of the last one.
  fs::path path = fs::path(ov_test_sandbox()) / "test.uni";
  // Binary mode keeps the stream from translating line ends, which would shift the two-byte units
  // that follow.
  std::ofstream out(path, std::ios::binary);
  // The byte order mark comes first, then each unit with its low byte before its high byte: U+FEFF
  // is written as FF FE, which marks the file as little-endian.
  for (char16_t unit : u"\xFEFF" + lines) {
    out.put(static_cast<char>(unit & 0xFF));
    out.put(static_cast<char>(unit >> 8));
  }
  // Closing flushes the buffered bytes; the table is read from the file on the next line. The
  // caller owns the table and frees it with the same slot count.
  out.close();
  return ov_create_string_table(ovw_windows_path(path.string()).c_str(), OV_STRING_TABLE_SLOTS, 0);
}

}  // namespace

TEST(Dialogs, StartUpFindsTheStagedResourceLibraryAndStringTable) {
  std::u16string home = installation_root();
  ASSERT_EQ(1, ov_init_ex(home.c_str(), home.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, OV3_INIT_TOOLKIT));
  EXPECT_NE(nullptr, ov_resource_module);
  // The text is asked for by its id with no module or table prepared by the test, so it shows that
  // start-up itself loaded what the lookup needs.
  EXPECT_EQ(std::u16string(u"New"), ov_get_message(nullptr, IDS_OV_DEFAULT_NAME));
  ov_test_end_core();
}

TEST(Dialogs, NameTemplateOpensWithItsControlsTextsAndTheDialogFont) {
  // The dialog font is made once a process, from the font line read last before the first dialog.
  OV_TEST_IN_FRESH_PROCESS();
  use_core_resources();
  HWND dialog = ov_CreateDialogParam(ov_resource_module, IDD_OV_NAME, nullptr, retext_on_init, 0);
  ASSERT_NE(nullptr, dialog);

  struct Expected {
    int id;
    const char16_t* cls;
    const char16_t* text;
  };
  const Expected controls[] = {
      {IDC_OV_NAME_LABEL, u"Static", u"Name:"},
      {IDC_OV_NAME_EDIT, u"Edit", u""},
      {IDOK, u"Button", u"OK"},
      {IDCANCEL, u"Button", u"Cancel"},
  };
  EXPECT_EQ(u"Name", window_text(dialog));
  HFONT font = ov_get_window_font();
  ASSERT_NE(nullptr, font);
  for (const Expected& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(nullptr, control);
    WCHAR cls[64] = {};
    GetClassNameW(control, cls, 64);
    // Window class names are case-insensitive, so the comparison ignores case too.
    EXPECT_EQ(0, lstrcmpiW(c.cls, cls));
    EXPECT_EQ(std::u16string(c.text), window_text(control));
    // Compares handles, not font descriptions: the controls must share the one dialog font, not
    // hold equal copies.
    EXPECT_EQ(reinterpret_cast<LRESULT>(font), SendMessageW(control, WM_GETFONT, 0, 0));
  }

  // The string table's FONT_NT line: 8 points of "MS Sans Serif" at the screen's resolution.
  LOGFONTW made{};
  ASSERT_NE(0, GetObjectW(font, sizeof made, &made));
  EXPECT_EQ(std::u16string(u"MS Sans Serif"), std::u16string(made.lfFaceName));
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative lfHeight asks for a character height without internal leading. Adding 36, half of
  // 72, rounds to the nearest pixel: at 96 dpi (8 * 96 + 36) / 72 = 804 / 72 = 11, so the height
  // is -11.
  EXPECT_EQ(-((8 * dpi + 36) / 72), made.lfHeight);
  DestroyWindow(dialog);
}

// A frame without a font of its own re-texted before any dialog: the dialog font still has the
// weight and style of the font the templates name, not the bold system font's.
TEST(Dialogs, AFontlessWindowReTextedFirstGivesTheTemplatesFont) {
  OV_TEST_IN_FRESH_PROCESS();
  use_core_resources();
  HWND frame = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // A WM_GETFONT answer of 0 means the window draws in the system font. The test depends on this,
  // since the frame must offer no font to copy from.
  ASSERT_EQ(0, SendMessageW(frame, WM_GETFONT, 0, 0));
  ov_init_window_text(frame, nullptr);
  HWND dialog = ov_CreateDialogParam(ov_resource_module, IDD_OV_NAME, nullptr, retext_on_init, 0);
  ASSERT_NE(nullptr, dialog);
  LOGFONTW made{}, named{};
  ASSERT_NE(0, GetObjectW(ov_get_window_font(), sizeof made, &made));
  // The dialog keeps the font its template named; only its children take the dialog font.
  ASSERT_NE(0, GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof named, &named));
  // The height is left out of the comparison; the weight, slant, character set and face are what
  // must come from the template's font.
  EXPECT_EQ(named.lfWeight, made.lfWeight);
  EXPECT_EQ(named.lfItalic, made.lfItalic);
  EXPECT_EQ(named.lfCharSet, made.lfCharSet);
  EXPECT_EQ(std::u16string(named.lfFaceName), std::u16string(made.lfFaceName));
  DestroyWindow(dialog);
  DestroyWindow(frame);
}

TEST(Dialogs, KeysInTitleChildrenAndMenuAreReplacedFromTheTable) {
  // The keys 2300 to 2303 exist here; 3630, used below, is left out on purpose to show what a
  // missing key gives.
  _OV3_STRING_TABLE table = table_from(u"[02300] Main\r\n[02301] Open\r\n[02302] Close\r\n[02303] Sun\r\n");
  ASSERT_NE(nullptr, table);

  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  // A key is "^^" and digits at the start of a text. What follows the digits is replaced along
  // with the key: this item becomes "Open", not "Open file".
  AppendMenuW(file, MF_STRING | MF_GRAYED, 40001, u"^^2301Open file");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING | MF_CHECKED, 40002, u"^^3630");
  HMENU sky = CreatePopupMenu();
  AppendMenuW(sky, MF_STRING, 40003, u"^^2302Close");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(sky), u"^^2303Sun");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"File");  // a plain title

  // The window takes over the menu bar: destroying the window destroys the bar and its submenus,
  // so the test never destroys a menu itself.
  HWND window = CreateWindowExW(0, WC_DIALOG, u"^^2300Main window", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                bar, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  HWND keyed = CreateWindowExW(0, u"Static", u"^^2302", WS_CHILD, 0, 0, 50, 10, window, nullptr, nullptr, nullptr);
  HWND empty = CreateWindowExW(0, u"Static", u"^^3630Default", WS_CHILD, 0, 20, 50, 10, window, nullptr, nullptr, nullptr);
  // This number does not fit in 32 bits. It must end as a missing key, not wrap round to some
  // other entry.
  HWND outside = CreateWindowExW(0, u"Static", u"^^99999999999", WS_CHILD, 0, 40, 50, 10, window, nullptr, nullptr, nullptr);
  // The key is not at the start, so the text counts as plain and stays whole.
  HWND plain = CreateWindowExW(0, u"Button", u"Plain ^^2300", WS_CHILD, 0, 60, 50, 10, window, nullptr, nullptr, nullptr);

  EXPECT_EQ(1, ov_init_window_text(window, table));
  EXPECT_EQ(u"Main", window_text(window));
  EXPECT_EQ(u"Close", window_text(keyed));
  EXPECT_EQ(u"???", window_text(empty));
  EXPECT_EQ(u"???", window_text(outside));
  EXPECT_EQ(u"Plain ^^2300", window_text(plain));

  EXPECT_EQ(u"File", menu_text(bar, 0));
  EXPECT_EQ(u"Open", menu_text(file, 0));
  // The separator takes position 1, so the second text item is at 2 and the submenu at 3.
  EXPECT_EQ(u"???", menu_text(file, 2));
  EXPECT_EQ(u"Sun", menu_text(file, 3));
  EXPECT_EQ(u"Close", menu_text(sky, 0));
  // Items keep their ids, states and submenus.
  EXPECT_EQ(40001u, GetMenuItemID(file, 0));
  EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
  // An item that opens a submenu has no id to compare, so its submenu handle is checked instead.
  EXPECT_EQ(sky, GetSubMenu(file, 3));
  EXPECT_EQ(40003u, GetMenuItemID(sky, 0));

  // Without a menu the result is the menu step's 0.
  HWND no_menu = CreateWindowExW(0, WC_DIALOG, u"^^2303", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, ov_init_window_text(no_menu, table));
  EXPECT_EQ(u"Sun", window_text(no_menu));
  DestroyWindow(no_menu);
  DestroyWindow(window);
  ov_free_string_table(table, OV_STRING_TABLE_SLOTS);
}

TEST(Dialogs, GetStringFromTableTellsKeysFromPlainTexts) {
  _OV3_STRING_TABLE table = table_from(u"[00705] Lamp\r\n");
  struct Case {
    const char16_t* source;
    const char16_t* text;
    int keyed;
  };
  const Case cases[] = {
      {u"^^705Default", u"Lamp", 1}, {u"^^00705", u"Lamp", 1},  {u"^^706", u"???", 1},
      {u"^^", u"???", 1},            {u"^^32000", u"???", 1},   {u"^Lamp", u"^Lamp", 0},
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.source));
    // Left uninitialised on purpose: the call has to write a terminated text in each case, the
    // empty one included.
    WCHAR out[OV3_KEYED_TEXT_CHARS];
    EXPECT_EQ(c.keyed, ov_get_string_from_table(table, c.source, out));
    EXPECT_EQ(std::u16string(c.text), std::u16string(out));
  }
  ov_free_string_table(table, OV_STRING_TABLE_SLOTS);
}

TEST(Dialogs, NameDialogReturnsWhatTheScriptedUserDid) {
  use_core_resources();
  struct Case {
    const char* what;
    void (*script)();
    INT_PTR result;
    const char16_t* name;
  };
  // On cancelling, the result is 0 but the buffer still holds the default "New", so a caller must
  // go by the result and not by the name. With nothing scripted the dialog ends as if cancelled.
  const Case cases[] = {
      {"typed and OK", [] { ovw::script_type(IDC_OV_NAME_EDIT, u"Kitchen"); ovw::script_click(IDOK); }, 1, u"Kitchen"},
      {"typed and Enter", [] { ovw::script_type(IDC_OV_NAME_EDIT, u"Hall"); ovw::script_key(VK_RETURN); }, 1, u"Hall"},
      {"OK on the default", [] { ovw::script_click(IDOK); }, 1, u"New"},
      {"Cancel", [] { ovw::script_click(IDCANCEL); }, 0, u"New"},
      {"no script", [] {}, 0, u"New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ovw::script_clear();
    // The script is queued before the call because the prompt is modal and returns only after it
    // has been closed.
    c.script();
    WCHAR name[OV3_NAME_CHARS] = {};
    EXPECT_EQ(c.result, ui_get_name_dialog(nullptr, 0, name));
    EXPECT_EQ(std::u16string(c.name), std::u16string(name));
    // Nothing may be left over: a step still queued would mean the dialog closed before the
    // scripted user was done.
    EXPECT_EQ(0u, ovw::script_pending());
  }
}

TEST(Dialogs, CentringKeepsTheWindowOnTheScreen) {
  ovw::user_set_screen_size(1280, 1024);
  // Static so that the lambda below can read it without a capture; a lambda with captures would
  // not convert to a plain function pointer.
  static HWND host = nullptr;
  host = CreateWindowExW(0, WC_DIALOG, u"host", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ov_host.host_hwnd = [] { return host; };
  struct Case {
    int x, y, width, height;
    LONG left, top;
  };
  // The host covers 100 to 500 across and 100 to 400 down, so its centre is (300, 250). A 200 x
  // 100 window goes to 300 - 100 = 200 and 250 - 50 = 200. A width of 1500 would give 300 - 750 =
  // -450, and a height of 1100 would give 250 - 550 = -300; both are raised to 0.
  const Case cases[] = {
      {0, 0, 200, 100, 200, 200},     // centred over the host
      {0, 0, 1500, 100, 0, 200},      // wider than the screen: starts at 0
      {0, 0, 200, 1100, 200, 0},      // taller than the screen
  };
  for (const Case& c : cases) {
    HWND window = CreateWindowExW(0, WC_DIALOG, u"w", WS_POPUP, c.x, c.y, c.width, c.height, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(ov_center_window(window));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    DestroyWindow(window);
  }
  // A host far right: the window is moved back inside the screen.
  MoveWindow(host, 1200, 900, 300, 200, FALSE);
  HWND window = CreateWindowExW(0, WC_DIALOG, u"w", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ov_center_window(window);
  RECT r;
  GetWindowRect(window, &r);
  // The moved host's centre is (1350, 1000), so plain centring would give 1250 and 950. Both would
  // push the window past the screen's edge, and it is pulled back to 1080 and 924.
  EXPECT_EQ(1280 - 200, r.left);
  EXPECT_EQ(1024 - 100, r.top);
  // The hook is shared by the whole process, so it is cleared to keep later tests from centring
  // over this host.
  ov_host.host_hwnd = nullptr;
}

TEST(Dialogs, DibSectionsFollowTheScreenDepth) {
  struct Case {
    int screen_bits;
    int depth_class;
    WORD bits_per_pixel;
    int stride;  // for a width of 5
  };
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 5 bytes at 8 bits, padded to 8, and 15
  // bytes at 24 bits, padded to 16. A 16-bit screen is reported as class 15, yet its bitmap still
  // holds 24 bits a pixel.
  const Case cases[] = {{8, 8, 8, 8}, {16, 15, 24, 16}, {24, 24, 24, 16}, {32, 24, 24, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen_bits);
    ovw::gdi_set_screen_bits(c.screen_bits);
    void* bits = nullptr;
    int stride = 0, depth = 0;
    HBITMAP bitmap = ov_make_dib_section(&bits, &stride, &depth, 5, 3);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ(c.depth_class, depth);
    EXPECT_EQ(c.stride, stride);
    DIBSECTION section{};
    ASSERT_NE(0, GetObjectW(bitmap, sizeof section, &section));
    EXPECT_EQ(c.bits_per_pixel, section.dsBm.bmBitsPixel);
    EXPECT_EQ(c.stride, section.dsBm.bmWidthBytes);

    // The first pixel of the bottom row, through the palette or as blue, green, red bytes.
    BYTE* row = static_cast<BYTE*>(bits);
    if (depth == 8) {
      // The palette index counts six levels a colour in steps of 51, with red weighing 1, green 6
      // and blue 36. Levels 1, 2 and 3 give index 1 + 12 + 108 = 121, the colour (51, 102, 153).
      row[0] = 1 + 2 * 6 + 3 * 36;  // red 51, green 102, blue 153
    } else {
      row[0] = 153;
      row[1] = 102;
      row[2] = 51;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The rows are stored bottom up, so the first bytes in memory are the left pixel of the last
    // of the 3 rows, y = 2.
    EXPECT_EQ(RGB(51, 102, 153), GetPixel(dc, 0, 2));
    ov_clear_dib_section(bits, stride, depth, 5, 3);
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 0, 2));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST(Dialogs, FormatTimeGivesHoursMinutesSeconds) {
  struct Case {
    int seconds;
    const char16_t* text;
  };
  // 3725 is 1 * 3600 + 2 * 60 + 5. Hours do not wrap at a day and are not cut to two digits:
  // 360000 seconds give 100 hours.
  const Case cases[] = {{0, u"00:00:00"}, {3725, u"01:02:05"}, {59, u"00:00:59"}, {360000, u"100:00:00"}};
  for (const Case& c : cases) {
    WCHAR text[16];
    EXPECT_EQ(1, ov_format_time(c.seconds, text));
    EXPECT_EQ(std::u16string(c.text), std::u16string(text));
  }
}

TEST(Dialogs, SwatchFillsWithTheDisplayBytesInsideItsOutline) {
  // The tables must be filled before the swatch is drawn, since the expected colours below are
  // read from them.
  ov_build_gamma_tables();
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(window, &client);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = client.right;
  bmi.bmiHeader.biHeight = client.bottom;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // White differs from both the red fill and the black outline, so a pixel the swatch leaves alone
  // can be told from one it draws.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  const float red[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(1, ov_draw_swatch(window, dc, red));
  int mid_y = client.bottom / 2;
  // The component 1.0 maps to the table's last entry, 2047, and 0.0 to entry 0.
  EXPECT_EQ(RGB(ov_display_gamma_2048_bytes[2047], ov_display_gamma_2048_bytes[0], ov_display_gamma_2048_bytes[0]),
            GetPixel(dc, client.right / 2, mid_y));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 5, mid_y));                  // the outline, in the current pen
  // Mirrors x = 5: with the client area 40 wide, the outline's columns are 5 and 34, and the
  // untouched ones beside them are 4 and 35.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, client.right - 6, mid_y));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 4, mid_y));            // outside it nothing changes
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, client.right - 5, mid_y));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DestroyWindow(window);
}

TEST(Dialogs, EditBoxKeepsEnterAndTabForItself) {
  // A plain parent keeps the focus it is given (a dialog would hand it on to a control).
  HWND dialog = CreateWindowExW(0, u"Static", u"d", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  // For a child window the menu argument carries the control's id, hence the cast.
  HWND first = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 12, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 20, 80, 12, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(2)), nullptr, nullptr);
  ASSERT_EQ(1, ov_init_edit_box(first));
  ASSERT_EQ(1, ov_init_edit_box(second));
  // This answer makes a dialog's message loop hand the box Enter and Tab instead of using them for
  // the default button and for moving the focus.
  EXPECT_EQ(DLGC_WANTALLKEYS, SendMessageW(first, WM_GETDLGCODE, 0, 0));

  SetFocus(first);
  SendMessageW(first, WM_CHAR, u'a', 1);
  EXPECT_EQ(u"a", window_text(first));
  EXPECT_EQ(0, SendMessageW(first, WM_KEYDOWN, VK_RETURN, 1));
  // VK_TAB and VK_RETURN equal the character codes of tab and carriage return, so they serve as
  // WM_CHAR values here. Tab moves the focus to the next box; Enter, below, gives it to the
  // parent.
  EXPECT_EQ(1, SendMessageW(first, WM_CHAR, VK_TAB, 1));
  EXPECT_EQ(second, GetFocus());
  EXPECT_EQ(1, SendMessageW(second, WM_CHAR, VK_RETURN, 1));
  EXPECT_EQ(dialog, GetFocus());
  // Neither box may have taken the tab or the carriage return as text.
  EXPECT_EQ(u"a", window_text(first));
  EXPECT_EQ(u"", window_text(second));
  DestroyWindow(dialog);
}

namespace {

// What adding_page saw while the sheet was open. The sheet is modal, so the test can check these
// only after it has closed.
struct Added {
  int tabs_after_add = 0;
  int tabs_after_delete = 0;
  std::u16string last_title;
  HPROPSHEETPAGE handles[2] = {};
} g_added;
// The page descriptions hold the address of this handle, not its value, so it must be loaded
// before a sheet is opened and outlive it.
HINSTANCE g_page_module = nullptr;

INT_PTR adding_page(HWND page, UINT message, WPARAM, LPARAM) {
  // The added pages use this same procedure. Once the tab count is recorded, their own
  // WM_INITDIALOG stops here and does not add further pages.
  if (message != WM_INITDIALOG || g_added.tabs_after_add) return FALSE;
  _OV3_STRING_TABLE table = table_from(u"[02303] Sun\r\n");
  const _OV3_SHEET_PAGE more[2] = {{u"Plain", adding_page, &g_page_module, 101, 0},
                                   {u"^^2303Sun", adding_page, &g_page_module, 100, 0}};
  HWND sheet = GetParent(page);
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function's result
  // type does not allow.
  EXPECT_EQ(2, ov_add_prop_sheet_pages_ex(more, 2, sheet, g_added.handles, table));
  g_added.tabs_after_add = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  // A count of 1 removes just the first of the two handles, the "Plain" page, and clears that
  // entry; the second stays valid. The tabs go from 1 + 2 = 3 to 2.
  EXPECT_EQ(1, ov_delete_prop_sheet_pages(sheet, 1, g_added.handles));
  g_added.tabs_after_delete = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  WCHAR text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  // With "Plain" gone the keyed page has moved up to index 1, so its replaced title is read there.
  SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  g_added.last_title = text;
  ov_free_string_table(table, OV_STRING_TABLE_SLOTS);
  return TRUE;
}

}  // namespace

TEST(Dialogs, PagesAreAddedToAndRemovedFromAnOpenSheet) {
  g_page_module = LoadLibraryW(u"ovusertestres");  // page templates of the platform layer's tests
  ASSERT_NE(nullptr, g_page_module);
  const _OV3_PROP_PAGE first[1] = {{u"First", adding_page, &g_page_module, 100, 0}};
  // Queued ahead because ov_PropertySheet does not return until the sheet is closed; the pages are
  // added and removed before this click ends it.
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_PropertySheet(first, 1, nullptr, u"Sheet", 0, 0));
  EXPECT_EQ(3, g_added.tabs_after_add);
  EXPECT_EQ(2, g_added.tabs_after_delete);
  EXPECT_EQ(nullptr, g_added.handles[0]);
  EXPECT_NE(nullptr, g_added.handles[1]);
  EXPECT_EQ(u"Sun", g_added.last_title);
}
