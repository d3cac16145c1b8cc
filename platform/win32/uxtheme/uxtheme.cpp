// The theme library, loaded by name by the programs that draw themed. The look is switched on or
// off by the program's run (off by default: the classic look, as on a system without visual
// styles). Themed, a control's class opens theme data and each background drawn with it is a fill
// of its state's colour, recorded with its class, part, state and rectangle for whoever checks
// what was drawn. A dialog's page texture is kept as it asked for it.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using HTHEME = HANDLE;

// One background as drawn: the theme's class list, the part and state, the rectangle.
struct ThemeBackground {
  std::u16string classList;
  int part;
  int state;
  RECT rect;
};

std::mutex g_lock;
std::map<HWND, DWORD> g_textures;
bool g_themed = false;
uintptr_t g_nextTheme = 0x7E000;
std::map<uintptr_t, std::u16string> g_themes;  // open theme data: its class list
std::vector<ThemeBackground> g_drawn;

// Light blue-greys, darker as the control is pressed, grey when disabled.
COLORREF state_fill(int state) {
  switch (state) {
    case 2: return RGB(190, 222, 250);  // hot
    case 3: return RGB(120, 170, 225);  // pressed
    case 4: return RGB(232, 232, 232);  // disabled
    case 5: return RGB(206, 226, 246);  // default
    default: return RGB(222, 226, 236);  // normal
  }
}

}  // namespace

#define OV_THEME_EXPORT extern "C" __attribute__((visibility("default")))

OV_THEME_EXPORT HRESULT EnableThemeDialogTexture(HWND dialog, DWORD flags) {
  if (!dialog || !IsWindow(dialog)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(g_lock);
  g_textures[dialog] = flags;
  return S_OK;
}

OV_THEME_EXPORT BOOL IsAppThemed() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_themed;
}

OV_THEME_EXPORT BOOL IsThemeActive() { return IsAppThemed(); }

// Null while the look is classic.
OV_THEME_EXPORT HTHEME OpenThemeData(HWND, LPCWSTR classList) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_themed || !classList || !*classList) return nullptr;
  const uintptr_t theme = g_nextTheme++;
  g_themes[theme] = classList;
  return reinterpret_cast<HTHEME>(theme);
}

OV_THEME_EXPORT HRESULT CloseThemeData(HTHEME theme) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_themes.erase(reinterpret_cast<uintptr_t>(theme)) ? S_OK : E_HANDLE;
}

OV_THEME_EXPORT HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  ThemeBackground drawn;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_themes.find(reinterpret_cast<uintptr_t>(theme));
    if (it == g_themes.end()) return E_HANDLE;
    if (!dc || !rect) return E_INVALIDARG;
    drawn = ThemeBackground{it->second, part, state, *rect};
    g_drawn.push_back(drawn);
  }
  RECT fill = *rect;
  if (clip) {
    fill.left = std::max(fill.left, clip->left);
    fill.top = std::max(fill.top, clip->top);
    fill.right = std::min(fill.right, clip->right);
    fill.bottom = std::min(fill.bottom, clip->bottom);
  }
  HBRUSH brush = CreateSolidBrush(state_fill(state));
  FillRect(dc, &fill, brush);
  DeleteObject(brush);
  return S_OK;
}

// ---- For the program's run and its tests ------------------------------------------------------------

// The flags last asked for on the dialog, or 0 when it never asked.
OV_THEME_EXPORT DWORD ovw_theme_dialog_texture(HWND dialog) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_textures.find(dialog);
  return it == g_textures.end() ? 0 : it->second;
}

// Switches the themed look on or off; the record of backgrounds drawn starts anew.
OV_THEME_EXPORT void ovw_theme_set_themed(BOOL themed) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_themed = themed != FALSE;
  g_drawn.clear();
}

// How many backgrounds were drawn since, and the one at index (oldest first): FALSE past the end.
OV_THEME_EXPORT int ovw_theme_background_count() {
  std::lock_guard<std::mutex> guard(g_lock);
  return int(g_drawn.size());
}
OV_THEME_EXPORT BOOL ovw_theme_background(int index, LPWSTR classList, int classChars, int* part, int* state,
                                          RECT* rect) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (index < 0 || size_t(index) >= g_drawn.size()) return FALSE;
  const ThemeBackground& b = g_drawn[size_t(index)];
  if (classList && classChars > 0) {
    const size_t n = std::min(b.classList.size(), size_t(classChars - 1));
    b.classList.copy(classList, n);
    classList[n] = 0;
  }
  if (part) *part = b.part;
  if (state) *state = b.state;
  if (rect) *rect = b.rect;
  return TRUE;
}
