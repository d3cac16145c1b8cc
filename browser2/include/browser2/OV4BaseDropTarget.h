#pragma once
// The base of the plug-in's drop targets: it finds the item dragged out of the content browser in
// the drag's data object and tells what kind of item it is.
#include <afxole.h>
#include <browser2/PidlMgr.h>

// Kinds of dragged item: the library types of the namespace's items, and two of our own.
#define OV4_DROP_MATERIAL 0
#define OV4_DROP_LIGHT 1
#define OV4_DROP_RPC 4
#define OV4_DROP_PLANT 5
#define OV4_DROP_CAMERA 7
#define OV4_DROP_CLIPPING_PLANE 8
#define OV4_DROP_IMAGE 9
#define OV4_DROP_NOTHING 254

class COV4BaseDropTarget : public COleDropTarget {
 public:
  COV4BaseDropTarget();
  ~COV4BaseDropTarget() override;

  static void InitFormatEtc(FORMATETC& format, DWORD medium, CLIPFORMAT clipboardFormat);
  // The dragged item's absolute list (the caller's), or null: only a "Shell IDList Array" of
  // exactly one item counts. A shortcut to a namespace item gives that item.
  LPITEMIDLIST ExtractPidl(COleDataObject* data);
  BOOL IsPidlRPC(LPCITEMIDLIST list);
  BOOL IsPidlImage(LPCITEMIDLIST list);
  // The kind of the dragged item (OV4_DROP_*); the current list is taken from the data object
  // when there is none yet.
  int GetLibraryTypeFromDO(COleDataObject* data);

 protected:
  void FreeCurrentPidl();
  CPidlMgr* m_pPidlMgr = nullptr;
  LPITEMIDLIST m_pCurrentPidl = nullptr;
};
