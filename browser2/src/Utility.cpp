// The plug-in's shared utilities: registry settings, modules, content paths, help, the shell and
// locales; command strings for the host, object collections and extents, result-buffer chains,
// command-line prompting, drawing and database helpers and the interaction helpers.
#include <browser2/OV4CommandHelpers.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/FileMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <acadi.h>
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

#include "ov4acobjects/toolkit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The application object's text of the id (a copy); empty without the application object.
CNKTString ov4_string(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

}  // namespace

// ---- Settings, modules, files and the shell -----------------------------------------------------
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue) {
  OV4_TRACE();
  // Preset to the default, so that the caller gets a usable number even when the registry call
  // leaves the variable alone.
  DWORD value = defaultValue;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value, defaultValue);
  return value;
}

void SetUserDWORDValue(const WCHAR* name, DWORD value) {
  OV4_TRACE();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value);
}

// Reads a machine-wide list, unlike the two DWORD functions, which work under the current user. An
// unreadable value raises an error box, a missing or empty field just gives FALSE, and out is
// written only on success.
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

// The file name is taken relative to the plug-in's root path. A failed load is reported on the
// command line as well as by FALSE, so callers need not print their own message.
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
  // GetModuleHandleW finds the module only if it is already loaded and adds no reference, so
  // nothing is freed here. Without the module or its export the refresh is skipped and 0 is
  // returned.
  HMODULE palette = GetModuleHandleW(u"ov4_opm18.arx");
  if (!palette) return 0;
  using Refresh = int (*)();
  auto refresh = reinterpret_cast<Refresh>(reinterpret_cast<void*>(GetProcAddress(palette, "Ov4PropertyRefresh")));
  return refresh ? refresh() : 0;
}

// Builds the absolute item list in two steps: the computer folder is parsed from the desktop, the
// junction from inside the computer folder, and the two lists are joined. The caller owns the
// result; null means that a step failed.
LPITEMIDLIST GetPidlToNamespaceRoot() {
  OV4_TRACE();
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  WCHAR computerName[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  WCHAR junctionName[] = u"::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}";
  // All start as null because the chain of conditions below can stop at any step, while the
  // cleanup after it runs in every case.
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
    // A STRRET can hold the name in several forms, one of them an offset into the item list, which
    // is why the list is passed along. The call also frees a string the shell allocated.
    if (SUCCEEDED(StrRetToBufW(&name, list, text, MAX_PATH))) {
      out = text;
      ok = TRUE;
    }
  }
  desktop->Release();
  return ok;
}

// Yields the target's item list for a file-system item with the extension "lnk", and null for
// anything else or for a link that cannot be resolved. The caller gets a copy made by CPidlMgr and
// has to release it. COM must be initialised on the calling thread.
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
    // SLR_NO_UI keeps the shell from opening a search dialog when the target has moved; the
    // resolve then fails and the result stays null.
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

// Compares the item's parsing name with the whole folder path, ignoring case. A folder or file
// below that folder is therefore no match.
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
  // The selection can be set only once the dialog exists, hence on its initialisation message.
  // TRUE tells the dialog that data is a path string and not an item list; the string stays valid
  // because BrowseForFolder waits for the dialog.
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
  // The item list was allocated by the shell, so it goes back through the shell's allocator,
  // whether or not it could be turned into a path.
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(chosen);
    allocator->Release();
  }
  return ok;
}

// Cuts at the first backslash and drops one more directly after it. "Metals\Gold\Old" gives
// "Metals" and "Gold\Old", and so does the same path with a doubled first backslash. Without a
// backslash the whole text is the library and the rest is empty. Both buffers must hold MAX_PATH
// characters.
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
  // The wide overload copies up to MAX_PATH characters, terminator included, so these local
  // buffers must never be smaller than that.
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
  // A path is translated piece by piece: each component has no backslash left, so the recursive
  // call goes straight to the lookup below. The walk ends at the first empty component, so
  // "A\B\\C" gives the translations of A and B, joined by a backslash, and leaves out C.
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
  // The translation comes from the namespace extension if that module is loaded in this process.
  // Without the module, without its export or when it declines, the text is returned unchanged.
  HMODULE nse = GetModuleHandleW(u"ov4_nse3.dll");
  using Localize = BOOL (*)(const WCHAR*, WCHAR*);
  auto localize = nse ? reinterpret_cast<Localize>(reinterpret_cast<void*>(GetProcAddress(nse, "ExtGetLocalizedContentText")))
                      : nullptr;
  if (localize) {
    WCHAR out[261] = {};
    if (localize(text.Wide(), out)) {
      // The last element is forced to zero, so the buffer ends inside its bounds even if the
      // export filled it completely.
      out[260] = 0;
      return CNKTString(out);
    }
  }
  return text;
}

// An empty topic opens the welcome page. The help file is looked for in the application's locale
// first and then in 1033; if neither file exists, or the root path cannot be read, nothing is
// shown.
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
  // Goes from the whole line down to shorter parts, testing only at blanks and tabs. For C:\My
  // Tools\run.exe /q the whole line is tried, then the part up to run.exe; if that resolves, it is
  // quoted and " /q" is appended. The test for 0 ends the loop before the unsigned counter could
  // wrap.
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
  // CreateProcessW may write into its command line, so it needs a buffer of its own rather than
  // the caller's constant text. The line, quotes included, is cut to MAX_PATH - 1 characters.
  WCHAR line[MAX_PATH];
  lstrcpynW(line, with_quoted_program(commandLine ? commandLine : u"").c_str(), MAX_PATH);
  STARTUPINFOW si{};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  // The calling thread is blocked until the program ends, with no time limit and without handling
  // window messages. A program that fails to start returns at once, above, without a report.
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// The returned handle is only a status number: by the rules of ShellExecuteW a value above 32
// means success. It must not be freed or used as a module.
HINSTANCE ShellOpenFile(const WCHAR* file) {
  OV4_TRACE();
  return ShellExecuteW(nullptr, u"open", file, nullptr, nullptr, SW_SHOWNORMAL);
}

namespace {
// The kinds are listed without a dot, the form NKTGetFileExtension must return for a match, and
// are compared without regard to case.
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

// Maps a hexadecimal language code, given as text, to a decimal locale number: "40c" gives 1036,
// since 0x40C is 1036. The codes "404" and "804" are deliberately mapped to 1033 and not to their
// own numbers; null and unlisted codes also give 1033.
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

// Answers 1 only when LUNITS was read and is 2. Each other setting, and a failed read, gives 3.
int GetLinearUnitsCode() {
  OV4_TRACE();
  resbuf rb{};
  if (acedGetVar(u"LUNITS", &rb) == RTNORM && rb.resval.rint == 2) return 1;
  return 3;
}

void WarnIf16BitDisplay() {
  OV4_TRACE();
  // A memory context made from null is compatible with the screen, so its colour depth can be
  // asked without a window. If none can be made, the depth counts as 0 and no warning appears.
  HDC screen = CreateCompatibleDC(nullptr);
  const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen) DeleteDC(screen);
  if (bits != 16 || !g_pOV4) return;
  CWnd* frame = acedGetAcadFrame();
  g_pOV4->MessageBoxW(frame ? frame->m_hWnd : nullptr, 42, 14, MB_OK);
}

// The length counts characters including the terminator. A longer path is cut to fit and still
// reported as TRUE; only a null buffer or the lack of a current document gives FALSE.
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

// ---- Commands for the host --------------------------------------------------------------------
namespace {
// The message of the send in flight: WM_COPYDATA is sent synchronously, so one record serves.
COPYDATASTRUCT g_copyData;
}  // namespace

// Passes the text to the host's main window as if it had been typed, so it must contain the blank
// or line break that enters it. A running command is cancelled first. TRUE does not say whether
// the host had a window or accepted the text.
BOOL SendCommandToAcad(const WCHAR* command) {
  OV4_TRACE();
  if (!command) command = u"";
  if (COV4::InCommand() && curDoc()) {
    // Two Escapes cancel the running command and a prompt nested in it.
    acDocManagerPtr()->sendStringToExecute(curDoc(), u"\x1b\x1b", true, false, true);
  }
  g_copyData.dwData = 1;
  // The size is in bytes and includes the terminator: five characters make 2 * 5 + 2 = 12.
  g_copyData.cbData = DWORD(2 * u16len(command) + 2);
  g_copyData.lpData = const_cast<WCHAR*>(command);
  if (CWnd* frame = acedGetAcadFrame()) ::SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&g_copyData));
  g_copyData.lpData = nullptr;
  return TRUE;
}

