// The shell support library's readers of content-namespace item-ID lists: the input is cut into
// items by the sizes it gives (each at most what is left), ended by a zero size, in an allocation
// of exactly that length; every reader runs over the list, its parent and each single item.
#include <shellsupport/OV4SSPidlMgr.h>

#include "fuzz_item_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LPITEMIDLIST list = ov_fuzz_item_id_list(data, size);
  WCHAR text[MAX_PATH];
  auto read_all = [&](const ITEMIDLIST* p) {
    COV4SSPidlMgr::IsOV4Pidl(p);
    COV4SSPidlMgr::GetLibraryType(p);
    COV4SSPidlMgr::GetObjectType(p);
    COV4SSPidlMgr::IsLeafOrPrimitiveLightSource(p);
    COV4SSPidlMgr::GetPointerToOV4Root(p);
    COV4SSPidlMgr::NumberOfItems(p);
    COV4SSPidlMgr::SizeInBytes(p);
    COV4SSPidlMgr::GetLibraryName(p, text);
    COV4SSPidlMgr::GetLibraryPath(p);
    COV4SSPidlMgr::GetPidlPath(p, text);
    COV4SSPidlMgr::LastItem(p);
  };
  read_all(list);
  if (ITEMIDLIST* parent = COV4SSPidlMgr::Truncate(list)) {
    read_all(parent);
    COV4SSPidlMgr::Delete(parent);
  }
  for (int i = 0; i < int(COV4SSPidlMgr::NumberOfItems(list)); ++i) {
    ITEMIDLIST* one = COV4SSPidlMgr::GetSingleItem(list, i);
    read_all(one);
    COV4SSPidlMgr::Delete(one);
  }
  std::free(list);
  return 0;
}
