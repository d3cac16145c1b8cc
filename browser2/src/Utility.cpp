// The plug-in's registry settings, module, content-path, help, shell and locale helpers.
#include <browser2/OV4.h>
#include <browser2/FileMgr.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <acdocman.h>
#include <nkt/delimited_string.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/gdi.h>
#include <win32/modules.h>
#include <win32/processthreads.h>
#include <win32/shellapi.h>
#include <win32/shobjidl.h>
#include <win32/text.h>

#include <string>
#include <vector>

DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue) {
  OV4_TRACE();
  DWORD value = defaultValue;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value, defaultValue);
  return value;
}

void SetUserDWORDValue(const WCHAR* name, DWORD value) {
  OV4_TRACE();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value);
}

BOOL GetSemicolonDelimitedValue(UINT index, const WCHAR* name, CString& out) {
  OV4_TRACE();
  CNKTString text;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, name, text)) {
    if (g_pOV4) g_pOV4->ErrorBox(u"Long Integer expected");
    return FALSE;
  }
  CNKTSemicolonDelimitedString list(text.Wide());
  CNKTString field;
  if (!list.GetField(int(index), field) || field.IsEmpty()) return FALSE;
  out = field.Wide();
  return TRUE;
}

CString GetCurrentProfileKey() {
  OV4_TRACE();
  const CString profiles = CString(acdbHostApplicationServices()->getRegistryProductRootKey()) + u"\\Profiles";
  CNKTString name;
  if (!CNKTRegistry().ReadString(HKEY_CURRENT_USER, profiles.GetString(), u"", name)) name = u"";
  return profiles + u"\\" + CString(name.Wide());
}

BOOL LoadArxModule(const WCHAR* fileName) {
  OV4_TRACE();
  const CNKTString root = g_pOV4 ? g_pOV4->GetRootPath() : CNKTString();
  const CNKTString path = root + u"\\" + fileName;
  if (acedArxLoad(path) == RTNORM) return TRUE;
  acutPrintf(u"\nCouldn't load %s\n", fileName);
  return FALSE;
}

BOOL UnloadArxModule(const WCHAR* moduleName) {
  OV4_TRACE();
  if (acedArxUnload(moduleName) == RTNORM) return TRUE;
  acutPrintf(u"%s failed to unload\n", moduleName);
  return FALSE;
}

int OV4PropertyRefresh() {
  OV4_TRACE();
  HMODULE palette = GetModuleHandleW(u"ov4_opm18.arx");
  if (!palette) return 0;
  using Refresh = int (*)();
  auto refresh = reinterpret_cast<Refresh>(reinterpret_cast<void*>(GetProcAddress(palette, "Ov4PropertyRefresh")));
  return refresh ? refresh() : 0;
}

LPITEMIDLIST GetPidlToNamespaceRoot() {
  OV4_TRACE();
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  WCHAR computerName[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  WCHAR junctionName[] = u"::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";
  LPITEMIDLIST computer = nullptr, junction = nullptr, result = nullptr;
  IShellFolder* computerFolder = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, computerName, nullptr, &computer, nullptr)) &&
      SUCCEEDED(desktop->BindToObject(computer, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&computerFolder))) &&
      SUCCEEDED(computerFolder->ParseDisplayName(nullptr, nullptr, junctionName, nullptr, &junction, nullptr)))
    result = CPidlMgr().Concatenate(computer, junction);
  CPidlMgr().Delete(computer);
  CPidlMgr().Delete(junction);
  if (computerFolder) computerFolder->Release();
  desktop->Release();
  return result;
}

BOOL GetStringFromPidl(const ITEMIDLIST* list, DWORD flags, CString& out) {
  OV4_TRACE();
  if (!list) return FALSE;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return FALSE;
  STRRET name{};
  const HRESULT hr = desktop->GetDisplayNameOf(list, flags, &name);
  BOOL ok = FALSE;
  if (hr == S_OK) {
    WCHAR text[MAX_PATH] = {};
    if (SUCCEEDED(StrRetToBufW(&name, list, text, MAX_PATH))) {
      out = text;
      ok = TRUE;
    }
  }
  desktop->Release();
  return ok;
}

