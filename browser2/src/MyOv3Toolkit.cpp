// The toolkit host: the drawings' renderer documents, the searches for content and library files,
// the help topics and the material browser.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4SSLibraryEnumerator.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <rxmfcapi.h>
#include <nkt/delimited_string.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov4_nse3/HelpTopics.h>
#include <ov3objects/utility.h>
#include <win32/files.h>
#include <win32/kernel.h>
#include <win32/text.h>

#include <new>

namespace {

const WCHAR kLibrariesPathsKey[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
constexpr int kPathChars = 260;
constexpr UINT kLibraryCacheSize = 20;
constexpr UINT kFileCacheSize = 50;
constexpr DWORD kDefaultSearchDepth = 10;
constexpr DWORD kMaxSearchDepth = 20;

COV4DocumentManager* document_manager() { return g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr; }

// A string value of the user, else of the machine; empty when neither has it.
CNKTString user_or_machine_string(const WCHAR* key, const WCHAR* name) {
  CNKTRegistry registry;
  CNKTString value;
  if (!registry.ReadString(HKEY_CURRENT_USER, key, name, value) && !registry.ReadString(HKEY_LOCAL_MACHINE, key, name, value))
    value = u"";
  return value;
}

CNKTString machine_string(const WCHAR* key, const WCHAR* name) {
  CNKTString value;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, key, name, value)) value = u"";
  return value;
}

// The target must have room for kPathChars characters. A longer path is cut, and the terminator is
// still written.
void copy_path(WCHAR* out, const CNKTString& path) { lstrcpynW(out, path.Wide(), kPathChars); }

// Only the last part of the path is compared, without regard to case, so a library matches in
// whatever folder it lies.
bool same_file_name(const CNKTString& path, const WCHAR* name) {
  return lstrcmpiW(NKTGetFileName(path.Wide()).Wide(), name) == 0;
}

}  // namespace

CMyOv3Toolkit::CMyOv3Toolkit()
    : m_pLibraryCache(new CNKTSimpleStringCache(kLibraryCacheSize, true, true)),
      m_pFileCache(new CNKTSimpleStringCache(kFileCacheSize, true, true)),
      m_pLibraryEnumerator(new COV4SSLibraryEnumeratorEx(TRUE)) {
  HoseCache();
  HoseFilesCache();
}

CMyOv3Toolkit::~CMyOv3Toolkit() {
  delete m_pLibraryCache;
  delete m_pFileCache;
  delete m_pLibraryEnumerator;
}

HWND CMyOv3Toolkit::GetClientAppWindow() { return nullptr; }
int CMyOv3Toolkit::StatusMessage(const WCHAR*) { return 1; }
int CMyOv3Toolkit::LowMemory() { return 0; }

int CMyOv3Toolkit::LoadUnicodeFiles(WCHAR* coreTable, WCHAR* hostTable) {
  return COv4AcToolkit::LoadUnicodeFiles(coreTable, hostTable);
}

