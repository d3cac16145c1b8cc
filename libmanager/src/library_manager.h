#pragma once
// The library manager: started with the path of a material, plant or lighting library, it installs
// the file into the user's library folder (asking first, and again before it replaces an older
// installed copy) and opens an Explorer window on the library inside the content libraries. It has
// no main window and ends when that is done. Its texts are 8-bit, in the ANSI code page.
#include <afxwin.h>

#include <string>

class CNKTStringTablePair;

// The namespace's content type of a library file by its extension (without regard to case): 0
// materials (mlib), 5 plants (plib), 1 lights (llib); -1 for anything else.
int LibraryContentType(const std::string& fileName);

class COV4LibManagerApp : public CWinApp {
 public:
  COV4LibManagerApp();
  ~COV4LibManagerApp() override;
  COV4LibManagerApp(const COV4LibManagerApp&) = delete;
  COV4LibManagerApp& operator=(const COV4LibManagerApp&) = delete;

  // Runs the whole program and answers FALSE: there is no message loop to enter.
  BOOL InitInstance() override;

  void ReadLanguageId();
  bool LoadStringTables();
  // The text of the id; "???" without string tables.
  std::string GetString(UINT id);
  // A message box without owner, captioned with text 95000.
  int ShowMessage(const std::string& text, UINT flags);
  // The library file named by the first argument, installed and opened.
  void InstallLibrary();
  bool ShowLibraryInExplorer(const std::string& fileName);

  int LanguageId() const { return m_nLanguageId; }

 private:
  int m_nLanguageId = 1033;
  CNKTStringTablePair* m_pStringTables = nullptr;
};
