// The extension's user settings and file-type detection.
#include "Settings.h"

#include <nkt/registry.h>

#include <win32/text.h>

#include <cstring>

// Keeps the user's DWORD settings under one registry key and derives a file's content type from
// its extension; reading an absent setting also stores its default.
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue) {
  DWORD value = defaultValue;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, kNseSettingsKey, name, value, defaultValue);
  return value;
}

void SetUserDWORDValue(const WCHAR* name, DWORD value) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, kNseSettingsKey, name, value);
}

MYLIBRARYTYPE GetLibraryTypeFromFilename(const char* path) {
  // The text after the last dot decides: "wall.v2.JPG" gives "JPG", which matches "jpg" whatever
  // the case. A dot in a folder name does no harm, since "lib.rpc\readme" gives "rpc\readme",
  // which matches nothing.
  if (!path) return LT_NONE;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return LT_NONE;
  const char* ext = dot + 1;
  static const struct {
    const char* ext;
    MYLIBRARYTYPE type;
  } kTypes[] = {{"mlib", LT_MATERIALS}, {"rpc", LT_CONTENT}, {"dwg", LT_OBJECTS}, {"plib", LT_PLANTS},
                {"llib", LT_LIGHTS},    {"lnk", LT_FAVORITES}, {"hdr", LT_IMAGES}, {"ovi", LT_IMAGES},
                {"jpg", LT_IMAGES},     {"jpeg", LT_IMAGES},  {"tif", LT_IMAGES}, {"tiff", LT_IMAGES},
                {"jp2", LT_IMAGES},     {"png", LT_IMAGES},   {"bmp", LT_IMAGES}, {"tga", LT_IMAGES}};
  for (const auto& t : kTypes)
    if (lstrcmpiA(ext, t.ext) == 0) return t.type;
  return LT_NONE;
}