COv4AcDoc* CMyOv3Toolkit::AllocateNewDocument() {
  OV4_TRACE();
  // Running out of memory is reported as null and does not leave the method as an exception.
  try {
    return new COV4Doc;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int CMyOv3Toolkit::NoPickButton(int hide) {
  // The state is also kept here, so that NoPickButtonState can answer without asking the base
  // class.
  m_bNoPickButton = hide != 0;
  return COv3Toolkit::NoPickButton(hide);
}

int CMyOv3Toolkit::NoPickButtonState() { return m_bNoPickButton ? 1 : 0; }

// Ov4FindLibraryFile and FindLibraryFiles answer from this cache without a new search. Emptying it
// sends the next request back to the enumerator; HoseFilesCache does the same for FindFile.
int CMyOv3Toolkit::HoseCache() {
  m_pLibraryCache->RemoveAll();
  return 1;
}

int CMyOv3Toolkit::HoseFilesCache() {
  m_pFileCache->RemoveAll();
  return 1;
}

// ---- The drawings' documents ----------------------------------------------------------------------

COv4AcDoc* CMyOv3Toolkit::CurrentAcadDoc(int* flags) {
  OV4_TRACE();
  // The current drawing is marked before the base class is asked, because SpecificAcadDoc turns
  // away a drawing that has no such mark.
  if (COV4DocumentManager* manager = document_manager())
    if (AcApDocument* current = acDocManagerPtr()->curDocument()) manager->MarkDocumentInitialized(current);
  return COv4AcToolkit::CurrentAcadDoc(flags);
}

// Both states are checked before GetOvDoc is reached, so a drawing that is not yet initialised, or
// already destroyed, gives null. A document of another class gives null as well, through the
// dynamic_cast.
COV4Doc* CMyOv3Toolkit::SpecificAcadDoc(AcApDocument* drawing) {
  OV4_TRACE();
  if (!drawing) return nullptr;
  COV4DocumentManager* manager = document_manager();
  if (!manager || !manager->IsDocumentInitialized(drawing)) {
    OV4_TRACE_AS(u"**********CMyOv3Toolkit::SpecificAcadDoc->Document not initialized.********");
    return nullptr;
  }
  if (manager->IsDocumentDestroyed(drawing)) {
    OV4_TRACE_AS(u"**********CMyOv3Toolkit::SpecificAcadDoc->Document was destroyed.********");
    return nullptr;
  }
  return dynamic_cast<COV4Doc*>(GetOvDoc(drawing));
}

// The order matters: the image is offered for saving while its view still exists, the event sinks
// are told next, then the base class does its part, and the view is deleted after that.
int CMyOv3Toolkit::AcadDocToBeDestroyed(COv4AcDoc* doc, AcApDocument* drawing) {
  OV4_TRACE();
  // An image the user has not saved yet is offered for saving before the drawing goes.
  if (COV4RaytraceWindow* window = COV4RaytraceWindow::ForDocument(drawing);
      window && !window->IsEmpty() && !window->IsImageSaved() && g_pOV4)
    if (COV4DocumentManager* manager = document_manager())
      if (COV4View* view = manager->GetViewForDocument(drawing)) {
        CWnd* frame = acedGetAcadFrame();
        if (g_pOV4->MessageBoxW(frame ? frame->GetSafeHwnd() : nullptr, 6003, 14, MB_ICONQUESTION | MB_YESNO) == IDYES)
          view->SaveRaytraceAs(frame);
      }
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr) {
    sinks->OnDocumentDeactivated(drawing);
    sinks->OnDocumentWillBeDestroyed(drawing);
  }
  const int result = COv4AcToolkit::AcadDocToBeDestroyed(doc, drawing);
  if (COV4DocumentManager* manager = document_manager()) {
    manager->DeleteView(drawing);
    // Set last, so that SpecificAcadDoc can still answer while the sinks and the base class are at
    // work; from here on it returns null for this drawing.
    manager->MarkDocumentDestroyed(drawing);
  }
  return result;
}

// ---- Content files ----------------------------------------------------------------------------------

int CMyOv3Toolkit::FindFile(const WCHAR* name, WCHAR* path) {
  OV4_TRACE();
  if (!name || !path) return 0;
  CNKTString cached;
  // A name found before skips the whole folder search and does not need a current drawing.
  if (m_pFileCache->Lookup(name, cached, false)) {
    copy_path(path, cached);
    return 1;
  }
  CNKTSemicolonDelimitedString folders(user_or_machine_string(kLibrariesPathsKey, u"SEARCH").Wide());
  AcApDocument* current = acDocManagerPtr()->curDocument();
  if (!current) return -1;
  folders.Add(NKTGetFolder(current->fileName()).Wide(), true);
  const CNKTString libraryRoot = machine_string(kLibrariesPathsKey, u"ROOT");
  if (!libraryRoot.IsEmpty()) folders.Add((libraryRoot + u"\\Libraries").Wide(), true);
  folders.Add(machine_string(OV4_PATHS_KEY, u"ROOT").Wide(), true);
  WCHAR common[MAX_PATH];
  if (NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false))
    folders.Add((CNKTString(common) + u"\\Orvista\\Images").Wide(), true);
  // The list is normalised as it is read, so doubled or leading separators name no empty folder.
  CNKTString folder;
  for (int i = 0; folders.GetField(i, folder); ++i) {
    // Folders are tried in list order and the first hit wins, so a file of the same name in a
    // later folder is not seen.
    if (!RecurseDirectory(folder.Wide(), name, path)) continue;
    // Only hits are remembered. A name that was not found is searched for again in all folders the
    // next time.
    m_pFileCache->Add(name, path, false);
    return 1;
  }
  CNKTString failed;
  failed.Format(u"\nFind Files failed - %S\n", name);
  OutputDebugStringW(failed.Wide());
  return 0;
}

// Searches one folder tree down to the depth set by the user, which is read anew on each call, so
// a changed setting takes effect at once. path is written only when the file is found.
int CMyOv3Toolkit::RecurseDirectory(const WCHAR* folder, const WCHAR* name, WCHAR* path) {
  OV4_TRACE();
  if (!folder || !name || !path) return 0;
  DWORD depth = kDefaultSearchDepth;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"MaxRecursiveSearchDepth", depth,
                                   kDefaultSearchDepth);
  // Read as unsigned: a "negative" depth is a large one and is held to the limit too.
  if (depth > kMaxSearchDepth) depth = kMaxSearchDepth;
  CNKTString found;
  if (!NKTFindFileInFolderTree(folder, name, found, nullptr, int(depth))) return 0;
  copy_path(path, found);
  return 1;
}

int CMyOv3Toolkit::OV4FindFile(const WCHAR* name, WCHAR* path) {
  OV4_TRACE();
  // Lets a caller pass a null path just to learn whether the file exists.
  WCHAR own[kPathChars];
  return FindFile(name, path ? path : own);
}

// ---- Libraries --------------------------------------------------------------------------------------

