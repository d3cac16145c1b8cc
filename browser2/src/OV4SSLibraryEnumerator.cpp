// The library files of a content type: those beside the current drawing, then the namespace's,
// read through the folders the namespace extension itself enumerates.
#include <browser2/OV4SSLibraryEnumerator.h>

#include "NseLibraryFolders.h"

#include <acdocman.h>
#include <nkt/file_collection.h>
#include <nkt/file_utils.h>

COV4SSLibraryEnumeratorEx::COV4SSLibraryEnumeratorEx(BOOL includeInternalLibraries)
    : COV4SSLibraryEnumerator(includeInternalLibraries) {}

BOOL COV4SSLibraryEnumeratorEx::PopulateStringArray() {
  // Libraries kept beside the current drawing come first, so a search by name finds them before
  // the namespace's; without a current drawing nothing is listed at all.
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  if (!doc) return FALSE;
  const int type = m_nContentType;
  const WCHAR* pattern = type == 0 ? u"*.mlib" : type == 1 ? u"*.llib" : type == 5 ? u"*.plib" : nullptr;
  const CNKTString folder = NKTGetFolder(doc->fileName());
  if (pattern && !folder.IsEmpty() && NKTDirectoryExists(folder.Wide())) {
    CNKTFileCollection files(folder.Wide(), pattern, FALSE, FALSE);
    files.ResetIterator();
    CNKTString file;
    while (files.GetNext(file)) m_paths.push_back(GetAllocatedString(file.Wide()));
  }
  // The namespace lists internal libraries as hidden folders: they appear only when hidden items
  // are asked for.
  CNseLibraryFolders folders(GetIncludeInternalLibraries() ? 1 : 0);
  folders.SetType(type);
  CNKTString path;
  while (folders.GetNextLibraryPath(path, nullptr)) m_paths.push_back(GetAllocatedString(path.Wide()));
  return TRUE;
}

BOOL COV4SSLibraryEnumeratorEx::GetNextPath(CNKTString& path) {
  const WCHAR* next = GetNextPath();
  if (!next) return FALSE;
  path = next;
  return TRUE;
}
