#pragma once
// What the plug-in uses of the shell support library's helpers until that library joins it: the
// content-library namespace extension's texts, bound by name in the extension ("ov4_nse3.dll")
// when it is loaded (the texts stay the extension's), and the installation's lights folder.
#include <nkt/wide_string.h>
#include <win32/shlobj.h>
#include <win32/types.h>

class COV4ShellUtilities {
 public:
  // The extension's text of the id; "???" without the extension or its export.
  static const WCHAR* GetNSE_WString(int id);
  static const char* GetNSE_String(int id);
  // Runs the namespace extension's image-to-material handler (its first command) on the file, as
  // Explorer's menu of the file does; TRUE when the handler made a material, whose content path it
  // wrote into its parameter buffer (copied into out, 260 characters, when out is given).
  static BOOL ConvertImageToMaterial(const WCHAR* imageFile, HWND owner, WCHAR* materialOut);
  // The installation root followed by "\Libraries\Lights" (the light blocks' drawings).
  static CNKTString GetLightPath();
  // The item's thumbnail of the size (24-bit colour) from its folder; FALSE when there is none.
  static BOOL ExtractThumbnailImage(LPCITEMIDLIST item, HBITMAP& out, int width, int height);
};
