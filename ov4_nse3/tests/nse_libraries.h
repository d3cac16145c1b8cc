#pragma once
// Content libraries for the namespace's tests, written with the library container's own writers in
// the sandbox's library folders, and the namespace's lists as the shell makes them.
#include "MyOv3Toolkit.h"
#include "PidlMgr.h"
#include "ShellFolder.h"
#include "ThumbnailCache.h"
#include "library_files.h"
#include "nse_install.h"
#include "ov4_nse3.h"

#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/modules.h>
#include <win32/shell_extract.h>
#include <win32/paths.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace nse_test {

// Two library folders: the user's "C:\User Libraries" and the listed "C:\Listed". Stone.mlib is in
// both; the user's copy is empty, so its contents come from the listed one. Wood.mlib is listed
// only; Hidden.mlib lies in the internal libraries' folder.
inline void write_fixture_libraries() {
  set_root();
  CNKTRegistry registry;
  registry.WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UserLibraries", u"C:\\User Libraries");
  registry.WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"InternalLibraries", u"C:\\Internal");
  registry.WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"LIBRARY", u"C:\\Listed");
  registry.WriteString(HKEY_CURRENT_USER, kNsePathsKey, u"UserLibraries", u"C:\\User Libraries");
  registry.WriteString(HKEY_CURRENT_USER, kNsePathsKey, u"InternalLibraries", u"C:\\Internal");
  write_library(u"C:\\User Libraries\\Stone.mlib", {});
  write_library(u"C:\\Listed\\Stone.mlib",
                {u"Granite\\Grey", u"Granite\\Red", u"Granite\\Polished\\", u"Marble\\", u"Slate"});
  write_library(u"C:\\Listed\\Wood.mlib", {u"Oak"});
  write_library(u"C:\\Internal\\Hidden.mlib", {u"Secret"});
}

// The English strings of the namespace's roots and columns.
inline void write_namespace_strings() {
  write_strings(1033, {{0, u"Materials"},  {1, u"Plants"},  {2, u"Lights"},      {3, u"RPC Content"},
                       {4, u"Objects"},    {5, u"Favorites"}, {6, u"Read Me"},    {7, u"Web Site"},
                       {23, u"Images"},    {500, u"Point"},  {501, u"Spot"},       {502, u"Linear"},
                       {503, u"Area"},     {504, u"Sky Portal"}, {505, u"IES"},    {506, u"Sun"},
                       {507, u"Ambient"},  {30, u"Material Folder"}, {40, u"Material Library"},
                       {50, u"Material Group"}, {60, u"Material"}, {1200, u"Name"}, {1201, u"Size"},
                       {1202, u"Type"},    {1203, u"Modified"}, {1204, u"Location"}, {1205, u"Botanical Name"},
                       {70000, u"Orvista"}});
}

// The junction's absolute list as the desktop makes it: My Computer's item, then the junction's.
inline LPITEMIDLIST junction_list() {
  std::vector<BYTE> bytes;
  for (const std::u16string name : {u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", u"::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}"}) {
    const USHORT cb = USHORT(2 + (name.size() + 1) * 2);
    bytes.push_back(BYTE(cb & 0xFF));
    bytes.push_back(BYTE(cb >> 8));
    for (char16_t c : name) bytes.push_back(BYTE(c & 0xFF)), bytes.push_back(BYTE(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
  }
  bytes.push_back(0), bytes.push_back(0);
  auto* list = static_cast<BYTE*>(CoTaskMemAlloc(bytes.size()));
  std::memcpy(list, bytes.data(), bytes.size());
  return reinterpret_cast<LPITEMIDLIST>(list);
}

// A junction folder initialised as the shell does (one reference, the caller's).
inline CMyShellFolder* junction_folder() {
  auto* folder = new CMyShellFolder();
  LPITEMIDLIST junction = junction_list();
  folder->Initialize(junction);
  ILFree(junction);
  return folder;
}

// The texts of a folder's children as its enumerator lists them.
inline std::vector<std::u16string> children(IShellFolder* folder, DWORD flags, HRESULT* result = nullptr) {
  std::vector<std::u16string> texts;
  IEnumIDList* items = nullptr;
  const HRESULT hr = folder->EnumObjects(nullptr, flags, &items);
  if (result) *result = hr;
  if (FAILED(hr)) return texts;
  LPITEMIDLIST item = nullptr;
  while (items->Next(1, &item, nullptr) == S_OK) {
    texts.push_back(ov4item::wide_text_of(item));
    ILFree(item);
  }
  items->Release();
  return texts;
}

// A folder below another by the names of its children, as the shell binds it.
inline IShellFolder* bind_path(IShellFolder* from, const std::u16string& path) {
  std::u16string text = path;
  LPITEMIDLIST list = nullptr;
  if (FAILED(from->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr))) return nullptr;
  IShellFolder* below = nullptr;
  from->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&below));
  ILFree(list);
  return below;
}

// The thumbnail request of an entry below the junction by its path.
inline CThumbnailRequest thumbnail_request(CMyShellFolder* junction, const std::u16string& path, int width, int height,
                                           int depth = 32, bool quick = false) {
  std::u16string text = path;
  LPITEMIDLIST relative = nullptr;
  junction->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &relative, nullptr);
  LPITEMIDLIST top = junction_list();
  LPITEMIDLIST absolute = ILCombine(top, relative);
  CThumbnailRequest r;
  r.Init(absolute, width, height, depth, quick, FALSE);
  ILFree(absolute);
  ILFree(top);
  ILFree(relative);
  return r;
}

// The thumbnail handler the folder of an item's parent hands out for it (the junction's own
// children for an empty parent); null when there is none.
inline IExtractImage2* entry_thumbnail_handler(CMyShellFolder* junction, const std::u16string& parent,
                                               const std::u16string& name) {
  IShellFolder* folder = parent.empty() ? static_cast<IShellFolder*>(junction) : bind_path(junction, parent);
  if (!folder) return nullptr;
  if (parent.empty()) folder->AddRef();
  std::u16string text = name;
  LPITEMIDLIST item = nullptr;
  IExtractImage2* image = nullptr;
  if (SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr)))
    folder->GetUIObjectOf(nullptr, 1, const_cast<LPCITEMIDLIST*>(&item), IID_IExtractImage2, nullptr,
                          reinterpret_cast<void**>(&image));
  ILFree(item);
  folder->Release();
  return image;
}

#if defined(OV4_NSE3_MODULE) && defined(OV3_INSTALL_TREE)
// The extension's dialogs and pictures read from the built module without starting it, as the
// application's resources, and the toolkit host started with the core of the build's installation
// tree. The caller frees the module and deletes the toolkit; null when the module cannot be read.
inline HMODULE start_with_module_resources() {
  HMODULE resources = LoadLibraryExW(ovw_windows_path(OV4_NSE3_MODULE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!resources) return nullptr;
  theApp.m_hInstance = resources;
  theApp.CreateToolkit();
  const std::u16string tree = ovw_windows_path(OV3_INSTALL_TREE);
  if (theApp.GetToolkit()->Init((tree + u"\\common\\support").c_str(), (tree + u"\\common\\bin").c_str(), nullptr) != 1) {
    FreeLibrary(resources);
    return nullptr;
  }
  return resources;
}
#endif

}  // namespace nse_test
