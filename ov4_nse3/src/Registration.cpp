// Registration of the extension: what the registrar scripts cannot say (the installation's
// resources file, the display name, the web view of older shells, the folders of the content
// roots) is written here; the scripts write the classes, ProgIDs and file types.
#include "Registration.h"

#include "ExtractImage.h"
#include "HDRExtractImage.h"
#include "ImageToMaterial.h"

#include "ShellFolder.h"

#include "Settings.h"
#include "ov4_nse3.h"

#include <nkt/registry.h>

#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/shell.h>

#include <string>

// Connects the extension's classes to COM and writes the registry entries through which the shell
// finds them. The object map pairs each class ID with its creator, and one module object, made on
// first use, serves both directions of registration. Registering writes the junction, its
// approval, the icons and the thumbnail handler first and runs the registrar scripts last.
// Unregistering deletes those registry entries first, children before parents, and then has the
// scripts remove theirs. A key added to one side needs its counterpart on the other.
const CLSID CLSID_Ov4Nse3Junction = {0xC60E5934, 0x92E5, 0x4480, {0xBC, 0x05, 0xB1, 0xDA, 0x38, 0xAF, 0xDF, 0x49}};

namespace {

const CLSID CLSID_MyShellFolder = {0x536E1408, 0x29AA, 0x4F0E, {0x94, 0x95, 0x5E, 0xFC, 0xDA, 0x9C, 0x13, 0xCA}};
// Registration writes this ID a second time, as text, under ".ov4" as the thumbnail handler, so
// the two spellings must stay equal.
const CLSID CLSID_MyExtractImage = {0x90F739F7, 0x617E, 0x41D4, {0xAC, 0xD8, 0x27, 0x97, 0xE5, 0x71, 0x67, 0xE5}};
const CLSID CLSID_OV4ImageCtxExt = {0x55EE7774, 0x89BC, 0x4C2C, {0xB3, 0x12, 0x64, 0x59, 0x86, 0x07, 0x86, 0xE9}};
const CLSID CLSID_HDRExtractImage = {0x903ED93D, 0xB30B, 0x44D1, {0x99, 0x31, 0x18, 0x9B, 0xC5, 0x3D, 0xE4, 0x0C}};

// The shell folder answers for the junction.
const _ATL_OBJMAP_ENTRY kObjectMap[] = {{&CLSID_Ov4Nse3Junction, 102, CComCreator<CMyShellFolder>::CreateInstance},
                                        {&CLSID_MyShellFolder, 102, CComCreator<CMyShellFolder>::CreateInstance},
                                        {&CLSID_MyExtractImage, 109, CComCreator<CMyExtractImage>::CreateInstance},
                                        {&CLSID_OV4ImageCtxExt, 126, CComCreator<COV4ImageCtxExt>::CreateInstance},
                                        {&CLSID_HDRExtractImage, 128, CComCreator<CHDRExtractImage>::CreateInstance},
                                        {nullptr, 0, nullptr}};

// The same ID as CLSID_Ov4Nse3Junction, here as a key path and below as bare text; kJunctionPath
// spells it once more. All of them must change together.
constexpr const WCHAR* kJunctionKey = u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";
constexpr const WCHAR* kApprovedKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr const WCHAR* kJunctionText = u"{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";

LSTATUS set_value(HKEY root, const std::u16string& keyName, const WCHAR* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  // Opens the key or creates it along with missing parents, so callers may write to a nested key
  // in any order. A null value name sets the key's default value.
  LSTATUS status = RegCreateKeyExW(root, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return status;
}

LSTATUS set_text(HKEY root, const std::u16string& keyName, const WCHAR* name, const std::u16string& text, DWORD type = REG_SZ) {
  // The size is in bytes and includes the terminator: "Apartment" has 9 characters, so (9 + 1) * 2
  // = 20 bytes are stored.
  return set_value(root, keyName, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(WCHAR)));
}

// A key with neither subkeys nor values: one this module alone had a use for.
bool key_is_empty(HKEY root, const WCHAR* name) {
  HKEY key = nullptr;
  // A key that cannot be opened counts as not empty, so the caller leaves it alone.
  if (RegOpenKeyExW(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return subKeys == 0 && values == 0;
}

}  // namespace

CComModule& NseAtlModule() {
  // Constructed on the first call, so registration, unregistration and the running server share
  // one module object.
  static CComModule module;
  return module;
}

const _ATL_OBJMAP_ENTRY* NseObjectMap() { return kObjectMap; }

// A failed write does not stop the later ones. The result returned is that of the registrar
// scripts alone.
HRESULT NseRegisterServer() {
  CNKTString root;
  GetNseRootFolder(root);
  const std::u16string resources = std::u16string(root.Wide()) + u"\\OV4Resources.dll";
  CNKTString name;
  // The installed product name becomes the folder's display name; the fixed text stands in when
  // that value cannot be read.
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kNseProductKey, u"Name", name)) name = u"Orvista Libraries";
  const std::u16string junction = kJunctionKey, display = name.Wide();

