// The content save dialog: where in the content namespace new content goes.
#include "ContentSaveDialog.h"

#include "NseTrace.h"
#include "Settings.h"

#include <ov4_nse3/ActiveShellView.h>

#include <win32/clipboard.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/kernel.h>
#include <win32/shlobj.h>
#include <win32/text.h>

#include <algorithm>

// Runs the common save dialog and follows, through its shell browser, where the user is in the
// content namespace. While the dialog is up, the folder and selection events each replace one
// remembered absolute item list, which the dialog owns. After it closes, GetSavedLocation turns
// that list and the typed name into a parse name. The base class only fetches shell objects from
// the running dialog; the derived class decides what to remember. The wrapper at the end keeps the
// dialog alive between Show and GetLocation, since the location is worked out only when asked for.
COV4SSBaseFileDialog::COV4SSBaseFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                           CWnd* parent)
    : CFileDialogA(open, defExt, fileName, flags, filter, parent) {}

IShellBrowser* COV4SSBaseFileDialog::GetBrowserInterface() {
  if (!m_hWnd) return nullptr;
  // In an Explorer-style dialog this object's window is a child of the common dialog, and it is
  // the parent that answers the browser message.
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return nullptr;
  return reinterpret_cast<IShellBrowser*>(::SendMessageW(frame, WM_GETISHELLBROWSER, 0, 0));
}

HRESULT COV4SSBaseFileDialog::GetSelectionObject(IDataObject** out, BOOL selectionOnly) {
  NSE_TRACE();
  return OV4ActiveViewItems(GetBrowserInterface(), selectionOnly, out);
}

HRESULT COV4SSBaseFileDialog::GetFolderViewObject(IFolderView** out) {
  return OV4ActiveViewFolderView(GetBrowserInterface(), out);
}

ITEMIDLIST* COV4SSBaseFileDialog::GetSelectionPidl(IDataObject* data) { return ovw::id_list_array_of_data(data, 0); }

// The numbers are not in order of release: NT 4 is 1 and Windows 2000 is 3, so compare them for
// equality, not with less or greater. A failed query counts as 6, like the newer systems.
int COV4SSBaseFileDialog::GetOSVer() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 6;
  if (info.dwMajorVersion == 4) {
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return info.dwMinorVersion == 0 ? 0 : info.dwMinorVersion == 10 ? 2 : 4;
    return 1;
  }
  if (info.dwMajorVersion == 5) return info.dwMinorVersion == 0 ? 3 : info.dwMinorVersion == 1 ? 5 : 6;
  return 6;
}

// ---- The content save dialog ------------------------------------------------------------------

namespace {

// The part after the last backslash without what follows its last dot.
std::string file_title(const std::string& path) {
  // The folder part goes first, so that a dot in a folder's name is not taken for an extension:
  // "a.b\Oak" gives "Oak", and "a\Oak.red.x" gives "Oak.red".
  const size_t slash = path.rfind('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return lstrcmpiW(ansi_to_utf16(a).c_str(), ansi_to_utf16(b).c_str()) == 0;
}

}  // namespace

COV4ContentSaveFileDialog::COV4ContentSaveFileDialog(const char* fileName, CWnd* parent)
    : COV4SSBaseFileDialog(FALSE, nullptr, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "OV4 Content (*.*)|*.*||",
                           parent) {
  SetUserDWORDValue(u"IEISupport", 0);
}

COV4ContentSaveFileDialog::~COV4ContentSaveFileDialog() {
  ILFree(m_remembered);
  SetUserDWORDValue(u"IEISupport", 1);
}

// Takes over the list and frees the one held before. A null list changes nothing, so a failed
// lookup keeps the last good place. Never pass m_remembered itself: it would be freed and then
// kept.
void COV4ContentSaveFileDialog::remember(LPITEMIDLIST list) {
  if (!list) return;
  ILFree(m_remembered);
  m_remembered = list;
}

bool COV4ContentSaveFileDialog::remembered_is_folder() const {
  if (!m_remembered) return false;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return false;
  // In and out: the bits set on entry say which attributes are asked for, and those that apply are
  // left set on return.
  SFGAOF attributes = SFGAO_FOLDER;
  // The remembered list is absolute, so the desktop folder, the root of the namespace, is the one
  // to ask.
  LPCITEMIDLIST one = m_remembered;
  const bool folder = SUCCEEDED(desktop->GetAttributesOf(1, &one, &attributes)) && (attributes & SFGAO_FOLDER);
  desktop->Release();
  return folder;
}

BOOL COV4ContentSaveFileDialog::OnInitDialog() {
  NSE_TRACE();
  COV4SSBaseFileDialog::OnInitDialog();
  // The folder first shown is given as a parse name.
  std::u16string folder = ansi_to_utf16(GetInitialDir());
  if (IShellFolder* desktop = nullptr; !folder.empty() && SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
    LPITEMIDLIST list = nullptr;
    // A name that does not parse leaves nothing remembered until the first folder or selection
    // event supplies a place.
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, folder.data(), nullptr, &list, nullptr))) remember(list);
    desktop->Release();
  }
  return TRUE;
}

