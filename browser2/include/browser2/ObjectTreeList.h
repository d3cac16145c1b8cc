#pragma once
// The tree list of the object managers' panels: one title row holding the zones and their objects,
// walked depth first with a caller's callback. It answers a few of its own notifications itself, so
// that they never reach the panel.
#include <browser2/TreeListCtrl.h>

// TRUE to go on, FALSE to stop the walk.
using ObjectTreeListCallback = BOOL (*)(CTreeListItem* item, void* data);

class CObjectTreeList : public CTreeListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  CObjectTreeList() = default;
  ~CObjectTreeList() override;

  // From the first top-level item through its whole subtree; nothing for an empty tree.
  void ScanTree(ObjectTreeListCallback callback, void* data);
  // The item, then each child's subtree in order; FALSE when the callback stopped the walk. The
  // callback must leave the tree's structure as it is.
  BOOL ScanTreeFromHere(CTreeListItem* item, ObjectTreeListCallback callback, void* data);

 protected:
  void OnItemExpanding(NMHDR* hdr, LRESULT* result);
  void OnItemExpanded(NMHDR* hdr, LRESULT* result);
  void OnDragLeave(NMHDR* hdr, LRESULT* result);
  void OnItemUpdating(NMHDR* hdr, LRESULT* result);
  void OnItemUpdated(NMHDR* hdr, LRESULT* result);
};
