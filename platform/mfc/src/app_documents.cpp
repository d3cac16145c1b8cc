// The application object of a program of documents: profile settings, recent files, command line,
// the templates and the message loop.
#include <afxmdi.h>
#include <win32/registry.h>

#include "mfc_internal.h"

#include <memory>

namespace {
// HKEY_CURRENT_USER "Software\<key>\<profile>\<section>"; null without a registry key.
HKEY open_section(const CWinApp& app, LPCWSTR section, bool create) {
  if (!app.m_pszRegistryKey || !app.m_pszProfileName) return nullptr;
  CString path = u"Software\\";
  path += app.m_pszRegistryKey;
  path += u"\\";
  path += app.m_pszProfileName;
  if (section && *section) {
    path += u"\\";
    path += section;
  }
  HKEY key = nullptr;
  const LSTATUS status = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                                : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

// Closes the key on each way out of the profile functions and accepts the null that open_section
// gives on failure. A copy would close the same key twice, so keep it a plain local.
struct KeyCloser {
  HKEY key;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};
}  // namespace

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

// The m_psz pointers point into the CString members, so the strings have to live as long as the
// pointers are used. A profile name set earlier is kept; otherwise the application's name is used.
void CWinApp::SetRegistryKey(LPCWSTR key) {
  m_registryKey = key ? key : u"";
  m_pszRegistryKey = m_registryKey;
  if (!m_pszProfileName) {
    m_profileName = m_pszAppName ? m_pszAppName : u"";
    m_pszProfileName = m_profileName;
  }
}

// The default is returned for a missing section or entry, for another type than REG_DWORD and for
// data over four bytes, which the query refuses. A stored -1 comes back as 4294967295 and has to
// be cast to int.
UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
  KeyCloser k{open_section(*this, section, false)};
  DWORD value = 0, type = 0, size = sizeof value;
  if (!k.key || RegQueryValueExW(k.key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return UINT(defaultValue);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
  KeyCloser k{open_section(*this, section, true)};
  const DWORD v = DWORD(value);
  return k.key && RegSetValueExW(k.key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
  KeyCloser k{open_section(*this, section, false)};
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the type and the size in bytes.
  if (!k.key || RegQueryValueExW(k.key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return CString(defaultValue ? defaultValue : u"");
  // The spare zeroed element ends the text even if the stored value has no terminator. "Hello"
  // with its terminator is 12 bytes, which gives 6 + 1 = 7 elements.
  std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
  RegQueryValueExW(k.key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
  return CString(text.data());
}

// The section is opened for writing in every case, so even a removal first creates a section that
// was absent. Removing an entry that does not exist returns FALSE.
BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
  KeyCloser k{open_section(*this, section, true)};
  if (!k.key) return FALSE;
  // A null entry removes the section, a null value the entry.
  if (!entry) return RegDeleteKeyW(k.key, u"") == ERROR_SUCCESS;
  if (!value) return RegDeleteValueW(k.key, entry) == ERROR_SUCCESS;
  // The size is in bytes and counts the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
  return RegSetValueExW(k.key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        DWORD((lstrlenW(value) + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

// On success the caller owns the buffer and must free it with delete[]. On failure the outputs
// stay null and 0, as set at the start.
BOOL CWinApp::GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes) {
  *data = nullptr;
  *bytes = 0;
  KeyCloser k{open_section(*this, section, false)};
  DWORD type = 0, size = 0;
  if (!k.key || RegQueryValueExW(k.key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
    return FALSE;
  // An empty value still gets one byte, so that success always yields a non-null pointer, with a
  // count of 0.
  auto buffer = std::make_unique<BYTE[]>(size ? size : 1);
  if (RegQueryValueExW(k.key, entry, nullptr, &type, buffer.get(), &size) != ERROR_SUCCESS) return FALSE;
  *data = buffer.release();
  *bytes = size;
  return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE data, UINT bytes) {
  KeyCloser k{open_section(*this, section, true)};
  return k.key && RegSetValueExW(k.key, entry, 0, REG_BINARY, data, bytes) == ERROR_SUCCESS;
}

// The registry key and profile name must be set before this call, or ReadList finds no section and
// the list starts empty. A second call replaces the list with a newly read one; a maximum of 0
// leaves things as they are.
void CWinApp::LoadStdProfileSettings(UINT maxRecent) {
  if (maxRecent == 0) return;
  delete m_pRecentFileList;
  m_pRecentFileList = new CRecentFileList(0, u"Recent File List", u"File%d", int(maxRecent));
  m_pRecentFileList->ReadList();
}

// The manager is made with the first template and deleted by the destructor. Until then
// OpenDocumentFile, OnFileOpen and OnFileNew do nothing.
void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR path) {
  if (!m_pDocManager) return nullptr;
  CDocument* doc = m_pDocManager->OpenDocumentFile(path);
  // Only a document that did open is remembered, under its own path name if it has one and else
  // under the path asked for.
  if (doc && path) AddToRecentFileList(doc->GetPathName().IsEmpty() ? path : doc->GetPathName().GetString());
  return doc;
}

// The list is saved at each change rather than at exit. The menu is refreshed only once the main
// window exists.
void CWinApp::AddToRecentFileList(LPCWSTR path) {
  if (!m_pRecentFileList) return;
  m_pRecentFileList->Add(path);
  m_pRecentFileList->WriteList();
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pRecentFileList->UpdateMenu(::GetMenu(m_pMainWnd->m_hWnd));
}

void CWinApp::OnFileOpen() {
  if (m_pDocManager) m_pDocManager->OnFileOpen();
}

void CWinApp::OnFileNew() {
  if (!m_pDocManager || m_pDocManager->Templates().empty()) return;
  // The first template in the manager's list decides the kind of document; the null path asks for
  // a new one instead of a file.
  m_pDocManager->Templates().front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit() {
  // Going through WM_CLOSE lets the main window handle the exit like any other request to close
  // it, and so refuse it.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT id) {
  if (!m_pRecentFileList) return;
  const int index = int(id) - ID_FILE_MRU_FILE1;
  if (index < 0 || index >= m_pRecentFileList->GetCount()) return;
  // The path is copied because a successful open calls AddToRecentFileList, which moves entries
  // about while the path is in use. A failed open leaves the list alone, so index still names the
  // same entry below.
  const CString path = (*m_pRecentFileList)[index];
  // A file that cannot be opened leaves the list.
  if (!OpenDocumentFile(path)) {
    m_pRecentFileList->Remove(index);
    m_pRecentFileList->WriteList();
  }
}

// The message map goes first, so a handler mapped to one of these ids takes precedence. With three
// files in the list, the ids from ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE1 + 2 are taken here.
BOOL CWinApp::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CCmdTarget::OnCmdMsg(id, message, code, wParam, lParam, result)) return TRUE;
  // The recent files open by their entries' ids without a map entry of their own.
  if (message == WM_COMMAND && code == 0 && m_pRecentFileList && id >= ID_FILE_MRU_FILE1 &&
      id < UINT(ID_FILE_MRU_FILE1 + m_pRecentFileList->GetCount())) {
    // While command_probe() is true the command is reported as handled but no file is opened.
    if (!ovmfc::command_probe()) OnOpenRecentFile(id);
    return TRUE;
  }
  return FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  // Argument 0 is skipped. A leading '/' or '-' is cut off and reported through flag, so "/p"
  // arrives as "p" with flag true; the last argument is marked as such.
  for (size_t i = 1; i < m_arguments.size(); ++i) {
    const CString& arg = m_arguments[i];
    const bool flag = !arg.IsEmpty() && (arg[0] == u'/' || arg[0] == u'-');
    info.ParseParam(flag ? arg.GetString() + 1 : arg.GetString(), flag, i + 1 == m_arguments.size());
  }
}

// FALSE comes back only when the named file did not open. Commands other than FileNew and FileOpen
// do nothing and count as success.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      return TRUE;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
      return TRUE;
  }
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return AfxPreTranslateMessage(msg); }

int CWinApp::Run() {
  MSG msg{};
  for (;;) {
    // With nothing waiting the main window brings its bars up to date.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && m_pMainWnd && m_pMainWnd->m_hWnd)
      m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    // 0 means WM_QUIT and -1 an error; both end the loop. The call blocks while the queue is
    // empty, so the idle update above runs once before each wait and does not spin.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    // A message used up here must not be dispatched too, or it would act twice.
    if (PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The exit code is what ExitInstance returns; the value carried by WM_QUIT is not used.
  return ExitInstance();
}

// The first parameter that is no flag becomes the file to open and switches the command to
// FileOpen for ProcessShellCommand. Flags and later names are ignored, so an override has to
// handle its own switches.
void CCommandLineInfo::ParseParam(LPCWSTR param, BOOL flag, BOOL) {
  if (flag || !param || !*param) return;
  if (m_strFileName.IsEmpty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

// ---- Recent files ----------------------------------------------------------------------------------------

CRecentFileList::CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size)
    : m_nStart(start), m_section(section), m_entryFormat(entryFormat), m_nSize(size) {}

// Keeps the newest path first and each path once, compared without case. With room for four,
// adding "C" to a, b, c, d gives C, a, b, d, in the new spelling; adding "e" instead drops d from
// the end.
void CRecentFileList::Add(LPCWSTR path) {
  if (!path || !*path) return;
  for (size_t i = 0; i < m_files.size(); ++i)
    if (m_files[i].CompareNoCase(path) == 0) {
      m_files.erase(m_files.begin() + long(i));
      break;
    }
  m_files.insert(m_files.begin(), CString(path));
  if (int(m_files.size()) > m_nSize) m_files.resize(size_t(m_nSize));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < GetCount()) m_files.erase(m_files.begin() + index);
}

// Entry names count from 1, positions in the list from 0. Missing or empty entries close up: with
// only File1 and File3 stored, they become positions 0 and 1.
void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  m_files.clear();
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    entry.Format(m_entryFormat, i + 1);
    const CString path = app->GetProfileString(m_section, entry);
    if (!path.IsEmpty()) m_files.push_back(path);
  }
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    entry.Format(m_entryFormat, i + 1);
    // The null value deletes the entry, so a shortened list leaves no stale paths: with two files
    // and room for four, File3 and File4 are removed.
    app->WriteProfileString(m_section, entry, i < GetCount() ? m_files[size_t(i)].GetString() : nullptr);
  }
}

// Rebuilds the block of recent files in place. The entry with the first id marks the spot, so the
// menu has to contain it; otherwise nothing is changed.
void CRecentFileList::UpdateMenu(HMENU menu) {
  if (!menu) return;
  const UINT first = ID_FILE_MRU_FILE1 + m_nStart;
  // Find the submenu and position of the first entry.
  std::vector<HMENU> pending{menu};
  HMENU owner = nullptr;
  int position = -1;
  while (!pending.empty() && !owner) {
    HMENU m = pending.back();
    pending.pop_back();
    for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) {
      if (HMENU sub = GetSubMenu(m, i)) pending.push_back(sub);
      else if (GetMenuItemID(m, i) == first) {
        owner = m;
        position = i;
        break;
      }
    }
  }
  if (!owner) return;
  // The menu's own text for the first entry is kept before it is deleted, for use whenever the
  // list is empty.
  if (m_emptyText.IsEmpty()) {
    WCHAR text[256] = {};
    GetMenuStringW(owner, first, text, 256, MF_BYCOMMAND);
    m_emptyText = text;
  }
  // Take away the entries shown before.
  for (int i = 0; i < m_nSize; ++i) DeleteMenu(owner, first + UINT(i), MF_BYCOMMAND);
  if (m_files.empty()) {
    // The grayed entry carries the first id again, so the next call can still find the place.
    InsertMenuW(owner, UINT(position), MF_BYPOSITION | MF_STRING | MF_GRAYED, first, m_emptyText);
    return;
  }
  for (int i = 0; i < GetCount(); ++i) {
    CString text;
    // The ampersand makes the digit after it the access key: the first entry reads "&1 " and then
    // its path.
    text.Format(u"&%d %s", i + 1, m_files[size_t(i)].GetString());
    InsertMenuW(owner, UINT(position + i), MF_BYPOSITION | MF_STRING, first + UINT(i), text);
  }
}
