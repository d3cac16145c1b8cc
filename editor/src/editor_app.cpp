// The image editor's application.
#include "editor_app.h"

#include <afxdlgs.h>
#include <nkt/bitmap.h>
#include <nkt/diagnostics.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/global_atoms.h>
#include <win32/htmlhelp.h>

#include <cstdlib>

#include "OV4PostProcessPlugIn.h"
#include "editor_dialogs.h"
#include "editor_doc.h"
#include "editor_image.h"
#include "editor_view.h"
#include "main_frame.h"
#include "resource.h"

// Starts the editor and holds what its windows share: the effect chain with its image and host,
// the core toolkit, the string tables and the language id. InitInstance runs in a fixed order:
// hand over to a running copy, language, string tables, window class, profile, core, effects,
// document template, main frame, then the command line. Other code reaches the object through
// EditorApp(), which reads g_app, set in the constructor and cleared in the destructor. Texts,
// menus and help depend on the language id and the installation root read from the registry.
const WCHAR kEditorPathsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";
const WCHAR kEditorVersionKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\";
const WCHAR kEditorSettingsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Editor";

namespace {
COV4_EditorApp* g_app = nullptr;
const WCHAR kWindowClass[] = u"OV4_Editor";

// The template of the image windows: its shared menu is localized as it loads.
class CEditorDocTemplate : public CMultiDocTemplate {
 public:
  using CMultiDocTemplate::CMultiDocTemplate;
  // The base class loads the menu and sets m_hMenuShared, so it must run before the menu can be
  // localized.
  void LoadTemplate() override {
    CMultiDocTemplate::LoadTemplate();
    if (g_app && m_hMenuShared) g_app->LocalizeMenu(m_hMenuShared);
  }
};
}  // namespace

COV4_EditorApp* EditorApp() { return g_app; }
COV4PlugInManager* EditorManager() { return g_app ? g_app->Manager() : nullptr; }

bool EditorReadRoot(CNKTString& root) {
  CNKTRegistry registry;
  return registry.ReadString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"ROOT", root);
}

HWND COV4_EditorToolkit::GetClientAppWindow() {
  CWnd* main = AfxGetMainWnd();
  return main && main->m_hWnd ? main->m_hWnd : GetDesktopWindow();
}

COV4_EditorApp::COV4_EditorApp() : CWinApp(u"OV4_Editor") {
  if (!g_app) g_app = this;  // the first application of the process
  m_pHost = new COV4_EditorHost;
  m_pImage = new COV4_EditorImage;
  m_pManager = new COV4PlugInManager;
  // Windows gives every process that registers this string the same message number, so a second
  // copy can post a message the first one recognizes.
  m_nOpenMessage = RegisterWindowMessageW(u"NKT.OV.4.OpenDrawing");
}

COV4_EditorApp::~COV4_EditorApp() {
  // The chain goes first because InitInstance handed it pointers to the image and the host.
  delete m_pManager;
  delete m_pImage;
  delete m_pHost;
  // The image-support library stays loaded until the process ends: what its own libraries set up
  // when they load is not given back by unloading them.
  delete m_pStringTables;
  if (g_app == this) g_app = nullptr;
}

// Returns true whenever a window of the editor's class exists, with or without a file name to pass
// on; InitInstance then ends this process.
bool COV4_EditorApp::HandOverToRunningCopy() {
  HWND running = FindWindowW(kWindowClass, nullptr);
  if (!running) return false;
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (!info.m_strFileName.IsEmpty()) {
    // A pointer to the path would mean nothing in the other process, so the path travels as a
    // global atom whose number fits in WPARAM. Atom names are limited to 255 characters; for a
    // longer path the atom is 0, nothing is posted, and the running window is still brought
    // forward.
    const ATOM atom = GlobalAddAtomW(info.m_strFileName);
    if (atom) PostMessageW(running, m_nOpenMessage, WPARAM(atom), 0);
  }
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  // If the running copy has a dialog open, its last active popup gets the focus instead of the
  // disabled frame.
  SetForegroundWindow(GetLastActivePopup(running));
  return true;
}