// A leading "!" forces the text through SendCommandToAcad, which cancels a running command.
// Without it, and while a command is active, a registered command is called directly so that the
// active one survives. Everything else is sent as text.
BOOL RunAcadCommand(const WCHAR* command) {
  OV4_TRACE();
  std::u16string text = command ? command : u"";
  const bool forced = !text.empty() && text[0] == u'!';
  if (forced) text.erase(0, 1);
  if (!forced && COV4::InCommand()) {
    // The bare global name: trimmed, then one "_", one "." and one "-", in that order.
    std::u16string name = text;
    const size_t first = name.find_first_not_of(u" \t\r\n");
    name = first == std::u16string::npos ? std::u16string() : name.substr(first);
    const size_t last = name.find_last_not_of(u" \t\r\n");
    name = last == std::u16string::npos ? std::u16string() : name.substr(0, last + 1);
    // Each prefix is tried once and in this order: "_.-LAYER" becomes "LAYER", whereas "._LAYER"
    // loses only the dot, because "_" was tested before the dot was gone.
    for (char16_t prefix : {u'_', u'.', u'-'})
      if (!name.empty() && name[0] == prefix) name.erase(0, 1);
    auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(u"ACAD_REGISTERED_COMMANDS"));
    AcEdCommand* cmd = stack ? stack->lookupGlobalCmd(name.c_str()) : nullptr;
    if (cmd && cmd->functionAddr()) {
      // Called in place, on the caller's stack, so it has returned before TRUE does. Text sent by
      // SendCommandToAcad would start with the two Escapes and end the command in progress.
      cmd->functionAddr()();
      return TRUE;
    }
  }
  // The caller's text as given (less a forcing "!"): the trimmed and stripped name would reach
  // the host as another command, or as a command without the blank that enters it.
  return SendCommandToAcad(text.c_str());
}

// Runs the text through the host's automation object. Each failing step is raised as _com_error,
// so one handler prints the message and releases whatever had been obtained; the pointers start as
// null so that it can tell.
BOOL SendCommandToAcadCOM(const WCHAR* command) {
  OV4_TRACE();
  IAcadApplication* app = nullptr;
  IAcadDocument* doc = nullptr;
  BSTR text = nullptr;
  try {
    CWinApp* winApp = acedGetAcadWinApp();
    // With FALSE, GetIDispatch adds no reference, which is why disp is never released while app
    // and doc are.
    IDispatch* disp = winApp ? winApp->GetIDispatch(FALSE) : nullptr;
    if (!disp) _com_issue_error(E_POINTER);
    HRESULT hr = disp->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
    if (FAILED(hr)) _com_issue_error(hr);
    if (!app) _com_issue_error(E_POINTER);
    hr = app->get_ActiveDocument(&doc);
    if (FAILED(hr)) _com_issue_error(hr);
    if (!doc) _com_issue_error(E_POINTER);
    text = SysAllocString(command ? command : u"");
    hr = doc->SendCommand(text);
    if (FAILED(hr)) _com_issue_error(hr);
  } catch (const _com_error& e) {
    const std::u16string message = e.ErrorMessage();
    if (!message.empty()) acutPrintf(u"Error: %s", message.c_str());
    SysFreeString(text);
    if (doc) doc->Release();
    if (app) app->Release();
    return FALSE;
  }
  SysFreeString(text);
  doc->Release();
  app->Release();
  return TRUE;
}

// Imitates the keyboard instead of sending command text, and reports whether the host is free of a
// command afterwards. The focus is moved to the command line first, where there is one, so that
// the key presses land there.
BOOL CancelActiveAcadCommand() {
  OV4_TRACE();
  if (CWnd* line = acedGetAcadTextCmdLine()) line->SetFocus();
  // Two presses of the Escape key where the keyboard focus is: a command and a prompt nested in it.
  if (HWND focus = GetFocus())
    for (int i = 0; i < 2; ++i) {
      ::SendMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      ::SendMessageW(focus, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0010001));
    }
  return !COV4::InCommand();
}

COV4CommandHandler::COV4CommandHandler() { RegisterEventSink(nullptr); }

COV4CommandHandler::~COV4CommandHandler() {
  OV4_TRACE();
  // What is still queued goes unsent.
  m_queue.clear();
}

// Only stores the text; OnLazyTimer sends it later, in the order of queueing. A null command is
// kept as an empty one.
BOOL COV4CommandHandler::QueueCommand(const WCHAR* command) {
  OV4_TRACE();
  m_queue.push_back(command ? command : u"");
  return TRUE;
}

void COV4CommandHandler::OnLazyTimer() {
  OV4_TRACE();
  if (m_queue.empty()) return;
  // Copied and taken off the queue before sending. The send is synchronous and can lead back into
  // this handler, and a command still queued would then go out twice.
  const std::u16string oldest = m_queue.front();
  m_queue.erase(m_queue.begin());
  SendCommandToAcad(oldest.c_str());
}

// ---- Result-buffer chains -----------------------------------------------------------------------
BOOL IsStringResType(int type) { return type == RTSTR; }

// Links the tail itself, not a copy: from then on it is released together with the chain and must
// not be freed separately. With a null chain nothing is linked and the tail remains the caller's.
void AppendResbuf(resbuf* chain, resbuf* tail) {
  OV4_TRACE();
  if (!chain) return;
  while (chain->rbnext) chain = chain->rbnext;
  chain->rbnext = tail;
}

// Makes a chain that can be released independently of the original with acutRelRb. Null is
// returned for an empty chain as well as for a refused or failed copy.
resbuf* DuplicateResbuf(const resbuf* chain) {
  OV4_TRACE();
  resbuf* head = nullptr;
  resbuf* last = nullptr;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    // The host's result types start at 5000, while the group codes of an entity list, such as 0 or
    // 10, lie below. One such code makes the whole copy fail.
    if (rb->restype < 5000) {
      acutPrintf(u"Attempting to copy an entity list\n");
      // The copy made so far is the caller's no more: it goes.
      acutRelRb(head);
      return nullptr;
    }
    resbuf* copy = acutNewRb(rb->restype);
    if (!copy) {
      acutRelRb(head);
      return nullptr;
    }
    if (IsStringResType(rb->restype)) {
      // A string needs memory of its own: if both chains shared the pointer, releasing one would
      // leave the other pointing at freed text.
      copy->resval.rstring = rb->resval.rstring ? acutNewString(rb->resval.rstring) : nullptr;
    } else {
      copy->resval = rb->resval;
    }
    copy->rbnext = nullptr;
    if (last) last->rbnext = copy;
    else head = copy;
    last = copy;
  }
  return head;
}

void PrintResbuf(const resbuf* chain) {
  OV4_TRACE();
  acutPrintf(u"\n(");
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    switch (rb->restype) {
      case RTREAL: acutPrintf(u"%g", rb->resval.rreal); break;
      case RTSHORT: acutPrintf(u"%d", int(rb->resval.rint)); break;
      case RTSTR: acutPrintf(u"\"%s\"", rb->resval.rstring ? rb->resval.rstring : u""); break;
      case RT3DPOINT:
        acutPrintf(u"(%g %g %g)", rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        break;
      case RTLB: acutPrintf(u"("); break;
      case RTLE: acutPrintf(u")"); break;
      default: break;
    }
    acutPrintf(u" ");
  }
  acutPrintf(u")\n");
}

// Chooses the buffer type the variant assignment of CResbufPtr fills. RTNONE marks a kind with no
// counterpart here, and that assignment then leaves its holder empty.
int GetResbufTypeForVariant(const CNKTVariant& value) {
  OV4_TRACE();
  switch (value.Type()) {
    case NKTVT_INT: return RTSHORT;
    case NKTVT_FLOAT:
    case NKTVT_DOUBLE: return RTREAL;
    case NKTVT_3DA: return RT3DPOINT;
    case NKTVT_STRING: return RTSTR;
    default: return RTNONE;
  }
}

WCHAR* DuplicateAcutString(const WCHAR* text) { return text ? acutNewString(text) : nullptr; }

// The validity test only reports. The document is returned even when the manager does not know it,
// so callers cannot take a result as proof of validity.
AcApDocument* GetCheckedCurrentDocument() {
  OV4_TRACE();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  if (manager && !manager->IsDocumentValid(doc)) {
    acutPrintf(u"\nDocument was not valid\n");
    DebugBeep(0, 0);
  }
  return doc;
}

// Releases the chain only if this holder owns it, then forgets it either way. The other methods
// rely on finding a null chain and a cleared owner flag afterwards.
void CResbufPtr::Free() {
  if (m_owns && m_chain) acutRelRb(m_chain);
  m_chain = nullptr;
  m_owns = false;
}

// Takes ownership: the chain is released by this holder later, so the caller must not release it.
// The pointer assignment below merely borrows.
void CResbufPtr::Attach(resbuf* chain) {
  OV4_TRACE();
  Free();
  m_chain = chain;
  m_owns = true;
}

