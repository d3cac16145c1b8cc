#pragma once
// The extension module's application object: its string tables, content dictionary, language and
// the debug box every part of the module reports through.
#include <nkt/string_table_pair.h>
#include <nkt/wide_string.h>

#include <afxwin.h>
#include <win32/shell.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CMyOv3Toolkit;

class COv4_nse3App : public CWinApp {
 public:
  COv4_nse3App();
  ~COv4_nse3App() override;
  COv4_nse3App(const COv4_nse3App&) = delete;
  COv4_nse3App& operator=(const COv4_nse3App&) = delete;

  // What the module does as it is loaded, before InitInstance: the logging switch, "IEISupport" 1,
  // and the parsing-name file copied from the installation to the temporary folder.
  void Construct();
  // Crash filter (in the shell's processes), resource check, toolkit host, language and strings.
  // FALSE without the installation's resources: the module does not load.
  BOOL InitInstance() override;
  int ExitInstance() override;
  int GetOSCode() const { return m_osCode; }
  // Reads the system's version again (the module reads it once, as it is made).
  void ReadOSCode();

  // The string of the extension's table (the user's language, else English). While no table is
  // loaded: a debug box and "???". The text stays valid while the module is loaded.
  const WCHAR* GetNSEString(int id);
  // The content translation dictionary; null when none is loaded.
  CNKTContentDictionary* GetTranslationDictionary() { return m_pDictionary.get(); }
  int GetLanguageID() const { return m_languageId; }
  // Reads "LanguageID" (user, else machine, which is then copied to the user); 1033 when neither.
  void ReadLanguageID();
  // Loads the string table pair and, for a language other than English, the content dictionary.
  BOOL LoadStringTable();
  BOOL AreStringsAvailable() const { return m_stringsAvailable; }
  void SetStringsAvailable(BOOL available) { m_stringsAvailable = available; }
  BOOL LocalizeWindow(HWND window);
  // A warning box titled "Orvista 4 NSE", shown only while "NKTDebug" is on.
  void DebugMessageBox(const WCHAR* text);

  // The absolute list of the namespace junction, recorded by the first root folder: null, the list
  // held and a list of the held one's size are ignored; the held list stays the application's.
  LPCITEMIDLIST GetPidlStem() const { return m_pidlStem; }
  void SetPidlStem(LPCITEMIDLIST list);
  // Frees the recorded list (the module is going).
  void ForgetPidlStem();

  // The owner window of the last folder view, answered only while it is still a window.
  HWND GetSafeLastCabinetWindow() const;
  void SetSafeLastCabinetWindow(HWND window) { m_lastCabinet = window; }

  // The toolkit host; made when the module starts.
  CMyOv3Toolkit* GetToolkit() { return m_pToolkit.get(); }
  void CreateToolkit();
  void DeleteToolkit();
  // Once per process: the toolkit's core with the installation's "bin" folder and the core strings
  // of the language, the plant previews' sky colour, and the theme when the process runs themed.
  void StartCore();
  bool IsCoreInitialised() const { return m_coreInitialised; }
  // Gives the toolkit's current document the scale of the current drawing's units: the UI
  // plug-in's when it is loaded and answers, else the user's "DefaultUnitsType" in metres.
  void SetDocumentScale();

 private:
  int m_osCode = 0;
  bool m_coreInitialised = false;
  std::unique_ptr<CMyOv3Toolkit> m_pToolkit;
  HWND m_lastCabinet = nullptr;
  LPITEMIDLIST m_pidlStem = nullptr;
  std::unique_ptr<CNKTStringTablePair> m_pStrings;
  std::unique_ptr<CNKTContentDictionary> m_pDictionary;
  int m_languageId = 1033;
  BOOL m_stringsAvailable = TRUE;
  // Texts handed out by GetNSEString, kept for the module's life (other modules hold the pointers).
  std::mutex m_textLock;
  std::deque<std::u16string> m_texts;
  std::unordered_map<int, const std::u16string*> m_latest;
};

extern COv4_nse3App theApp;

// The clipboard formats and window messages of the drag-and-drop exchange.
extern const UINT g_cfOv4Nse, g_cfShellIdList, g_cfPreferredDropEffect, g_cfFileContents, g_cfFileGroupDescriptor;
extern const UINT g_msgDragDropActivate, g_msgDragDropDeactivate;

// The system's code of a Windows version: 0, 2, 4 for the 9x family (minor 0, 10, other), 1 for
// NT 4, then 3, 5, 6 for minor 0, 1, other of later versions.
int NseOSCode(const OSVERSIONINFOW& version);

// The installation folder: the machine "ROOT" of the library paths, without trailing separators.
BOOL GetNseRootFolder(CNKTString& root);