// The user's own value wins. A value found only for the machine is copied to the user's key, so
// the next start takes the first branch. With neither, m_nLanguageId keeps its initial 1033.
void COV4_EditorApp::LoadLanguageId() {
  CNKTRegistry registry;
  CNKTString text;
  if (registry.ReadString(HKEY_CURRENT_USER, kEditorVersionKey, u"LanguageID", text)) {
    m_nLanguageId = atoi(text.Ansi());
  } else if (registry.ReadString(HKEY_LOCAL_MACHINE, kEditorVersionKey, u"LanguageID", text)) {
    m_nLanguageId = atoi(text.Ansi());
    registry.WriteString(HKEY_CURRENT_USER, kEditorVersionKey, u"LanguageID", text);
  }
}

void COV4_EditorApp::LoadStringTables() {
  CNKTString root;
  bool loaded = false;
  if (EditorReadRoot(root)) {
    const CNKTString folder = root + u"\\Languages\\";
    CNKTString primary, fallback;
    // Language 1031, for example, gives OV4Editor_1031.xml as the primary table and
    // OV4Editor_1033.xml as the fallback.
    primary.Format(u"%SOV4Editor_%d.xml", folder.Wide(), m_nLanguageId);
    fallback.Format(u"%SOV4Editor_1033.xml", folder.Wide());
    const bool hasPrimary = NKTFileExists(primary), hasFallback = NKTFileExists(fallback);
    if (hasPrimary || hasFallback) {
      // Where only one table exists it serves as both.
      if (!hasPrimary) primary = fallback;
      if (!hasFallback) fallback = primary;
      m_pStringTables = new CNKTStringTablePair;
      m_pStringTables->Load(primary, fallback);
      // A pair that failed to load is dropped, so a non-null m_pStringTables means usable tables;
      // GetString and the two Localize methods test only the pointer.
      if (!m_pStringTables->IsLoaded()) {
        delete m_pStringTables;
        m_pStringTables = nullptr;
      }
      loaded = true;
    }
  }
  if (!loaded) MessageBoxW(nullptr, u"OV4 String tables missing!", u"Orvista 4.0 Editor", MB_OK | MB_ICONWARNING);
}

BOOL COV4_EditorApp::InitInstance() {
  if (HandOverToRunningCopy()) return FALSE;
  m_hSmallIcon = static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SMALL), IMAGE_ICON, 16, 16, 0));
  LoadLanguageId();
  LoadStringTables();

  WNDCLASSW wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassW(&wc)) return FALSE;
  m_bClassRegistered = true;

  // The registry key and profile name must be set before LoadStdProfileSettings, which reads the
  // list of recent files, here up to five, from that place.
  SetRegistryKey(u"Halvek\\Orvista\\Version 4.0\\Editor");
  m_pszProfileName = u"Settings";
  LoadStdProfileSettings(5);

  // The core; nothing depends on how it went.
  CNKTRegistry registry;
  CNKTString bin, uni, root;
  registry.ReadString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"BIN", bin);
  registry.ReadString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"UNI", uni);
  NKTRemoveTrailingBackslash(bin);
  NKTRemoveTrailingBackslash(uni);
  const CNKTString binText = bin, uniText = uni;
  const int started = m_toolkit.Init(static_cast<const char*>(nullptr), binText.Ansi(), uniText.Ansi());
  if (started > 0 && EditorReadRoot(root)) {
    CNKTString trimmed = root;
    // The format below adds its own backslash: a root of "C:\OV4\" becomes "C:\OV4" and the table
    // "C:\OV4\Languages\OV3_1033.UNI" for language 1033.
    NKTRemoveTrailingBackslash(trimmed);
    CNKTString table;
    table.Format(u"%S\\Languages\\OV3_%d.UNI", trimmed.Wide(), m_nLanguageId);
    WCHAR path[MAX_PATH];
    lstrcpynW(path, table, MAX_PATH);
    m_toolkit.LoadUnicodeFile(path);
  }

  // The effects: every module below the installation root.
  if (!EditorReadRoot(root)) return FALSE;
  NKTSetResourceFolder(root + u"\\Support");
  CNKTString trimmed = root;
  NKTRemoveTrailingBackslash(trimmed);
  COV4PlugInManager::LoadPlugInDLLs(trimmed.Ansi());
  // The chain must be ready before a document opens, since COV4_EditorDoc::StorePlugInStates walks
  // its effects.
  if (!m_pManager->Initialize(m_pImage, m_pHost)) return FALSE;

  AddDocTemplate(new CEditorDocTemplate(IDR_OV4_EDTYPE, RUNTIME_CLASS(COV4_EditorDoc), RUNTIME_CLASS(CChildFrame),
                                        RUNTIME_CLASS(COV4_EditorView)));

  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    if (frame->m_hWnd) frame->DestroyWindow();
    delete frame;
    return FALSE;
  }
  // AfxGetMainWnd relies on this pointer; opening a document from the command line below already
  // uses it to find the menu.
  m_pMainWnd = frame;
  frame->ShowWindow(m_nCmdShow);
  frame->UpdateWindow();

  m_hImageSupport = LoadLibraryW(root + u"\\support\\NKTImageSupport_mcl4.dll");

  // The first entry is the program itself. With no further argument the shell command is skipped,
  // because its default would be to create a new document.
  if (m_arguments.size() > 1) {
    CCommandLineInfo info;
    ParseCommandLine(info);
    ProcessShellCommand(info);
  }
  return TRUE;
}