CResbufPtr& CResbufPtr::operator=(const resbuf* chain) {
  OV4_TRACE();
  // The chain held already: freeing it first would leave the holder pointing at released memory.
  if (chain == m_chain) return *this;
  // Free has also cleared m_owns, so the newly assigned chain is borrowed and its owner has to
  // outlive this use. The cast serves storage only.
  Free();
  m_chain = const_cast<resbuf*>(chain);
  return *this;
}

// Moves ownership rather than copying the buffers. Afterwards both holders show the same chain,
// but only this one may release it, so the other must not be used once this one has freed it.
CResbufPtr& CResbufPtr::operator=(CResbufPtr& other) {
  OV4_TRACE();
  if (&other == this) return *this;
  if (other.m_chain == m_chain) {
    // Two holders of one chain: one owner stays, whichever it was.
    m_owns = m_owns || other.m_owns;
    other.m_owns = false;
    return *this;
  }
  Free();
  m_chain = other.m_chain;
  m_owns = other.m_owns;
  other.m_owns = false;
  return *this;
}

CResbufPtr& CResbufPtr::operator=(const CNKTVariant& value) {
  OV4_TRACE();
  Free();
  CNKTVariant v(value);  // the accessors may give the value its type
  const int type = GetResbufTypeForVariant(v);
  if (type == RTNONE) return *this;
  // Free left the holder empty, so the appended buffer becomes the head and the only element.
  // Append does not touch m_owns; it is set at the end.
  resbuf* rb = Append(short(type));
  if (!rb) return *this;
  switch (type) {
    case RTREAL: rb->resval.rreal = v.AsDouble(); break;
    case RTSHORT: rb->resval.rint = short(v.AsInteger()); break;
    case RTSTR: rb->resval.rstring = acutNewString(v.AsString()); break;
    case RT3DPOINT: v.As3dArray(rb->resval.rpoint); break;
    default: break;
  }
  m_owns = true;
  return *this;
}

// For host calls that return a chain through a pointer. The old chain is released first and
// ownership is set in advance, so whatever the call stores is freed later; if it stores nothing,
// the null chain is left alone.
resbuf** CResbufPtr::GetAddressForOutput() {
  OV4_TRACE();
  Free();
  m_owns = true;
  return &m_chain;
}

// Adds an empty buffer at the end, found by walking the chain, for the caller to fill. Ownership
// stays as it was: a list built up from an empty holder needs Own() afterwards, as in
// run_view_command.
resbuf* CResbufPtr::Append(short type) {
  resbuf* rb = acutNewRb(type);
  if (!rb) return nullptr;
  rb->rbnext = nullptr;
  if (resbuf* last = Last()) last->rbnext = rb;
  else m_chain = rb;
  return rb;
}

resbuf* CResbufPtr::Last() const {
  resbuf* rb = m_chain;
  while (rb && rb->rbnext) rb = rb->rbnext;
  return rb;
}

// In an entity list the code -3 introduces the extended data. The pointer returned leads into the
// held chain and must not be released by itself.
resbuf* CResbufPtr::FindXDataStart() const {
  OV4_TRACE();
  for (resbuf* rb = m_chain; rb; rb = rb->rbnext)
    if (rb->restype == -3) return rb;
  return nullptr;
}

int CResbufPtr::Count() const {
  int n = 0;
  for (resbuf* rb = m_chain; rb; rb = rb->rbnext) ++n;
  return n;
}

resbuf* CResbufPtr::GetAt(int index) const {
  if (index < 0) return nullptr;
  resbuf* rb = m_chain;
  for (; rb && index > 0; --index) rb = rb->rbnext;
  return rb;
}

// The code -1 carries the entity's name, which is valid only in this session; it is turned into an
// object id here. Only the first such buffer is examined, and out is null if there is none or it
// cannot be converted.
AcDbObjectId CResbufPtr::GetObjectId(AcDbObjectId& out) const {
  OV4_TRACE();
  out = AcDbObjectId();
  for (resbuf* rb = m_chain; rb; rb = rb->rbnext)
    if (rb->restype == -1) {
      if (acdbGetObjectId(out, rb->resval.rlname) != Acad::eOk) out = AcDbObjectId();
      break;
    }
  return out;
}

// The iterator points into this holder's chain and owns nothing, so it is usable only as long as
// that chain is not released.
void CResbufPtr::GetIterator(CResbufIter& out) const { out.m_current = out.m_first = m_chain; }

// ---- Object collections -------------------------------------------------------------------------
COV4ObjectCollection& COV4ObjectCollection::operator=(const COV4ObjectCollection& other) {
  OV4_TRACE();
  if (&other == this) {
    m_cursor = 0;
    return *this;
  }
  RemoveAll();
  // GetNext starts at the source's cursor, so without the reset a source already partly read would
  // be copied in part. The copy leaves that cursor at the end.
  other.ResetCursor();
  AcDbObjectId id;
  while (other.GetNext(id)) Add(id);
  return *this;
}

COV4ObjectCollection& COV4ObjectCollection::operator+=(const COV4ObjectCollection& other) {
  OV4_TRACE();
  // By index: the other's cursor stays where it is (and a collection added to itself is whole).
  const int n = other.Count();
  for (int i = 0; i < n; ++i) Add(other.GetAt(i));
  return *this;
}

COV4ObjectCollection operator+(const COV4ObjectCollection& a, const COV4ObjectCollection& b) {
  OV4_TRACE();
  COV4ObjectCollection sum(a);
  sum += b;
  return sum;
}

// Keeps the two containers in step: m_ids holds the order of insertion and m_index the position of
// each id. The map refuses an id it already has, which makes the collection free of duplicates;
// the position noted is the size before the push.
BOOL COV4ObjectCollection::Add(AcDbObjectId id) {
  if (!m_index.emplace(id, int(m_ids.size())).second) return FALSE;
  m_ids.push_back(id);
  return TRUE;
}

BOOL COV4ObjectCollection::Remove(AcDbObjectId id) {
  OV4_TRACE();
  auto it = m_index.find(id);
  if (it == m_index.end()) return FALSE;
  const int at = it->second;
  m_index.erase(it);
  m_ids.erase(m_ids.begin() + at);
  // Everything behind the gap has moved down by one. Removing B from A, B, C, D leaves C at 1 and
  // D at 2, and without this loop Find would answer 2 and 3.
  for (int i = at; i < int(m_ids.size()); ++i) m_index[m_ids[size_t(i)]] = i;
  return TRUE;
}

BOOL COV4ObjectCollection::RemoveAll() {
  OV4_TRACE();
  m_ids.clear();
  m_index.clear();
  m_cursor = 0;
  return TRUE;
}

AcDbObjectId COV4ObjectCollection::GetAt(int index) const {
  return index < 0 || index >= Count() ? AcDbObjectId() : m_ids[size_t(index)];
}

// The cursor is shared by all readers of the collection and moves although the method is const.
// Two nested walks over one collection would therefore disturb each other; GetAt does not use it.
BOOL COV4ObjectCollection::GetNext(AcDbObjectId& out) const {
  if (m_cursor < 0 || m_cursor >= Count()) return FALSE;
  out = m_ids[size_t(m_cursor++)];
  return TRUE;
}

// The returned object is open for read and the caller must close it. Null means either the end or
// an id that does not open; in the second case the cursor has already passed it.
AcDbObject* COV4ObjectCollection::OpenNext() const {
  OV4_TRACE();
  AcDbObjectId id;
  if (!GetNext(id)) return nullptr;
  AcDbObject* obj = nullptr;
  return acdbOpenAcDbObject(obj, id, AcDb::kForRead) == Acad::eOk ? obj : nullptr;
}

int COV4ObjectCollection::Find(AcDbObjectId id) const {
  auto it = m_index.find(id);
  return it == m_index.end() ? -1 : it->second;
}

// Adds to what is already held. Entities that cannot be converted are skipped, and TRUE means that
// at least one was converted, even if it was a duplicate. The set itself stays the caller's to
// free.
BOOL COV4ObjectCollection::AddSelectionSet(const ads_name ss) {
  OV4_TRACE();
  int32_t length = 0;
  if (acedSSLength(ss, &length) != RTNORM || length < 1) return FALSE;
  BOOL converted = FALSE;
  for (int32_t i = 0; i < length; ++i) {
    ads_name ent;
    AcDbObjectId id;
    if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) {
      Add(id);
      converted = TRUE;
    }
  }
  return converted;
}