void COV4ContentSaveFileDialog::OnFileNameChange() {
  NSE_TRACE();
  IDataObject* data = nullptr;
  if (FAILED(GetSelectionObject(&data, TRUE)) || !data) return;
  // The list is a copy of its own, so the data object can be released before the list is used.
  LPITEMIDLIST item = GetSelectionPidl(data);
  data->Release();
  if (!item) return;
  LPITEMIDLIST kept = m_remembered;
  // The new item is put in place before the old is freed, because remembered_is_folder looks only
  // at m_remembered. Afterwards exactly one of the two lists is freed: the new one if it is a
  // folder, else the old one.
  m_remembered = item;
  // A folder clicked on is no place by itself: the place stays what it was.
  if (remembered_is_folder()) {
    m_remembered = kept;
    ILFree(item);
    return;
  }
  ILFree(kept);
}

void COV4ContentSaveFileDialog::OnFolderChange() {
  NSE_TRACE();
  IFolderView* view = nullptr;
  if (SUCCEEDED(GetFolderViewObject(&view)) && view) {
    IPersistFolder2* persist = nullptr;
    LPITEMIDLIST folder = nullptr;
    if (SUCCEEDED(view->GetFolder(IID_IPersistFolder2, reinterpret_cast<void**>(&persist))) && persist) {
      if (FAILED(persist->GetCurFolder(&folder))) folder = nullptr;
      persist->Release();
    }
    view->Release();
    if (folder) {
      // Ownership passes on here: GetCurFolder allocated the list, and remember keeps it without a
      // copy.
      remember(folder);
      return;
    }
  }
  // Failing that, the folder of the first item in view.
  IDataObject* data = nullptr;
  if (FAILED(GetSelectionObject(&data, FALSE)) || !data) return;
  LPITEMIDLIST item = GetSelectionPidl(data);
  data->Release();
  if (!item) return;
  // A zero length ends an ID list, so clearing the last ID's length turns the item's list into
  // that of its folder. An empty list has no last ID to cut.
  if (item->mkid.cb) ILFindLastID(item)->mkid.cb = 0;
  remember(item);
}

BOOL COV4ContentSaveFileDialog::OnFileNameOK() { return COV4SSBaseFileDialog::OnFileNameOK(); }

// With the item "Lib\Wood\Oak" remembered, typing "oak" leaves the text alone and typing "Pine"
// gives "Lib\Wood\Pine". With the folder "Lib\Wood" remembered, typing "Pine" gives the same, as
// nothing is cut before the name is added.
void COV4ContentSaveFileDialog::BuildSavedPath(std::string& text) {
  if (!m_remembered) return;
  const std::string typed = file_title(GetPathName());
  const std::string current = file_title(text);
  const bool folder = remembered_is_folder();
  if (!folder && same_ignoring_case(typed, current)) return;  // the existing item was chosen
  if (!folder) {
    const size_t slash = text.rfind('\\');
    text = slash == std::string::npos ? std::string() : text.substr(0, slash);
  }
  text += '\\';
  text += typed;
}

std::string COV4ContentSaveFileDialog::GetSavedLocation() {
  std::string text;
  if (!m_remembered) return text;
  text = utf16_to_ansi(DisplayNameOfPidl(m_remembered, SHGDN_FORPARSING).Wide());
  // Limits the parse name alone; the backslash and typed name that BuildSavedPath adds come on
  // top.
  if (text.size() > MAX_PATH) text.resize(MAX_PATH);
  BuildSavedPath(text);
  return text;
}

namespace {

class ContentSaveDialog final : public INseContentSaveDialog {
 public:
  BOOL Show(CWnd* parent, const WCHAR* folder, const WCHAR* fileName) override {
    // The dialog object outlives DoModal on purpose: GetLocation reads its remembered list and
    // path name afterwards.
    m_dialog = std::make_unique<COV4ContentSaveFileDialog>(utf16_to_ansi(fileName ? fileName : u"").c_str(), parent);
    m_dialog->SetInitialDir(utf16_to_ansi(folder ? folder : u"").c_str());
    return m_dialog->DoModal() == IDOK;
  }
  CNKTString GetLocation() override {
    return m_dialog ? CNKTString(ansi_to_utf16(m_dialog->GetSavedLocation()).c_str()) : CNKTString();
  }

 private:
  std::unique_ptr<COV4ContentSaveFileDialog> m_dialog;
};

}  // namespace

std::unique_ptr<INseContentSaveDialog> MakeNseContentSaveDialog() { return std::make_unique<ContentSaveDialog>(); }
