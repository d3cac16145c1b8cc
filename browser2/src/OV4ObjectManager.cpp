// The object managers' common panel: the zone tree, its buttons and menu, its selection and its
// drag and drop.
#include <browser2/OV4ObjectManager.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4.h>
#include <nkt/diagnostics.h>
#include <nkt/string_table.h>
#include <win32/text.h>

#include "acdocman.h"
#include "rxmfcapi.h"

#include <algorithm>

// Shows one drawing's zones and objects as a tree, with zones under a single root and objects
// under their zones, and keeps the list that holds one such panel per drawing. The kind of object
// is supplied from outside: the panel resets a counter, then pulls zones or objects until the call
// returns FALSE. Edits end in SetDirtyFlag, and UpdateObjectTree rebuilds the tree when the panel
// is dirty, carrying the selection over by object id. Zone and object items own their
// COV4ObjectTreeData, which must be freed before the items go. The tree's selection is also passed
// to the host's pickfirst set.
IMPLEMENT_DYNAMIC(COV4ObjectManager, COV4Docker)

namespace {

// Gives an empty string without the plug-in object.
CString OV4Text(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// Ignores case and treats null as empty. Zone lookup, the duplicate test and the default-zone test
// all rest on it, so "Park" and "PARK" are one zone.
bool SameName(const WCHAR* a, const WCHAR* b) { return CString(a ? a : u"").CompareNoCase(b ? b : u"") == 0; }

// The width from which each button shows, and its place (the properties button sits at the right
// edge).
struct ButtonPlace {
  int id;
  int x;
  int minWidth;
};
// A negative x counts from the right edge: at a width of 200, -25 gives 175. At a width of 100 the
// first three buttons show (20, 45 and 80), while zone delete (105) and properties (135) are
// hidden.
constexpr ButtonPlace kButtons[] = {{IDC_OBJECT_NEW, 0, 20},
                                    {IDC_OBJECT_DELETE, 25, 45},
                                    {IDC_OBJECTZONE_NEW, 60, 80},
                                    {IDC_OBJECTZONE_DELETE, 85, 105},
                                    {IDC_OBJECT_PROPS, -25, 135}};

// Walks stop at the first item whose data carries the searched id.
struct IdSearch {
  // ScanTree hands its callback a single pointer, so the search's input and result travel together
  // in this struct. found stays null when no item matches.
  COV4ObjectManager* manager;
  AcDbObjectId id;
  CTreeListItem* found = nullptr;
};

void FocusDrawing() {
  if (CWnd* view = acedGetAcadDwgView()) view->SetFocus();
}

}  // namespace

COV4ObjectManager::COV4ObjectManager(AcApDocument* doc, CWnd* parent)
    : COV4Docker(IDD_OV4_OBJECT_MANAGER, parent), m_pDocument(doc) {
  OV4_TRACE();
}

COV4ObjectManager::~COV4ObjectManager() {
  OV4_TRACE();
  // A manager deleted with its window still up: the kind's part is gone already, so the items'
  // data are freed through their own destructors rather than through DestroyTreeItem.
  if (m_hWnd) {
    if (m_tree.m_hWnd) {
      m_tree.ScanTree(
          [](CTreeListItem* item, void*) -> BOOL {
            delete reinterpret_cast<COV4ObjectTreeData*>(item->GetData());
            // Cleared so that no item holds a freed pointer while DeleteAllItems runs.
            item->SetData(0);
            return TRUE;
          },
          nullptr);
      m_tree.DeleteAllItems();
    }
    // Named with its class on purpose: this class's own DestroyWindow would go through
    // ClearTreeData and so through DestroyTreeItem, which must not be called from here.
    COV4Docker::DestroyWindow();
  }
  // DestroyWindow nulls this pointer after freeing the menu, so a panel closed the normal way does
  // not free it twice.
  if (m_pContextMenu && m_pContextMenu->GetSafeHmenu()) DestroyMenu(m_pContextMenu->Detach());
  delete m_pContextMenu;
}

// Null without a tree window or a selection. Callers pass the result straight to ItemData, which
// accepts null.
CTreeListItem* COV4ObjectManager::FirstSelectedItem() {
  if (!m_tree.m_hWnd) return nullptr;
  POSITION pos = m_tree.GetFirstSelectedItemPosition();
  return pos ? m_tree.GetNextSelectedItem(pos) : nullptr;
}

// Null for no item and also for the root, which carries no data. Callers use this to tell the root
// from zones and objects.
COV4ObjectTreeData* COV4ObjectManager::ItemData(CTreeListItem* item) {
  return item ? reinterpret_cast<COV4ObjectTreeData*>(item->GetData()) : nullptr;
}

// ---- Window ---------------------------------------------------------------------------------------

void COV4ObjectManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  DDX_Control(dx, IDC_OBJECT_NEW, m_btnNewObject);
  DDX_Control(dx, IDC_OBJECT_DELETE, m_btnDeleteObject);
  DDX_Control(dx, IDC_OBJECT_PROPS, m_btnProperties);
  DDX_Control(dx, IDC_OBJECTZONE_DELETE, m_btnDeleteZone);
  DDX_Control(dx, IDC_OBJECTZONE_NEW, m_btnNewZone);
}