BOOL COV4ObjectCollection::FromPickfirst(BOOL allowCurrent) {
  OV4_TRACE();
  RemoveAll();
  ads_name ss;
  // "_I" asks for the implied set, the objects selected before the command began. Once that set
  // exists its outcome is final; the current selection set is tried only when there is none.
  if (acedSSGet(u"_I", nullptr, nullptr, nullptr, ss) == RTNORM) {
    const BOOL added = AddSelectionSet(ss);
    acedSSFree(ss);
    return added;
  }
  if (!allowCurrent) return FALSE;
  AcDbObjectIdArray current;
  if (acedGetCurrentSelectionSet(current) != Acad::eOk) return FALSE;
  for (const AcDbObjectId& id : current) Add(id);
  return Count() > 0;
}

// Builds a temporary selection set from the ids and makes it the implied one, so an empty
// collection clears the selection, which is how ClearPickfirst works. Ids without an entity name
// are left out.
BOOL COV4ObjectCollection::SetPickfirst() const {
  OV4_TRACE();
  ads_name ss;
  if (acedSSAdd(nullptr, nullptr, ss) != RTNORM) return FALSE;
  for (const AcDbObjectId& id : m_ids) {
    ads_name ent;
    if (acdbGetAdsName(ent, id) == Acad::eOk) acedSSAdd(ent, ss, ss);
  }
  const int r = acedSSSetFirst(ss, nullptr);
  acedSSFree(ss);
  acedRedraw(nullptr, 0);
  return r == RTNORM;
}

// Setting the implied selection replaces it, so the present one is read first and joined with
// these ids. An object in both appears once, since Add refuses duplicates.
BOOL COV4ObjectCollection::AddToPickfirst() const {
  OV4_TRACE();
  COV4ObjectCollection all;
  all.FromPickfirst(FALSE);
  all += *this;
  return all.SetPickfirst();
}

BOOL ClearPickfirst() { return COV4ObjectCollection().SetPickfirst(); }

BOOL COV4ObjectCollection::SelectOne(BOOL usePickfirst) {
  OV4_TRACE();
  if (usePickfirst) FromPickfirst(TRUE);
  else RemoveAll();
  // A prior selection counts only if it is exactly one object. With none or several the collection
  // is emptied and the user is asked, so a cancelled pick leaves it empty.
  if (Count() == 1) return TRUE;
  RemoveAll();
  ads_name ent;
  ads_point pt;
  if (acedEntSel(ov4_string(50701), ent, pt) != RTNORM) return FALSE;
  AcDbObjectId id;
  if (acdbGetObjectId(id, ent) != Acad::eOk) return FALSE;
  Add(id);
  return TRUE;
}

BOOL COV4ObjectCollection::Select(BOOL usePickfirst) {
  OV4_TRACE();
  if (usePickfirst) FromPickfirst(TRUE);
  else RemoveAll();
  // Unlike SelectOne, this accepts a prior selection of whatever size and prompts only when there
  // was none.
  if (Count() > 0) return TRUE;
  ads_name ss;
  if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return FALSE;
  AddSelectionSet(ss);
  acedSSFree(ss);
  return TRUE;
}

// Adds what the host finds at the point and, unlike Select, keeps the ids already held.
BOOL COV4ObjectCollection::SelectAtPoint(const ads_point point) {
  OV4_TRACE();
  ads_name ss;
  if (acedSSGet(nullptr, point, nullptr, nullptr, ss) != RTNORM) return FALSE;
  AddSelectionSet(ss);
  acedSSFree(ss);
  return TRUE;
}

// Counts the host's implied selection, not the ids in this collection, and changes neither.
int COV4ObjectCollection::ImpliedSelectionCount() const {
  OV4_TRACE();
  ads_name ss;
  if (acedSSGet(u"_I", nullptr, nullptr, nullptr, ss) != RTNORM) return 0;
  int32_t length = 0;
  const int r = acedSSLength(ss, &length);
  acedSSFree(ss);
  return r == RTNORM && length >= 1 ? int(length) : 0;
}

void COV4ObjectCollection::RecordGraphicsModified() const {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return;
  for (const AcDbObjectId& id : m_ids) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) continue;
    // Marking needs the entity open for write, hence the document lock above. The flush comes
    // after the loop, when each object is closed again, so the changes are shown together.
    if (auto* ent = AcDbEntity::cast(obj)) ent->recordGraphicsModified(true);
    obj->close();
  }
  if (AcTransactionManager* transactions = ov4_GetCurrentTransactionManager()) transactions->flushGraphics();
}

// ---- Extents ------------------------------------------------------------------------------------
bool CObjectExtents::Read(const AcDbObjectId& id) {
  OV4_TRACE();
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  AcDbExtents box;
  const bool ok = ent->getGeomExtents(box) == Acad::eOk;
  ent->close();
  // Set only after a successful read: an entity that does not open or has no extents leaves the
  // earlier box unchanged. The entity is closed in both cases.
  if (ok) set(box.minPoint(), box.maxPoint());
  return ok;
}

AcGePoint3d CObjectExtents::Center() const {
  OV4_TRACE();
  return AcGePoint3d((maxPoint().x + minPoint().x) * 0.5, (maxPoint().y + minPoint().y) * 0.5,
                     (maxPoint().z + minPoint().z) * 0.5);
}

void CObjectExtents::GetCorners(std::vector<AcGePoint3d>& out) const {
  OV4_TRACE();
  const AcGePoint3d lo = minPoint(), hi = maxPoint();
  // Appends eight points without clearing the list. The maximum comes first on each axis and z
  // changes fastest: the first point is (hi, hi, hi), the second (hi, hi, lo) and the eighth (lo,
  // lo, lo).
  for (double x : {hi.x, lo.x})
    for (double y : {hi.y, lo.y})
      for (double z : {hi.z, lo.z}) out.emplace_back(x, y, z);
}

// ---- Command-line prompting ---------------------------------------------------------------------
void COV4ScriptingMgr::Clear() {
  OV4_TRACE();
  if (m_collection) m_collection->RemoveAll();
  m_prompt.Empty();
  m_options.clear();
}

void COV4ScriptingMgr::AddOption(const WCHAR* localKeyword, const WCHAR* globalKeyword) {
  OV4_TRACE();
  m_options.push_back(command_option{localKeyword ? localKeyword : u"", globalKeyword ? globalKeyword : u""});
}

// Builds the text shown to the user, for example "[Ja/Nein]" from the local keywords. What the
// host accepts is set separately by SetupKeywords.
BOOL COV4ScriptingMgr::GetOptionList(CString& out) const {
  OV4_TRACE();
  if (m_options.empty()) return FALSE;
  CString list = u"[";
  for (size_t i = 0; i < m_options.size(); ++i) {
    if (i) list += u"/";
    list += m_options[i].local;
  }
  list += u"]";
  out = list;
  return TRUE;
}

// Has to run directly before the input call, since the host applies acedInitGet to the next input
// only; each of the Get methods therefore begins with it. Without options the host is not prepared
// at all and FALSE is returned.
BOOL COV4ScriptingMgr::SetupKeywords() {
  OV4_TRACE();
  if (m_options.empty()) return FALSE;
  // Local keywords, "_", then the global ones: the host accepts either and answers the global one.
  CString list;
  for (const auto& o : m_options) list += o.local + u" ";
  list += u"_ ";
  for (const auto& o : m_options) list += o.global + u" ";
  list.Trim();
  // With the locals Ja and Nein and the globals Yes and No the list reads "Ja Nein _ Yes No". Both
  // halves must have the same order, because the host pairs them by position. The flag 1 rules out
  // an empty answer.
  acedInitGet(1, list);
  return TRUE;
}

// Only a number gives TRUE. A keyword typed instead is answered by the host with another code than
// RTNORM and counts as a failure here, with out unchanged.
BOOL COV4ScriptingMgr::GetInteger(int& out) {
  OV4_TRACE();
  SetupKeywords();
  int v = 0;
  if (acedGetInt(m_prompt, &v) != RTNORM) return FALSE;
  out = v;
  return TRUE;
}

BOOL COV4ScriptingMgr::GetReal(double& out) {
  OV4_TRACE();
  SetupKeywords();
  double v = 0;
  if (acedGetReal(m_prompt, &v) != RTNORM) return FALSE;
  out = v;
  return TRUE;
}

BOOL COV4ScriptingMgr::GetString(CString& out) {
  OV4_TRACE();
  SetupKeywords();
  WCHAR buffer[132] = u"";
  // The 1 allows blanks within the answer, so only the Enter key ends it. The buffer takes 131
  // characters and a terminator.
  if (acedGetString(1, m_prompt, buffer, 132) != RTNORM) return FALSE;
  out = buffer;
  return TRUE;
}

BOOL COV4ScriptingMgr::GetPoint(const double* base, ads_point out) {
  OV4_TRACE();
  SetupKeywords();
  ads_point p;
  if (acedGetPoint(base, m_prompt, p) != RTNORM) return FALSE;
  ads_point_set(p, out);
  return TRUE;
}

