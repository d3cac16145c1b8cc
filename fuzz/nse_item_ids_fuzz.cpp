// The extension's readers of item-ID lists, which come from other processes: the input is cut into
// items by the sizes it gives (each at most what is left), ended by a zero size, in an allocation
// of exactly that length; every reader runs over the list, its last item and each single item.
#include "PidlMgr.h"
#include "fuzz_files.h"
#include "fuzz_item_ids.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_fuzz_init_drives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPITEMIDLIST pidl = ov_fuzz_item_id_list(data, size);

  CPidlMgr m;
  WCHAR a[MAX_PATH], b[MAX_PATH], small[7];
  auto read_all = [&](LPCITEMIDLIST p) {
    MYPIDLDATA record;
    ov4item::read(p, record);
    m.IsOV4Pidl(p);
    m.getType(p);
    m.GetLibraryType(p);
    m.GetObjectType(p);
    m.IsFolder(p);
    m.GetPointerToRoot(p);
    m.GetPidlLength(p);
    m.GetDataPointer(p);
    for (BOOL translate : {FALSE, TRUE}) {
      m.getItemText(p, a, MAX_PATH, translate);
      m.getItemText(p, small, 7, translate);
      m.getPidlPath(p, a, MAX_PATH, translate);
      m.getPidlPath(p, small, 7, translate);
    }
    m.GetLibraryNameAndPath(p, a, b);
    m.getItemStorageType(p, a, MAX_PATH);
    m.GetDateModified(p, a, MAX_PATH);
    for (LPARAM column = 0; column < 5; ++column) m.Compare(column, p, pidl);
  };
  read_all(pidl);
  if (LPITEMIDLIST t = m.Truncate(pidl)) {
    read_all(t);
    m.Delete(t);
  }
  read_all(m.GetLastItem(pidl));
  for (int i = 0; i < 8; ++i) {
    LPITEMIDLIST one = m.GetSimplePidl(pidl, i);
    if (!one) break;
    read_all(one);
    m.Delete(one);
  }
  free(pidl);
  return 0;
}
