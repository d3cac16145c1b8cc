// The zip wrapper over the zip modules bound by name.
#include <infozip/InfoZip.h>

#include <nkt/wide_string.h>
#include <win32/messagebox.h>
#include <win32/modules.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Binds the two zip modules by name and drives them through parameter records. A side has to be
// initialised before it packs or unpacks. Wide and 8-bit calls both turn their texts into heap
// copies and meet in AddAnsiFiles or ExtractAnsi, which fill a record, run the module and release
// the record with every text in it. Errors the modules report during a run reach the user through
// DefaultZipCallback, while binding errors are kept as the last error.
template <class F>
F bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A heap copy of a path's 8-bit text, as long as the text itself needs: paths longer than the
// platform's old limit pass whole.
char* ansi_copy(const char* ansi) {
  if (!ansi) ansi = "";
  const size_t n = std::strlen(ansi);
  char* copy = new char[n + 1];
  std::memcpy(copy, ansi, n + 1);
  return copy;
}

// The converted text belongs to the local string, so it is copied again before that string goes.
// Null becomes an empty text, so the result can always be given to delete[].
char* ansi_copy(const WCHAR* path) {
  const CNKTString text(path ? path : u"");
  return ansi_copy(text.Ansi());
}

template <class Char>
std::vector<char*> ansi_copies(const Char* const* texts, int count) {
  std::vector<char*> copies;
  for (int i = 0; i < count; ++i) copies.push_back(ansi_copy(texts[i]));
  return copies;
}

}  // namespace

// The message is copied into a buffer one byte longer and ended there, because a text that fills
// the record's whole array would have no terminating zero.
extern "C" DWORD DefaultZipCallback(ZipCallbackRecord* record) {
  if (!record || record->ErrorCode == 0) return 0;
  char message[sizeof record->Message + 1];
  std::memcpy(message, record->Message, sizeof record->Message);
  message[sizeof record->Message] = 0;
  CNKTString text;
  text.Format(u"Zip error %d:\n%S", int(record->ErrorCode), CNKTString(message).Wide());
  ::MessageBoxW(nullptr, text, nullptr, MB_OK);
  return 0;
}

CInfoZip::CInfoZip() = default;

CInfoZip::~CInfoZip() { Finalize(); }

// A side that is already bound returns at once without loading again, so one FreeLibrary in
// FinalizeZip balances the load.
BOOL CInfoZip::InitializeZip() {
  if (GetInitializedZip()) return TRUE;
  m_hZipDll = LoadLibraryW(u"ZIPDLL.DLL");
  if (!m_hZipDll) {
    SetLastError(kCannotLoad);
    return FALSE;
  }
  m_GetZipDllVersion = bind<GetZipDllVersionFn>(m_hZipDll, "GetZipDllVersion");
  m_ZipDllExec = bind<ZipDllExecFn>(m_hZipDll, "ZipDllExec");
  if (!m_GetZipDllVersion || !m_ZipDllExec) {
    SetLastError(kMissingEntry);
    return FALSE;
  }
  return TRUE;
}

// Works like InitializeZip but independently of it, so the sides can be bound in either order. The
// exports here are named with Unz, not Unzip.
BOOL CInfoZip::InitializeUnzip() {
  if (GetInitializedUnzip()) return TRUE;
  m_hUnzipDll = LoadLibraryW(u"UNZDLL.DLL");
  if (!m_hUnzipDll) {
    SetLastError(kCannotLoad);
    return FALSE;
  }
  m_GetUnzipDllVersion = bind<GetUnzDllVersionFn>(m_hUnzipDll, "GetUnzDllVersion");
  m_UnzipDllExec = bind<UnzDllExecFn>(m_hUnzipDll, "UnzDllExec");
  if (!m_GetUnzipDllVersion || !m_UnzipDllExec) {
    SetLastError(kMissingEntry);
    return FALSE;
  }
  return TRUE;
}

BOOL CInfoZip::Initialize() { return InitializeZip() && InitializeUnzip(); }

// Clearing the handle and both pointers makes GetInitializedZip false, so a second call frees
// nothing more and later packing calls are refused.
BOOL CInfoZip::FinalizeZip() {
  if (GetInitializedZip()) {
    FreeLibrary(m_hZipDll);
    m_hZipDll = nullptr;
    m_ZipDllExec = nullptr;
    m_GetZipDllVersion = nullptr;
  }
  return TRUE;
}

BOOL CInfoZip::FinalizeUnzip() {
  if (GetInitializedUnzip()) {
    FreeLibrary(m_hUnzipDll);
    m_hUnzipDll = nullptr;
    m_UnzipDllExec = nullptr;
    m_GetUnzipDllVersion = nullptr;
  }
  return TRUE;
}

BOOL CInfoZip::Finalize() {
  FinalizeZip();
  FinalizeUnzip();
  return TRUE;
}

DWORD CInfoZip::GetZipDllVersion() {
  if (!GetInitializedZip()) {
    SetLastError(kNotReady);
    return 0;
  }
  return m_GetZipDllVersion();
}

DWORD CInfoZip::GetUnzipDllVersion() {
  if (!GetInitializedUnzip()) {
    SetLastError(kNotReady);
    return 0;
  }
  return m_GetUnzipDllVersion();
}

