// The materials-by-layer panel: its list of layers or colour indexes with their materials, the
// filter, assigning, removing and editing, and the rows a drop lands on.
#include <browser2/OV4LayerManager.h>

#include <browser2/AcadDocLock.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4FilterExpressionDLG.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4SSPidlMgr.h>
#include <browser2/OV4Sound.h>
#include <browser2/Utility.h>
#include <nkt/string_table.h>

#include <acdocman.h>
#include <win32/list_view_draw.h>
#include <win32/shlobj.h>
#include <win32/text.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// What a row holds: the material loaded for it (null when nothing is assigned), and the library
// and name as the drawing stores them. The column's text is the localized form of these; editing
// goes by the stored names, which a translation does not change.
struct LayerRow {
  // Owned by the row and freed by delete_record, so a pointer that GetRowMaterial hands out is
  // good only until the row is cleared or filled again.
  COV4Material* material = nullptr;
  CNKTString library, name;
};

// The pointer travels in the list item's lParam. It reads as null between the two SetItemData
// calls in AddLayerToList, so callers test it.
LayerRow* row_record(CListCtrl& list, int row) { return reinterpret_cast<LayerRow*>(list.GetItemData(row)); }

// Frees the record but leaves the list item alone: the caller must delete the row or overwrite its
// item data next, or the row keeps a dangling pointer. Null is accepted because a row may have no
// record.
void delete_record(LayerRow* record) {
  if (!record) return;
  delete record->material;
  delete record;
}

// Hands back a reference, so the fallback has to be a static object that outlives the call; it
// serves when the application object is not there.
const CNKTString& text(int id) {
  static const CNKTString empty;
  return g_pOV4 ? g_pOV4->GetOV4String(id, false) : empty;
}

// Goes by the drawing that is current at the moment of the call, not by one the panel remembers.
// Null when the host, the document manager or a current drawing is missing; callers then give up
// without changing anything.
COV4Doc* render_document() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  return host && doc ? host->SpecificAcadDoc(doc) : nullptr;
}

// The button's place in the row of buttons and the panel width from which it shows.
struct ButtonPlace {
  int id, x, shownFrom;
};
// With the panel 120 pixels wide, assign, edit and remove show (45, 70 and 100 are reached), while
// load and save wait for 210 and 240.
constexpr ButtonPlace kButtons[] = {{COV4LayerManager::kAssign, 0, 45},   {COV4LayerManager::kEditMaterial, 25, 70},
                                    {COV4LayerManager::kRemove, 55, 100}, {COV4LayerManager::kLoad, 90, 210},
                                    {COV4LayerManager::kSave, 115, 240}};
// The buttons end at 8 + 25 = 33 pixels, so a list starting at 40 leaves a gap of 7 below them.
constexpr int kButtonSize = 25, kButtonTop = 8, kFilterFrom = 180, kComboFrom = 155, kListTop = 40;

// The texts are keyed by item data because LVM_SORTITEMS hands the compare function the lParam of
// two items, not their row numbers.
struct SortContext {
  std::unordered_map<LPARAM, std::u16string> texts;
  BOOL ascending = TRUE;
};

// Needs an entry in the context for each row: at() throws on a missing key. The comparison ignores
// case. Colour rows sort by number as well, since their text is padded to three digits: "002"
// comes before "010".
int CALLBACK compare_rows(LPARAM a, LPARAM b, LPARAM data) {
  const auto* context = reinterpret_cast<const SortContext*>(data);
  const int order = lstrcmpiW(context->texts.at(a).c_str(), context->texts.at(b).c_str());
  return context->ascending ? order : -order;
}

}  // namespace

COV4LayerManager::COV4LayerManager(CWnd* parent) : COV4Docker(OV4_LAYER_MANAGER_TEMPLATE, parent, nullptr) { OV4_TRACE(); }

// The event sink goes first, so that no notification reaches a panel already being taken apart.
// Inside a destructor the DestroyWindow call resolves to this class's own version, which frees the
// row records.
COV4LayerManager::~COV4LayerManager() {
  OV4_TRACE();
  UnregisterEventSink();
  if (m_hWnd) DestroyWindow();
  // Has to come after DestroyWindow: ClearLayerList, called from there, destroys the old image
  // list and makes a new one, and that last one is what is freed here.
  if (m_images) ImageList_Destroy(m_images);
}

// The document is ignored, since one panel follows whichever drawing is current.
COV4Docker* COV4LayerManager::Make(AcApDocument*) { return new COV4LayerManager; }

// Kind 1 is also the number under which the drop target asks the docker manager for this panel, so
// the two must change together.
void COV4LayerManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(1, &COV4LayerManager::Make); }