int COV4_EditorApp::ExitInstance() {
  // MFC calls ExitInstance even after InitInstance returned FALSE, so the flag tells whether the
  // class was ever registered.
  if (m_bClassRegistered) {
    UnregisterClassW(kWindowClass, AfxGetInstanceHandle());
    m_bClassRegistered = false;
  }
  return CWinApp::ExitInstance();
}

bool COV4_EditorApp::ShowHelpTopic(const WCHAR* topic) {
  const CNKTString shown = topic && *topic ? CNKTString(topic) : CNKTString(u"idh_welcome.htm");
  CNKTString root;
  if (!EditorReadRoot(root)) return false;
  CNKTString file;
  file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), m_nLanguageId);
  // Without a help file for the current language, the 1033 file is tried before giving up.
  if (!NKTFileExists(file)) file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), 1033);
  if (!NKTFileExists(file)) return false;
  const CNKTString target = file + u"::/" + shown;
  return HtmlHelpW(nullptr, target, HH_DISPLAY_TOPIC, 0) != nullptr;
}

CNKTString COV4_EditorApp::GetString(UINT id) {
  if (!m_pStringTables) return CNKTString(u"???");
  return m_pStringTables->GetString(id);
}

CString COV4_EditorApp::GetResourcePrompt(UINT id) {
  WCHAR text[512] = {};
  LoadStringW(AfxGetResourceHandle(), id, text, 512);
  CString prompt = text;
  prompt.Trim();
  if (prompt.IsEmpty() || prompt[0] != u'[') return prompt;
  // For "[1200]" the number is read from "1200]" and parsing stops at the bracket, giving id 1200.
  // A localized text "Open\nOpen a file" then returns "Open".
  const CNKTString localized = GetString(UINT(u16toi(prompt.GetString() + 1)));
  CString result(localized.Wide());
  const int lf = result.Find(u'\n');
  return lf >= 0 ? result.Left(lf) : result;
}

void COV4_EditorApp::LocalizeWindow(CWnd* window) {
  if (m_pStringTables && window) m_pStringTables->LocalizeWindow(window);
}

void COV4_EditorApp::LocalizeMenu(HMENU menu) {
  if (m_pStringTables && menu) m_pStringTables->LocalizeMenu(menu);
}

void COV4_EditorApp::OnAppAbout() {
  CAboutDlg about(m_pMainWnd);
  about.DoModal();
}

void COV4_EditorApp::OnHelp() { ShowHelpTopic(u"Utilities/idh_image_viewer.htm"); }

void COV4_EditorApp::OnFilePrintSetup() {
  CPrintDialog setup(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                     m_pMainWnd);
  setup.DoModal();
}

BEGIN_MESSAGE_MAP(COV4_EditorApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNew)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
END_MESSAGE_MAP()
