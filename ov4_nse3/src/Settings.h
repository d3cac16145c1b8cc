#pragma once
// The extension's user settings (DWORDs under the library settings key) and the helpers every part
// of it shares.
#include <ov4_nse3/ItemData.h>

#include <windows.h>

// HKEY_CURRENT_USER keys and HKEY_LOCAL_MACHINE keys the extension reads.
inline constexpr const WCHAR* kNseSettingsKey = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
inline constexpr const WCHAR* kNsePathsKey = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
inline constexpr const WCHAR* kNseProductKey = u"Software\\Halvek\\Orvista Libraries\\Version 1.0";
inline constexpr const WCHAR* kOv4SettingsKey = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
inline constexpr const WCHAR* kOv4PathsKey = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";

// The stored value; an absent value gets the default written and answered.
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue);
void SetUserDWORDValue(const WCHAR* name, DWORD value);

// The content type of a file by its extension (without regard to case); LT_NONE for any other.
MYLIBRARYTYPE GetLibraryTypeFromFilename(const char* path);
