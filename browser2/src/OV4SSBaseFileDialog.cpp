// The shell support library's file dialog over the window layer's open and save dialogs.
#include <browser2/OV4SSBaseFileDialog.h>

COV4SSBaseFileDialog::COV4SSBaseFileDialog(BOOL open, const WCHAR* defaultExtension, const WCHAR* fileName,
                                           DWORD flags, const WCHAR* filter, CWnd* parent)
    : m_open(open) {
  if (filter) {
    m_filter = filter;
    for (char16_t& c : m_filter)
      if (c == u'|') c = 0;
    // A filter without its closing "||" still ends its list.
    m_filter.append(2, u'\0');
  }
  // The window layer appends the default extension after a dot of its own.
  if (defaultExtension) m_extension = defaultExtension[0] == u'.' ? defaultExtension + 1 : defaultExtension;
  if (fileName) lstrcpynW(m_file, fileName, int(std::size(m_file)));
  m_ofn.lStructSize = sizeof(OPENFILENAMEW);
  m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = DWORD(std::size(m_file));
  m_ofn.lpstrDefExt = m_extension.empty() ? nullptr : m_extension.c_str();
  m_ofn.Flags = flags;
}

INT_PTR COV4SSBaseFileDialog::DoModal() {
  const BOOL chosen = m_open ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}

CString COV4SSBaseFileDialog::GetPathName() const { return CString(m_file); }
