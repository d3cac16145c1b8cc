#pragma once
// Layered windows. A program finds UpdateLayeredWindow and SetLayeredWindowAttributes by name in
// "USER32.DLL" (the module `user32` of this layer exports them); the functions behind them are
// these. A layered window keeps the premultiplied ARGB picture handed to UpdateLayeredWindow and
// the opacity SetLayeredWindowAttributes gives it; the screen's picture blends both.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef ULW_COLORKEY
#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004
#endif
#ifndef LWA_COLORKEY
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002
#endif
#ifndef AC_SRC_OVER
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
#endif

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
using PBLENDFUNCTION = BLENDFUNCTION*;

// The two functions as a program holds them after GetProcAddress.
using PFN_UpdateLayeredWindow = BOOL (*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
using PFN_SetLayeredWindowAttributes = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

namespace ovw {
// FALSE for a window without WS_EX_LAYERED. With ULW_ALPHA the source DC's bitmap (32 bits a pixel,
// premultiplied) from `srcPt` over `size` becomes the window's picture; `dstPt` and `size` also
// move and size the window.
BOOL update_layered_window(HWND hwnd, HDC dst, POINT* dstPt, SIZE* size, HDC src, POINT* srcPt, COLORREF key,
                           BLENDFUNCTION* blend, DWORD flags);
// FALSE for a window without WS_EX_LAYERED. LWA_ALPHA sets the window's opacity.
BOOL set_layered_window_attributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// The opacity last set; -1 when none was.
int layered_window_alpha(HWND hwnd);
// The picture UpdateLayeredWindow kept, top row first, 0xAARRGGBB; false when there is none.
bool layered_window_pixels(HWND hwnd, std::vector<uint32_t>& argb, int& width, int& height);
// Off: "USER32.DLL" is not found by name, as on a system without layered windows (the default is on).
void set_layered_windows_available(bool on);
bool layered_windows_available();
// Writes what the screen shows inside `area` (screen coordinates) as an RGB PNG: the visible
// top-level windows bottom to top over black, each within its window region, layered ones blended
// by their opacity and per-pixel alpha.
bool save_screen_png(const RECT& area, const std::string& path);
}  // namespace ovw