int COV4ObjectManager::OnCreate(LPCREATESTRUCTW create) {
  OV4_TRACE();
  // The default handling must succeed before the panel's own Initialize runs; returning -1 makes
  // the window creation fail.
  if (int(Default()) == -1) return -1;
  (void)create;
  // Without this the first UpdateObjectTree, called from OnInitDialog, would find the panel clean
  // and leave the tree empty.
  m_iDirty = 1;
  return Initialize() ? 0 : -1;
}

BOOL COV4ObjectManager::OnInitDialog() {
  OV4_TRACE();
  COV4Docker::OnInitDialog();
  RegisterEventSink(m_pDocument);
  static constexpr int kOrder[] = {IDC_OBJECT_NEW, IDC_OBJECT_DELETE, IDC_OBJECT_PROPS, IDC_OBJECTZONE_NEW,
                                   IDC_OBJECTZONE_DELETE};
  int icons[5] = {};
  // One GetButtonCaption call gives both the caption and the icon id; the ids are kept for the
  // loop that loads the pictures.
  for (int n = 0; n < 5; ++n) GetDlgItem(kOrder[n])->SetWindowText(GetButtonCaption(kOrder[n], &icons[n], TRUE));
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  // Must list the buttons in the same order as kOrder, since icons[n] belongs to kOrder[n];
  // otherwise pictures land on the wrong buttons.
  COV4BitmapButton* buttons[5] = {&m_btnNewObject, &m_btnDeleteObject, &m_btnProperties, &m_btnNewZone,
                                  &m_btnDeleteZone};
  for (int n = 0; n < 5; ++n) buttons[n]->LoadFromResourceIcon(UINT(icons[n]), 0, 0, TRUE);
  CreateContextMenu();
  // Needs the menu made just above, because it greys menu entries along with the buttons. The tree
  // does not exist yet, so the selection counts as empty.
  UpdateButtonDisplay();
  {
    // The tree's pictures and cursors are the plug-in's own resources (the language library holds
    // the panel's template and texts only).
    COV4ResourceOverride plugIn(false);
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(5, 5, 10, 10), this, IDC_OBJECT_TREE);
  }
  m_tree.SetStyle(0x376777F9);
  if (CreateImageList()) m_tree.SetImageList(&m_imageList);
  WCHAR title[OV4_TREE_TEXT_CHARS];
  int width = 0;
  // Columns are asked for by number until GetColumnInfo refuses one. The title is emptied each
  // time, so no text is carried over from the column before.
  for (int column = 0;; ++column) {
    title[0] = 0;
    if (!GetColumnInfo(column, title, &width)) break;
    m_tree.InsertColumn(title, 0x104145, width);
    m_tree.SetColumnModify(column, 1);
    m_tree.SetColumnWidth(column, width);
  }
  // The columns have to exist by now, because the rebuild fills in texts by column number.
  UpdateObjectTree();
  m_tree.AddMultiSelectColumn(1);
  return TRUE;
}

BOOL COV4ObjectManager::DestroyWindow() {
  OV4_TRACE();
  // A second call, or one before the window exists, ends here with FALSE.
  if (!m_hWnd) return FALSE;
  if (m_pContextMenu) {
    if (m_pContextMenu->GetSafeHmenu()) DestroyMenu(m_pContextMenu->Detach());
    delete m_pContextMenu;
    m_pContextMenu = nullptr;
  }
  // Must come before the base call: ClearTreeData does nothing once the tree's window is gone, and
  // the items' data would never be freed.
  ClearTreeData();
  // Points to an item that was just deleted.
  m_pDropTarget = nullptr;
  return COV4Docker::DestroyWindow();
}

void COV4ObjectManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // A size message can come before the tree is created, hence the test. The top 40 pixels are left
  // to the buttons, which take up 8 to 33.
  if (m_tree.m_hWnd) m_tree.SetWindowPos(nullptr, 0, 40, cx, cy - 40, SWP_NOZORDER);
  for (const ButtonPlace& b : kButtons) {
    CWnd* button = GetDlgItem(b.id);
    if (!button) continue;
    button->SetWindowPos(nullptr, b.x < 0 ? cx + b.x : b.x, 8, 25, 25, SWP_NOZORDER);
    button->ShowWindow(cx >= b.minWidth ? SW_SHOW : SW_HIDE);
  }
  // Called last, so a kind's own layout has the final say over the positions set above.
  OnResizeWindow(cx, cy);
}

void COV4ObjectManager::OnContextMenu(CWnd* window, CPoint point) {
  // Only for the panel's own surface. Right clicks on tree items arrive through OnNotify, and
  // OnRclickObjectTree shows the menu for them.
  if (window && window->m_hWnd == m_hWnd) ShowContextMenu(point.x, point.y);
}