LPITEMIDLIST ResolveNSEShortcut(ITEMIDLIST* list) {
  OV4_TRACE();
  WCHAR path[MAX_PATH] = {};
  if (!list || !SHGetPathFromIDListW(list, path)) return nullptr;
  WCHAR ext[MAX_PATH] = {};
  if (!CFileMgr(path).GetFileExtension(ext)) return nullptr;
  CNKTString lower(ext);
  lower.MakeLower();
  if (lstrcmpW(lower.Wide(), u"lnk") != 0) return nullptr;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link))))
    return nullptr;
  LPITEMIDLIST result = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    LPITEMIDLIST target = nullptr;
    if (SUCCEEDED(file->Load(path, STGM_READ)) && SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI)) &&
        link->GetIDList(&target) == S_OK) {
      result = CPidlMgr().Copy(target);
      CPidlMgr().Delete(target);
    }
    file->Release();
  }
  link->Release();
  return result;
}

BOOL IsCurrentDwgContentFolder(ITEMIDLIST* list) {
  OV4_TRACE();
  CString path;
  if (!GetStringFromPidl(list, SHGDN_FORPARSING, path)) return FALSE;
  WCHAR common[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) return FALSE;
  const std::u16string folder = std::u16string(common) + u"\\Orvista\\Current DWG Content";
  return path.CompareNoCase(folder.c_str()) == 0;
}

namespace {
int browse_callback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}
}  // namespace

BOOL BrowseForFolder(HWND owner, const WCHAR* title, const WCHAR* initialFolder, CString& out) {
  OV4_TRACE();
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = browse_callback;
  info.lParam = reinterpret_cast<LPARAM>(initialFolder);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return FALSE;
  WCHAR path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  if (ok) out = path;
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(chosen);
    allocator->Release();
  }
  return ok;
}

BOOL SplitContentPath(const WCHAR* path, WCHAR* library, WCHAR* rest) {
  OV4_TRACE();
  const std::u16string p = path ? path : u"";
  const size_t at = p.find(u'\\');
  std::u16string lib = p, tail;
  if (at != std::u16string::npos) {
    lib = p.substr(0, at);
    tail = p.substr(at + 1);
    if (!tail.empty() && tail[0] == u'\\') tail.erase(0, 1);
  }
  lstrcpynW(library, lib.c_str(), MAX_PATH);
  lstrcpynW(rest, tail.c_str(), MAX_PATH);
  return TRUE;
}

BOOL SplitContentPath(const char* path, char* library, char* rest) {
  OV4_TRACE();
  WCHAR lib[264] = {}, tail[264] = {};
  const CNKTString wide(path ? path : "");
  const BOOL ok = SplitContentPath(wide.Wide(), lib, tail);
  lstrcpynA(library, CNKTString(lib).Ansi(), MAX_PATH);
  lstrcpynA(rest, CNKTString(tail).Ansi(), MAX_PATH);
  return ok;
}

CNKTString GetLocalizedContentText(const CNKTString& text) {
  OV4_TRACE();
  // The components between single backslashes, empty ones kept: an empty component ends the walk.
  std::vector<std::u16string> parts;
  const std::u16string whole = text.Wide();
  for (size_t start = 0;;) {
    const size_t end = whole.find(u'\\', start);
    parts.push_back(whole.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  if (parts.size() > 1 && !parts[1].empty()) {
    std::u16string result;
    for (const std::u16string& part : parts) {
      if (part.empty()) break;
      result += GetLocalizedContentText(CNKTString(part.c_str())).Wide();
      result += u'\\';
    }
    while (!result.empty() && (result.back() == u'\\' || result.back() == u'/')) result.pop_back();
    return CNKTString(result.c_str());
  }
  HMODULE nse = GetModuleHandleW(u"ov4_nse3.dll");
  using Localize = BOOL (*)(const WCHAR*, WCHAR*);
  auto localize = nse ? reinterpret_cast<Localize>(reinterpret_cast<void*>(GetProcAddress(nse, "ExtGetLocalizedContentText")))
                      : nullptr;
  if (localize) {
    WCHAR out[261] = {};
    if (localize(text.Wide(), out)) {
      out[260] = 0;
      return CNKTString(out);
    }
  }
  return text;
}

void ShowHelpTopic(const CString& topic) {
  OV4_TRACE();
  const CString t = topic.IsEmpty() ? CString(u"idh_welcome") : topic;
  CNKTString root;
  if (!OV4ReadRootPath(root)) return;
  const int locale = g_pOV4 ? g_pOV4->LocaleId() : 1033;
  CNKTString file;
  file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), locale);
  if (!NKTIsExistingFile(file)) {
    file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), 1033);
    if (!NKTIsExistingFile(file)) return;
  }
  acedHelp(file, t, 0);
}

