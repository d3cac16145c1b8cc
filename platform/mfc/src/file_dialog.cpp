// The class library's file dialog: the window layer's explorer-style dialog with the library's hook,
// which makes the dialog's child window this object's and hands the dialog's notifications to it.
#include <afxdlgs.h>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {
// The dialog whose window the hook is about to meet (the innermost DoModal of the thread).
thread_local CFileDialog* t_opening = nullptr;
}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent, DWORD size, BOOL vistaStyle)
    : m_bOpenFileDialog(openFileDialog), m_bVistaStyle(vistaStyle) {
  m_pParentWnd = parent;
  m_ofn.lStructSize = size && size <= sizeof(OPENFILENAMEW) ? size : sizeof(OPENFILENAMEW);
  m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.lpfnHook = &CFileDialog::HookProc;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = DWORD(std::size(m_szFileName));
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = DWORD(std::size(m_szFileTitle));
  // The window layer puts a dot of its own before the default extension.
  if (defaultExtension) m_strDefExt = defaultExtension[0] == u'.' ? defaultExtension + 1 : defaultExtension;
  m_ofn.lpstrDefExt = m_strDefExt.empty() ? nullptr : m_strDefExt.c_str();
  if (fileName) lstrcpynW(m_szFileName, fileName, int(std::size(m_szFileName)));
  if (filter) {
    m_strFilter = filter;
    for (char16_t& c : m_strFilter)
      if (c == u'|') c = 0;
    // A filter without its closing "||" still ends its list.
    m_strFilter.append(2, u'\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  m_ofn.hwndOwner = owner;
  CFileDialog* outer = t_opening;
  t_opening = this;
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  t_opening = outer;
  // The frame took the child window with it.
  if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
  return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CFileDialog::HookProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CFileDialog* dialog = t_opening;
  if (!dialog || dialog->m_hWnd) return FALSE;
  // From here on the child's messages pass this object's message map first; this one has passed
  // the subclassing point already, so the handler is called here.
  if (!dialog->SubclassWindow(window)) return FALSE;
  return dialog->OnInitDialog();
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* notice = reinterpret_cast<OFNOTIFYW*>(lParam);
  if (!notice || notice->hdr.hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, result);
  LRESULT answer = 0;
  switch (notice->hdr.code) {
    case CDN_INITDONE: OnInitDone(); break;
    case CDN_SELCHANGE: OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: OnFolderChange(); break;
    case CDN_TYPECHANGE: OnTypeChange(); break;
    case CDN_FILEOK: answer = OnFileNameOK(); break;
    default: return CDialog::OnNotify(wParam, lParam, result);
  }
  if (result) *result = answer;
  return TRUE;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  const int slash = path.ReverseFind(u'\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}