BOOL COV4ObjectManager::PreTranslateMessage(MSG* msg) {
  // Enter and Escape belong to the tree's in-place edit: a docked panel never closes on them.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    if (CWnd* edit = m_tree.m_hWnd ? m_tree.GetEditCtrl() : nullptr; edit && edit->m_hWnd) {
      // Sent directly, because the original message is swallowed below and would not reach the
      // edit box.
      edit->SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
      edit->SendMessage(WM_KEYUP, msg->wParam, msg->lParam);
    }
    return TRUE;
  }
  return COV4Docker::PreTranslateMessage(msg);
}

// The tree and the five buttons take no input while a rendering runs.
void COV4ObjectManager::OnRenderingStarted() { EnableAll(FALSE); }
void COV4ObjectManager::OnRenderingEnded() { EnableAll(TRUE); }

void COV4ObjectManager::EnableAll(BOOL enable) {
  if (m_tree.m_hWnd) m_tree.EnableWindow(enable);
  for (const ButtonPlace& b : kButtons)
    if (CWnd* button = GetDlgItem(b.id)) button->EnableWindow(enable);
}

void COV4ObjectManager::OnResizeWindow(int, int) {}
void COV4ObjectManager::OnEnableDisableControls(COV4ObjectTreeData*) {}
void COV4ObjectManager::GetCustomContextMenuItems(CMenu*) {}
// FALSE makes AddObjectsToTree leave out objects that sit inside blocks; a kind that wants them
// listed must answer TRUE.
BOOL COV4ObjectManager::ShowObjectsInBlocks() { return FALSE; }

// Cheap when nothing has changed: UpdateObjectTree returns at once on a clean panel.
void COV4ObjectManager::OnLazyTimer() { UpdateObjectTree(); }

// ---- Rebuild --------------------------------------------------------------------------------------

BOOL COV4ObjectManager::UpdateObjectTree() {
  OV4_TRACE();
  if (!m_iDirty || !m_tree.m_hWnd) return FALSE;
  // Has to run before ClearTreeData, which frees the data the ids are read from.
  StoreSelectedItems();
  ClearTreeData();
  CTreeListItem* root = m_tree.InsertItem(OV4Text(GetObjectString(0)), TLI_ROOT, TLI_LAST);
  m_tree.SetItemImage(root, 0, 0, 0, 0);
  m_tree.SetItemData(root, 0);
  // A zone made for a listed object below marks the tree again: its objects show next time.
  m_iDirty = 0;
  // Zones go in first, because each object is hung under the zone item that FindZone returns.
  AddZonesToTree();
  AddObjectsToTree();
  m_tree.Expand(root, TLE_EXPAND);
  UpdateAllTreeNodes();
  // Comes after the items are complete. The count and the buttons follow it, since they depend on
  // the restored selection.
  RestoreSelectedItems();
  CountSelectedItems();
  UpdateButtonDisplay();
  return TRUE;
}

// Keeps object ids rather than items, as the items do not survive the rebuild. A selected item
// with a null id, or the root, is not remembered.
void COV4ObjectManager::StoreSelectedItems() {
  m_storedSelection.clear();
  m_tree.ScanTree(
      [](CTreeListItem* item, void* self) -> BOOL {
        auto* m = static_cast<COV4ObjectManager*>(self);
        COV4ObjectTreeData* data = m->ItemData(item);
        if (item->GetSelected() && data && !data->m_id.isNull()) m->m_storedSelection.push_back(data->m_id);
        return TRUE;
      },
      this);
}

// Two passes: first every item's data is released through DestroyTreeItem, then the items
// themselves are deleted. Used by both the rebuild and DestroyWindow.
void COV4ObjectManager::ClearTreeData() {
  if (!m_tree.m_hWnd) return;
  m_tree.ScanTree(
      [](CTreeListItem* item, void* self) -> BOOL {
        static_cast<COV4ObjectManager*>(self)->DestroyTreeItem(item);
        return TRUE;
      },
      this);
  m_tree.DeleteAllItems();
}

