// The library files of a content type: those beside the current drawing, then the namespace's,
// read through the folders the namespace extension itself enumerates.
#include <browser2/OV4SSLibraryEnumerator.h>

#include "LibraryEnumerator.h"

#include <acdocman.h>
#include <nkt/file_collection.h>
#include <nkt/file_utils.h>

COV4SSLibraryEnumeratorEx::COV4SSLibraryEnumeratorEx(BOOL includeInternalLibraries)
    : m_bIncludeInternal(includeInternalLibraries) {}

COV4SSLibraryEnumeratorEx::~COV4SSLibraryEnumeratorEx() { DeleteAllStrings(); }

void COV4SSLibraryEnumeratorEx::DeleteAllStrings() {
  m_paths.clear();
  m_next = 0;
}

BOOL COV4SSLibraryEnumeratorEx::PopulateStringArray(int contentType) {
  // Libraries kept beside the current drawing come first, so a search by name finds them before
  // the namespace's; without a current drawing nothing is listed at all.
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  if (!doc) return 0;
  const WCHAR* pattern = contentType == 0 ? u"*.mlib" : contentType == 1 ? u"*.llib" : contentType == 5 ? u"*.plib" : nullptr;
  const CNKTString folder = NKTGetFolder(doc->fileName());
  if (pattern && !folder.IsEmpty() && NKTDirectoryExists(folder.Wide())) {
    CNKTFileCollection files(folder.Wide(), pattern, FALSE, FALSE);
    files.ResetIterator();
    CNKTString file;
    while (files.GetNext(file)) m_paths.emplace_back(file.Wide());
  }
  // The namespace lists internal libraries as hidden folders: they appear only when hidden items
  // are asked for.
  COV4LibraryEnumerator folders(m_bIncludeInternal ? 1 : 0);
  folders.SetType(contentType);
  CNKTString path;
  while (folders.GetNextLibraryPath(path, nullptr)) m_paths.emplace_back(path.Wide());
  return TRUE;
}

BOOL COV4SSLibraryEnumeratorEx::Reset(int contentType) {
  if (contentType != 0 && contentType != 1 && contentType != 5) return FALSE;
  DeleteAllStrings();
  PopulateStringArray(contentType);
  return TRUE;
}

BOOL COV4SSLibraryEnumeratorEx::GetNextPath(CNKTString& path) {
  if (m_next >= m_paths.size()) return FALSE;
  path = m_paths[m_next++].c_str();
  return TRUE;
}