  set_text(HKEY_CLASSES_ROOT, junction, nullptr, display);
  WCHAR module[MAX_PATH] = {};
  // The module's own handle is needed here: a null handle would give the path of the host program,
  // such as regsvr32, instead of this DLL.
  GetModuleFileNameW(theApp.m_hInstance, module, MAX_PATH);
  // The threading model is written only once the server path is in place. "Apartment" has COM
  // create the objects on single-threaded apartment threads.
  if (set_text(HKEY_CLASSES_ROOT, junction + u"\\InprocServer32", nullptr, module) == ERROR_SUCCESS)
    set_text(HKEY_CLASSES_ROOT, junction + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
  set_text(HKEY_CLASSES_ROOT, junction + u"\\InprocServer32", u"LoadWithoutCom", u"");
  if (theApp.GetOSCode() < 5) {
    // The web view of the shells before the task pane.
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string views = junction + u"\\shellex\\ExtShellFolderViews\\";
    set_text(HKEY_CLASSES_ROOT, views + u"{5984FFE0-28D4-11CF-AE66-08002B2E1262}", u"PersistMoniker",
             u"file://" + std::u16string(windows) + u"\\web\\folder.htt");
    const DWORD attributes = 0x60000000;
    set_value(HKEY_CLASSES_ROOT, views + u"{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}", u"Attributes", REG_DWORD, &attributes,
              sizeof attributes);
    set_text(HKEY_CLASSES_ROOT, views + u"{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}", u"ISV",
             u"{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}", REG_EXPAND_SZ);
  }
  set_text(HKEY_CLASSES_ROOT, junction + u"\\DefaultIcon", nullptr, resources + u",0");
  // The list of approved shell extensions holds one value per class: its name is the class ID and
  // its data the display name.
  set_text(HKEY_LOCAL_MACHINE, kApprovedKey, kJunctionText, display);
  // Has subfolders, file system, folder, file-system ancestor, drop target.
  const BYTE attributes[4] = {0x00, 0x01, 0x00, 0xF0};
  // The four bytes are a little-endian DWORD: 00 01 00 F0 reads as 0xF0000100.
  set_value(HKEY_CLASSES_ROOT, junction + u"\\ShellFolder", u"Attributes", REG_BINARY, attributes, sizeof attributes);
  // Only the presence of this value counts. It makes the shell ask the folder itself for its
  // parsing name, which CMyShellFolder::display_name answers for an empty item.
  set_text(HKEY_CLASSES_ROOT, junction + u"\\ShellFolder", u"WantsFORPARSING", u"");
  // Thumbnails of the parsing-name file the folder's items point at.
  set_text(HKEY_CLASSES_ROOT, u".ov4\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}", nullptr,
           u"{90F739F7-617E-41D4-ACD8-2797E57167E5}");
  // Each pair is a file type and the icon index in the resources file. NseUnregisterServer repeats
  // the type names, so a type added here must be added there too.
  const std::pair<const WCHAR*, const WCHAR*> icons[] = {{u"OrvistaMaterialLibrary", u",20"},
                                                         {u"OrvistaPlantingLibrary", u",19"},
                                                         {u"OrvistaLightingLibrary", u",5"},
                                                         {u"Orvista.Image.Document", u",107"},
                                                         {u"HighDynamicRangeImage", u",108"}};
  // The first pair, for instance, stores the resources file's path followed by ",20" as the type's
  // default icon.
  for (const auto& [type, index] : icons) set_text(HKEY_CLASSES_ROOT, std::u16string(type) + u"\\DefaultIcon", nullptr, resources + index);
  WCHAR common[MAX_PATH] = {};
  // The shell folder binds four of these folders as content roots, so the names must match those
  // in bind_special. A folder that already exists keeps its contents, and unregistration leaves
  // all five in place.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)))
    for (const WCHAR* folder : {u"\\Orvista\\Objects", u"\\Orvista\\RPCs", u"\\Orvista\\Favorites", u"\\Orvista\\User Libraries",
                                u"\\Orvista\\Images"})
      CreateDirectoryW((std::u16string(common) + folder).c_str(), nullptr);
  return NseAtlModule().RegisterServer(TRUE);
}

HRESULT NseUnregisterServer() {
  const std::u16string junction = kJunctionKey;
  // What registration wrote beside the scripts goes first: the scripts' classes can only go once
  // their icons are gone, and a handler left under ".ov4" would name a class no longer there.
  const std::u16string views = junction + u"\\shellex\\ExtShellFolderViews";
  // RegDeleteKeyW refuses a key that still has subkeys, so the two view keys go before their
  // parent, and that one before "shellex".
  for (const std::u16string& key : {views + u"\\{5984FFE0-28D4-11CF-AE66-08002B2E1262}", views + u"\\{8BEBB290-52D0-11d0-B7F4-00C04FD706EC}",
                                    views, junction + u"\\shellex"})
    RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
  // The empty last entry names the junction key itself, which can go only after its subkeys.
  for (const WCHAR* sub : {u"\\InprocServer32", u"\\DefaultIcon", u"\\ShellFolder", u""})
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (junction + sub).c_str());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, u".ov4\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}");
  // Other programs may keep data under this extension. RegDeleteKeyW would delete a key together
  // with its values, so emptiness is tested first, and the inner key goes before the outer one.
  for (const WCHAR* key : {u".ov4\\ShellEx", u".ov4"})
    if (key_is_empty(HKEY_CLASSES_ROOT, key)) RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
  // Only the icon subkeys written by registration go here; the type keys themselves belong to the
  // scripts.
  for (const WCHAR* type : {u"OrvistaMaterialLibrary", u"OrvistaPlantingLibrary", u"OrvistaLightingLibrary", u"Orvista.Image.Document",
                            u"HighDynamicRangeImage"})
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (std::u16string(type) + u"\\DefaultIcon").c_str());
  HKEY approved = nullptr;
  // The right to set values is enough to delete one. The key itself stays, since it is shared by
  // the system's shell extensions.
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_SET_VALUE, &approved);
  if (status == ERROR_ACCESS_DENIED) {
    MessageBoxW(nullptr,
                u"Unable to add ClassId {C60E5934-925E-4480-BC05B1DA38AFDF49} to Registry\nAdministrative Privileges Needed",
                u"Error", MB_OK);
  } else if (status == ERROR_SUCCESS) {
    RegDeleteValueW(approved, kJunctionText);
    RegCloseKey(approved);
  }
  return NseAtlModule().UnregisterServer(TRUE);
}
