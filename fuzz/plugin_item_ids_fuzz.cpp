// The plug-in's readers of content-namespace item-ID lists, which come from drag and drop: the
// input is cut into items by the sizes it gives (each at most what is left), ended by a zero size,
// in an allocation of exactly that length; every reader runs over the list, its last item and
// each single item.
#include <browser2/FileMgr.h>
#include <browser2/OV4.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/PidlMgr.h>

#include "fuzz_item_ids.h"

// The readers trace and look up texts through the application object, which a fuzzing process
// does not have: these stand for it, answering as it does when no application object exists.
COV4* g_pOV4 = nullptr;
COV4::~COV4() {}
void COV4::DebugInfo(const WCHAR*, const char*, const char*, int) {}
const CNKTString& COV4::GetOV4String(int, bool) {
  static const CNKTString none(u"???");
  return none;
}
std::u16string ov4_trace_function_name(const char*) { return std::u16string(); }
// Without an application object there is no sink manager to ask.
int COV4EventSinkManager::Register(IOV4EventSink*, AcApDocument*) { return 0; }
int COV4EventSinkManager::Unregister(IOV4EventSink*) { return 0; }
COV4EventSinkManager::~COV4EventSinkManager() {}
void COV4EventSinkManager::OnRadiosityStarted(AcApDocument*) {}
void COV4EventSinkManager::OnRadiosityEnded(AcApDocument*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPITEMIDLIST pidl = ov_fuzz_item_id_list(data, size);

  CPidlMgr m;
  WCHAR a[MAX_PATH], b[MAX_PATH], small[7];
  auto read_all = [&](LPCITEMIDLIST p) {
    m.IsOV4Pidl(p);
    m.getType(p);
    m.GetLibraryType(p);
    m.GetObjectType(p);
    m.IsFolder(p);
    m.IsLeafOrPrimLight(p);
    m.GetPointerToRoot(p);
    m.GetPidlLength(p);
    m.getItemText(p, a, MAX_PATH);
    m.getItemText(p, small, 7);
    m.getPidlPath(p, a, MAX_PATH);
    m.getPidlPath(p, small, 7);
    m.GetLibraryNameAndPath(p, a, b);
    m.GetLibraryType(m.GetLastItem(p));  // as a shell insertion reads its item
    m.getItemStorageType(p, a, MAX_PATH);
    m.GetDateModified(p, a, MAX_PATH);
    m.Compare(p, pidl);
  };
  read_all(pidl);
  if (LPITEMIDLIST t = m.Truncate(pidl)) {
    read_all(t);
    m.Delete(t);
  }
  for (int i = 0; i < 8; ++i) {
    LPITEMIDLIST one = m.GetSimplePidl(pidl, i);
    if (!one) break;
    read_all(one);
    m.Delete(one);
  }
  // The list's first text taken apart as a path.
  m.getItemText(pidl, a, MAX_PATH);
  a[MAX_PATH - 1] = 0;
  CFileMgr f(a);
  char n[MAX_PATH];
  f.GetFileName(a);
  f.GetFileName(n);
  f.GetFileExtension(a);
  f.GetPathOnly(a);
  f.UpOneLevel(a);
  f.GetJustFileName(a);
  f.GetJustFileName(n);
  free(pidl);
  return 0;
}
