// The managers' tree: a depth-first walk and the notifications it keeps to itself.
#include <browser2/OV4.h>
#include <browser2/ObjectTreeList.h>

CObjectTreeList::~CObjectTreeList() { OV4_TRACE(); }

void CObjectTreeList::ScanTree(ObjectTreeListCallback callback, void* data) {
  OV4_TRACE();
  if (GetCount() > 0) ScanTreeFromHere(GetRootItem(), callback, data);
}

BOOL CObjectTreeList::ScanTreeFromHere(CTreeListItem* item, ObjectTreeListCallback callback, void* data) {
  OV4_TRACE();
  if (!callback(item, data)) return FALSE;
  if (!ItemHasChildren(item)) return TRUE;
  for (CTreeListItem* child = GetChildItem(item); child; child = GetNextItem(child, TLGN_NEXT))
    if (!ScanTreeFromHere(child, callback, data)) return FALSE;
  return TRUE;
}

void CObjectTreeList::OnItemExpanding(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  *result = 0;  // expanding and collapsing are always allowed
}

void CObjectTreeList::OnItemExpanded(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  *result = 0;
}

void CObjectTreeList::OnDragLeave(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  // No row stays marked as the drop place once a drag has left the tree.
  SetTargetItem(nullptr);
  *result = 0;
}

// No part of the plug-in modifies these trees in place: a change that somehow comes is accepted.
void CObjectTreeList::OnItemUpdating(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  *result = 0;
}

void CObjectTreeList::OnItemUpdated(NMHDR*, LRESULT* result) {
  OV4_TRACE();
  *result = 0;
}

BEGIN_MESSAGE_MAP(CObjectTreeList, CTreeListCtrl)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemExpanding)
  ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, OnItemExpanded)
  ON_NOTIFY_REFLECT(TLN_DRAGLEAVE, OnDragLeave)
  ON_NOTIFY_REFLECT(TLN_ITEMUPDATING, OnItemUpdating)
  ON_NOTIFY_REFLECT(TLN_ITEMUPDATED, OnItemUpdated)
END_MESSAGE_MAP()
