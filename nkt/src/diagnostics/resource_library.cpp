// The resource library that holds the library's cursors and icons.
#include "nkt/diagnostics.h"

#include "nkt/file_utils.h"

#include <afxwin.h>

namespace {
CNKTString& resource_folder() {
  static CNKTString folder;
  return folder;
}
}  // namespace

int NKTSetResourceFolder(const WCHAR* path) {
  // A null path clears the folder, just as an empty one does.
  resource_folder() = path ? path : u"";
  return 1;
}

HMODULE NKTGetResourceLibrary() {
  CNKTString path = resource_folder();
  // A path that NKTFileExists does not confirm is taken as a folder: "D:\res\" becomes
  // "D:\res\NKTLibResources.dll". If that fails to load, the bare name goes through the system's
  // search order.
  if (path.IsEmpty() || !NKTFileExists(path)) {
    path.TrimRight(u"\\/");
    path += u"\\NKTLibResources.dll";
  }
  HMODULE module = LoadLibraryW(path);
  if (!module) module = LoadLibraryW(u"NKTLibResources.dll");
  return module;
}

// Scopes must end in reverse order of creation, since each restores the handle it found.
CNKTResourceScope::CNKTResourceScope() : m_previous(AfxGetModuleState()->m_hCurrentResourceHandle) {
  AfxGetModuleState()->m_hCurrentResourceHandle = NKTGetResourceLibrary();
}

CNKTResourceScope::~CNKTResourceScope() { AfxGetModuleState()->m_hCurrentResourceHandle = m_previous; }
