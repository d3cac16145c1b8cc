#pragma once
// Resources. A resource module is a shared object made by the project whose resources are compiled
// in: it describes them with the builder form below and hands them out through one C-linkage entry
// point, OV_RESOURCE_ENTRY, which the loaders find with GetProcAddress on the module's handle (a
// null module is the program itself). Resources are named by numeric id (MAKEINTRESOURCEW).
//
//   ovw::res::Module resources() {
//     ovw::res::Module m;
//     m.dialogs.push_back({.id = 202, .caption = u"Progress",
//                          .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
//                          .font = u"MS Sans Serif", .pointSize = 8, .cx = 200, .cy = 80,
//                          .controls = {{IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 40, 60, 50, 14}}});
//     m.strings[5030] = u"Save As";
//     return m;
//   }
//   OVW_RESOURCE_MODULE(resources)
#include "types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

#define OV_RESOURCE_ENTRY "ovw_resource_module"

// The entry point over the resources `build()` returns: built once, on the first ask, and kept for
// the life of the module.
#define OVW_RESOURCE_MODULE(build)                                                                \
  extern "C" __attribute__((visibility("default"))) const ovw::res::Module* ovw_resource_module() { \
    static const ovw::res::Module built = build();                                                \
    return &built;                                                                                \
  }

namespace ovw::res {

// One control of a dialog template. The class is a window class name ("Button", "Edit", "Static",
// "ListBox", "ComboBox", "ScrollBar", a common control's class or one the program registers); the
// rectangle is in dialog units.
struct Control {
  int id = 0;
  std::u16string cls;
  std::u16string text;
  DWORD style = 0;  // WS_CHILD is implied; WS_VISIBLE must be given as on the platform
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog template: caption, style, font (with DS_SETFONT), rectangle in dialog units, controls.
struct Dialog {
  UINT id = 0;
  std::u16string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string font;
  WORD pointSize = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::vector<Control> controls;
  std::u16string cls;  // empty: the dialog class
  UINT menu = 0;       // 0: none
  // A status dialog (a progress window) asks the person nothing: the program that opened it closes
  // it. With no script it stays open until then, where a dialog that asks would be answered at once.
  bool status = false;
};

// A menu item: a command (id), a separator (MF_SEPARATOR) or a popup (items not empty).
struct MenuItem {
  std::u16string text;
  UINT id = 0;
  UINT flags = 0;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR ...
  std::vector<MenuItem> items;
};

struct Menu {
  UINT id = 0;
  std::vector<MenuItem> items;
};

// An icon or cursor: its size and, optionally, its picture: top-down rows of 0xAARRGGBB pixels
// (width x height of them). DrawIcon blends the picture; without one it draws a framed square.
struct Icon {
  UINT id = 0;
  int width = 32, height = 32;
  std::vector<uint32_t> pixels;
};

// A bitmap: top-down rows of 0x00RRGGBB pixels. A bitmap with a name is found by that name
// (without regard to case), not by its id.
struct Bitmap {
  UINT id = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::u16string name;
};
// The module's bitmap of that id or name; null when it has none.
const Bitmap* find_bitmap(HINSTANCE module, LPCWSTR name);

// Raw data of any other type (RT_RCDATA, or a type of the program's own by number).
struct Data {
  UINT type = 10;
  UINT id = 0;
  std::vector<uint8_t> bytes;
};

// The version record: fixed file and product versions (most significant part first), the language
// and code page of its string table, and that table's entries ("FileDescription", "FileVersion",
// "InternalName", "CompanyName" ...). A zero file version means the module has none.
struct Version {
  WORD file[4] = {0, 0, 0, 0};
  WORD product[4] = {0, 0, 0, 0};
  WORD language = 0x0409;
  WORD codePage = 0x04b0;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

struct Module {
  Version version;
  std::vector<Dialog> dialogs;
  std::vector<Menu> menus;
  std::map<UINT, std::u16string> strings;
  std::vector<Icon> icons;
  std::vector<Icon> cursors;
  std::vector<Bitmap> bitmaps;
  std::vector<Data> data;
};

using Entry = const Module* (*)();

// The resources of a module (null when it has none); the dialog loaders use the same lookup.
const Module* module_resources(HINSTANCE module);
const Dialog* find_dialog(HINSTANCE module, LPCWSTR name);

}  // namespace ovw::res

// ---- Resource calls ---------------------------------------------------------------------------
// FindResourceW finds string-table blocks (RT_STRING, block id = string id / 16 + 1, in the
// platform's counted-string layout), raw data, and dialogs (RT_DIALOG: raw data of type 5 first,
// else the dialog record in the DLGTEMPLATE layout); menus, icons and bitmaps are loaded by their
// own calls.
HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC res);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE module, HRSRC res);
BOOL FreeResource(HGLOBAL data);
// Copies string `id` into buf (cut to maxCount - 1, always terminated) and returns its length; with
// maxCount 0 stores a read-only pointer to the string in *buf and returns its length. 0 when absent.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buf, int maxCount);
// A bitmap by id or by name.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);

// ---- Version information ----------------------------------------------------------------------
#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
// The module file's version record as one block (0 / FALSE when it has none). VerQueryValueW
// answers "\\" (the fixed part), "\\VarFileInfo\\Translation" (language and code page) and
// "\\StringFileInfo\\<language><code page, 8 hex digits>\\<entry>"; the pointer points into
// the block, the length counts characters for strings and bytes otherwise.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD len, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* len);
// The same with narrow file names and sub-block paths (the code page's); string values stay the
// block's UTF-16.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len);
