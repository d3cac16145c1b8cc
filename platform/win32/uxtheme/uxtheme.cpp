// The theme library, loaded by name by the programs that draw themed. The look is switched on or
// off by the program's run (off by default: the classic look, as on a system without visual
// styles). Themed, a control's class opens theme data and each background drawn with it is a fill
// of its state's colour, recorded with its class, part, state and rectangle for whoever checks
// what was drawn; the spin class's up and down parts carry their arrow. Theme text is drawn plainly
// with the DC's font and recorded with its part and state. A dialog's page texture is kept as it
// asked for it.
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

// One text as drawn: the theme's class list, the part and state, the text.
struct ThemeText {
  std::u16string classList;
  int part;
  int state;
  std::u16string text;
};
std::vector<ThemeText> g_texts;

bool equal_class(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The spin control's arrow on its part: a dark triangle (grey when disabled) in the clipped
// rectangle's centre, pointing up for the up part.
void spin_arrow(HDC dc, const RECT& rect, const RECT& clip, bool up, bool disabled) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int rows = std::max(1, std::min((width - 2) / 4, (height - 1) / 2));
  if (width < 3 || height < 2) return;
  const int cx = (rect.left + rect.right - 1) / 2, top = (rect.top + rect.bottom) / 2 - rows / 2;
  HBRUSH brush = CreateSolidBrush(disabled ? RGB(160, 160, 160) : RGB(40, 48, 64));
  for (int i = 0; i < rows; ++i) {
    const int half = up ? i : rows - 1 - i;
    RECT line{std::max(cx - half, clip.left), std::max(top + i, clip.top), std::min(cx + half + 1, clip.right),
              std::min(top + i + 1, clip.bottom)};
    if (line.left < line.right && line.top < line.bottom) FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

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

// Windows given a theme of their own: the application name and the class list (both empty: the
// window draws in the classic look whatever the program's look).
struct WindowTheme {
  std::u16string application, classList;
};
std::map<HWND, WindowTheme> g_windowThemes;

OV_THEME_EXPORT HRESULT SetWindowTheme(HWND window, LPCWSTR application, LPCWSTR classList) {
  if (!window || !IsWindow(window)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(g_lock);
  g_windowThemes[window] = WindowTheme{application ? application : u"", classList ? classList : u""};
  return S_OK;
}

// Whether the window was given a theme with SetWindowTheme (its names copied out when asked).
OV_THEME_EXPORT BOOL ovw_theme_window_theme(HWND window, LPWSTR application, int applicationChars, LPWSTR classList,
                                            int classChars) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_windowThemes.find(window);
  if (it == g_windowThemes.end()) return FALSE;
  auto copy = [](const std::u16string& from, LPWSTR to, int chars) {
    if (!to || chars <= 0) return;
    const size_t n = std::min(from.size(), size_t(chars - 1));
    std::copy(from.begin(), from.begin() + long(n), to);
    to[n] = 0;
  };
  copy(it->second.application, application, applicationChars);
  copy(it->second.classList, classList, classChars);
  return TRUE;
}

// Null while the look is classic, and for a window whose theme was switched off with two empty
// names.
OV_THEME_EXPORT HTHEME OpenThemeData(HWND window, LPCWSTR classList) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_themed || !classList || !*classList) return nullptr;
  if (auto it = g_windowThemes.find(window);
      window && it != g_windowThemes.end() && it->second.application.empty() && it->second.classList.empty())
    return nullptr;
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
  if (equal_class(drawn.classList, u"spin") && (part == 1 || part == 2)) spin_arrow(dc, *rect, fill, part == 1, state == 4);
  return S_OK;
}

// Text drawn plainly with the DC's font and colour (grey for a disabled state); the part, state
// and text are recorded.
OV_THEME_EXPORT HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int count, DWORD flags,
                                      DWORD, const RECT* rect) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_themes.find(reinterpret_cast<uintptr_t>(theme));
    if (it == g_themes.end()) return E_HANDLE;
    if (!dc || !rect || !text) return E_INVALIDARG;
    std::u16string drawn = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    g_texts.push_back(ThemeText{it->second, part, state, drawn});
  }
  RECT r = *rect;
  const COLORREF before = state == 4 ? SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT)) : CLR_INVALID;
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text, count, &r, flags);
  SetBkMode(dc, mode);
  if (before != CLR_INVALID) SetTextColor(dc, before);
  return S_OK;
}

// The texts drawn since the look was last switched, oldest first: FALSE past the end.
OV_THEME_EXPORT int ovw_theme_text_count() {
  std::lock_guard<std::mutex> guard(g_lock);
  return int(g_texts.size());
}
OV_THEME_EXPORT BOOL ovw_theme_text(int index, LPWSTR classList, int classChars, int* part, int* state, LPWSTR text,
                                    int textChars) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (index < 0 || size_t(index) >= g_texts.size()) return FALSE;
  const ThemeText& t = g_texts[size_t(index)];
  auto copy = [](const std::u16string& from, LPWSTR to, int chars) {
    if (!to || chars <= 0) return;
    const size_t n = std::min(from.size(), size_t(chars - 1));
    from.copy(to, n);
    to[n] = 0;
  };
  copy(t.classList, classList, classChars);
  copy(t.text, text, textChars);
  if (part) *part = t.part;
  if (state) *state = t.state;
  return TRUE;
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
  g_texts.clear();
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
