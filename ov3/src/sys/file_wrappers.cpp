// Wrappers of the file calls that take or return text.
#include "ov3/sys.h"
#include "sys/narrow.h"

// Text going into a call passes through OvTextArg, which hands on the caller's pointer on the NT
// family and otherwise points to a converted copy it owns. Each wrapper keeps it as a local, so
// the text lives until the wide call returns. Names coming out of a search are converted in place,
// and only after the search call succeeded.
OvTextArg::OvTextArg(const WCHAR* text, int buffer_bytes) : text_(text) {
  if (text && ov_get_os_version() != OV_OS_NT) {
    narrow_ = ov_narrow_round_trip(text, buffer_bytes);
    // The pointer leads into this object's own string, so a copied or moved object could still
    // point at the old one's text.
    text_ = narrow_.c_str();
  }
}

namespace {
// On Windows 9x the names of a find record come back through the narrow record.
void narrow_find_names(WIN32_FIND_DATAW* find) {
  if (ov_get_os_version() == OV_OS_NT) return;
  std::u16string name = ov_narrow_round_trip(find->cFileName, MAX_PATH);
  std::u16string alternate = ov_narrow_round_trip(find->cAlternateFileName, 14);
  lstrcpynW(find->cFileName, name.c_str(), MAX_PATH);
  lstrcpynW(find->cAlternateFileName, alternate.c_str(), 14);
}
}  // namespace

OV3_API HANDLE ov_CreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE template_file) {
  OvTextArg file(name, 512);
  return CreateFileW(file.get(), access, share, security, disposition, flags, template_file);
}

OV3_API DWORD ov_GetFileAttributes(LPCWSTR name) {
  OvTextArg file(name, 260);
  return GetFileAttributesW(file.get());
}

OV3_API HANDLE ov_FindFirstFile(LPCWSTR pattern, WIN32_FIND_DATAW* find) {
  OvTextArg files(pattern, 1024);
  HANDLE search = FindFirstFileW(files.get(), find);
  if (search != INVALID_HANDLE_VALUE) narrow_find_names(find);
  return search;
}

OV3_API BOOL ov_FindNextFile(HANDLE search, WIN32_FIND_DATAW* find) {
  BOOL ok = FindNextFileW(search, find);
  if (ok) narrow_find_names(find);
  return ok;
}