BOOL COV4ScriptingMgr::GetKeyword(CString& out) {
  OV4_TRACE();
  if (!SetupKeywords()) return FALSE;
  WCHAR buffer[132] = u"";
  if (acedGetKword(m_prompt, buffer, 132) != RTNORM) return FALSE;
  out = buffer;
  return TRUE;
}

BOOL COV4ScriptingMgr::GetOption(int& index) {
  OV4_TRACE();
  CString keyword;
  if (!GetKeyword(keyword)) return FALSE;
  for (size_t i = 0; i < m_options.size(); ++i)
    if (m_options[i].global.Compare(keyword) == 0) {
      index = int(i);
      return TRUE;
    }
  return FALSE;
}

BOOL COV4ScriptingMgr::SelectObjects(BOOL single, BOOL usePickfirst) {
  OV4_TRACE();
  // The prompt is text: a '%' in it is printed, not taken as a format.
  acutPrintf(u"\n%s", static_cast<const WCHAR*>(m_prompt));
  // The collection is filled directly, so one must have been set before this call; Clear is the
  // method that tolerates its absence.
  return single ? m_collection->SelectOne(usePickfirst) : m_collection->Select(usePickfirst);
}

namespace {
// Opens the id for read as T; null (nothing left open) when it is null, does not open or is no T.
template <class T>
T* open_as(const AcDbObjectId& id) {
  if (id.isNull()) return nullptr;
  T* obj = nullptr;
  return acdbOpenObject(obj, id, AcDb::kForRead) == Acad::eOk ? obj : nullptr;
}
bool near(double a, double b) { return std::abs(a - b) <= 1e-10; }
bool near(const AcGePoint3d& p, double x, double y, double z) { return near(p.x, x) && near(p.y, y) && near(p.z, z); }
}  // namespace

// The first of three linked tests: the insert leads to its block, the block to its first entity,
// and that must be the marker line. Each object is closed before the next test opens another.
BOOL COV4DomeSourceCheck::IsDomeSourceInsert() const {
  OV4_TRACE();
  auto* ref = open_as<AcDbBlockReference>(m_id);
  if (!ref) return FALSE;
  const AcDbObjectId block = ref->blockTableRecord();
  ref->close();
  return COV4DomeSourceCheck(block).IsDomeSourceBlock();
}

BOOL COV4DomeSourceCheck::IsDomeSourceBlock() const {
  OV4_TRACE();
  auto* rec = open_as<AcDbBlockTableRecord>(m_id);
  if (!rec) return FALSE;
  const bool named = u16icmp(rec->getName(), u"OV4_DOMELIGHTSOURCE") == 0;
  const AcDbObjectIdArray ids = rec->entityIds();
  rec->close();
  return named && !ids.empty() && COV4DomeSourceCheck(ids.front()).IsDomeSourceLine();
}

BOOL COV4DomeSourceCheck::IsDomeSourceLine() const {
  OV4_TRACE();
  auto* line = open_as<AcDbLine>(m_id);
  if (!line) return FALSE;
  const double t = line->thickness();
  // The line serves as a signature: invisible, with a thickness from 1.9 to 2.1, running from (3,
  // 2, 1) to (1, 2, 3). The ends must match within 1e-10, so a line that was moved or scaled is
  // not recognised.
  const bool ok = t >= 1.9 && t <= 2.1 && line->visibility() == AcDb::kInvisible && near(line->startPoint(), 3, 2, 1) &&
                  near(line->endPoint(), 1, 2, 3);
  line->close();
  return ok;
}

// ---- Drawing and database helpers ---------------------------------------------------------------
CAcadDocSwitch::CAcadDocSwitch(AcApDocument* doc) {
  OV4_TRACE();
  AcApDocument* current = curDoc();
  if (!doc || doc == current) return;
  // Noted only when a switch really happens, which is how the destructor knows whether to go back.
  // The switch neither locks nor activates the document, so a caller that writes needs a lock of
  // its own.
  m_previous = current;
  acDocManagerPtr()->setCurDocument(doc, AcApDocument::kNone, false);
}

CAcadDocSwitch::~CAcadDocSwitch() {
  OV4_TRACE();
  if (m_previous) acDocManagerPtr()->setCurDocument(m_previous, AcApDocument::kNone, false);
}

// Calls back for the entities of each block record, including the layouts' own. TRUE means that
// the callback stopped the scan at stoppedAt; FALSE means that it ran to the end or could not
// start.
BOOL ScanAcadDocument(AcApDocument* doc, OV4ScanCallback callback, DWORD_PTR data, AcDbObjectId& stoppedAt) {
  OV4_TRACE();
  if (!doc || !doc->database() || !callback) return FALSE;
  AcDbBlockTable* table = nullptr;
  if (doc->database()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  // The ids are copied and the table and records closed before a callback runs, so the callback
  // can open or change them without meeting an object already open.
  const AcDbObjectIdArray records = table->recordIds();
  table->close();
  for (const AcDbObjectId& recordId : records) {
    auto* rec = open_as<AcDbBlockTableRecord>(recordId);
    if (!rec) continue;
    // An attached or overlaid reference's entities belong to the other drawing.
    const bool external = rec->isFromExternalReference();
    const AcDbObjectIdArray entities = external ? AcDbObjectIdArray() : rec->entityIds();
    rec->close();
    for (const AcDbObjectId& id : entities) {
      AcDbObject* obj = nullptr;
      // Opened only to leave out ids that do not open, such as erased entities, and closed again
      // so that the callback may open the object in the mode it needs.
      if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
      obj->close();
      if (!callback(id, data)) {
        stoppedAt = id;
        return TRUE;
      }
    }
  }
  return FALSE;
}

DWORD DocumentObjectCount(AcApDocument* doc) {
  OV4_TRACE();
  DWORD count = 0;
  AcDbObjectId unused;
  // The callback returns TRUE each time, so the scan is never stopped and its result says nothing;
  // the total arrives through the data argument.
  ScanAcadDocument(
      doc,
      [](AcDbObjectId, DWORD_PTR data) -> BOOL {
        ++*reinterpret_cast<DWORD*>(data);
        return TRUE;
      },
      reinterpret_cast<DWORD_PTR>(&count), unused);
  return count;
}

// Compares the name with each record of the current drawing without regard to case. out is set
// only when a record is found.
BOOL IsBlockInDrawing(const WCHAR* name, AcDbObjectId& out) {
  OV4_TRACE();
  AcDbDatabase* db = curDoc() ? curDoc()->database() : nullptr;
  AcDbBlockTable* table = nullptr;
  if (!db || !name || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  const AcDbObjectIdArray records = table->recordIds();
  table->close();
  for (const AcDbObjectId& id : records) {
    auto* rec = open_as<AcDbBlockTableRecord>(id);
    if (!rec) continue;
    const bool match = u16icmp(rec->getName(), name) == 0;
    rec->close();
    if (match) {
      out = id;
      return TRUE;
    }
  }
  return FALSE;
}

AcDbObjectId GetEntityBlockId(AcDbObjectId id) {
  OV4_TRACE();
  auto* ent = open_as<AcDbEntity>(id);
  if (!ent) return AcDbObjectId();
  const AcDbObjectId owner = ent->blockId();
  ent->close();
  return owner;
}

BOOL InsertDwgAsBlock(const WCHAR* file, const WCHAR* name, AcDbObjectId& out) {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed() || !file || !name) return FALSE;
  AcDbDatabase* work = acdbHostApplicationServices()->workingDatabase();
  if (!work) return FALSE;
  // The arguments ask for a database without the default tables, which readDwgFile needs, and
  // without a link to a document.
  auto* source = new AcDbDatabase(false, true);
  source->readDwgFile(file);  // what could not be read shows as a missing model space below
  // Copies the file's model space into the working database as a block with the given name. TRUE
  // keeps the source database intact during the copy; it is deleted here afterwards, so it must
  // not be used again.
  const Acad::ErrorStatus es = work->insert(out, u"*MODEL_SPACE", name, source, true);
  delete source;
  return es == Acad::eOk;
}

// Creates the block if the name is unknown. After success the entity belongs to the database but
// is still open, and the caller must close it; after a failure it remains the caller's to delete.
BOOL AddEntityToBlock(AcDbEntity* entity, const WCHAR* name, AcDbObjectId& out) {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed() || !entity || !name) return FALSE;
  AcDbDatabase* db = curDoc() ? curDoc()->database() : nullptr;
  if (!db) return FALSE;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  AcDbSymbolTableRecord* found = nullptr;
  AcDbBlockTableRecord* rec = nullptr;
  if (table->getAt(name, found, AcDb::kForWrite) == Acad::eOk) {
    rec = AcDbBlockTableRecord::cast(found);
  } else {
    rec = new AcDbBlockTableRecord;
    rec->setName(name);
    // The table is opened for read and raised to write only when a record must be added. Until add
    // succeeds the record belongs to this function and is deleted on failure; afterwards the
    // database owns it and it is merely closed.
    if (table->upgradeOpen() != Acad::eOk || table->add(rec) != Acad::eOk) {
      delete rec;
      table->close();
      return FALSE;
    }
  }
  const Acad::ErrorStatus es = rec ? rec->appendAcDbEntity(out, entity) : Acad::eNotThatKindOfClass;
  if (rec) rec->close();
  table->close();
  return es == Acad::eOk;
}

