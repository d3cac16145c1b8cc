// The icon and thumbnail interfaces' ids, and the single-icon extraction on top of the icon table
// of a resource module.
#include "win32/shell_extract.h"
#include "win32/text.h"

const IID IID_IExtractIconA = {0x000214EB, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IExtractIconW = {0x000214FA, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IExtractImage = {0xBB2E617C, 0x0920, 0x11D1, {0x9A, 0x0B, 0x00, 0xC0, 0x4F, 0xC2, 0xD6, 0xC1}};
const IID IID_IExtractImage2 = {0x953BB1EE, 0x93B4, 0x11D1, {0x98, 0xA3, 0x00, 0xC0, 0x4F, 0xB6, 0x87, 0xDA}};
const IID IID_IRunnableTask = {0x85788D00, 0x6807, 0x11D0, {0xB8, 0x10, 0x00, 0xC0, 0x4F, 0xD7, 0x06, 0xEC}};

HICON ExtractIconW(HINSTANCE, LPCWSTR file, UINT index) {
  // UINT(-1) asks for the number of icons, handed back in the handle as the platform does.
  if (index == UINT(-1)) return reinterpret_cast<HICON>(UINT_PTR(ExtractIconExW(file, -1, nullptr, nullptr, 0)));
  HICON icon = nullptr;
  return ExtractIconExW(file, int(index), &icon, nullptr, 1) == 1 ? icon : nullptr;
}

HICON ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index) {
  if (!file) return nullptr;
  WCHAR wide[MAX_PATH] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH)) return nullptr;
  return ExtractIconW(instance, wide, index);
}
