// Paths taken apart.
#include <browser2/FileMgr.h>
#include <browser2/OV4.h>

#include <nkt/wide_string.h>
#include <win32/files.h>
#include <win32/text.h>

#include <string>

namespace {

// Index of the last occurrence, or -1 if there is none; callers use the -1 both as a failure sign
// and in arithmetic.
int last_of(const WCHAR* s, WCHAR c) {
  int at = -1;
  for (int i = 0; s[i]; ++i)
    if (s[i] == c) at = i;
  return at;
}

void copy_ansi(char* out, const WCHAR* text) { lstrcpynA(out, CNKTString(text).Ansi(), MAX_PATH); }

}  // namespace

CFileMgr::CFileMgr(const WCHAR* path) { SetPath(path); }
CFileMgr::CFileMgr(const char* path) { SetPath(path); }
CFileMgr::~CFileMgr() {}

void CFileMgr::SetPath(const WCHAR* path) {
  OV4_TRACE();
  // Null becomes an empty path, and a path longer than MAX_PATH - 1 characters is cut to that
  // length.
  lstrcpynW(m_path, path ? path : u"", MAX_PATH);
}

void CFileMgr::SetPath(const char* path) {
  OV4_TRACE();
  SetPath(CNKTString(path ? path : "").Wide());
}

// A slash counts only in a path without any backslash: C:\a/b gives 2, the backslash, not 4.
int CFileMgr::last_separator() const {
  const int back = last_of(m_path, u'\\');
  return back >= 0 ? back : last_of(m_path, u'/');
}

// The search also matches folders, and a path with wildcards exists if anything fits it.
BOOL CFileMgr::FileExists() {
  OV4_TRACE();
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(m_path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  return TRUE;
}

BOOL CFileMgr::GetFullPath(char* out) {
  OV4_TRACE();
  copy_ansi(out, m_path);
  return TRUE;
}

BOOL CFileMgr::GetFileExtension(WCHAR* out) {
  OV4_TRACE();
  const int dot = last_of(m_path, u'.');
  if (dot < 0) return FALSE;
  lstrcpynW(out, m_path + dot + 1, MAX_PATH);
  return TRUE;
}

BOOL CFileMgr::GetFileExtension(char* out) {
  OV4_TRACE();
  WCHAR ext[MAX_PATH];
  if (!GetFileExtension(ext)) return FALSE;
  copy_ansi(out, ext);
  return TRUE;
}

BOOL CFileMgr::GetFileName(WCHAR* out) {
  OV4_TRACE();
  // Without a separator, -1 + 1 is 0 and the whole path is the name. The narrow overload returns
  // FALSE in that case and leaves out untouched.
  lstrcpynW(out, m_path + (last_separator() + 1), MAX_PATH);
  return TRUE;
}

BOOL CFileMgr::GetFileName(char* out) {
  OV4_TRACE();
  const int sep = last_separator();
  if (sep < 0) return FALSE;
  copy_ansi(out, m_path + sep + 1);
  return TRUE;
}

BOOL CFileMgr::GetPathOnly(WCHAR* out) {
  OV4_TRACE();
  const int sep = last_separator();
  out[0] = 0;
  if (sep < 0) return FALSE;
  // The length includes the terminator, so sep + 2 keeps the separator: C:\a\b.dwg has it at 4,
  // and five characters, C:\a\, are copied.
  lstrcpynW(out, m_path, sep + 2);
  return TRUE;
}

BOOL CFileMgr::GetPathOnly(char* out) {
  OV4_TRACE();
  WCHAR folder[MAX_PATH];
  const BOOL ok = GetPathOnly(folder);
  copy_ansi(out, folder);
  return ok;
}

BOOL CFileMgr::UpOneLevel(WCHAR* out) {
  OV4_TRACE();
  CFileMgr parent(m_path);
  const int n = lstrlenW(parent.m_path);
  if (n > 0 && (parent.m_path[n - 1] == u'\\' || parent.m_path[n - 1] == u'/')) parent.m_path[n - 1] = 0;
  return parent.GetPathOnly(out);
}

BOOL CFileMgr::GetJustFileName(WCHAR* out) {
  OV4_TRACE();
  WCHAR name[MAX_PATH], ext[MAX_PATH];
  GetFileName(name);
  // The extension is the path's; it shortens the name only when its dot lies in the name.
  if (GetFileExtension(ext)) {
    const int cut = lstrlenW(ext) + 1;
    const int len = lstrlenW(name);
    // For C:\a\b.dwg the cut is 4 of 5 characters, leaving b. For C:\v1.2\readme the extension is
    // 2\readme, the cut of 9 exceeds the 6 of the name, and readme stays whole.
    if (cut <= len) name[len - cut] = 0;
  }
  lstrcpynW(out, name, MAX_PATH);
  return TRUE;
}

BOOL CFileMgr::GetJustFileName(char* out) {
  OV4_TRACE();
  char name[MAX_PATH], ext[MAX_PATH];
  // The narrow GetFileName fails on a path without a separator, so the path itself serves as the
  // name.
  if (!GetFileName(name)) copy_ansi(name, m_path);
  if (GetFileExtension(ext)) {
    const int cut = lstrlenA(ext) + 1;
    const int len = lstrlenA(name);
    if (cut <= len) name[len - cut] = 0;
  }
  lstrcpynA(out, name, MAX_PATH);
  return TRUE;
}