BOOL AddEntityToDwg(AcDbEntity* entity, AcDbObjectId& out) { return AddEntityToBlock(entity, u"*Model_Space", out); }

BOOL CreateAnonymousBlock(AcDbObjectId& out) {
  OV4_TRACE();
  const ads_point origin{0, 0, 0};
  // Group 2 is the name, 10 the base point and 70 the flags, where 1 means an anonymous block. The
  // host picks the final name itself, so the name given here is not the one to look up later.
  resbuf* header = acutBuildList(RTDXF0, u"BLOCK", 2, u"*ANON", 10, origin, 70, 1, 0);
  if (!header) return FALSE;
  const int made = acdbEntMake(header);
  acutRelRb(header);
  if (made != RTNORM) return FALSE;
  resbuf* end = acutBuildList(RTDXF0, u"ENDBLK", 0);
  if (!end) return FALSE;
  const int ended = acdbEntMake(end);
  acutRelRb(end);
  // For the end of a block the host answers RTKWORD instead of RTNORM and holds the final block
  // name ready as input. It must be fetched at once with acedGetInput and is then looked up in the
  // table.
  if (ended != RTKWORD) return FALSE;
  WCHAR name[512] = u"";
  if (acedGetInput(name, 512) != RTNORM) return FALSE;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!db || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return FALSE;
  const bool found = table->getAt(name, out) == Acad::eOk;
  table->close();
  return found;
}

BOOL GetBlockInsertionPoint(AcDbObjectId id, AcGePoint3d& out) {
  OV4_TRACE();
  auto* ref = open_as<AcDbBlockReference>(id);
  if (!ref) return FALSE;
  out = ref->position();
  ref->close();
  return TRUE;
}

BOOL GetBlockInsertionPoint(AcDbObjectId id, ads_point out) {
  OV4_TRACE();
  AcGePoint3d p;
  if (!GetBlockInsertionPoint(id, p)) return FALSE;
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
  return TRUE;
}

BOOL IsObjectThisType(AcDbObjectId id, AcRxClass* cls) {
  OV4_TRACE();
  // PickSingleObjectOfType depends on this: it passes null as the second class, which must match
  // nothing.
  if (!cls) return FALSE;
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  const bool is = obj->isKindOf(cls);
  obj->close();
  return is;
}

CString GetObjectEntityType(AcDbObjectId id) {
  OV4_TRACE();
  ads_name ent;
  if (acdbGetAdsName(ent, id) != Acad::eOk) return CString();
  CResbufPtr list(acdbEntGet(ent));
  for (resbuf* rb = list.Get(); rb; rb = rb->rbnext)
    if (rb->restype == 0) return CString(rb->resval.rstring ? rb->resval.rstring : u"");
  return CString();
}

CString GetEntityLayerName(AcDbObjectId id) {
  OV4_TRACE();
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return CString();
  CString layer = ent->layer();
  ent->close();
  return layer;
}

// Returns -1 for an entity that does not open, because 0 and 256 are real answers, by block and by
// layer.
int GetEntityColorIndex(AcDbObjectId id) {
  OV4_TRACE();
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return -1;
  const int color = ent->colorIndex();
  ent->close();
  return color;
}

CString GetHandleString(AcDbObjectId id) {
  OV4_TRACE();
  // A 64-bit handle has at most 16 hexadecimal digits, plus the terminator.
  WCHAR buffer[17] = u"";
  id.handle().getIntoAsciiBuffer(buffer, 17);
  return CString(buffer);
}

AcDbObjectId GetObjectIdFromHandle(const WCHAR* handle) {
  OV4_TRACE();
  ads_name ent;
  AcDbObjectId id;
  if (!handle || acdbHandEnt(handle, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk || !id.isValid())
    return AcDbObjectId();
  AcDbObject* obj = nullptr;
  // An erased object does not open: its handle names nothing.
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  const bool erased = obj->isErased();
  obj->close();
  return erased ? AcDbObjectId() : id;
}

// TRUE says only that the object opened. For an object of another class code is 0 and name is left
// as it was, so the two results must be judged together.
BOOL GetEnvironmentStorageName(const AcDbObjectId& id, CString& name, int& code) {
  code = 0;
  AcDbObject* obj = nullptr;
  if (id.isNull() || acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  if (auto* environment = COV4EnvironmentStorage::cast(obj)) {
    name = environment->GetName();
    code = environment->GetCode();
  }
  obj->close();
  return TRUE;
}

BOOL GetEnvironmentStorageName(int code, CString& name, AcDbObjectId& out) {
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary(AcDb::kForRead, false);
  if (!dict) return FALSE;
  BOOL found = FALSE;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done() && !found; it->next()) {
    AcDbObject* obj = nullptr;
    // Skipping an entry still advances the iterator, since that happens in the loop header. After
    // a match the header's condition ends the walk, once the object has been closed.
    if (it->getObject(obj, AcDb::kForRead) != Acad::eOk) continue;
    if (auto* environment = COV4EnvironmentStorage::cast(obj); environment && environment->GetCode() == code) {
      name = environment->GetName();
      out = it->objectId();
      found = TRUE;
    }
    obj->close();
  }
  // The iterator is deleted before the dictionary it walks is closed.
  delete it;
  dict->close();
  return found;
}

namespace {
// One search for different symbol tables: the getter passed in chooses the table. The record comes
// back open in the requested mode and the caller must close it; null means no match or no working
// database.
template <class Record, class Table>
Record* open_named_record(Acad::ErrorStatus (AcDbDatabase::*getTable)(Table*&, AcDb::OpenMode), const WCHAR* name,
                          AcDb::OpenMode mode) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  Table* table = nullptr;
  if (!db || !name || (db->*getTable)(table, AcDb::kForRead) != Acad::eOk) return nullptr;
  const AcDbObjectIdArray records = table->recordIds();
  table->close();
  for (const AcDbObjectId& id : records) {
    Record* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
    const bool match = u16icmp(rec->getName(), name) == 0;
    rec->close();
    // The name is read with the record open for read, and only a match is opened again in the
    // caller's mode. If that fails, the search goes on, because a table can hold several records
    // of one name.
    if (match && acdbOpenObject(rec, id, mode) == Acad::eOk) return rec;
  }
  return nullptr;
}
}  // namespace

AcDbViewportTableRecord* GetCurrentAcadView(AcDb::OpenMode mode) {
  OV4_TRACE();
  // Several viewport records can bear the name "*ACTIVE" when the screen is tiled; the first that
  // opens is taken.
  return open_named_record<AcDbViewportTableRecord>(&AcDbDatabase::getViewportTable, u"*ACTIVE", mode);
}

AcDbViewTableRecord* GetAcadView(const WCHAR* name) {
  OV4_TRACE();
  return open_named_record<AcDbViewTableRecord>(&AcDbDatabase::getViewTable, name, AcDb::kForRead);
}

// ---- Command-line and interaction helpers -------------------------------------------------------
BOOL GetActiveCommandName(CString& out) {
  OV4_TRACE();
  ACHAR* name = nullptr;
  if (acedGetCommandForDocument(curDoc(), name) != Acad::eOk) return FALSE;
  out = name ? name : u"";
  acutDelString(name);
  return TRUE;
}

// Tells commands with dialogs from their command-line forms by the hyphen: a registered "-LAYER"
// gives FALSE, "LAYER" gives TRUE. A null or empty name, an unknown command or a missing command
// stack counts as interactive.
BOOL IsInteractiveCommandName(const WCHAR* name) {
  OV4_TRACE();
  if (!name || !*name) return TRUE;
  auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(u"ACAD_REGISTERED_COMMANDS"));
  if (!stack) return TRUE;
  if (!stack->lookupLocalCmd(name) && !stack->lookupGlobalCmd(name)) return TRUE;
  CString trimmed = name;
  trimmed.Trim();
  return trimmed.Find(u'-') < 0;
}

BOOL IsInteractiveCommand() {
  OV4_TRACE();
  CString name;
  if (!GetActiveCommandName(name)) return FALSE;
  return IsInteractiveCommandName(name);
}

