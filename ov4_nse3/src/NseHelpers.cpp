// Helpers the extension's parts share.
#include "NseHelpers.h"

#include "MyOv3Toolkit.h"
#include "PidlMgr.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <ov3objects/document.h>
#include <ov3objects/plant.h>

#include <afxwin.h>
#include <win32/clipboard.h>
#include <win32/htmlhelp.h>
#include <win32/id_list_array.h>
#include <win32/messagebox.h>
#include <win32/send_timeout.h>
#include <win32/shobjidl.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstring>
#include <string>

// Whether the entry is a plant is read from the last item alone, but the library and the path
// inside it need the whole list, so `list` must hold the parents as well. `out` must have room for
// the 259 characters asked for and their ending zero.
BOOL GetBotanicalName(LPCITEMIDLIST list, WCHAR* out) {
  CPidlMgr pidls;
  LPCITEMIDLIST last = pidls.GetLastItem(list);
  // The signature is tested before the library type is read: an item of another namespace holds
  // other data where this one keeps its type.
  if (!out || !last || !pidls.IsOV4Pidl(last) || pidls.GetLibraryType(last) != LT_PLANTS) return FALSE;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!pidls.GetLibraryNameAndPath(list, library, path)) return FALSE;
  COv3Doc document;
  COv3Plant plant(&document);
  plant.SetLibrary(library);
  plant.SetName(path);
  if (!plant.GetInfo()) return FALSE;
  return plant.BotanicalName(out, 259) ? TRUE : FALSE;
}

void DisplayError(CWnd* parent, int captionId, int textId) {
  const CNKTString caption = theApp.GetNSEString(captionId);
  const CNKTString text = theApp.GetNSEString(textId);
  MessageBoxW(parent ? parent->GetSafeHwnd() : nullptr, text.Wide(), caption.Wide(), MB_OK | MB_ICONERROR);
}

LPITEMIDLIST NseSingleItemOfIdListArray(const BYTE* block, SIZE_T size) {
  if (ovw::id_list_array_count(block, size) != 1) return nullptr;
  return ovw::id_list_array_item(block, size, 0);
}

LPITEMIDLIST GetSelectedPidl(HWND cabinet) {
  // The browser pointer comes back without a reference of its own, so it is not released below,
  // unlike the view and the data object. It is an address in the process that owns the window and
  // means nothing in another one. The timeout keeps a hung window from blocking the caller.
  DWORD_PTR answer = 0;
  if (!cabinet || !SendMessageTimeoutW(cabinet, WM_GETISHELLBROWSER, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) || !answer)
    return nullptr;
  auto* browser = reinterpret_cast<IShellBrowser*>(answer);
  IShellView* view = nullptr;
  if (FAILED(browser->QueryActiveShellView(&view)) || !view) return nullptr;
  IDataObject* data = nullptr;
  const HRESULT hr = view->GetItemObject(SVGIO_SELECTION, IID_IDataObject, reinterpret_cast<void**>(&data));
  view->Release();
  if (FAILED(hr) || !data) return nullptr;
  FORMATETC format = {CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  LPITEMIDLIST result = nullptr;
  if (SUCCEEDED(data->GetData(&format, &medium))) {
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      const SIZE_T size = GlobalSize(medium.hGlobal);
      if (const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
        // The block is gone once the medium is released, so the result has to be a list of its own
        // by then.
        result = NseSingleItemOfIdListArray(block, size);
        GlobalUnlock(medium.hGlobal);
      }
    }
    ReleaseStgMedium(&medium);
  }
  data->Release();
  return result;
}

CNKTString DisplayNameOfPidl(LPCITEMIDLIST list, DWORD flags) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return CNKTString();
  STRRET name{};
  WCHAR text[MAX_PATH] = {};
  // StrRetToBufW also frees the string when the folder allocated one for the name. If either call
  // fails, the text stays empty.
  if (SUCCEEDED(desktop->GetDisplayNameOf(list, flags, &name))) StrRetToBufW(&name, list, text, MAX_PATH);
  desktop->Release();
  return CNKTString(text);
}

BOOL OpenHelpTopic(const WCHAR* topic) {
  const CNKTString page = topic && *topic ? CNKTString(topic) + u".htm" : CNKTString(u"idh_welcome.htm");
  CNKTString root;
  CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kOv4PathsKey, u"ROOT", root);
  CNKTString file = NKTFormatPlain(u"%s\\Help\\OV4_%d.chm", root.Wide(), theApp.GetLanguageID());
  // With language 1031, for example, OV4_1031.chm is tried first and OV4_1033.chm after it.
  if (!NKTFileExists(file.Wide())) file = NKTFormatPlain(u"%s\\Help\\OV4_%d.chm", root.Wide(), 1033);
  if (!NKTFileExists(file.Wide())) return FALSE;
  // "::/" separates the help file from the page inside it. The viewer's answer is not looked at:
  // TRUE tells that a help file was found, not that the topic exists.
  HtmlHelpW(nullptr, (file + u"::/" + page).Wide(), HH_DISPLAY_TOPIC, 0);
  return TRUE;
}

