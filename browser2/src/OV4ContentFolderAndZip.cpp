// A drawing's content records put to two more uses: shortcuts to its library items in the folder
// of the current drawing's content, and the transport zip of its image and content-object files.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapUsage.h>
#include <browser2/OV4ContentNames.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/PidlMgr.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>
#include <infozip/InfoZip.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <acdocman.h>
#include <win32/files.h>
#include <win32/shell.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <string>

namespace {

constexpr int kShortcutPrefixText = 19;  // the namespace's text in front of every shortcut's name

COV4Doc* current_scene() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return host && doc ? host->SpecificAcadDoc(doc) : nullptr;
}

std::u16string nse_text(int id) {
  const WCHAR* text = g_pOV4 ? g_pOV4->GetNSEWString(id) : nullptr;
  return text ? text : u"";
}

// The folder of the current drawing's content, ending in a backslash; empty when the common
// application data has no path.
std::u16string content_folder() {
  WCHAR common[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common)) || !common[0]) return u"";
  return std::u16string(common) + u"\\Orvista\\Current DWG Content\\";
}

}  // namespace

BOOL COV4ContentUsage::UpdateContentBrowser() {
  OV4_TRACE();
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return FALSE;
  desktop->Release();
  std::u16string folder = content_folder();
  if (folder.empty()) return FALSE;
  WCHAR path[MAX_PATH] = {};
  lstrcpynW(path, folder.c_str(), MAX_PATH);
  ClearCurrentContentFolder(path);
  return AddContentShortcuts(path);
}

// Only the shortcuts this record writes are removed: the folder is shared by the machine's users,
// and whatever else lies there is not ours to delete.
void COV4ContentUsage::ClearCurrentContentFolder(WCHAR* folder) {
  const std::u16string prefix = nse_text(kShortcutPrefixText);
  const std::u16string pattern = std::u16string(folder) + u"*.*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.cFileName[0] == u'.' || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!OV4IsContentShortcutName(found.cFileName, prefix.c_str())) continue;
    DeleteFileW((std::u16string(folder) + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

BOOL COV4ContentUsage::AddContentShortcuts(const WCHAR* folder) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return FALSE;
  const int total = int(m_materials.size() + m_plants.size() + m_lights.size());
  COV4Progress meter(g_pOV4 ? g_pOV4->GetOV4String(950, false).Wide() : u"", total);
  const std::u16string root = LPCWSTR(COV4ShellUtilities::GetRootPath(-1));
  int done = 0;
  auto add = [&](const COV4LibraryContentUsageRecord& record, int kindText) {
    const WCHAR* library = record.GetLibName();
    const WCHAR* item = record.GetLibPath();
    const std::u16string path = root + nse_text(kindText) + u"\\" + (library ? library : u"") + u"\\" + (item ? item : u"");
    std::u16string parse = path;
    LPITEMIDLIST list = nullptr;
    // The time each parse took was debug output on the command line; it is not shown.
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, parse.data(), nullptr, &list, nullptr)) && list) {
      AddContentShortcut(folder, list);
      CPidlMgr().Delete(list);
    }
    meter.SetPos(++done);
  };
  for (const auto& r : m_materials) add(*r, 0);
  for (const auto& r : m_plants) add(*r, 1);
  for (const auto& r : m_lights) add(*r, 2);
  desktop->Release();
  return TRUE;
}

BOOL COV4ContentUsage::AddContentShortcut(const WCHAR* folder, LPITEMIDLIST item) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link))) ||
      !link)
    return TRUE;
  link->SetIDList(item);
  WCHAR text[MAX_PATH] = {};
  CPidlMgr pidls;
  pidls.getItemText(pidls.GetLastItem(item), text, MAX_PATH);
  link->SetDescription(text);
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
    // The item's text names the file: a text that is no plain name gets no shortcut.
    std::u16string name;
    if (OV4ContentShortcutName(nse_text(kShortcutPrefixText).c_str(), text, name)) file->Save((folder + name).c_str(), TRUE);
    file->Release();
  }
  link->Release();
  return TRUE;
}

bool COV4ContentUsage::IncludeRPCs() {
  DWORD value = 0;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ZipUpRPCs", value, 0);
  return value != 0;
}

bool COV4ContentUsage::IsZipableContent() {
  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(this);
  if (bitmaps.GetBitmapList() && !bitmaps.GetBitmapList()->empty()) return true;
  if (!IncludeRPCs()) return false;
  COV4LibraryObjectManager* rpcs = OV4ObjectManagerFor(OV4ManagerKind::RPC, acDocManagerPtr()->curDocument());
  return rpcs && rpcs->GetObjectCount() > 0;
}

// Each file goes into the zip in a write of its own, so a failed add leaves the zip as the last
// complete write left it; the failure is the answer rather than a success.
bool COV4ContentUsage::WriteZipFile(const WCHAR* zipFile) {
  OV4_TRACE();
  CInfoZip zip;
  if (!zip.InitializeZip()) {
    acutPrintf(u"Couldn't initialize zipper\n");
    return false;
  }
  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(this);
  bool written = bitmaps.AddBMPsToZipFile(&zip, zipFile);
  if (written && IncludeRPCs()) written = AddRPCsToZipFile(&zip, zipFile);
  if (!zip.FinalizeZip()) written = false;
  return written;
}

bool COV4ContentUsage::AddRPCsToZipFile(CInfoZip* zip, const WCHAR* zipFile) {
  if (!zip) return false;
  COV4Doc* scene = current_scene();
  if (!scene) return false;
  AcDbObjectId id;
  for (bool more = GetFirstRPC(id); more; more = GetNextRPC(id)) {
    COV4RPCInstance rpc(scene);
    AcDbObjectId loaded = id;
    if (rpc.Load(&loaded) <= 0) continue;
    const WCHAR* file = rpc.FileName();
    if (!file || !NKTFileExists(file)) continue;
    const WCHAR* files[] = {file};
    if (!zip->AddFiles(zipFile, files, 1)) return false;
  }
  return true;
}

bool COV4ContentUsage::RPCName(AcDbObjectId id, WCHAR* buffer, unsigned long length) {
  COV4Doc* scene = current_scene();
  if (!scene || !buffer || length == 0) return false;
  COV4RPCInstance rpc(scene);
  if (rpc.Load(&id) <= 0) return false;
  const WCHAR* file = rpc.FileName();
  if (!file || !NKTFileExists(file)) return false;
  lstrcpynW(buffer, file, int(length));
  return true;
}