// Removes the four signs in whatever order and number they lead the text, so "._-LAYER" becomes
// "LAYER". RunAcadCommand is stricter and drops each of its prefixes at most once.
void StripCommandPrefix(CString& text) {
  OV4_TRACE();
  while (!text.IsEmpty() && (text[0] == u'_' || text[0] == u'.' || text[0] == u'-' || text[0] == u'*')) text.Delete(0, 1);
}

namespace {
// The raytrace layout is the current one: the active layout is the one named by string 5001.
bool raytrace_layout_current() {
  resbuf rb{};
  if (acedGetVar(u"CTAB", &rb) != RTNORM || rb.restype != RTSTR) return false;
  const bool current = rb.resval.rstring && u16icmp(rb.resval.rstring, ov4_string(5001)) == 0;
  // The host allocates the text of a string variable for the caller, so it is freed here after the
  // comparison.
  acutDelString(rb.resval.rstring);
  return current;
}
}  // namespace

bool OV4IsEscapeKeyMessage(const MSG& msg) {
  const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR ||
                   msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP;
  return key && msg.wParam == VK_ESCAPE;
}

BOOL PumpWaitingMessages() {
  OV4_TRACE();
  // At most 50 messages are handled per call, so a steady stream of them cannot keep the caller
  // from its work. The short sleep afterwards gives other threads time.
  for (int i = 0; i < 50; ++i) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // Only the Escape key stops the wait: other messages carry 27 as a command id or key flags.
    if (OV4IsEscapeKeyMessage(msg) && raytrace_layout_current()) return FALSE;
  }
  Sleep(2);
  return TRUE;
}

// Calls a Lisp function by its name, which the host expects as the first buffer with the arguments
// linked behind it. The caller releases both the result and its own arguments. Null stands for a
// failed call as well as for one that returned nothing.
resbuf* InvokeLisp(const CNKTString& function, resbuf* arguments) {
  OV4_TRACE();
  resbuf* head = acutNewRb(RTSTR);
  if (!head) {
    acutPrintf(u"kiSWEEP: Unable to allocate buffer\n");
    return nullptr;
  }
  head->resval.rstring = DuplicateAcutString(function);
  if (!head->resval.rstring) {
    acutPrintf(u"kiSWEEP: Unable to allocate string\n");
    acutRelRb(head);
    return nullptr;
  }
  head->rbnext = arguments;
  resbuf* result = nullptr;
  const int r = acedInvoke(head, &result);
  head->rbnext = nullptr;  // the arguments stay the caller's
  acutRelRb(head);
  if (r == RTNORM && result) return result;
  acutRelRb(result);
  return nullptr;
}

BOOL PromptForNamedView(CString& name) {
  OV4_TRACE();
  COV4ScriptingMgr prompt;
  prompt.SetPrompt(ov4_string(70901));
  CString typed;
  if (!prompt.GetString(typed)) return FALSE;
  // The view is opened only to prove that it exists, and closed at once. name is changed only
  // then; an unknown name produces a message and FALSE, not a second prompt.
  if (AcDbViewTableRecord* view = GetAcadView(typed)) {
    view->close();
    name = typed;
    return TRUE;
  }
  acutPrintf(u"\n%s\n", static_cast<const WCHAR*>(ov4_string(70902)));
  return FALSE;
}

BOOL PickSingleObjectOfTwoTypes(AcRxClass* a, AcRxClass* b, AcDbObjectId& out) {
  OV4_TRACE();
  // The pick is made in the drawing, so the keyboard focus is moved there from whichever window
  // started it.
  if (HWND view = adsw_acadDocWnd()) SetFocus(view);
  COV4ObjectCollection one;
  if (!one.SelectOne(TRUE)) return FALSE;
  const AcDbObjectId id = one.GetAt(0);
  // The type is tested after the selection, so an object of the wrong kind ends the call with
  // FALSE. An object already selected is tested in the same way.
  if (!IsObjectThisType(id, a) && !IsObjectThisType(id, b)) return FALSE;
  out = id;
  return TRUE;
}

BOOL PickSingleObjectOfType(AcRxClass* cls, AcDbObjectId& out) { return PickSingleObjectOfTwoTypes(cls, nullptr, out); }

namespace {
// The display preferences through the application's automation object; raises _com_error.
IAcadPreferencesDisplay* display_preferences() {
  CWinApp* winApp = acedGetAcadWinApp();
  IDispatch* disp = winApp ? winApp->GetIDispatch(FALSE) : nullptr;
  if (!disp) _com_issue_error(E_POINTER);
  IAcadApplication* app = nullptr;
  HRESULT hr = disp->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
  if (FAILED(hr) || !app) _com_issue_error(FAILED(hr) ? hr : E_POINTER);
  IAcadPreferences* prefs = nullptr;
  hr = app->get_Preferences(&prefs);
  // Each interface is released as soon as the next one has been requested and before the result is
  // checked, so an error raised below leaves no reference behind. The caller releases the
  // interface that is returned.
  app->Release();
  if (FAILED(hr) || !prefs) _com_issue_error(FAILED(hr) ? hr : E_POINTER);
  IAcadPreferencesDisplay* display = nullptr;
  hr = prefs->get_Display(&display);
  prefs->Release();
  if (FAILED(hr) || !display) _com_issue_error(FAILED(hr) ? hr : E_POINTER);
  return display;
}
}  // namespace

void SetScrollbarVisibility(BOOL visible) {
  OV4_TRACE();
  try {
    IAcadPreferencesDisplay* display = display_preferences();
    // Automation's true is -1, not 1, so a BOOL cannot be handed over directly.
    const HRESULT hr = display->put_DisplayScrollBars(visible ? VARIANT_TRUE : VARIANT_FALSE);
    display->Release();
    if (FAILED(hr)) _com_issue_error(hr);
  } catch (const _com_error& e) {
    acutPrintf(u"Error: %s", e.ErrorMessage().c_str());
  }
}

BOOL GetScrollbarVisibility(BOOL* visible) {
  OV4_TRACE();
  try {
    IAcadPreferencesDisplay* display = display_preferences();
    VARIANT_BOOL shown = VARIANT_FALSE;
    const HRESULT hr = display->get_DisplayScrollBars(&shown);
    // Released before the result is checked, because raising the error would skip a later release.
    display->Release();
    if (FAILED(hr)) _com_issue_error(hr);
    if (visible) *visible = shown == VARIANT_TRUE;
    return TRUE;
  } catch (const _com_error& e) {
    acutPrintf(u"Error: %s", e.ErrorMessage().c_str());
    return FALSE;
  }
}

// Does nothing, so calls to it have no audible effect.
void DebugBeep(int, int) {}

// ---- Layouts and the parallel view --------------------------------------------------------------
CString GetModelSpaceLayoutName() {
  OV4_TRACE();
  AcDbDatabase* db = curDoc() ? curDoc()->database() : nullptr;
  AcDbDictionary* nod = nullptr;
  // The name returned when the drawing or its layout dictionary is not available.
  CString name = u"Model";
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return name;
  AcDbObjectId dictId;
  const bool has = nod->getAt(u"ACAD_LAYOUT", dictId) == Acad::eOk;
  nod->close();
  auto* dict = has ? open_as<AcDbDictionary>(dictId) : nullptr;
  if (!dict) return name;
  for (const auto& [key, id] : dict->entries()) {
    auto* layout = open_as<AcDbLayout>(id);
    if (!layout) continue;
    if (layout->modelType()) {
      const ACHAR* n = nullptr;
      layout->getLayoutName(n);
      // The pointer leads to text held by the layout, so it is copied before the layout is closed.
      name = n;
    }
    layout->close();
  }
  dict->close();
  return name;
}

CTempSwitchToModel::CTempSwitchToModel() {
  OV4_TRACE();
  // The lock covers only the switch and ends with the constructor. If it fails, m_previous stays
  // empty and the destructor restores nothing.
  CAcadDocLock lock;
  if (lock.Failed()) return;
  AcApLayoutManager* m = COV4::LayoutManager();
  const ACHAR* active = m ? m->findActiveLayout(true) : nullptr;
  m_previous = active ? active : u"";
  const CString model = GetModelSpaceLayoutName();
  if (m_previous.CompareNoCase(model) == 0) return;
  if (m) m->setCurrentLayout(model);
}

CTempSwitchToModel::~CTempSwitchToModel() {
  OV4_TRACE();
  // No switch back is needed when the earlier layout was the model layout itself. The name is
  // asked for again, as it belongs to the drawing that is current now.
  if (m_previous.IsEmpty() || m_previous.CompareNoCase(GetModelSpaceLayoutName()) == 0) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  if (AcApLayoutManager* m = COV4::LayoutManager()) m->setCurrentLayout(m_previous);
}