// Call this before putting any text into the record, since it overwrites the pointers without
// freeing them. The clearing stops at FileSpecs, so that table keeps its contents and FileCount
// alone says how many entries count. The version is asked of the module, so the zip side should be
// bound first.
void CInfoZip::SetDefaultValues(ZipParams& params) {
  std::memset(&params, 0, offsetof(ZipParams, FileSpecs));
  params.Version = GetZipDllVersion();
  params.Callback = DefaultZipCallback;
  params.Flag1 = 1;
  params.Level = 9;
  params.Flag2 = 1;
  params.Flag3 = 0;
  params.Flag4 = 1;
  params.FileCount = 0;
  params.ZipFileName = nullptr;
  params.Marker = 7;
}

void CInfoZip::SetDefaultValues(UnzipParams& params) {
  std::memset(&params, 0, offsetof(UnzipParams, FileSpecs));
  params.Version = GetUnzipDllVersion();
  params.Callback = DefaultZipCallback;
  params.Flag1 = 1;
  params.Flag2 = 1;
  params.FileCount = 0;
  params.ZipFileName = nullptr;
  params.Marker = 7;
}

// The record and its texts stay the caller's; ReleaseParams is not called here.
BOOL CInfoZip::Execute(ZipParams* params) {
  if (!GetInitializedZip()) return FALSE;
  m_ZipDllExec(params);
  return TRUE;
}

BOOL CInfoZip::Execute(UnzipParams* params) {
  if (!GetInitializedUnzip()) return FALSE;
  m_UnzipDllExec(params);
  return TRUE;
}

// The checks come before any copy is made, so a refused call has nothing to free, and the count is
// known to fit the record's table.
BOOL CInfoZip::AddFiles(const WCHAR* archive, const WCHAR* const* files, int count) {
  if (!GetInitializedZip() || count < 0 || count > ZIP_DLL_MAX_SPECS) return FALSE;
  std::vector<char*> names = ansi_copies(files, count);
  return AddAnsiFiles(ansi_copy(archive), names.data(), count);
}

BOOL CInfoZip::AddFiles(const char* archive, const char* const* files, int count) {
  if (!GetInitializedZip() || count < 0 || count > ZIP_DLL_MAX_SPECS) return FALSE;
  std::vector<char*> names = ansi_copies(files, count);
  return AddAnsiFiles(ansi_copy(archive), names.data(), count);
}

// Takes over the archive text and each file text, but not the array that holds the pointers. All
// are freed before returning, whatever the module reports.
BOOL CInfoZip::AddAnsiFiles(char* archive, char** files, int count) {
  auto params = std::make_unique<ZipParams>();  // 32 KB of addresses: not on the stack
  SetDefaultValues(*params);
  params->ZipFileName = archive;
  for (int i = 0; i < count; ++i) params->FileSpecs[i] = files[i];
  params->FileCount = DWORD(count);
  const DWORD added = m_ZipDllExec(params.get());
  ReleaseParams(*params);
  // With three files asked for and two added, 2 == 3 gives FALSE, though the archive keeps the
  // two.
  return added == DWORD(count);
}

BOOL CInfoZip::ExtractFiles(const WCHAR* archive, const WCHAR* folder) {
  if (!GetInitializedUnzip()) return FALSE;
  return ExtractAnsi(ansi_copy(archive), ansi_copy(folder));
}

BOOL CInfoZip::ExtractAll(const char* archive, const char* folder) {
  if (!GetInitializedUnzip()) return FALSE;
  return ExtractAnsi(ansi_copy(archive), ansi_copy(folder));
}

// Takes over both texts. TRUE means only that the module was run: its result is not looked at, and
// trouble shows through the callback's message box.
BOOL CInfoZip::ExtractAnsi(char* archive, char* folder) {
  auto params = std::make_unique<UnzipParams>();
  SetDefaultValues(*params);
  params->ZipFileName = archive;
  params->ExtractDir = folder;
  // Even this fixed pattern has to be a heap copy, because ReleaseParams frees each entry with
  // delete[].
  params->FileSpecs[0] = ansi_copy("*.*");
  params->FileCount = 1;
  m_UnzipDllExec(params.get());
  ReleaseParams(*params);
  return TRUE;
}

// Texts in the record must come from new[]. Freed pointers are set to null, so releasing the same
// record again does no harm.
void CInfoZip::ReleaseParams(ZipParams& params) {
  delete[] params.ZipFileName;
  params.ZipFileName = nullptr;
  for (DWORD i = 0; i < params.FileCount && i < ZIP_DLL_MAX_SPECS; ++i) {
    delete[] params.FileSpecs[i];
    params.FileSpecs[i] = nullptr;
  }
}

void CInfoZip::ReleaseParams(UnzipParams& params) {
  delete[] params.ZipFileName;
  params.ZipFileName = nullptr;
  delete[] params.ExtractDir;
  params.ExtractDir = nullptr;
  for (DWORD i = 0; i < params.FileCount && i < ZIP_DLL_MAX_SPECS; ++i) {
    delete[] params.FileSpecs[i];
    params.FileSpecs[i] = nullptr;
  }
}
