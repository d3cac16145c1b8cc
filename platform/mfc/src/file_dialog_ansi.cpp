// The 8-bit file dialog: its texts converted at the edges, the dialog itself the wide one.
#include <afxdlgs_ansi.h>

#include <win32/text.h>

namespace {
// Converts 8-bit texts to UTF-16 for the wide dialog and converts the chosen path back. File name,
// extension and title are all cut from that one converted path, each getter building on the one
// before. The wide temporaries passed to the base constructor may die afterwards because it copies
// them into its own members.
std::u16string wide(LPCSTR text) { return text ? ansi_to_utf16(text) : std::u16string(); }
}  // namespace

CFileDialogA::CFileDialogA(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                           CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension ? wide(defaultExtension).c_str() : nullptr,
                  fileName ? wide(fileName).c_str() : nullptr, flags, filter ? wide(filter).c_str() : nullptr, parent,
                  0, FALSE) {}

void CFileDialogA::SetInitialDir(LPCSTR folder) {
  m_initialDir = folder ? folder : "";
  // m_ofn keeps only a pointer, so the wide text lives in a member.
  m_initialDirWide = ansi_to_utf16(m_initialDir);
  m_ofn.lpstrInitialDir = m_initialDirWide.empty() ? nullptr : m_initialDirWide.c_str();
}

std::string CFileDialogA::GetPathName() const {
  const CString path = CFileDialog::GetPathName();
  return utf16_to_ansi(std::u16string_view(static_cast<LPCWSTR>(path)));
}

std::string CFileDialogA::GetFileName() const {
  const std::string path = GetPathName();
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CFileDialogA::GetFileExt() const {
  const std::string name = GetFileName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialogA::GetFileTitle() const {
  const std::string name = GetFileName();
  // Without a dot, rfind gives npos and the whole name stays; "a.tar.gz" gives "a.tar".
  return name.substr(0, name.rfind('.'));
}