int CMyOv3Toolkit::SetLibraryEnumTypeFromPattern(const WCHAR* pattern) {
  OV4_TRACE();
  if (!pattern) return 0;
  const int length = lstrlenW(pattern);
  if (length < 4) return 0;
  // Takes the fourth character from the end, the first letter of a four-letter extension:
  // "wood.mxyz" gives "m". Anything but l, m or p returns 0, and the callers then search nothing.
  WCHAR kind[2] = {pattern[length - 4], 0};
  CharLowerW(kind);
  switch (kind[0]) {
    case u'l': return m_pLibraryEnumerator->Reset(1);
    case u'm': return m_pLibraryEnumerator->Reset(0);
    case u'p': return m_pLibraryEnumerator->Reset(5);
    default: return 0;
  }
}

// Returns -1 when found and 0 when not. The cache is asked first; otherwise the enumerator is
// walked until a file name matches, and that path is cached.
int CMyOv3Toolkit::Ov4FindLibraryFile(const WCHAR* name, WCHAR* path, int) {
  OV4_TRACE();
  if (!name || !path) return 0;
  CNKTString found;
  if (m_pLibraryCache->Lookup(name, found, false)) {
    copy_path(path, found);
    return -1;
  }
  if (!SetLibraryEnumTypeFromPattern(name)) return 0;
  while (m_pLibraryEnumerator->GetNextPath(found)) {
    if (!same_file_name(found, name)) continue;
    m_pLibraryCache->AddFile(found, true);
    copy_path(path, found);
    return -1;
  }
  return 0;
}

int CMyOv3Toolkit::FindLibraryFiles(const WCHAR* pattern, COv3FileList* list) {
  OV4_TRACE();
  if (!pattern || !list) return 0;
  // The enumerator is shared by the library searches, so its setting is kept here and put back at
  // the end.
  const BOOL includeInternal = m_pLibraryEnumerator->GetIncludeInternalLibraries();
  // A leading asterisk asks for all libraries of a kind and leaves the internal ones out. The
  // cache is passed over in that case, as it could only supply single files.
  const bool every = pattern[0] == u'*';
  if (every) {
    m_pLibraryEnumerator->SetIncludeInternalLibraries(FALSE);
  } else {
    CNKTString cached;
    if (m_pLibraryCache->Lookup(pattern, cached, false)) {
      list->AddItem(cached.Wide());
      // Leaving early needs no restoring, because this branch has not changed the enumerator's
      // setting.
      return -1;
    }
  }
  int result = 0;
  if (SetLibraryEnumTypeFromPattern(pattern)) {
    CNKTString path;
    while (m_pLibraryEnumerator->GetNextPath(path)) {
      // For a plain name the loop keeps going after a match, so files of that name in several
      // folders are all listed.
      if (!every && !same_file_name(path, pattern)) continue;
      m_pLibraryCache->AddFile(path, true);
      list->AddItem(path.Wide());
      result = -1;
    }
  }
  m_pLibraryEnumerator->SetIncludeInternalLibraries(includeInternal);
  return result;
}

// 0 also covers a library that was not found, so it does not prove that the file can be written.
int CMyOv3Toolkit::IsLibraryReadOnly(const WCHAR* name, const WCHAR* extension) {
  OV4_TRACE();
  const CNKTString file = CNKTString(name ? name : u"") + u"." + (extension ? extension : u"");
  WCHAR joined[kPathChars], path[kPathChars];
  copy_path(joined, file);
  if (!Ov4FindLibraryFile(joined, path)) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  // The failure value has all bits set and would pass the read-only test, so it is ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
}

// ---- Material browser and help ----------------------------------------------------------------------

int CMyOv3Toolkit::BrowseMaterial(WCHAR* material, WCHAR* library, HWND parent) {
  OV4_TRACE();
  COV4ResourceOverride resources(true);
  COV4LocalizedFileDialog dialog(TRUE, 0, static_cast<const WCHAR*>(nullptr), CWnd::FromHandle(parent), nullptr);
  // An OK without a selected item is treated like a cancel, since the steps below need the item
  // list.
  if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return 0;
  CPidlMgr pidls;
  // The last item of the list tells what was picked. Anything other than a material shows the
  // error box, and both output buffers stay untouched.
  if (pidls.GetLibraryType(pidls.GetLastItem(dialog.GetPidl())) != LT_MATERIALS) {
    if (g_pOV4) g_pOV4->ErrorBox(u"You must pick a material definition.");
    return 0;
  }
  // The library buffer is passed before the material buffer, the reverse of this method's own
  // parameter order.
  return pidls.GetLibraryNameAndPath(dialog.GetPidl(), library, material) ? 1 : 0;
}

int CMyOv3Toolkit::Help(int helpId) {
  OV4_TRACE();
  // The plug-in's topics of the core's help ids; every other id is the core's.
  if (const WCHAR* topic = ov4help::TopicForId(helpId)) {
    ShowHelpTopic(CString(topic));
    return 1;
  }
  return COv3Toolkit::Help(helpId);
}