void COV4ObjectManager::AddZonesToTree() {
  CTreeListItem* root = m_tree.GetRootItem();
  WCHAR name[OV4_TREE_TEXT_CHARS], extra[OV4_TREE_TEXT_CHARS], text[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  // The counter belongs to the panel and is shared with VetoZoneName, so each walk resets it and
  // one walk must not run inside another.
  ResetZoneCounter();
  for (;;) {
    name[0] = extra[0] = 0;
    if (!GetNextZone(name, extra, &image, &data)) break;
    CTreeListItem* item = m_tree.InsertItem(name, root, TLI_LAST);
    for (int index = 0;; ++index) {
      text[0] = 0;
      if (!GetZoneSubItem(data, index, text)) break;
      // Zone sub-items are numbered from 0 but the name already fills column 0, so sub-item 0 goes
      // to column 1, sub-item 1 to column 2. Object sub-items use the column number itself.
      m_tree.SetItemText(item, text, index + 1);
    }
    // From here the item owns the data, and DestroyTreeItem releases it.
    m_tree.SetItemData(item, DWORD_PTR(data));
    m_tree.SetItemImage(item, image, image, image, image);
    m_tree.Expand(item, TLE_EXPAND);
  }
}

void COV4ObjectManager::AddObjectsToTree() {
  WCHAR name[OV4_TREE_TEXT_CHARS], zone[OV4_TREE_TEXT_CHARS], text[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  ResetObjectCounter();
  for (;;) {
    name[0] = zone[0] = 0;
    if (!GetNextObject(name, zone, &image, &data)) break;
    if (!data) continue;
    CTreeListItem* parent = FindZone(zone);
    if (!parent) {
      // The zone is made in the drawing; its item comes with the next rebuild.
      if (NewZone(zone)) m_iDirty = 1;
      parent = FindZone(zone);
    }
    // Without a parent, or when it lies in a block that is not to be shown, the object gets no
    // item. Nothing else would own its data then, so it is deleted here.
    if (!parent || (!ShowObjectsInBlocks() && IsObjectIdInBlock(data->m_id))) {
      delete data;
      continue;
    }
    CTreeListItem* item = m_tree.InsertItem(name, parent, TLI_LAST);
    // Starts at 1, since InsertItem has already set the name in column 0.
    for (int column = 1;; ++column) {
      text[0] = 0;
      if (!GetObjectSubItem(data, column, text)) break;
      m_tree.SetItemText(item, text, column);
    }
    m_tree.SetItemData(item, DWORD_PTR(data));
    m_tree.SetItemImage(item, image, image, image, image);
    m_tree.Expand(item, TLE_EXPAND);
  }
}

void COV4ObjectManager::UpdateAllTreeNodes() {
  m_tree.ScanTree(
      [](CTreeListItem* item, void* self) -> BOOL {
        static_cast<COV4ObjectManager*>(self)->UpdateTreeItem(item);
        return TRUE;
      },
      this);
}

void COV4ObjectManager::RestoreSelectedItems() {
  // A hidden panel leaves the host's pickfirst set alone.
  if (!IsWindowVisible()) return;
  // The old value is put back at the end rather than FALSE, so a caller that had already
  // suppressed picking keeps it so.
  const BOOL suppressed = m_bSuppressPicking;
  // Selecting items can raise the selection-changed notification. With this set,
  // OnSelchangedObjectTree does not rewrite the pickfirst set while it is only half restored.
  m_bSuppressPicking = TRUE;
  m_collection.RemoveAll();
  for (AcDbObjectId id : m_storedSelection) {
    IdSearch search{this, id};
    m_tree.ScanTree(
        [](CTreeListItem* item, void* s) -> BOOL {
          auto* search = static_cast<IdSearch*>(s);
          COV4ObjectTreeData* data = search->manager->ItemData(item);
          if (data && data->m_id == search->id) {
            search->found = item;
            // FALSE ends the walk at the first match.
            return FALSE;
          }
          return TRUE;
        },
        &search);
    // An id that has no item any more, for example after its object was erased, simply drops out
    // of the selection.
    if (search.found) {
      m_tree.SelectItem(search.found, 0, FALSE);
      m_collection.Add(id);
    }
  }
  m_collection.AddToPickfirst();
  m_bSuppressPicking = suppressed;
}

// ---- Items ----------------------------------------------------------------------------------------

void COV4ObjectManager::UpdateItemDisplay(CTreeListItem* item) {
  if (!item) return;
  UpdateTreeItem(item);
  COV4ObjectTreeData* data = ItemData(item);
  WCHAR text[OV4_TREE_TEXT_CHARS];
  // The zone branch writes the name from the data and shifts its sub-items by one column, as
  // AddZonesToTree does. The root has no data and matches neither branch.
  if (data && data->m_type == OV4_TREE_ZONE) {
    m_tree.SetItemText(item, data->m_name, 0);
    for (int index = 0;; ++index) {
      text[0] = 0;
      if (!GetZoneSubItem(data, index, text)) break;
      m_tree.SetItemText(item, text, index + 1);
    }
  } else if (data && data->m_type == OV4_TREE_OBJECT) {
    // Starts at 0, unlike the first fill, so a changed object name is shown as well.
    for (int column = 0;; ++column) {
      text[0] = 0;
      if (!GetObjectSubItem(data, column, text)) break;
      m_tree.SetItemText(item, text, column);
    }
  }
  m_tree.Invalidate();
  m_tree.UpdateWindow();
}

BOOL COV4ObjectManager::LoadResIcon(UINT iconId) {
  if (!m_imageList.GetSafeHandle()) return FALSE;
  // The picture is copied into the list: the library is let go again at once.
  HMODULE library = OV4LoadIconLibrary();
  if (!library) return FALSE;
  auto icon = HICON(LoadImageW(library, MAKEINTRESOURCEW(iconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  FreeLibrary(library);
  if (!icon) return FALSE;
  // The icon is added at the end, so the order of the LoadResIcon calls fixes the image numbers
  // that items refer to. The list holds its own copy, and the loaded icon must be destroyed here.
  const int index = ImageList_AddIcon(m_imageList.GetSafeHandle(), icon);
  DestroyIcon(icon);
  return index >= 0;
}

// Looks only at the root's direct children and compares their text in column 0. Null means no such
// zone, or no tree.
CTreeListItem* COV4ObjectManager::FindZone(const WCHAR* name) {
  CTreeListItem* root = m_tree.m_hWnd ? m_tree.GetRootItem() : nullptr;
  if (!root) return nullptr;
  for (CTreeListItem* zone = m_tree.GetChildItem(root); zone; zone = m_tree.GetNextSiblingItem(zone))
    if (SameName(m_tree.GetItemText(zone, 0), name)) return zone;
  return nullptr;
}

// TRUE means the name is refused: empty, longer than 50 characters, or already used by a zone of
// the drawing. With quiet set it only answers and shows no message, which lets OnObjectzoneNew try
// names in a loop.
BOOL COV4ObjectManager::VetoZoneName(const WCHAR* name, BOOL quiet) {
  const int length = name ? int(u16len(name)) : 0;
  if (length == 0 || length > 50) {
    if (!quiet) AfxMessageBox(OV4Text(330), MB_OK);
    return TRUE;
  }
  WCHAR zone[OV4_TREE_TEXT_CHARS], extra[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  ResetZoneCounter();
  BOOL taken = FALSE;
  for (;;) {
    zone[0] = extra[0] = 0;
    // Reset each round, so a call that leaves the pointer untouched does not make the delete below
    // free the previous record again.
    data = nullptr;
    if (!GetNextZone(zone, extra, &image, &data)) break;
    // No tree item takes this record, so the walk owns it. The name was copied to the local buffer
    // and stays usable.
    delete data;
    if (SameName(zone, name)) {
      taken = TRUE;
      break;
    }
  }
  if (taken && !quiet) AfxMessageBox(OV4Text(331), MB_OK);
  return taken;
}

// Falls back to the default zone name (string 345) when nothing or only the root is selected. The
// buffer must hold OV4_TREE_TEXT_CHARS characters.
BOOL COV4ObjectManager::GetCurrentZone(WCHAR* out) {
  if (!out) return TRUE;
  CString zone = OV4Text(345);
  // An object's m_name holds the name of its zone, as OnDrop also relies on, so either kind of
  // item yields a zone.
  if (COV4ObjectTreeData* data = ItemData(FirstSelectedItem())) zone = data->m_name;
  // Cut to one character less than the buffer, leaving room for the terminator that u16cpy_s
  // needs.
  u16cpy_s(out, OV4_TREE_TEXT_CHARS, CString(zone.str().substr(0, OV4_TREE_TEXT_CHARS - 1)));
  return TRUE;
}

// FALSE for an empty selection and as soon as a zone or the root is among the selected items.
// OnBeginDrag uses it to decide whether a drag may start.
BOOL COV4ObjectManager::AreAllSelectedItemsObjects() {
  if (!m_tree.m_hWnd || m_tree.GetSelectedCount() == 0) return FALSE;
  POSITION pos = m_tree.GetFirstSelectedItemPosition();
  while (pos) {
    COV4ObjectTreeData* data = ItemData(m_tree.GetNextSelectedItem(pos));
    if (!data || data->m_type != OV4_TREE_OBJECT) return FALSE;
  }
  return TRUE;
}

int COV4ObjectManager::CountSelectedItems() {
  // Counted afresh by a walk over the tree that adds directly into the member, so it must start
  // from 0.
  m_iSelectedCount = 0;
  m_tree.ScanTree(
      [](CTreeListItem* item, void* count) -> BOOL {
        if (item->GetState(TLIS_SELECTED)) ++*static_cast<int*>(count);
        return TRUE;
      },
      &m_iSelectedCount);
  return m_iSelectedCount;
}

// ---- Buttons and menu ------------------------------------------------------------------------------

void COV4ObjectManager::UpdateButtonDisplay() {
  const int n = m_tree.m_hWnd ? CountSelectedItems() : 0;
  COV4ObjectTreeData* data = n ? ItemData(FirstSelectedItem()) : nullptr;
  const int type = data ? data->m_type : 0;
  // Deleting and properties need exactly one selected item: with two objects selected n is 2 and
  // all three entries are off. Making a new object or zone is possible at any time.
  const bool deleteObject = n == 1 && type == OV4_TREE_OBJECT;
  const bool deleteZone = n == 1 && type == OV4_TREE_ZONE;
  const bool properties = deleteObject || deleteZone;
  const std::pair<int, bool> states[] = {{IDC_OBJECT_NEW, true},
                                         {IDC_OBJECTZONE_NEW, true},
                                         {IDC_OBJECT_DELETE, deleteObject},
                                         {IDC_OBJECTZONE_DELETE, deleteZone},
                                         {IDC_OBJECT_PROPS, properties}};
  for (const auto& [id, on] : states) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(on);
    // Buttons and menu entries share their command ids, so one table keeps both in step.
    if (HMENU menu = ContextMenu()) EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  OnEnableDisableControls(data);
  FocusDrawing();
}

void COV4ObjectManager::CreateContextMenu() {
  delete m_pContextMenu;
  m_pContextMenu = new CMenu;
  m_pContextMenu->Attach(::CreatePopupMenu());
  // A 0 stands for a separator line.
  const int items[] = {IDC_OBJECT_NEW, IDC_OBJECT_DELETE, 0, IDC_OBJECTZONE_NEW, IDC_OBJECTZONE_DELETE, 0,
                       IDC_OBJECT_PROPS};
  for (int id : items) {
    if (!id) {
      AppendMenuW(*m_pContextMenu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    int icon = 0;
    AppendMenuW(*m_pContextMenu, MF_STRING, UINT_PTR(id), GetButtonCaption(id, &icon, FALSE));
  }
  // Added after the standard entries, so a kind's own entries come at the end.
  GetCustomContextMenuItems(m_pContextMenu);
}

void COV4ObjectManager::ShowContextMenu(int x, int y) {
  if (!ContextMenu()) return;
  // Only this copy is turned into tree coordinates for the hit test; TrackPopupMenu needs x and y
  // in screen coordinates.
  CPoint point(x, y);
  if (m_tree.m_hWnd) {
    m_tree.ScreenToClient(&point);
    CTreeListItem* item = m_tree.HitTest(point);
    // An item that is already selected is left as it is, so a selection of several items survives
    // the right click.
    if (item && !item->GetSelected()) m_tree.SelectItem(item, 0, TRUE);
  }
  ::TrackPopupMenu(ContextMenu(), TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, m_hWnd, nullptr);
}

BOOL COV4ObjectManager::IsHighlightTreeItemsOn() {
  // Read with its default, which is written when the value is missing.
  return GetUserDWORDValue(u"HighlightTreeItems", 1) != 0;
}

// ---- Commands ---------------------------------------------------------------------------------------

void COV4ObjectManager::OnObjectNew() { NewObject(FirstSelectedItem()); }

void COV4ObjectManager::OnObjectProps() {
  ShowProperties(FirstSelectedItem());
  // The selected item is looked up again instead of being kept, so a rebuild during ShowProperties
  // leaves no stale pointer here.
  UpdateItemDisplay(FirstSelectedItem());
}

void COV4ObjectManager::OnObjectzoneNew() {
  const CString base = OV4Text(332);
  CString candidate = base;
  // Numbers are tried upwards until one is free: with "Zone" and "Zone (1)" taken, the loop ends
  // at "Zone (2)".
  for (int n = 1; VetoZoneName(candidate, TRUE); ++n) candidate.Format(u"%s (%d)", base.GetString(), n);
  if (NewZone(candidate)) SetDirtyFlag(1, 1, 0);
}

void COV4ObjectManager::OnObjectzoneDelete() {
  CTreeListItem* item = FirstSelectedItem();
  COV4ObjectTreeData* zone = ItemData(item);
  if (!zone) return;
  const CString name = zone->m_name;
  // The default zone stays, since GetCurrentZone falls back to its name.
  if (SameName(name, OV4Text(345))) {
    AfxMessageBox(OV4Text(337), MB_OK);
    return;
  }
  WCHAR object[OV4_TREE_TEXT_CHARS], objectZone[OV4_TREE_TEXT_CHARS];
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  // Asks the drawing's own objects rather than the tree, because the tree may leave out objects in
  // blocks and so show a zone as empty that is not.
  ResetObjectCounter();
  for (;;) {
    object[0] = objectZone[0] = 0;
    data = nullptr;
    if (!GetNextObject(object, objectZone, &image, &data)) break;
    delete data;
    if (SameName(objectZone, name)) {
      if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 334, 14, MB_ICONWARNING);
      return;
    }
  }
  // Without the plug-in object the question cannot be put, and nothing is deleted.
  if (!g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, GetObjectString(1), GetObjectString(2), MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  if (DeleteZone(item)) SetDirtyFlag(1, 1, 0);
}

void COV4ObjectManager::OnObjectDelete() {
  if (!g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, GetObjectString(3), GetObjectString(4), MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  // Read after the question is answered, so the deletion acts on the selection as it is then.
  // Zones, the root and null or invalid ids are turned away on the next line.
  COV4ObjectTreeData* data = ItemData(FirstSelectedItem());
  if (!data || data->m_id.isNull() || !data->m_id.isValid() || data->m_type != OV4_TREE_OBJECT) return;
  if (DeleteObject(data->m_id)) SendCommandToAcad(u"_.redraw ");
}

// ---- The tree's notifications ----------------------------------------------------------------------

BOOL COV4ObjectManager::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // Only the tree's notifications are handled here; those of other controls go to the base class.
  if (!hdr || hdr->idFrom != IDC_OBJECT_TREE) return COV4Docker::OnNotify(wParam, lParam, result);
  switch (hdr->code) {
    case TVN_KEYDOWN: *result = OnKeydownObjectTree(hdr); return TRUE;
    case NM_LDOWN: *result = OnClickObjectTree(); return TRUE;
    case NM_DBLCLK: *result = OnDblclkObjectTree(); return TRUE;
    case NM_RCLICK: *result = OnRclickObjectTree(); return TRUE;
    case TVN_BEGINLABELEDIT:
    case TVN_ENDLABELEDIT: *result = 0; return TRUE;
    case TVN_SELCHANGED: *result = OnSelchangedObjectTree(); return TRUE;
    case TVN_BEGINDRAG: *result = OnBeginDrag(); return TRUE;
    case TLN_DRAGENTER: *result = 0; return TRUE;
    case TLN_DRAGOVER: *result = OnDragOver(hdr); return TRUE;
    case TLN_DROP: *result = OnDrop(hdr); return TRUE;
    default: return COV4Docker::OnNotify(wParam, lParam, result);
  }
}

LRESULT COV4ObjectManager::OnKeydownObjectTree(NMHDR* hdr) {
  if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F5) {
    OnRefresh();
    // Rebuilds only if the panel is dirty by now; otherwise the call returns without touching the
    // tree.
    UpdateObjectTree();
  }
  return 0;
}

LRESULT COV4ObjectManager::OnClickObjectTree() {
  CPoint point;
  // The click's place is taken from the cursor, as this handler gets no position from OnNotify.
  GetCursorPos(&point);
  m_tree.ScreenToClient(&point);
  int column = -1;
  CTreeListItem* item = m_tree.HitTest(point, nullptr, &column);
  if (!item) return 0;
  int handled = 0;
  if (column == 1) {
    // All selected items take the opposite of the clicked item's state instead of each being
    // flipped. If the clicked one is on, a mixed selection of three ends up all off.
    const BOOL on = !IsItemOn(item);
    POSITION pos = m_tree.GetFirstSelectedItemPosition();
    while (pos) {
      SetItemOn(m_tree.GetNextSelectedItem(pos), on);
      ++handled;
    }
  } else {
    OnClickItemColumn(item, column);
    handled = 1;
  }
  // One item is refreshed fully, texts included; for several, each node is updated in a single
  // walk.
  if (handled < 2) UpdateItemDisplay(FirstSelectedItem());
  else UpdateAllTreeNodes();
  return 0;
}

LRESULT COV4ObjectManager::OnDblclkObjectTree() {
  const LRESULT result = OnDoubleClickTree(FirstSelectedItem());
  UpdateItemDisplay(FirstSelectedItem());
  return result;
}

LRESULT COV4ObjectManager::OnRclickObjectTree() {
  CPoint screen;
  GetCursorPos(&screen);
  CPoint point = screen;
  m_tree.ScreenToClient(&point);
  CTreeListItem* item = m_tree.HitTest(point);
  if (!item) return 0;
  // A right click inside a selection of two or more keeps it, so the menu is opened with it
  // intact. Otherwise the clicked item becomes the selection.
  if (m_tree.GetSelectedCount() < 2 || !item->GetSelected()) m_tree.SelectItem(item, 0, TRUE);
  ShowContextMenu(screen.x, screen.y);
  return 0;
}

LRESULT COV4ObjectManager::OnSelchangedObjectTree() {
  CountSelectedItems();
  UpdateButtonDisplay();
  // Skipped while RestoreSelectedItems is at work, which fills the pickfirst set itself.
  if (!m_bSuppressPicking) PickSelectedItems();
  const LRESULT result = OnSelectionChangedTree(FirstSelectedItem());
  FocusDrawing();
  return result;
}

void COV4ObjectManager::PickSelectedItems() {
  // Raised for the whole update, so that code running meanwhile can tell that the change comes
  // from this panel.
  m_bPicking = TRUE;
  m_collection.RemoveAll();
  m_tree.ScanTree(
      [](CTreeListItem* item, void* self) -> BOOL {
        auto* m = static_cast<COV4ObjectManager*>(self);
        COV4ObjectTreeData* data = m->ItemData(item);
        if (data && data->m_id.isValid()) {
          if (item->GetSelected()) m->m_collection.Add(data->m_id);
          else m->m_collection.Remove(data->m_id);
        }
        return TRUE;
      },
      this);
  // Replaces the host's set with the tree's selection, whereas RestoreSelectedItems adds to it.
  m_collection.SetPickfirst();
  m_bPicking = FALSE;
}

// Zones cannot be dragged: one zone or the root in the selection makes the result -1.
LRESULT COV4ObjectManager::OnBeginDrag() { return AreAllSelectedItemsObjects() ? 0 : -1; }

// Only a zone accepts a drop. The zone is remembered for OnDrop, and moving on to anything else
// clears it, so a zone passed earlier is not used by mistake.
LRESULT COV4ObjectManager::OnDragOver(NMHDR* hdr) {
  COV4ObjectTreeData* data = ItemData(reinterpret_cast<NMTREELISTDROP*>(hdr)->pItem);
  if (data && data->m_type == OV4_TREE_ZONE) {
    m_pDropTarget = reinterpret_cast<NMTREELISTDROP*>(hdr)->pItem;
    return 0;
  }
  m_pDropTarget = nullptr;
  return -1;
}

LRESULT COV4ObjectManager::OnDrop(NMHDR*) {
  COV4ObjectTreeData* target = ItemData(m_pDropTarget);
  if (!target) return 0;
  // Copied before the loop, so the moves do not depend on the target's data staying unchanged.
  const CString zone = target->m_name;
  int handled = 0;
  POSITION pos = m_tree.GetFirstSelectedItemPosition();
  while (pos) {
    CTreeListItem* item = m_tree.GetNextSelectedItem(pos);
    SetZone(item, zone);
    // Written at once, so GetCurrentZone reports the new zone even before the tree is rebuilt.
    if (COV4ObjectTreeData* data = ItemData(item)) data->m_name = zone;
    ++handled;
  }
  m_pDropTarget = nullptr;
  // The items still hang under their old zone; the rebuild puts them under the new one.
  if (handled) SetDirtyFlag(1, 1, 0);
  return 0;
}

// ---- Zone dictionary -----------------------------------------------------------------------------

BOOL COV4ObjectManager::ValidateZoneDictionary(const WCHAR* dictionaryName) {
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  AcDbDictionary* named = nullptr;
  // A dictionary that is missing or cannot be opened counts as valid. FALSE is returned only when
  // at least one entry was really erased.
  if (!db || db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return TRUE;
  AcDbObjectId dictionaryId;
  const bool found = named->getAt(dictionaryName, dictionaryId) == Acad::eOk;
  named->close();
  AcDbDictionary* dictionary = nullptr;
  if (!found || acdbOpenObject(dictionary, dictionaryId, AcDb::kForRead) != Acad::eOk) return TRUE;
  // Only the foreign entries go: the zones beside them keep their names, flags and dimmers.
  std::vector<AcDbObjectId> foreign;
  AcDbDictionaryIterator* it = dictionary->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObjectId id = it->objectId();
    // Ids are gathered first and erased later, so the dictionary does not change under its
    // iterator.
    if (!IsZoneRecordValid(&id)) foreign.push_back(id);
  }
  delete it;
  BOOL valid = TRUE;
  // The dictionary is opened for write only when there is something to remove. If the upgrade is
  // refused, the entries stay and the result is still TRUE.
  if (!foreign.empty() && dictionary->upgradeOpen() == Acad::eOk) {
    for (AcDbObjectId id : foreign) {
      AcDbObject* entry = nullptr;
      if (acdbOpenObject(entry, id, AcDb::kForWrite) != Acad::eOk) continue;
      entry->erase();
      entry->close();
      valid = FALSE;
    }
  }
  dictionary->close();
  return valid;
}

// The buttons and the context menu send the same command ids, so the five ON_COMMAND entries serve
// both.
BEGIN_MESSAGE_MAP(COV4ObjectManager, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(IDC_OBJECT_NEW, OnObjectNew)
  ON_COMMAND(IDC_OBJECT_DELETE, OnObjectDelete)
  ON_COMMAND(IDC_OBJECT_PROPS, OnObjectProps)
  ON_COMMAND(IDC_OBJECTZONE_DELETE, OnObjectzoneDelete)
  ON_COMMAND(IDC_OBJECTZONE_NEW, OnObjectzoneNew)
END_MESSAGE_MAP()

// ---- The per-drawing list ------------------------------------------------------------------------

COV4ObjectManagerList::~COV4ObjectManagerList() { RemoveAllRecords(); }

// Closes the window before deleting, while the object is still complete and DestroyTreeItem can
// reach the kind's own code. In the destructor it would be too late for that.
void COV4ObjectManagerList::Delete(COV4ObjectManager* manager) {
  if (!manager) return;
  if (manager->m_hWnd) manager->DestroyWindow();
  delete manager;
}

COV4ObjectManager* COV4ObjectManagerList::FindRecordForDocument(AcApDocument* doc) const {
  for (COV4ObjectManager* m : m_managers)
    if (m->GetAcadDocument() == doc) return m;
  return nullptr;
}

// Makes the manager on first request. A failed creation is not stored, so the next request tries
// again. Use FindRecordForDocument to look without creating.
COV4ObjectManager* COV4ObjectManagerList::GetRecordForDocument(AcApDocument* doc) {
  if (COV4ObjectManager* m = FindRecordForDocument(doc)) return m;
  COV4ObjectManager* m = GetNewManagerObject(doc);
  if (m) m_managers.push_back(m);
  return m;
}

void COV4ObjectManagerList::RemoveRecordForDocument(AcApDocument* doc) {
  std::vector<COV4ObjectManager*> gone;
  // Managers leave the list before any is destroyed, so code that runs while their windows close
  // cannot find one of them there.
  std::erase_if(m_managers, [&](COV4ObjectManager* m) {
    if (m->GetAcadDocument() != doc) return false;
    gone.push_back(m);
    return true;
  });
  for (COV4ObjectManager* m : gone) Delete(m);
}

void COV4ObjectManagerList::RemoveAllRecords() {
  std::vector<COV4ObjectManager*> gone;
  // The list is empty before the first window closes, for the same reason as in
  // RemoveRecordForDocument.
  gone.swap(m_managers);
  for (COV4ObjectManager* m : gone) Delete(m);
}

void COV4ObjectManagerList::HideAllManagers() {
  for (COV4ObjectManager* m : m_managers) {
    // Set for managers without a window too, so the flag is right for each of them.
    m->SetShown(FALSE);
    if (m->m_hWnd) m->ShowWindow(SW_HIDE);
  }
}
