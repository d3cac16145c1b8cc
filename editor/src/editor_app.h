#pragma once
// The image editor's application: start-up (single instance, language, string tables, the core and
// the post-effect chain), the texts by id, help, and the process-wide effect chain with the image
// and host it works on.
#include <afxmdi.h>
#include <nkt/string_table_pair.h>
#include <nkt/wide_string.h>
#include <ov3objects/toolkit.h>

class COV4_EditorHost;
class COV4_EditorImage;
class COV4PlugInManager;

// The core's toolkit of this process: the core's dialogs are owned by the main window (the desktop
// while there is none), and status texts are not shown.
class COV4_EditorToolkit : public COv3Toolkit {
 public:
  HWND GetClientAppWindow() override;
  int StatusMessage(const WCHAR*) override { return 1; }
};

class COV4_EditorApp : public CWinApp {
  DECLARE_MESSAGE_MAP()
 public:
  COV4_EditorApp();
  ~COV4_EditorApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Opens the program's help at the topic ("idh_welcome.htm" when empty); false without a help file.
  bool ShowHelpTopic(const WCHAR* topic);
  // The text of the id: localized first, the English table for ids it lacks; "???" without tables.
  CNKTString GetString(UINT id);
  // A string resource of the program; one of the form "[n]" becomes the text of n up to its first
  // line feed (the prompt part of "prompt\ntooltip").
  CString GetResourcePrompt(UINT id);
  void LocalizeWindow(CWnd* window);
  void LocalizeMenu(HMENU menu);

  COV4PlugInManager* Manager() const { return m_pManager; }
  COV4_EditorImage* Image() const { return m_pImage; }
  COV4_EditorHost* Host() const { return m_pHost; }
  int LanguageId() const { return m_nLanguageId; }
  UINT OpenMessage() const { return m_nOpenMessage; }
  HICON SmallIcon() const { return m_hSmallIcon; }
  COV4_EditorToolkit& Toolkit() { return m_toolkit; }

 protected:
  void OnAppAbout();
  void OnHelp();
  void OnFilePrintSetup();
  void OnUpdateFileNew(CCmdUI* ui) { ui->Enable(FALSE); }

 private:
  // The image's window in front and the file handed to it; false when no other copy runs.
  bool HandOverToRunningCopy();
  void LoadLanguageId();
  void LoadStringTables();

  COV4_EditorToolkit m_toolkit;
  COV4_EditorHost* m_pHost = nullptr;
  COV4_EditorImage* m_pImage = nullptr;
  COV4PlugInManager* m_pManager = nullptr;
  int m_nLanguageId = 1033;
  CNKTStringTablePair* m_pStringTables = nullptr;
  UINT m_nOpenMessage = 0;
  HICON m_hSmallIcon = nullptr;
  HMODULE m_hImageSupport = nullptr;
  bool m_bClassRegistered = false;
};

// The application of this process; null before it is made.
COV4_EditorApp* EditorApp();
// The process-wide post-effect chain; null without the application.
COV4PlugInManager* EditorManager();

// Registry locations of the installation and of the editor's settings.
extern const WCHAR kEditorPathsKey[];     // HKLM "...\Paths": ROOT, BIN, UNI
extern const WCHAR kEditorVersionKey[];   // HKCU then HKLM: LanguageID
extern const WCHAR kEditorSettingsKey[];  // HKCU: the application key of the profile
// The installation root as stored (HKLM ROOT); false when it cannot be read.
bool EditorReadRoot(CNKTString& root);