BOOL IsObjectInBlock(AcDbObject* object) {
  OV4_TRACE();
  auto* ent = object ? AcDbEntity::cast(object) : nullptr;
  if (!ent || ent->blockId().isNull()) return FALSE;
  AcApLayoutManager* m = COV4::LayoutManager();
  if (!m) return FALSE;
  // The model layout by its name in this drawing: it need not be called "Model".
  const CString modelName = GetModelSpaceLayoutName();
  auto* layout = open_as<AcDbLayout>(m->findLayoutNamed(modelName, ent->database()));
  if (!layout) return FALSE;
  const AcDbObjectId modelSpace = layout->getBlockTableRecordId();
  layout->close();
  // Everything outside model space counts as being in a block, and that includes entities drawn
  // directly on a paper layout.
  return ent->blockId() != modelSpace;
}

BOOL IsObjectIdInBlock(AcDbObjectId id) {
  OV4_TRACE();
  AcDbObject* obj = nullptr;
  if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) return FALSE;
  const BOOL in = IsObjectInBlock(obj);
  obj->close();
  return in;
}

BOOL DeleteEntity(AcDbObjectId id) {
  OV4_TRACE();
  // Declared before the lock, so it is destroyed after it: the lock is released first, and the
  // earlier layout is then restored under a lock of its own.
  CTempSwitchToModel model;
  CAcadDocLock lock;
  if (lock.Failed() || id.isNull() || !id.isValid()) return FALSE;
  AcDbObject* obj = nullptr;
  // Tests that the entity can be changed and is not erased. The second matters because acdbEntDel
  // toggles: applied to an erased entity it would bring it back. The object is closed first, as
  // the call opens it itself.
  if (acdbOpenAcDbObject(obj, id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  obj->close();
  ads_name ent;
  if (acdbGetAdsName(ent, id) != Acad::eOk || acdbEntDel(ent) != RTNORM) return FALSE;
  return TRUE;
}

namespace {
int g_parallelViewNesting = 0;
int g_parallelViewGuards = 0;  // raised with the nesting, read by nobody

// Runs a command: inside a command through acedCmd with the given answers, else as a synchronous
// command string.
void run_view_command(std::initializer_list<const WCHAR*> answers, const WCHAR* commandString) {
  if (COV4::InCommand()) {
    CResbufPtr list;
    for (const WCHAR* a : answers) {
      resbuf* rb = list.Append(RTSTR);
      if (rb) rb->resval.rstring = acutNewString(a);
    }
    // Append leaves ownership open; with this call the list and its strings are released when the
    // holder goes.
    list.Own();
    acedCmd(list);
  } else {
    SendCommandToAcadCOM(commandString);
  }
}

// Tells whether the view looks straight down the world's z axis. VIEWDIR is given in the user
// coordinate system, so it is first turned into world coordinates.
bool world_plan_view() {
  resbuf dir{};
  if (acedGetVar(u"VIEWDIR", &dir) != RTNORM) return false;
  resbuf ucs{}, wcs{};
  ucs.restype = wcs.restype = RTSHORT;
  ucs.resval.rint = 1;
  wcs.resval.rint = 0;
  ads_point w;
  // The 1 marks the vector as a direction, so the shift between the two origins is left out.
  if (acedTrans(dir.resval.rpoint, &ucs, &wcs, 1, w) != RTNORM) return false;
  const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (len == 0) return false;
  const double tol = 1e-10;
  // Only the direction matters: (0, 0, 5) is scaled to (0, 0, 1) and passes, while a view from
  // below gives -1 for z and fails.
  return std::abs(w[0] / len) <= tol && std::abs(w[1] / len) <= tol && std::abs(w[2] / len - 1) <= tol;
}
}  // namespace

int CAcadGetParallelView::NestingCount() { return g_parallelViewNesting; }

// Acts only if the user setting is on. Guards can be nested: each is counted, but only the
// outermost changes the view, so the user is not asked again by an inner one.
CAcadGetParallelView::CAcadGetParallelView(BOOL planWanted) {
  OV4_TRACE();
  if (GetUserDWORDValue(u"SwitchToPlanViewAlways", 0) == 0) return;
  m_counted = true;
  ++g_parallelViewGuards;
  if (++g_parallelViewNesting != 1) return;
  resbuf mode{};
  // The lowest bit of VIEWMODE tells that perspective is on.
  const bool perspective = acedGetVar(u"VIEWMODE", &mode) == RTNORM && (mode.resval.rint & 1);
  if (perspective) {
    // If a plan view is wanted and the user agrees, the work is done. If the user refuses, or the
    // view is a plan view already, perspective is still turned off, since the guard promises a
    // parallel view.
    if (planWanted && !world_plan_view() && SwitchToPlanView()) return;
    TurnPerspectiveOff();
    return;
  }
  if (planWanted && !world_plan_view()) SwitchToPlanView();
}

CAcadGetParallelView::~CAcadGetParallelView() {
  OV4_TRACE();
  // The view the guard saved stays as it is: the user picked in the view it gave.
  if (m_counted) --g_parallelViewNesting;
}

// Asks the user first and returns FALSE without touching the view if refused. The view is saved
// before the command, while it is still the old one.
BOOL CAcadGetParallelView::SwitchToPlanView() {
  OV4_TRACE();
  CWnd* frame = acedGetAcadFrame();
  if (!g_pOV4 || g_pOV4->MessageBoxW(frame ? frame->m_hWnd : nullptr, 2010, 14, MB_ICONQUESTION | MB_YESNO) != IDYES)
    return FALSE;
  SaveCurrentView();
  run_view_command({u"_.plan", u""}, u"_.plan  ");
  m_changed = TRUE;
  return TRUE;
}

BOOL CAcadGetParallelView::TurnPerspectiveOff() {
  OV4_TRACE();
  SaveCurrentView();
  // The first empty answer ends the object selection, the last one ends the command. In the string
  // form the blanks do the same.
  run_view_command({u"_.dview", u"", u"_o", u""}, u"_.dview _o  ");
  m_changed = TRUE;
  return TRUE;
}

BOOL CAcadGetParallelView::SaveCurrentView() {
  OV4_TRACE();
  // Typed, the line break enters the name; as an answer the name stands alone.
  const std::u16string name = u16format(u"ov4planswitch_%d", m_number);
  const std::u16string command = u16format(u"_.-view _s ov4planswitch_%d\n", m_number);
  run_view_command({u"_.-view", u"_S", name.c_str()}, command.c_str());
  return TRUE;
}

// Offers the floors as keywords and turns the choice into an elevation in drawing units. A scale
// of 0 is refused at the start because it is the divisor at the end.
BOOL PickFloorElevation(const COV4FloorLevels& floors, double& elevation) {
  OV4_TRACE();
  if (!floors.elevation || floors.metresPerUnit == 0) return FALSE;
  COV4ScriptingMgr prompt;
  // Each option carries its floor's number: lower floors are -1, -2, ... in the storage.
  std::vector<int> numbers;
  for (int floor = -floors.lowerFloors; floor <= floors.upperFloors; ++floor) {
    // There is no floor 0. With two lower and three upper floors the options are -2, -1, 1, 2 and
    // 3, so index 2 means floor 1; the numbers list makes that translation.
    if (floor == 0) continue;
    const std::u16string keyword = u16format(u"%d", floor);
    prompt.AddOption(keyword.c_str(), keyword.c_str());
    numbers.push_back(floor);
  }
  CString list;
  prompt.GetOptionList(list);
  const std::u16string text = u16format(u"%s %s: ", static_cast<const WCHAR*>(ov4_string(50880)),
                                        static_cast<const WCHAR*>(list));
  prompt.SetPrompt(text.c_str());
  int index = -1;
  if (!prompt.GetOption(index) || index < 0 || index >= int(numbers.size())) return FALSE;
  // A height of 3 with 0.001 metres per unit gives 3 / 0.001 = 3000 drawing units.
  elevation = floors.elevation(numbers[size_t(index)], floors.user) / floors.metresPerUnit;
  return TRUE;
}

CTempIgnoreDocumentChanges::CTempIgnoreDocumentChanges() {
  if (COv4AcToolkit* t = ov4ac_toolkit()) t->IgnoreAllDocumentChanges(1);
}
// The toolkit is asked for again instead of being remembered, so the guard copes with one that has
// gone in the meantime.
CTempIgnoreDocumentChanges::~CTempIgnoreDocumentChanges() {
  if (COv4AcToolkit* t = ov4ac_toolkit()) t->IgnoreAllDocumentChanges(0);
}

// Sets the request for the lifetime of the object, so it is cleared on each way out of the
// caller's scope. Without the application object or its toolkit both ends do nothing.
CTempToolkitRequest::CTempToolkitRequest() {
  if (COv4AcToolkit* t = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr) t->SetToolkitRequest(1);
}
CTempToolkitRequest::~CTempToolkitRequest() {
  if (COv4AcToolkit* t = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr) t->SetToolkitRequest(0);
}
