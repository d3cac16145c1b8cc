// Re-texting windows and menus from the string table, and the one font of the core's dialogs.
#include "dialogs/text_keys.h"

#include "ov3/sys.h"
#include "ov3/sys_calls.h"

namespace {

// Created by the first re-texting and kept for the life of the process.
HFONT g_dialog_font = nullptr;

bool is_key(const WCHAR* text) { return text && text[0] == u'^' && text[1] == u'^'; }

// Rounded as the platform's MulDiv rounds: half away from zero.
int scale_rounded(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// The font's properties other than face and size come from the first window re-texted. A window
// without a font of its own (a frame that its dialogs have not yet filled) gives those of the font
// the dialog templates name: normal weight, upright, no other attribute. Taking the bold system
// font there would make every dialog of the process bold and clip its captions.
void make_dialog_font(HWND window) {
  HFONT current = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  LOGFONTW font{};
  if (current) GetObjectW(current, sizeof font, &font);
  else font.lfWeight = FW_NORMAL;
  WCHAR face[32];
  int size = 0;
  ov_get_string_table_font(face, &size);
  if (ov_get_os_version() == OV_OS_NT) {
    HDC screen = GetDC(nullptr);
    font.lfHeight = -scale_rounded(size, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
  } else {
    font.lfHeight = size;
  }
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  g_dialog_font = CreateFontIndirectW(&font);
}

struct Retext {
  _OV3_STRING_TABLE table;
};

// Child texts are read up to 512 characters.
BOOL retext_child(HWND child, LPARAM context) {
  const Retext* retext = reinterpret_cast<const Retext*>(context);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(g_dialog_font), FALSE);
  WCHAR text[513];
  ov_GetWindowText(child, text, sizeof text);
  if (is_key(text)) ov_SetWindowText(child, ov_keyed_text(retext->table, text).c_str());
  return TRUE;
}

}  // namespace

std::u16string ov_keyed_text(_OV3_STRING_TABLE table, const WCHAR* text, bool* keyed) {
  if (keyed) *keyed = false;
  if (!text) return std::u16string();
  if (!is_key(text)) return text;
  if (keyed) *keyed = true;
  // The number ends at the first character that is not a digit; a key whose number lies outside
  // the table reads as an empty slot rather than past the table's end.
  long long number = -1;
  for (const WCHAR* c = text + 2; *c >= u'0' && *c <= u'9' && number < OV_STRING_TABLE_SLOTS; ++c)
    number = (number < 0 ? 0 : number * 10) + (*c - u'0');
  if (number < 0 || number >= OV_STRING_TABLE_SLOTS) return u"???";
  return ov_get_message(table, static_cast<int>(number));
}

OV3_API int ov_get_string_from_table(_OV3_STRING_TABLE table, const WCHAR* source, WCHAR* destination) {
  bool keyed = false;
  std::u16string text = ov_keyed_text(table, source, &keyed);
  lstrcpynW(destination, text.c_str(), OV3_KEYED_TEXT_CHARS);
  return keyed ? 1 : 0;
}

OV3_API int ov_init_window_text(HWND window, _OV3_STRING_TABLE table) {
  if (!g_dialog_font) make_dialog_font(window);
  if (g_dialog_font) {
    WCHAR title[OV3_KEYED_TEXT_CHARS];
    ov_GetWindowText(window, title, sizeof title);
    if (is_key(title)) ov_SetWindowText(window, ov_keyed_text(table, title).c_str());
    Retext retext{table};
    EnumChildWindows(window, retext_child, reinterpret_cast<LPARAM>(&retext));
  }
  return ov_set_menu_text(GetMenu(window), table);
}

OV3_API int ov_set_menu_text(HMENU menu, _OV3_STRING_TABLE table) {
  if (!menu) return 0;
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (state == static_cast<UINT>(-1) || (state & MF_SEPARATOR)) continue;
    HMENU popup = (state & MF_POPUP) ? GetSubMenu(menu, position) : nullptr;
    WCHAR text[OV3_KEYED_TEXT_CHARS];
    ov_GetMenuString(menu, static_cast<UINT>(position), text, sizeof text);
    if (is_key(text)) {
      std::u16string replaced = ov_keyed_text(table, text);
      if (popup) {
        ov_ModifyMenu(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | (state & 0xFF & ~MF_POPUP),
                      reinterpret_cast<UINT_PTR>(popup), replaced.c_str());
      } else {
        ov_ModifyMenu(menu, static_cast<UINT>(position), MF_BYPOSITION | (state & 0xFF),
                      GetMenuItemID(menu, position), replaced.c_str());
      }
    }
    // Every pop-up is walked, whatever its own title.
    if (popup) ov_set_menu_text(popup, table);
  }
  return 1;
}

OV3_API HFONT ov_get_window_font(void) { return g_dialog_font; }

OV3_API HFONT ov_set_DC_font(HDC dc) { return static_cast<HFONT>(SelectObject(dc, g_dialog_font)); }
