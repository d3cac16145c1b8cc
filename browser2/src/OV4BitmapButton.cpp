// Icon buttons: the picture from the plug-in's bitmaps or the icon library, the tooltip from the
// caption; and the colour-index button.
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/Utility.h>
#include <nkt/bitmap.h>
#include <nkt/file_utils.h>
#include <win32/modules.h>

#include "OV4ButtonCaption.h"

#include <cstring>
#include <mutex>

namespace {

CNKTString support_file(const WCHAR* name) {
  CNKTString root;
  if (g_pOV4) root = g_pOV4->GetRootPath();
  if (root.IsEmpty() && !OV4ReadRootPath(root)) return CNKTString();
  NKTRemoveTrailingBackslash(root);
  return root + u"\\support\\" + name;
}

// The two libraries the buttons use, each loaded once for all of them.
struct ButtonLibraries {
  std::mutex mu;
  HMODULE icons = nullptr;
  HMODULE resources = nullptr;
};
ButtonLibraries& libraries() {
  static auto* l = new ButtonLibraries;
  return *l;
}

HMODULE load_once(HMODULE& slot, const WCHAR* name) {
  std::lock_guard<std::mutex> g(libraries().mu);
  if (!slot) {
    const CNKTString path = support_file(name);
    if (!path.IsEmpty()) slot = LoadLibraryW(path.Wide());
  }
  return slot;
}

}  // namespace

HMODULE OV4LoadIconLibrary() {
  const CNKTString path = support_file(u"ov4resources.dll");
  return path.IsEmpty() ? nullptr : LoadLibraryW(path.Wide());
}

HMODULE OV4ButtonIconLibrary() { return load_once(libraries().icons, u"ov4resources.dll"); }
HMODULE OV4ButtonResourceLibrary() { return load_once(libraries().resources, u"NKTLibResources.dll"); }

void OV4FreeButtonLibraries() {
  std::lock_guard<std::mutex> g(libraries().mu);
  for (HMODULE* slot : {&libraries().icons, &libraries().resources}) {
    if (*slot) FreeLibrary(*slot);
    *slot = nullptr;
  }
}

// ---- Icon button ----------------------------------------------------------------------------------

COV4BitmapButton::COV4BitmapButton() {
  OV4_TRACE();
  SetThemeHelper(g_pOV4 ? g_pOV4->GetThemeHelper() : nullptr);
  SetPressable(TRUE);
}

COV4BitmapButton::~COV4BitmapButton() { OV4_TRACE(); }

void COV4BitmapButton::SetPressable(BOOL pressable) {
  OV4_TRACE();
  SetThemeHelper(pressable && g_pOV4 ? g_pOV4->GetThemeHelper() : nullptr);
  m_pressable = pressable;
  m_drawBorder = pressable;
}

void COV4BitmapButton::AutoLoad(BOOL skipImage) {
  OV4_TRACE();
  if (!m_hWnd) return;
  ov4buttons::auto_load(*this, m_savedCaption, skipImage);
}

BOOL COV4BitmapButton::SetAutoLoadImage(const WCHAR* imageName) {
  OV4_TRACE();
  SetBitmaps(imageName, kTopLeftColor, nullptr, kTopLeftColor);
  return TRUE;
}

HMODULE COV4BitmapButton::LoadResources() {
  OV4_TRACE();
  return OV4ButtonResourceLibrary();
}

BOOL COV4BitmapButton::LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL iconOnly) {
  OV4_TRACE();
  if (!m_hWnd) return FALSE;
  if (g_pOV4 && g_pOV4->GetOSVer() < OV4_OS_WINXP && LoadOldWindowsIcon(iconId, iconOnly)) return TRUE;
  m_size = SIZE{cx, cy};
  return ov4buttons::load_icon(*this, m_savedCaption, iconId, cx, cy, iconOnly);
}

namespace {

// A resource of the icon library, locked, with its size.
const BYTE* resource_bytes(HMODULE library, UINT id, LPCWSTR type, DWORD& size) {
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), type);
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  size = bytes ? SizeofResource(library, found) : 0;
  return bytes;
}

WORD word_at(const BYTE* p) {
  WORD w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

BOOL COV4BitmapButton::LoadOldWindowsIcon(UINT iconId, BOOL iconOnly) {
  OV4_TRACE();
  HMODULE library = OV4ButtonIconLibrary();
  if (!library) return FALSE;
  DWORD groupSize = 0;
  const BYTE* group = resource_bytes(library, iconId, RT_GROUP_ICON, groupSize);
  // The group's 6-byte header, then 14-byte entries: the first entry's bit count at 6, id at 12.
  if (!group || groupSize < 6 + 14 || word_at(group + 4) == 0) return FALSE;
  const BYTE* entry = group + 6;
  if (word_at(entry + 6) != 32) return FALSE;
  DWORD imageSize = 0;
  const BYTE* image = resource_bytes(library, word_at(entry + 12), RT_ICON, imageSize);
  if (!image || imageSize < sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD)) return FALSE;

  BITMAPINFO info;
  std::memcpy(&info, image, sizeof info);  // the header and one colour entry, 44 bytes
  info.bmiHeader.biHeight /= 2;            // the colour image; the mask follows it
  const LONG width = info.bmiHeader.biWidth, height = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight
                                                                                  : info.bmiHeader.biHeight;
  const DWORD headerSize = info.bmiHeader.biSize;
  if (width <= 0 || height <= 0 || info.bmiHeader.biBitCount != 32 || headerSize < sizeof(BITMAPINFOHEADER))
    return FALSE;
  const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
  // A resource too short for its pixels is not read past its end: the icon goes the normal way.
  if (uint64_t(headerSize) + pixelBytes > imageSize) return FALSE;

  HDC screen = ::GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (!colour || !bits) {
    if (colour) DeleteObject(colour);
    return FALSE;
  }
  std::memcpy(bits, image + headerSize, size_t(pixelBytes));

  // The button owns what it is given: the idle image is a copy of its own, with a mask of its own.
  CNKTBitmap wrapper;
  wrapper.Attach(colour);
  HBITMAP mask = wrapper.CreateInvertedAlphaBitmap();
  void* idleBits = nullptr;
  HBITMAP idle = wrapper.CreateDIBCopy32(&idleBits);
  wrapper.Detach();
  CNKTBitmap idleWrapper;
  idleWrapper.Attach(idle);
  HBITMAP idleMask = idle ? idleWrapper.CreateInvertedAlphaBitmap() : nullptr;
  idleWrapper.Detach();
  SetBitmapsAndMasks(colour, mask, idle, idleMask);
  AutoLoad(TRUE);
  if (!iconOnly) SetWindowText(m_savedCaption);
  return TRUE;
}

// ---- Colour-index button ----------------------------------------------------------------------

COV4ColorPickerButton::COV4ColorPickerButton() {
  OV4_TRACE();
  SetThemeHelper(g_pOV4 ? g_pOV4->GetThemeHelper() : nullptr);
}

void COV4ColorPickerButton::SetColorIndex(int index) {
  OV4_TRACE();
  m_colorIndex = index;
  SetColor(GetColorFromACI(index), true);
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}