// The resource handle is filled in before the base class creates the window; a handle set earlier
// is kept.
BOOL COV4LayerManager::Create(UINT templateId, CWnd* parent) {
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

BOOL COV4LayerManager::DestroyWindow() {
  OV4_TRACE();
  // The rows own their records: they go while the list is still there.
  if (m_list.m_hWnd) ClearLayerList();
  // The drop registration is tied to the window handle, so it is withdrawn while that handle still
  // exists.
  m_dropTarget.Revoke();
  return COV4Docker::DestroyWindow();
}

void COV4LayerManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  DDX_Control(dx, kAssign, m_assign);
  DDX_Control(dx, kEditMaterial, m_edit);
  DDX_Control(dx, kRemove, m_remove);
  DDX_Control(dx, kLoad, m_load);
  DDX_Control(dx, kSave, m_save);
  DDX_Control(dx, kFilter, m_filter);
  DDX_Control(dx, kTypeCombo, m_combo);
  DDX_Control(dx, kList, m_list);
}

BOOL COV4LayerManager::PreTranslateMessage(MSG* msg) {
  // A docked dialog never closes itself: Enter and Escape stop here.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  return CAcUiDialog::PreTranslateMessage(msg);
}

void COV4LayerManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/idh_manager_materials")); }

// Without a storage object the filter and the hidden-layer flag keep their present values. The
// storage comes back open and has to be closed here once both values are read.
void COV4LayerManager::ReadFilterFromStorage(AcApDocument* doc) {
  COV4DocumentStorage* storage = g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, FALSE) : nullptr;
  if (!storage) return;
  m_strLayerFilter = CNKTString(storage->GetLayerFilter());
  m_bShowHidden = storage->GetLayerFilterShowFrozen();
  storage->close();
}

// The base class call comes first because it runs DoDataExchange, which binds the control members
// used below. The filter is read before any list is built, so the first build already respects it.
BOOL COV4LayerManager::OnInitDialog() {
  OV4_TRACE();
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  ReadFilterFromStorage(curDoc());
  RegisterEventSink(nullptr);
  m_assign.LoadFromResourceIcon(158, 0, 0, TRUE);
  m_edit.LoadFromResourceIcon(167, 0, 0, TRUE);
  m_remove.LoadFromResourceIcon(175, 0, 0, TRUE);
  m_filter.LoadFromResourceIcon(170, 0, 0, TRUE);
  m_load.AutoLoad(FALSE);
  m_save.AutoLoad(FALSE);
  // There are no rows to clear yet; the call is made for its other effect, creating the image list
  // and attaching it to the list control.
  ClearLayerList();
  m_list.InsertColumn(0, text(203).Wide(), LVCFMT_LEFT, 100);
  m_list.InsertColumn(1, text(204).Wide(), LVCFMT_LEFT, 250);
  UpdateLayerList();  // nothing yet: the first list is built by the timer once the panel is shown
  // Ticks twice a second with id 0, the id OnTimer checks for. A tick rebuilds the list only when
  // m_nRefresh is set, so a change shows up within about half a second.
  SetTimer(0, 500, nullptr);
  m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  PopulateTypeCombo();
  m_dropTarget.Register(this);
  return TRUE;
}

// Marks the list as out of date from the start, so that a timer tick builds it once the panel is
// visible.
int COV4LayerManager::OnCreate(LPCREATESTRUCTW) {
  m_nRefresh = 1;
  return int(Default());
}