namespace {

// A line whose program is not quoted gets its program quoted: the longest part before a blank (or
// the whole line) that names an existing program, so that a folder with blanks in its name is never
// taken for a shorter program.
std::u16string with_quoted_program(const std::u16string& line) {
  if (line.empty() || line[0] == u'"') return line;
  for (size_t end = line.size();; --end) {
    if (end == line.size() || line[end] == u' ' || line[end] == u'\t') {
      const std::u16string program = line.substr(0, end);
      if (!ovw::module_resolve(program.c_str()).empty()) return u"\"" + program + u"\"" + line.substr(end);
    }
    if (end == 0) return line;
  }
}

}  // namespace

void RunProcessAndWait(const WCHAR* commandLine) {
  OV4_TRACE();
  WCHAR line[MAX_PATH];
  lstrcpynW(line, with_quoted_program(commandLine ? commandLine : u"").c_str(), MAX_PATH);
  STARTUPINFOW si{};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

HINSTANCE ShellOpenFile(const WCHAR* file) {
  OV4_TRACE();
  return ShellExecuteW(nullptr, u"open", file, nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {
bool extension_is(const WCHAR* file, std::initializer_list<const WCHAR*> kinds) {
  const CNKTString ext = NKTGetFileExtension(file);
  for (const WCHAR* k : kinds)
    if (lstrcmpiW(ext.Wide(), k) == 0) return true;
  return false;
}
}  // namespace

BOOL IsTargaOrTiffFile(const WCHAR* file) {
  OV4_TRACE();
  return extension_is(file, {u"tga", u"tif", u"tiff"});
}

BOOL IsJpegFile(const WCHAR* file) {
  OV4_TRACE();
  return extension_is(file, {u"jpeg", u"jpg", u"jp2"});
}

int ConvertToHalvekLocaleID(const WCHAR* code) {
  OV4_TRACE();
  static const struct {
    const WCHAR* code;
    int locale;
  } kCodes[] = {{u"409", 1033}, {u"404", 1033}, {u"804", 1033}, {u"405", 1029}, {u"40c", 1036}, {u"407", 1031},
                {u"410", 1040}, {u"411", 1041}, {u"415", 1045}, {u"416", 1046}, {u"816", 2070}, {u"40a", 1034}};
  for (const auto& c : kCodes)
    if (code && lstrcmpiW(code, c.code) == 0) return c.locale;
  return 1033;
}

int GetLinearUnitsCode() {
  OV4_TRACE();
  resbuf rb{};
  if (acedGetVar(u"LUNITS", &rb) == RTNORM && rb.resval.rint == 2) return 1;
  return 3;
}

void WarnIf16BitDisplay() {
  OV4_TRACE();
  HDC screen = CreateCompatibleDC(nullptr);
  const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen) DeleteDC(screen);
  if (bits != 16 || !g_pOV4) return;
  CWnd* frame = acedGetAcadFrame();
  g_pOV4->MessageBoxW(frame ? frame->m_hWnd : nullptr, 42, 14, MB_OK);
}

BOOL ExtGetPathToActiveDoc(WCHAR* out, int length) {
  OV4_TRACE();
  if (!out) return FALSE;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (!doc) return FALSE;
  lstrcpynW(out, doc->fileName(), length);
  return TRUE;
}

BOOL ExtGetPathToRoot(WCHAR* out, int length) {
  OV4_TRACE();
  if (!out) return FALSE;
  CNKTString root;
  if (!OV4ReadRootPath(root)) return FALSE;
  lstrcpynW(out, root.Wide(), length);
  return TRUE;
}
