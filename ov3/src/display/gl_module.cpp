#include "display/gl_module.h"

#include <algorithm>

OV3_STATE _OV3_GL_FUNCS ov_gl;
OV3_STATE HMODULE ov_gl_module = nullptr;
OV3_STATE WCHAR ov_gl_module_name[OV3_DIR_CHARS];

HMODULE ov_bind_gl_module(const WCHAR* module_path) {
  ov_gl = _OV3_GL_FUNCS{};
  lstrcpynW(ov_gl_module_name, module_path, OV3_DIR_CHARS);
  ov_gl_module = LoadLibraryW(module_path);
  if (!ov_gl_module) return nullptr;
#define OV3_BIND_GL(name) ov_gl.name = ov_proc_as<decltype(ov_gl.name)>(GetProcAddress(ov_gl_module, #name));
  OV3_GL_ENTRY_NAMES(OV3_BIND_GL)
#undef OV3_BIND_GL
  return ov_gl_module;
}

namespace {

constexpr int kPaletteEntries = 256;
constexpr int kCubeEntries = 216;
constexpr int kFirstAnimatedEntry = 216;

HPALETTE g_core_palette = nullptr;

HPALETTE make_core_palette() {
  // LOGPALETTE carries one entry inline; the other 255 follow it.
  BYTE storage[sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY)] = {};
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage);
  palette->palVersion = 0x300;
  palette->palNumEntries = kPaletteEntries;
  for (int i = 0; i < kPaletteEntries; ++i) {
    PALETTEENTRY& e = palette->palPalEntry[i];
    if (i < kCubeEntries) {
      e.peRed = static_cast<BYTE>(i % 6 * 51);
      e.peGreen = static_cast<BYTE>(i / 6 % 6 * 51);
      e.peBlue = static_cast<BYTE>(i / 36 % 6 * 51);
      e.peFlags = 0;
    } else {
      e.peFlags = PC_RESERVED;  // free for the colours that callers animate into them
    }
  }
  return CreatePalette(palette);
}

}  // namespace

HPALETTE ov_core_palette(HDC dc, int index, const int* color) {
  if (!g_core_palette) g_core_palette = make_core_palette();
  if (!dc) return g_core_palette;
  if (index == 0 || index == 1) {
    SelectPalette(dc, g_core_palette, index);
    RealizePalette(dc);
    return g_core_palette;
  }
  PALETTEENTRY entry = {};
  entry.peRed = static_cast<BYTE>(color[0] & 0xff);
  entry.peGreen = static_cast<BYTE>(color[1] & 0xff);
  entry.peBlue = static_cast<BYTE>(color[2] & 0xff);
  entry.peFlags = PC_RESERVED;
  // Only the reserved entries move, so a stray index never repaints the colour cube.
  UINT slot = static_cast<UINT>(std::clamp(index + kFirstAnimatedEntry - 2, kFirstAnimatedEntry, kPaletteEntries - 1));
  AnimatePalette(g_core_palette, slot, 1, &entry);
  SelectPalette(dc, g_core_palette, FALSE);
  return g_core_palette;
}

// The display palette routine: the OpenGL module's when the core bound one, else the core's own.
OV3_API HPALETTE ov_graphlib_palette(HDC dc, int index, const int* rgb) {
  auto routine = ov_gl.gl_palette ? ov_gl.gl_palette : ov_core_palette;
  return routine(dc, index, rgb);
}