namespace {
std::atomic<NseContentSaveDialogMaker> g_saveDialog{&MakeNseContentSaveDialog};

// The save dialog's file name: none when it holds a character no file name may hold.
std::u16string usable_file_name(const std::u16string& name) {
  return name.find_first_of(u"\\:*?\"<>|/") == std::u16string::npos ? name : std::u16string();
}
}  // namespace

void SetNseContentSaveDialogMaker(NseContentSaveDialogMaker maker) {
  g_saveDialog = maker ? maker : &MakeNseContentSaveDialog;
}

BOOL GetSavedLocation(CWnd* parent, int type, WCHAR* library, WCHAR* path) {
  // Read once, so each round of the loop below uses the same maker even if another one is set
  // meanwhile.
  const NseContentSaveDialogMaker maker = g_saveDialog;
  if (!maker || !library || !path) return FALSE;
  // The entry's path is split at its last backslash: "Trees\Oak" gives the folder "Trees" and the
  // name "Oak", while "Oak" alone gives an empty folder. Empty pieces are skipped when the start
  // folder is put together, so no doubled separator arises.
  const std::u16string given = path;
  const size_t slash = given.rfind(u'\\');
  const std::u16string folderPart = slash == std::u16string::npos ? std::u16string() : given.substr(0, slash);
  const std::u16string fileName = slash == std::u16string::npos ? given : given.substr(slash + 1);
  char rootPath[MAX_PATH * 2] = {};
  GetPathToContentRoot(rootPath, type);
  std::u16string folder = CNKTString(rootPath).Wide();
  for (const std::u16string& piece : {std::u16string(library), folderPart})
    if (!piece.empty()) folder += u"\\" + piece;
  CPidlMgr pidls;
  // Each round shows a new dialog with the first folder and name again. Only a cancelled dialog or
  // a usable place ends the loop, and the caller's buffers are written only in the second case.
  for (;;) {
    std::unique_ptr<INseContentSaveDialog> dialog = maker();
    if (!dialog || !dialog->Show(parent, folder.c_str(), usable_file_name(fileName).c_str())) return FALSE;
    // The place is read with the names used for parsing in English.
    CNKTRegistry registry;
    DWORD hide = 0;
    // A value that was absent must be absent again afterwards, not 0, so its presence is
    // remembered apart from its content. The location has to be read between the change and the
    // restoring.
    const bool hadHide = registry.ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings", hide);
    SetUserDWORDValue(u"HideEnglishStrings", 0);
    const CNKTString location = dialog->GetLocation();
    if (hadHide) SetUserDWORDValue(u"HideEnglishStrings", hide);
    else registry.DeleteValue(HKEY_CURRENT_USER, kNseSettingsKey, u"HideEnglishStrings");
    // TRUE lets a name that does not exist yet come back as a new entry's list, provided that its
    // folder can be parsed.
    LPITEMIDLIST chosen = pidls.GetPidlFromPath(location.Wide(), TRUE);
    LPITEMIDLIST last = chosen ? pidls.GetLastItem(chosen) : nullptr;
    if (!last || !pidls.IsOV4Pidl(last)) {
      pidls.Delete(chosen);
      DisplayError(parent, 120, 121);
      continue;
    }
    const MYOBJECTTYPE object = pidls.GetObjectType(last);
    // A content root names no library, so there would be nothing to save into.
    if (object == OT_ROOTFOLDER) {
      pidls.Delete(chosen);
      DisplayError(parent, 120, 123);
      continue;
    }
    WCHAR chosenLibrary[MAX_PATH] = {}, chosenPath[MAX_PATH] = {};
    pidls.GetLibraryNameAndPath(chosen, chosenLibrary, chosenPath);
    pidls.Delete(chosen);
    CMyOv3Toolkit* toolkit = theApp.GetToolkit();
    if (toolkit && toolkit->IsLibraryReadOnly(chosenLibrary, type)) {
      DisplayError(parent, 120, 122);
      continue;
    }
    // A folder's path ends in its separator already.
    std::u16string result = chosenPath;
    // With the name "Oak", the chosen folder "Trees\" gives "Trees\Oak" and a library itself,
    // whose inner path is empty, gives "Oak". A chosen entry "Trees\Elm" is kept as it is and
    // replaces the given name.
    if (object != OT_LEAF) result += fileName;
    lstrcpynW(library, chosenLibrary, MAX_PATH);
    lstrcpynW(path, result.c_str(), MAX_PATH);
    return TRUE;
  }
}
