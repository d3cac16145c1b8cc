// The theme library's one call the core uses: a dialog asks for the texture its page background is
// drawn with. The flags each dialog asked for are kept, for whoever draws or checks it.
#include <windows.h>

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<HWND, DWORD> g_textures;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT EnableThemeDialogTexture(HWND dialog, DWORD flags) {
  if (!dialog || !IsWindow(dialog)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(g_lock);
  g_textures[dialog] = flags;
  return S_OK;
}

// The flags last asked for on the dialog, or 0 when it never asked.
extern "C" __attribute__((visibility("default"))) DWORD ovw_theme_dialog_texture(HWND dialog) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_textures.find(dialog);
  return it == g_textures.end() ? 0 : it->second;
}
