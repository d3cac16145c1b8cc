#pragma once
// The file dialog of an 8-bit build of the class library: the same dialog as CFileDialog, its texts
// given and read in the ANSI code page. The build has no Vista-style choice.
#include <afxdlgs.h>

#include <string>

class CFileDialogA : public CFileDialog {
 public:
  explicit CFileDialogA(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                        CWnd* parent = nullptr);

  // The folder the dialog first shows (m_ofn.lpstrInitialDir of the 8-bit build); empty: none.
  void SetInitialDir(LPCSTR folder);
  std::string GetInitialDir() const { return m_initialDir; }

  // The chosen path, its last part and that part's extension (without the dot), 8-bit.
  std::string GetPathName() const;
  std::string GetFileName() const;
  std::string GetFileExt() const;
  // The last part without its extension.
  std::string GetFileTitle() const;

 private:
  std::string m_initialDir;
  std::u16string m_initialDirWide;
};