// WM_SIZE can arrive before the controls are bound to their members; the test of the list's window
// handle lets those early calls pass without laying anything out.
void COV4LayerManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  if (!m_list.m_hWnd) return;
  for (const ButtonPlace& place : kButtons) {
    CWnd* button = GetDlgItem(place.id);
    if (!button) continue;
    button->SetWindowPos(nullptr, place.x, kButtonTop, kButtonSize, kButtonSize, SWP_NOZORDER | SWP_NOACTIVATE);
    button->ShowWindow(cx >= place.shownFrom ? SW_SHOW : SW_HIDE);
  }
  m_filter.SetWindowPos(nullptr, cx - kButtonSize, kButtonTop, kButtonSize, kButtonSize, SWP_NOZORDER | SWP_NOACTIVATE);
  m_filter.ShowWindow(cx >= kFilterFrom ? SW_SHOW : SW_HIDE);
  // The combo box follows the last button still shown; the drop-down list is 500 pixels high.
  CRect combo;
  m_combo.GetWindowRect(&combo);
  // From 240 on, the save button ends at 115 + 25 = 140 and the combo starts at 145. At a width of
  // 300 it is 300 - 175 = 125 wide and ends at 270, 5 pixels before the filter button at 275.
  if (cx >= 240) {
    m_combo.SetWindowPos(nullptr, 145, 10, cx - 175, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    CRect anchor;
    // Below 240 the combo keeps its width and moves left. With load shown it starts at 90 + 25 + 5
    // = 120, otherwise behind the remove button at 55 + 25 + 10 = 90.
    const bool loadShown = cx >= 210;
    (loadShown ? m_load : m_remove).GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    m_combo.SetWindowPos(nullptr, anchor.right + (loadShown ? 5 : 10), 10, combo.Width(), 500, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_combo.ShowWindow(cx >= kComboFrom ? SW_SHOW : SW_HIDE);
  // The maximum keeps the height from going negative when the panel is lower than the 40 pixels
  // above the list.
  m_list.SetWindowPos(nullptr, 0, kListTop, cx, std::max(0, cy - kListTop), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Acts on a real change of visibility only. Showing the panel marks the list as stale; hiding it
// drops a pending refresh, which loses nothing because the next showing sets the mark again.
void COV4LayerManager::OnShowWindow(BOOL show, UINT) {
  Default();
  if (show != m_bShown) {
    m_bShown = show;
    m_nRefresh = show;
  }
}

// The notifications below merely set m_nRefresh and leave the rebuild to this timer, so a burst of
// layer changes between two ticks costs one rebuild. While timers are disabled or the drawing is
// not valid, the mark stays set and a later tick tries again.
void COV4LayerManager::OnTimer(UINT_PTR id) {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  if (g_pOV4 && g_pOV4->AreTimersEnabled() && documents && documents->IsDocumentValid(doc) && m_nRefresh && id == 0)
    UpdateLayerList();
  Default();
}

// ---- The list -------------------------------------------------------------------------------------

void COV4LayerManager::ClearLayerList() {
  // Brings the panel back to no rows and an empty image list. Used wherever refreshing the present
  // rows would not do: another drawing, another mode or another filter.
  OV4_TRACE();
  // Each inserted row adds its own swatch, so the image list is replaced along with the rows;
  // otherwise it would grow with each rebuild.
  if (m_images) ImageList_Destroy(m_images);
  m_images = ImageList_Create(12, 12, ILC_COLOR24 | ILC_MASK, 0, 1);
  if (!m_list.m_hWnd) return;
  m_list.SetImageList(m_images, LVSIL_SMALL);
  // The records must be freed before DeleteAllItems, since their pointers are kept nowhere but in
  // the items.
  for (int row = 0; row < m_list.GetItemCount(); ++row) delete_record(row_record(m_list, row));
  m_list.DeleteAllItems();
}

// Works in two passes: rows whose layer has left the drawing are dropped, then each layer that
// passes the filter is added or refreshed. The early returns leave m_nRefresh set, so the timer
// calls again.
void COV4LayerManager::UpdateLayerList() {
  OV4_TRACE();
  if (!m_bShown || !m_list.m_hWnd) return;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* table = nullptr;
  if (IsByLayer() && db && db->getLayerTable(table, AcDb::kForRead) == Acad::eOk && table) {
    // Runs from the last row down, because deleting a row shifts the numbers of those below it and
    // would make an upward loop skip rows.
    for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
      if (table->has(LPCWSTR(m_list.GetItemText(row, 0)))) continue;
      delete_record(row_record(m_list, row));
      m_list.DeleteItem(row);
    }
    // Closed and reset because the second pass opens the table anew.
    table->close();
    table = nullptr;
  }
  if (!db) return;
  // Redrawing is off from here on, so each way out below must switch it on again, as the early
  // return does.
  m_list.SetRedraw(FALSE);
  // Taken once, before rows are added. On an empty list no row can match, and AddLayerToList then
  // skips its linear search for each layer.
  const BOOL update = m_list.GetItemCount() > 0;
  if (IsByLayer()) {
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk || !table) {
      m_list.SetRedraw(TRUE);
      return;
    }
    // The ids are copied out so that the table can be closed before the single layer records are
    // opened.
    const AcDbObjectIdArray ids = table->recordIds();
    table->close();
    for (const AcDbObjectId& id : ids) {
      AcDbObject* object = nullptr;
      if (acdbOpenAcDbObject(object, id, AcDb::kForRead) != Acad::eOk || !object) continue;
      AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(object);
      // Name and state are read before the object is closed; the layer pointer must not be used
      // after that.
      const std::u16string name = layer ? layer->getName() : u"";
      const bool hidden = layer && (layer->isFrozen() || layer->isOff());
      // Closing comes before the test of the cast, so an object that turns out not to be a layer
      // record is closed too.
      object->close();
      if (!layer) continue;
      if (WildCardMatch(m_strLayerFilter.Wide(), name.c_str()) && (!hidden || m_bShowHidden))
        AddLayerToList(name.c_str(), -1, update);
    }
  } else {
    // Passing TRUE for update makes AddLayerToList look for the row first, so a second run
    // refreshes the colour rows and does not double them.
    for (int colour = 1; colour <= 254; ++colour) AddLayerToList(nullptr, colour, TRUE);
  }
  // New rows are appended at the end, so the chosen order has to be restored after each build.
  SortTextItems();
  EnableDisableControls();
  // Cleared only after a complete build.
  m_nRefresh = 0;
  m_list.SetRedraw(TRUE);
  m_list.RedrawWindow();
}

// Brings one row in line with the drawing. A null layer means a colour row, and colour is used in
// that case alone. The row is left as it is, replaced in place or newly inserted, depending on
// what it holds and what is assigned now.
void COV4LayerManager::AddLayerToList(const WCHAR* layer, int colour, BOOL update) {
  COV4Doc* doc = render_document();
  if (!doc) return;
  CNKTString library, material;
  BOOL assigned = FALSE;
  if (layer) {
    assigned = doc->GetLayerMaterialAssignment(CNKTString(layer), library, material);
  } else {
    COV3API api(curDoc());
    assigned = api.GetACIMaterialAssignment(colour, library, material) == 1;
  }
  int row = update ? GetItemForLayerName(layer, colour) : -1;
  if (row >= 0) {
    LayerRow* record = row_record(m_list, row);
    const bool holds = record && record->material;
    // Nothing was assigned and nothing is now, so the row already shows the right text.
    if (!holds && !assigned) return;
    if (holds && assigned) {
      // Given just the name and library for the comparison and never loaded, which spares loading
      // the material for rows that have not changed.
      COV4Material wanted;
      wanted.SetName(material.Wide());
      wanted.SetLibrary(library.Wide());
      if (AreMaterialsSame(record->material, &wanted)) return;
    }
    delete_record(record);
    // Zeroed at once, so that a drawing request arriving before the new record is set finds null
    // and not the freed one.
    m_list.SetItemData(row, 0);
  }
  auto* record = new LayerRow;
  // Text 200 stands for a row without a material; GetExistingMaterialForSelectedItems recognises
  // such rows by comparing with the same string.
  CNKTString shown = text(200);
  if (assigned) {
    record->library = library;
    record->name = material;
    shown = GetLocalizedContentText(library) + u"\\" + GetLocalizedContentText(material);
    // The object is created for any assigned row, whatever Load returns, so a non-null material
    // means that something is assigned.
    record->material = new COV4Material;
    record->material->Load(material.Wide(), library.Wide());
  }
  // Colour 7 becomes "007". SetItemToMaterial and the swatch turn this text back into a number, so
  // it must stay purely numeric.
  const CString first = layer ? CString(layer) : PackNumberWithZeros(colour, 3);
  if (row < 0) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = m_list.GetItemCount();
    item.pszText = const_cast<LPWSTR>(LPCWSTR(first));
    item.lParam = reinterpret_cast<LPARAM>(record);
    item.iImage = GetSwatchImageIndexFromLayerName(first);
    // On success the row owns the record. When the insertion fails no row does, so it is freed
    // right below.
    row = int(m_list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) {
      delete_record(record);
      return;
    }
  } else {
    m_list.SetItemText(row, 0, first);
    m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
  }
  m_list.SetItemText(row, 1, shown.Wide());
}

// Finds a row by its first column, ignoring case, or returns -1. As the key is the visible text,
// colours must be formatted here just as AddLayerToList formats them.
int COV4LayerManager::GetItemForLayerName(const WCHAR* layer, int colour) {
  const CString wanted = layer ? CString(layer) : PackNumberWithZeros(colour, 3);
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (lstrcmpiW(m_list.GetItemText(row, 0), wanted) == 0) return row;
  return -1;
}

// Paints a small framed square and adds it to m_images, returning its index for the new row. The
// image list must exist already, which ClearLayerList sees to.
int COV4LayerManager::GetSwatchImageIndexFromLayerName(const WCHAR* name) {
  const COLORREF colour = IsByLayer() ? GetColorFromLayerDef(name) : GetColorFromACI(u16toi(name));
  HDC screen = ::GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto fill = [&](RECT r, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  };
  // White is the mask colour in ImageList_AddMasked below, so this margin becomes transparent.
  fill(RECT{0, 0, 16, 16}, RGB(255, 255, 255));
  fill(RECT{1, 1, 11, 11}, RGB(0, 0, 0));
  // Right and bottom edges are exclusive: black covers pixels 1 to 10 and the colour 2 to 9, which
  // leaves a frame one pixel wide around an 8 by 8 square.
  fill(RECT{2, 2, 10, 10}, colour);
  // The bitmap must leave the device context before ImageList_AddMasked, which cannot work on a
  // bitmap still selected into one. The image list takes a copy, so the bitmap is deleted
  // afterwards.
  SelectObject(dc, old);
  DeleteDC(dc);
  const int index = ImageList_AddMasked(m_images, bitmap, RGB(255, 255, 255));
  DeleteObject(bitmap);
  return index;
}

// Picks black or white text by the plain mean of the three channels. Yellow (255, 255, 0) gives
// 170 and black text; blue (0, 0, 255) gives 85 and white text. A mean of exactly 128 gives white.
COLORREF COV4LayerManager::GetContrastingColor(COLORREF colour) {
  const int mean = (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3;
  return mean > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// Starting from -1 makes the list search from its first row; each further call goes on after the
// row found last, until -1 ends the loop. The result is in ascending order and empty when nothing
// is selected.
std::vector<int> COV4LayerManager::SelectedRows() {
  std::vector<int> rows;
  for (int row = -1; (row = int(m_list.SendMessage(LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;) rows.push_back(row);
  return rows;
}

int COV4LayerManager::GetNumberOfSelectedItems() { return int(m_list.SendMessage(LVM_GETSELECTEDCOUNT)); }

// Looks at the row holding the selection mark, not at the whole selection. What it returns is the
// localized text of the column, good for display and as the dialog's starting point; the stored
// names are in the row's record.
BOOL COV4LayerManager::GetExistingMaterialForSelectedItems(CString& out) {
  out.Empty();
  const int row = m_list.GetSelectionMark();
  if (row < 0) return FALSE;
  const CString shown = m_list.GetItemText(row, 1);
  if (shown == CString(text(200).Wide())) return FALSE;
  out = shown;
  return TRUE;
}

// Null for a row out of range, a row without a record and a row with nothing assigned. The row
// keeps ownership.
COV4Material* COV4LayerManager::GetRowMaterial(int row) {
  LayerRow* record = row >= 0 && row < m_list.GetItemCount() ? row_record(m_list, row) : nullptr;
  return record ? record->material : nullptr;
}

// The texts are copied out beforehand because the list's contents are unstable during a sort and
// the compare function should not query it. SendMessage returns after the sort has finished, so
// the context can live on the stack.
void COV4LayerManager::SortTextItems() {
  SortContext context;
  context.ascending = m_bSortAscending;
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    context.texts[LPARAM(m_list.GetItemData(row))] = std::u16string(LPCWSTR(m_list.GetItemText(row, m_nSortColumn)));
  m_list.SendMessage(LVM_SORTITEMS, WPARAM(&context), reinterpret_cast<LPARAM>(&compare_rows));
}

// ---- Assigning ------------------------------------------------------------------------------------

void COV4LayerManager::AssignMaterialToLayer() {
  // Lets the user choose one material and gives it to each selected row; leaving the dialog
  // without a choice changes nothing. The final update shows the result without waiting for the
  // timer.
  OV4_TRACE();
  CString start;
  const BOOL hasStart = GetExistingMaterialForSelectedItems(start);
  LPITEMIDLIST chosen = nullptr;
  {
    // The braces end the resource override and the dialog before the drawing is changed. The
    // chosen item list is copied because the dialog it came from is gone by then; the copy is
    // deleted after the loop.
    COV4ResourceOverride resources(true);
    COV4LocalizedFileDialog dialog(TRUE, 0, hasStart ? LPCWSTR(start) : nullptr, this, text(215).Wide());
    if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return;
    chosen = CPidlMgr().Copy(dialog.GetPidl());
  }
  for (int row : SelectedRows()) SetItemToMaterial(row, chosen);
  CPidlMgr().Delete(chosen);
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  UpdateLayerList();
}

// Writes one assignment to the drawing and does not touch the row itself. A null item leaves both
// names empty, which is how RemoveMaterialFromSelectedLayers takes an assignment away; an item
// without library and material names is ignored.
void COV4LayerManager::SetItemToMaterial(int row, LPCITEMIDLIST item) {
  WCHAR library[MAX_PATH] = {}, material[MAX_PATH] = {};
  if (item && !CPidlMgr().GetLibraryNameAndPath(item, library, material)) return;
  const CString name = m_list.GetItemText(row, 0);
  COV4Doc* doc = render_document();
  if (!doc) return;
  if (IsByLayer()) {
    doc->SetLayerMaterialAssignment(CNKTString(LPCWSTR(name)), CNKTString(library), CNKTString(material));
  } else {
    COV3API api(curDoc());
    api.SetACIMaterialAssignment(u16toi(name), CNKTString(library), CNKTString(material));
  }
}

void COV4LayerManager::RemoveMaterialFromSelectedLayers() {
  // The same path as assigning, with a null item for each selected row.
  OV4_TRACE();
  for (int row : SelectedRows()) SetItemToMaterial(row, nullptr);
  UpdateLayerList();
}

// ---- Dropping -------------------------------------------------------------------------------------

int COV4LayerManager::RowAtScreenPoint(POINT screen, UINT* flags) {
  // Gives the row under a screen position, or -1 when there is none or the list has no window. In
  // the latter case flags is not written, so a caller must give it a value first, as IsPointOnItem
  // does.
  if (!m_list.m_hWnd) return -1;
  LVHITTESTINFO hit{};
  hit.pt = screen;
  m_list.ScreenToClient(&hit.pt);
  const int row = int(m_list.SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (flags) *flags = hit.flags;
  return row;
}

BOOL COV4LayerManager::IsPointOnItem(POINT screen) {
  UINT flags = 0;
  return RowAtScreenPoint(screen, &flags) >= 0 && (flags & LVHT_ONITEM) != 0;
}

void COV4LayerManager::ClearHighlights() {
  // Index -1 applies the state change to all rows at once.
  if (m_list.m_hWnd) m_list.SetItemState(-1, 0, LVIS_DROPHILITED);
}

// Clears first, so that at most one row is marked while the pointer moves over the list.
void COV4LayerManager::HighlightItemUnderPoint(POINT screen) {
  ClearHighlights();
  const int row = RowAtScreenPoint(screen, nullptr);
  if (row >= 0) m_list.SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

// Acts on the row under the pointer, whatever is selected, and tests the position again because
// the drop may come at another point than the last drag message.
BOOL COV4LayerManager::SetItemFromDrop(POINT screen, LPCITEMIDLIST item) {
  if (!IsPointOnItem(screen)) return FALSE;
  SetItemToMaterial(RowAtScreenPoint(screen, nullptr), item);
  COV4Sound().PlayOV4Sound(1);
  return TRUE;
}

// ---- Mode and enabling ----------------------------------------------------------------------------

void COV4LayerManager::PopulateTypeCombo() {
  // The order matters: entry 0 is the layer mode and entry 1 the colour mode, since IsByLayer goes
  // by the index and not by the text.
  m_combo.ResetContent();
  m_combo.AddString(text(207).Wide());
  m_combo.AddString(text(208).Wide());
  m_combo.SetCurSel(0);
}

// Counts as layer mode while the combo has no window yet, so early calls have a defined answer.
BOOL COV4LayerManager::IsByLayer() { return !m_combo.m_hWnd || m_combo.GetCurSel() == 0; }

// The mask names the text alone, so the width the user gave the column is kept.
void COV4LayerManager::SetHeaderName() {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = const_cast<LPWSTR>(text(IsByLayer() ? 203 : 209).Wide());
  m_list.SendMessage(LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

// Editing needs exactly one row, and removing needs at least one selected row that has a material.
// The filter works on layer names and is therefore off in colour mode. m_bHasSelection must be
// current, which OnItemchangedList1 takes care of.
void COV4LayerManager::EnableDisableControls() {
  const std::vector<int> rows = SelectedRows();
  bool anyMaterial = false;
  for (int row : rows) anyMaterial = anyMaterial || GetRowMaterial(row);
  m_assign.EnableWindow(m_bHasSelection);
  m_edit.EnableWindow(rows.size() == 1);
  m_remove.EnableWindow(m_bHasSelection && anyMaterial);
  m_filter.EnableWindow(IsByLayer());
}

// ---- Notifications of the list --------------------------------------------------------------------

void COV4LayerManager::OnCustomDraw(NMHDR* hdr, LRESULT* result) {
  // The list sends the finer stages only if asked: the answer to the first asks for items, the
  // answer to the second for cells. The material column then gets the material's colour as
  // background with readable text on it.
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
  *result = CDRF_DODEFAULT;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (draw->iSubItem == 1) {
        // The item's lParam comes with the drawing data, so the record is reached without asking
        // the list. It may be null while a row is being replaced.
        const auto* record = reinterpret_cast<const LayerRow*>(draw->nmcd.lItemlParam);
        const COLORREF back = GetMaterialColor(record ? record->material : nullptr);
        draw->clrTextBk = back;
        draw->clrText = GetContrastingColor(back);
        *result = CDRF_NEWFONT;
      }
      return;
  }
}

BOOL COV4LayerManager::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The list acts on the answer to each drawing stage, which a message-map entry for a
  // notification does not pass back (it answers 0): the stages are answered here.
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->code == NM_CUSTOMDRAW && m_list.m_hWnd && hdr->hwndFrom == m_list.m_hWnd) {
    OnCustomDraw(hdr, result);
    return TRUE;
  }
  return COV4Docker::OnNotify(wParam, lParam, result);
}

void COV4LayerManager::OnDblclkList1(NMHDR*, LRESULT* result) {
  AssignMaterialToLayer();
  *result = 0;
}

// TPM_RETURNCMD makes the menu return the chosen id instead of posting a command. Dismissing it
// returns 0, which matches none of the branches.
void COV4LayerManager::OnRclickList1(NMHDR*, LRESULT* result) {
  *result = 0;
  const int selected = GetNumberOfSelectedItems();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (m_bHasSelection ? 0 : MF_GRAYED), kMenuAssign, text(201).Wide());
  AppendMenuW(menu, MF_STRING | (selected == 1 ? 0 : MF_GRAYED), kMenuEdit, text(220).Wide());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (m_bHasSelection ? 0 : MF_GRAYED), kMenuRemove, text(202).Wide());
  POINT at{};
  GetCursorPos(&at);
  const int choice = int(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (choice == kMenuAssign) OnLayermanAssign();
  else if (choice == kMenuEdit) OnLayermanEditmaterial();
  else if (choice == kMenuRemove) OnLayermanRemove();
}

// Keeps m_bHasSelection in step with the list, as the buttons and the context menu rely on it.
void COV4LayerManager::OnItemchangedList1(NMHDR*, LRESULT* result) {
  m_bHasSelection = GetNumberOfSelectedItems() > 0;
  EnableDisableControls();
  *result = 0;
}

void COV4LayerManager::OnItemclickList1(NMHDR* hdr, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHEADERW*>(hdr);
  *result = 0;
  if (header->iButton != 0) return;
  // Compares with the old sort column, so it has to run before the next line. A click on another
  // column starts ascending; a second click on the same one reverses the order.
  m_bSortAscending = header->iItem != m_nSortColumn ? TRUE : !m_bSortAscending;
  m_nSortColumn = header->iItem;
  SortTextItems();
}

// ---- Commands -------------------------------------------------------------------------------------

void COV4LayerManager::OnLayermanAssign() { AssignMaterialToLayer(); }

void COV4LayerManager::OnLayermanRemove() { RemoveMaterialFromSelectedLayers(); }

void COV4LayerManager::OnLayermanEditmaterial() {
  // Opens the editor for the marked row's material by running the shell context menu command of
  // its library item. A row without a material goes to the assign dialog instead.
  OV4_TRACE();
  CString shown;
  if (!GetExistingMaterialForSelectedItems(shown)) {
    OnLayermanAssign();
    return;
  }
  const LayerRow* record = row_record(m_list, m_list.GetSelectionMark());
  if (!record) return;
  COV4Material material;
  // The loaded copy is not used further; loading merely shows whether the material can still be
  // had from its library before the shell is asked for it.
  if (material.Load(record->name.Wide(), record->library.Wide()) < 1) {
    CString message;
    message.Format(text(230).Wide(), LPCWSTR(shown));
    ::MessageBoxW(m_hWnd, message, text(14).Wide(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  ITEMIDLIST* item = COV4SSPidlMgr::GetFullyQualifiedPidl(0, record->library.Wide(), record->name.Wide());
  if (!item) return;
  CPidlMgr pidls;
  // The shell needs the containing folder and the item relative to it. The parent and the full
  // item are deleted separately at the end, each by its own manager, and both stay alive until the
  // command has run.
  LPITEMIDLIST parent = pidls.Truncate(item);
  LPCITEMIDLIST last = pidls.GetLastItem(item);
  IShellFolder* desktop = nullptr;
  IShellFolder* folder = nullptr;
  IContextMenu* menu = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop &&
      SUCCEEDED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) && folder &&
      SUCCEEDED(folder->GetUIObjectOf(m_hWnd, 1, &last, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu))) &&
      menu) {
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = m_hWnd;
    // A verb whose high word is zero is read by the shell as a command number and not as a string,
    // hence the cast.
    invoke.lpVerb = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(kNamespaceEditCommand));
    invoke.nShow = SW_SHOWNORMAL;
    menu->InvokeCommand(&invoke);
  }
  // The three pointers start as null, so whichever step of the chain failed, just the interfaces
  // obtained are released.
  if (menu) menu->Release();
  if (folder) folder->Release();
  if (desktop) desktop->Release();
  pidls.Delete(parent);
  COV4SSPidlMgr::Delete(item);
}

void COV4LayerManager::OnLayermanFilter() {
  // Takes the new filter from the dialog, keeps it in the panel, stores it in the drawing and
  // rebuilds the list. If the dialog's result is not taken over, the former filter stays.
  OV4_TRACE();
  CString expression;
  int showHidden = 0;
  {
    COV4ResourceOverride resources(true);
    COV4FilterExpressionDLG dialog(this);
    dialog.m_strExpression = m_strLayerFilter.Wide();
    dialog.m_bShowFrozen = m_bShowHidden;
    const int result = int(dialog.DoModal());
    if (!OV4ApplyLayerFilterResult(result, dialog, expression, showHidden)) return;
  }
  m_strLayerFilter = CNKTString(LPCWSTR(expression));
  m_bShowHidden = showHidden;
  {
    CAcadDocLock lock;
    COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(curDoc(), TRUE) : nullptr;
    // Writing needs the document lock and the storage open for write. If either is refused, the
    // panel still uses the new filter but the drawing does not keep it. The storage is closed
    // before the lock ends with the block.
    if (storage && !lock.Failed() && storage->upgradeOpen() == Acad::eOk) {
      storage->SetLayerFilter(m_strLayerFilter.Wide());
      storage->SetLayerFilderShowFrozen(m_bShowHidden);
    }
    if (storage) storage->close();
  }
  // Clearing is needed because UpdateLayerList drops just the rows whose layer is gone, not those
  // that no longer match the filter.
  ClearLayerList();
  UpdateLayerList();
}

// The trailing space acts as Enter on the command line and starts the command.
void COV4LayerManager::OnLayermanLoad() { SendCommandToAcad(u"_.ov4_LoadMaterials "); }

void COV4LayerManager::OnLayermanSave() { SendCommandToAcad(u"_.ov4_SaveMaterials "); }

// The rows of one mode mean nothing in the other, so they are cleared and not refreshed. The combo
// has already changed when this runs, so IsByLayer gives the new mode.
void COV4LayerManager::OnSelchangeComboType() {
  SetHeaderName();
  ClearLayerList();
  UpdateLayerList();
}

// ---- Notifications ----------------------------------------------------------------------------

void COV4LayerManager::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* object) {
  // Reacts to layer records alone and leaves the rebuild to the timer. When a layer is erased the
  // list is emptied at once, and a later tick fills it again.
  if (!object || !object->isKindOf(AcDbLayerTableRecord::desc())) return;
  m_nRefresh = 1;
  if (object->isErased()) ClearLayerList();
}

// Takes over the new drawing's filter and drops the old rows, which could otherwise pass for
// layers of the same name. The controls are disabled when this drawing is the one being rendered.
void COV4LayerManager::OnDocumentChange(AcApDocument* doc) {
  ReadFilterFromStorage(doc);
  const BOOL enable = !g_pOV4 || g_pOV4->GetCurrentlyRenderingDocument() != doc;
  for (CWnd* control : std::initializer_list<CWnd*>{&m_assign, &m_edit, &m_filter, &m_load, &m_remove, &m_save, &m_list})
    if (control->m_hWnd) control->EnableWindow(enable);
  m_nRefresh = 1;
  ClearLayerList();
}

// Start and end of a rendering share the same code: OnDocumentChange asks which drawing is
// rendering and enables or disables accordingly.
void COV4LayerManager::OnRenderingStarted(AcApDocument* doc) { OnDocumentChange(doc); }

void COV4LayerManager::OnRenderingEnded(AcApDocument* doc) { OnDocumentChange(doc); }

// Header clicks arrive with control id 0, that of the list's own header. The wide and narrow forms
// can share a handler because it reads just the column and the button, not the text.
BEGIN_MESSAGE_MAP(COV4LayerManager, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_WM_TIMER()
  ON_NOTIFY(NM_DBLCLK, COV4LayerManager::kList, OnDblclkList1)
  ON_NOTIFY(NM_RCLICK, COV4LayerManager::kList, OnRclickList1)
  ON_NOTIFY(LVN_ITEMCHANGED, COV4LayerManager::kList, OnItemchangedList1)
  ON_NOTIFY(HDN_ITEMCLICKW, 0, OnItemclickList1)
  ON_NOTIFY(HDN_ITEMCLICKA, 0, OnItemclickList1)
  ON_CONTROL(CBN_SELCHANGE, COV4LayerManager::kTypeCombo, OnSelchangeComboType)
  ON_BN_CLICKED(COV4LayerManager::kAssign, OnLayermanAssign)
  ON_BN_CLICKED(COV4LayerManager::kRemove, OnLayermanRemove)
  ON_BN_CLICKED(COV4LayerManager::kEditMaterial, OnLayermanEditmaterial)
  ON_BN_CLICKED(COV4LayerManager::kFilter, OnLayermanFilter)
  ON_BN_CLICKED(COV4LayerManager::kLoad, OnLayermanLoad)
  ON_BN_CLICKED(COV4LayerManager::kSave, OnLayermanSave)
END_MESSAGE_MAP()
