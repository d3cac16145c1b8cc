// The content control: the materials and plants a drawing carries, compared with the libraries of
// this machine, written back into them on OK, or copied into a new library named after the drawing
// with the drawing's references moved to it.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV3API.h>
#include <browser2/OV4API.h>
#include <browser2/OV4ContentControlDlg.h>
#include <browser2/OV4ContentNames.h>
#include <browser2/OV4ContentStorage.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SaveDrawingLibAsDlg.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <ov3objects/library.h>
#include <ov3objects/plant.h>
#include <ov4_nse3/ItemData.h>

#include <acdocman.h>
#include <rxmfcapi.h>
#include <win32/messagebox.h>
#include <win32/shlobj.h>

namespace {

constexpr const WCHAR* kContentStorageDict = u"OV4CONTENTSTORAGEDICT";
constexpr int kText = 260;

// Returns a reference, so the fallback has to be static. Thanks to it callers can use Wide()
// without testing g_pOV4 themselves.
const CNKTString& ov4_string(int id) {
  static const CNKTString empty;
  return g_pOV4 ? g_pOV4->GetOV4String(id, false) : empty;
}

void print_string(int id) { acutPrintf(u"%s\n", ov4_string(id).Wide()); }

// Gives null for any type but materials and plants. Callers append the result to a string, which
// must not be done with null, so they run supported_type first.
const WCHAR* library_extension(int type) { return type == LT_MATERIALS ? u".mlib" : type == LT_PLANTS ? u".plib" : nullptr; }

// What a stored object holds, read under the caller's lock; false when it cannot be opened.
struct StoredItem {
  int type = -1;
  WCHAR library[kText] = {};
  WCHAR path[kText] = {};
  FILETIME modified{};
  std::vector<uint8_t> buffer;
};

// Copies everything needed out of the drawing object and closes it before returning, so no caller
// works with an open object. Names are cut to 259 characters plus the terminator, and a missing
// name becomes an empty string. The content bytes are copied only on request; comparing and
// listing need just names and times.
bool read_stored(AcDbObjectId id, StoredItem& out, bool withBuffer) {
  COV4ContentStorage* stored = nullptr;
  if (acdbOpenObject(stored, id, AcDb::kForRead) != Acad::eOk || !stored) {
    acutPrintf(u"Couldn't open object for Read!\n");
    return false;
  }
  out.type = stored->GetLibraryType();
  lstrcpynW(out.library, stored->GetLibraryName() ? stored->GetLibraryName() : u"", kText);
  lstrcpynW(out.path, stored->GetLibraryPath() ? stored->GetLibraryPath() : u"", kText);
  stored->GetLastModified(&out.modified);
  // The bytes belong to the stored object, which is closed on the next line, so they are copied
  // rather than pointed to.
  if (withBuffer && stored->GetBuffer()) out.buffer.assign(stored->GetBuffer(), stored->GetBuffer() + stored->GetBufferSize());
  stored->close();
  return true;
}

// Earlier, same or later, as the file times compare.
LONG compare_times(const FILETIME& a, const FILETIME& b) {
  // The two halves are joined so the high part decides first: high 1 with low 0 is later than high
  // 0 with low 0xFFFFFFFF.
  const uint64_t x = (uint64_t(a.dwHighDateTime) << 32) | a.dwLowDateTime;
  const uint64_t y = (uint64_t(b.dwHighDateTime) << 32) | b.dwLowDateTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

bool supported_type(int type) {
  if (type == LT_LIGHTS) {
    acutPrintf(u"Lighting not supported\n");
    return false;
  }
  if (type != LT_MATERIALS && type != LT_PLANTS) {
    acutPrintf(u"Non-standard content type\n");
    return false;
  }
  return true;
}

// The dictionary comes back open for read, or null; whoever calls this has to close it, as
// storage_entries does.
AcDbDictionary* open_storage(AcApDocument* document) {
  return CAcadDictionaryMgr(document, kContentStorageDict).GetDictionary(AcDb::kForRead, false);
}

// The ids are collected and the dictionary is closed before anyone opens an entry, so the callers'
// loops run without holding it. A drawing without the dictionary gives an empty list.
std::vector<AcDbObjectId> storage_entries(AcApDocument* document) {
  std::vector<AcDbObjectId> ids;
  if (AcDbDictionary* dict = open_storage(document)) {
    for (const auto& entry : dict->entries()) ids.push_back(entry.second);
    dict->close();
  }
  return ids;
}

}  // namespace

// ---- Rows ------------------------------------------------------------------------------------------

CContentListItem::CContentListItem(int issue, int action, AcDbObjectId content)
    : m_iAction(action == kAskDefault ? GetDefaultAction(issue) : action), m_iIssue(issue), m_idContent(content) {}

// Issues are 1 for a library copy older than the drawing's, 2 for a newer one, 4 for an item
// absent from its library and 8 for a library that is not found or has an unusable name. By
// default older and absent content is written, newer content is left alone. The codes are single
// bits so that a selection's issues can be combined with OR.
int CContentListItem::GetDefaultAction(int issue) {
  switch (issue) {
    case 1: return 1;
    case 2: return 2;
    case 4:
    case 8: return 8;
    default: return 16;
  }
}

// Actions 1 and 8 both write to the item's own library, 2 and 16 both do nothing, and 4 copies to
// the new library. The pairs exist because outdated and absent content are worded differently. An
// unknown action gives 0, which GetStringsFromParams turns into empty text.
int CContentListItem::ActionStringId(int action) {
  switch (action) {
    case 1: return 750;
    case 2: return 751;
    case 4: return 752;
    case 8: return 753;
    case 16: return 754;
    default: return 0;
  }
}

int CContentListItem::IssueStringId(int issue) {
  switch (issue) {
    case 1: return 730;
    case 2: return 731;
    case 4: return 732;
    case 8: return 733;
    default: return 0;
  }
}

// Either pointer may be null when only the other text is wanted. A buffer that is passed must hold
// kText characters.
void CContentListItem::GetStringsFromParams(WCHAR* issueText, WCHAR* actionText) const {
  if (issueText) lstrcpynW(issueText, IssueStringId(m_iIssue) ? ov4_string(IssueStringId(m_iIssue)).Wide() : u"", kText);
  if (actionText)
    lstrcpynW(actionText, ActionStringId(m_iAction) ? ov4_string(ActionStringId(m_iAction)).Wide() : u"", kText);
}

// Turns the text chosen in the list back into an action by comparing it with the strings of the
// current language. The issue text is not used, since an issue is found by checking and is not
// chosen. Text that matches none leaves the action as it was.
void CContentListItem::GetParamsFromStrings(const WCHAR*, const WCHAR* actionText) {
  if (!actionText) return;
  for (int action : {1, 2, 4, 8, 16})
    if (lstrcmpW(ov4_string(ActionStringId(action)).Wide(), actionText) == 0) {
      m_iAction = action;
      return;
    }
}

// Offers the three actions that fit the issue and returns the position of the current one. Issue 4
// with action 8 offers 4, 8 and 16 and returns 1. Pass null to get only the position; an action
// outside the three gives 0.
int CContentListItem::GetActionStringList(std::vector<CString>* out) const {
  const int* actions = nullptr;
  static const int update[] = {1, 2, 4}, missing[] = {4, 8, 16};
  if (m_iIssue == 1 || m_iIssue == 2) actions = update;
  else if (m_iIssue == 4 || m_iIssue == 8) actions = missing;
  if (!actions) {
    if (out) out->push_back(CString(u"GetActionStringList problem"));
    return 0;
  }
  int index = 0;
  for (int i = 0; i < 3; ++i) {
    if (out) out->push_back(CString(ov4_string(ActionStringId(actions[i])).Wide()));
    if (actions[i] == m_iAction) index = i;
  }
  return index;
}

// The numbers are positions in the image list built by CreateImageList. Actions that do the same
// thing share an image, so 1 and 8 both show image 5.
int CContentListItem::GetActionImageIndex() const {
  switch (m_iAction) {
    case 1:
    case 8: return 5;
    case 2:
    case 16: return 4;
    case 4: return 6;
    default: return 0;
  }
}

int CContentListItem::GetIssueImageIndex() const {
  switch (m_iIssue) {
    case 1: return 7;
    case 2: return 8;
    case 4: return 9;
    case 8: return 10;
    default: return 0;
  }
}

// ---- The dialog ------------------------------------------------------------------------------------

COV4ContentControlDlg::COV4ContentControlDlg(AcApDocument* document, CWnd* parent)
    : COV4Dialog(IDD, parent), m_pDocument(document) {}

COV4ContentControlDlg::~COV4ContentControlDlg() {
  if (m_images) ImageList_Destroy(m_images);
}

// Any index outside the rows gives null, including the -1 that list controls use for no row.
CContentListItem* COV4ContentControlDlg::Row(int index) const {
  return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)].get() : nullptr;
}

void COV4ContentControlDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
}

// Columns and images have to exist before UpdateContentList, because each inserted row fills
// columns 1 to 5 and refers to images. The radio buttons start disabled, as nothing is selected
// yet.
BOOL COV4ContentControlDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  AddListHeaders();
  CreateImageList();
  m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES);
  SetRadioButtons(0, 0);
  UpdateContentList();
  return TRUE;
}

void COV4ContentControlDlg::AddListHeaders() {
  // The order is tied to InsertListItem, which writes by column number: name, issue, action,
  // library, folder, type. Moving an entry here means changing the numbers there and in
  // RefreshAction.
  const struct {
    int title, width;
  } columns[] = {{700, 150}, {701, 180}, {702, 190}, {703, 100}, {704, 200}, {705, 70}};
  int index = 0;
  for (const auto& c : columns) m_list.InsertColumn(index++, ov4_string(c.title).Wide(), LVCFMT_LEFT, c.width);
}

void COV4ContentControlDlg::CreateImageList() {
  m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 11, 1);
  // An icon's place in this list is its image index, so new icons belong at the end. Places 0 and
  // 1 mark materials and plants, 4 to 6 the actions and 7 to 10 the issues.
  for (UINT id : {2400u, 2425u, 2390u, 2410u, 2440u, 2450u, 2460u, 2470u, 2480u, 2490u, 2500u}) {
    HICON icon = static_cast<HICON>(
        ::LoadImageW(OV4ModuleHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    ImageList_AddIcon(m_images, icon);
    // The image list keeps its own copy of the icon, so the loaded one can be released at once.
    if (icon) ::DestroyIcon(icon);
  }
  m_list.SetImageList(m_images, LVSIL_SMALL);
}

// The order matters: the rows hold raw pointers to the objects in m_items, so the in-place list is
// closed and the rows are removed before those objects are freed.
void COV4ContentControlDlg::ClearContentList() {
  m_list.CloseInPlaceList();
  if (m_list.m_hWnd) m_list.DeleteAllItems();
  m_items.clear();
}

// The rows are cleared while the list control still has its window.
BOOL COV4ContentControlDlg::DestroyWindow() {
  ClearContentList();
  return COV4Dialog::DestroyWindow();
}

// With a user interface, content that needs no decision (result 16) is left out. When loaded
// without one, every supported item gets a row, matching or not.
BOOL COV4ContentControlDlg::UpdateContentList() {
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return FALSE;
  const bool withUI = !(g_pOV4 && g_pOV4->LoadedWithoutUI());
  for (AcDbObjectId id : storage_entries(m_pDocument)) {
    if (withUI && CheckIssueWithContent(id) == 16) continue;
    AddObjectToList(id);
  }
  return TRUE;
}

// Adds one row and its item object. The row gets the raw pointer first and the owning pointer then
// moves into m_items; the move does not change the object's address, so the row's pointer stays
// valid until ClearContentList.
BOOL COV4ContentControlDlg::AddObjectToList(AcDbObjectId content) {
  StoredItem stored;
  if (!read_stored(content, stored, false)) return FALSE;
  if (!supported_type(stored.type)) return FALSE;
  auto item = std::make_unique<CContentListItem>(CheckIssueWithContent(content), CContentListItem::kAskDefault, content);
  // The item's name is the path's last component; what comes before it is its folder.
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = stored.path; *p; ++p)
    if (*p == u'\\') slash = p;
  // A stored path of "Metals\Brushed\Steel" splits at its last backslash into the folder
  // "Metals\Brushed" and the name "Steel". Without a backslash the folder stays empty and the
  // whole path is the name.
  const std::u16string folder = slash ? std::u16string(static_cast<const WCHAR*>(stored.path), slash) : std::u16string();
  const std::u16string name = slash ? std::u16string(slash + 1) : std::u16string(stored.path);
  WCHAR type[20] = {};
  lstrcpynW(type, ov4_string(stored.type == LT_MATERIALS ? 910 : 912).Wide(), 20);
  InsertListItem(item.get(), stored.type == LT_MATERIALS ? 0 : 1, type, name.c_str(), stored.library, folder.c_str());
  m_items.push_back(std::move(item));
  return TRUE;
}

// Without a list window nothing is shown, yet AddObjectToList still keeps the item, so it takes
// part in writing.
void COV4ContentControlDlg::InsertListItem(CContentListItem* item, int image, const WCHAR* type, const WCHAR* name,
                                           const WCHAR* library, const WCHAR* folder) {
  if (!m_list.m_hWnd) return;
  // The control reports where the row really landed, and the calls below use that number and not
  // the one asked for.
  const int row = m_list.InsertItem(m_list.GetItemCount(), name);
  m_list.SetItemImage(row, 0, image);
  m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
  WCHAR issue[kText] = {}, action[kText] = {};
  item->GetStringsFromParams(issue, action);
  m_list.SetItemText(row, 1, issue);
  m_list.SetItemImage(row, 1, item->GetIssueImageIndex());
  m_list.SetItemText(row, 2, action);
  m_list.SetItemImage(row, 2, item->GetActionImageIndex());
  m_list.SetItemText(row, 3, library);
  m_list.SetItemText(row, 4, folder);
  m_list.SetItemText(row, 5, type);
}

// Compares one stored item with the library on this machine and returns the issue code: 1 older
// there, 2 newer there, 4 not in the library, 8 no usable library. 16 means there is nothing to
// decide, either because the times agree or because the object cannot be read or is of an
// unsupported type. A document that cannot be locked counts as 8.
int COV4ContentControlDlg::CheckIssueWithContent(AcDbObjectId content) {
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 8;
  StoredItem stored;
  if (!read_stored(content, stored, false)) return 16;
  if (!supported_type(stored.type)) return 16;
  // Names that could lead a write outside the library folders are never looked up or written.
  if (!OV4IsPlainLibraryName(stored.library) || !OV4IsPlainItemPath(stored.path)) return 8;
  WCHAR file[kText] = {};
  // The library is looked up by file name alone: a material library "Woods" is searched for as
  // "Woods.mlib", and a plant library of that name as "Woods.plib".
  lstrcpynW(file, (std::u16string(stored.library) + library_extension(stored.type)).c_str(), kText);
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  WCHAR found[MAX_PATH] = {};
  if (!host || !host->Ov4FindLibraryFile(file, found)) return 8;
  COv3MaterialLibrary materials;
  COv3PlantLibrary plants;
  // One of the two local objects is used through the common base. The cast gives both arms of the
  // conditional one type; without it the expression would not compile.
  COv3Library& library = stored.type == LT_MATERIALS ? static_cast<COv3Library&>(materials) : plants;
  library.SetName(found);
  library.PointerSeek(stored.path);
  if (library.PointerEntryType() != OV3_LIBENTRY_RECORD) return 4;
  FILETIME there{};
  library.PointerLastModified(&there);
  // The library's time comes first, so a negative result means its copy is older than the
  // drawing's. Swapping the arguments would exchange issues 1 and 2.
  const LONG order = compare_times(there, stored.modified);
  return order < 0 ? 1 : order > 0 ? 2 : 16;
}

// Stops at the first item with an issue, so the answer does not depend on how many there are. A
// document that cannot be locked reports none.
BOOL COV4ContentControlDlg::AreIssuesWithDWGContent() {
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return FALSE;
  for (AcDbObjectId id : storage_entries(m_pDocument))
    if (CheckIssueWithContent(id) != 16) return TRUE;
  return FALSE;
}

// Both arguments are the OR of the codes of the selected rows. No issue bits means no selection,
// and the group is then disabled with nothing checked.
void COV4ContentControlDlg::SetRadioButtons(int issues, int actions) {
  const int radios[] = {kUpdate, kDoNothing, kCreate};
  for (int id : radios) ::CheckDlgButton(m_hWnd, id, BST_UNCHECKED);
  const BOOL enable = issues != 0;
  for (int id : {int(kUpdate), int(kDoNothing), int(kCreate), int(kFrame)}) ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
  // An item newer in its library is not updated from the drawing.
  if (enable && (issues & 2)) ::EnableWindow(::GetDlgItem(m_hWnd, kUpdate), FALSE);
  int check = 0;
  // The combined values cover mixed selections whose rows share a meaning: 9 is 1 with 8, both
  // writing, and 18 is 2 with 16, both doing nothing. A real mixture such as 1 with 2 gives 3,
  // matches nothing and leaves all buttons unchecked.
  if (actions == 1 || actions == 8 || actions == 9) check = kUpdate;
  else if (actions == 2 || actions == 16 || actions == 18) check = kDoNothing;
  else if (actions == 4) check = kCreate;
  if (check) ::CheckDlgButton(m_hWnd, check, BST_CHECKED);
}

// Recomputed from all rows at each change, because bits combined with OR cannot be taken out again
// when a row is deselected.
void COV4ContentControlDlg::OnItemchangedCcdContentlist() {
  int issues = 0, actions = 0;
  bool any = false;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    if (auto* item = reinterpret_cast<CContentListItem*>(m_list.GetItemData(row))) {
      issues |= item->m_iIssue;
      actions |= item->m_iAction;
      any = true;
    }
  }
  if (!any) issues = actions = 0;
  SetRadioButtons(issues, actions);
}

// The list shows its own copy of the text and image, so a changed action becomes visible only
// through this call.
void COV4ContentControlDlg::RefreshAction(int row) {
  auto* item = reinterpret_cast<CContentListItem*>(m_list.GetItemData(row));
  if (!item) return;
  WCHAR action[kText] = {};
  item->GetStringsFromParams(nullptr, action);
  m_list.SetItemText(row, 2, action);
  m_list.SetItemImage(row, 2, item->GetActionImageIndex());
}

// Takes two action codes because the same button means different codes per issue. Update, for
// example, sets 1 on a row with issue 1 and 8 on a row with issue 8, so each row keeps an action
// that GetActionStringList offers for it.
void COV4ContentControlDlg::ApplyToSelection(int forUpdateIssues, int forMissingIssues) {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    auto* item = reinterpret_cast<CContentListItem*>(m_list.GetItemData(row));
    if (!item) continue;
    if (item->m_iIssue == 1 || item->m_iIssue == 2) item->m_iAction = forUpdateIssues;
    else if (item->m_iIssue == 4 || item->m_iIssue == 8) item->m_iAction = forMissingIssues;
    RefreshAction(row);
  }
}

void COV4ContentControlDlg::OnRadioUpdate() { ApplyToSelection(1, 8); }
void COV4ContentControlDlg::OnRadioDonothing() { ApplyToSelection(2, 16); }
void COV4ContentControlDlg::OnRadioCreate() { ApplyToSelection(4, 4); }

BOOL COV4ContentControlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kUpdate: OnRadioUpdate(); return TRUE;
      case kDoNothing: OnRadioDonothing(); return TRUE;
      case kCreate: OnRadioCreate(); return TRUE;
      default: break;
    }
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

BOOL COV4ContentControlDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->idFrom == kList) {
    if (header->code == LVN_ITEMCHANGED) {
      OnItemchangedCcdContentlist();
    }
  }
  return COV4Dialog::OnNotify(wParam, lParam, result);
}

void COV4ContentControlDlg::OnOK() {
  // Nothing written (the new library's name was not given): the rows stay for another try.
  if (!CreateNewContent()) return;
  EndDialog(IDOK);
}

// Closing without writing has to be confirmed; any answer but Yes keeps the dialog open with the
// chosen actions.
void COV4ContentControlDlg::OnCancel() {
  if (::MessageBoxW(m_hWnd, ov4_string(780).Wide(), ov4_string(781).Wide(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  EndDialog(IDCANCEL);
}

void COV4ContentControlDlg::ShowHelp() { ShowHelpTopic(CString(u"Content_Browser/idh_contentbrowser")); }

// Runs in a fixed order: settle the new library's name if any row needs one, write every item,
// then move the drawing's references. It returns 0 only if the name dialog is not confirmed, which
// is before anything has been written.
BOOL COV4ContentControlDlg::CreateNewContent() {
  print_string(755);
  // The drawing's file title is the suggested name of the new library.
  m_strNewLibraryName = NKTGetFileTitle(m_pDocument ? m_pDocument->fileName() : u"").Wide();
  bool anyNew = false;
  for (const auto& item : m_items) anyNew = anyNew || item->m_iAction == 4;
  if (anyNew) {
    COV4SaveDrawingLibAsDlg names(this);
    names.SetName(m_strNewLibraryName);
    names.SetOption(m_bLocalLibraries ? BST_CHECKED : BST_UNCHECKED);
    // Without a user interface the dialog is not shown, and the suggested name and the current
    // folder choice go through unasked.
    if (!(g_pOV4 && g_pOV4->LoadedWithoutUI())) {
      COV4ResourceOverride resources(true);
      if (names.DoModal() != IDOK) return 0;
    }
    m_strNewLibraryName = names.GetName();
    m_bLocalLibraries = names.GetOption() == BST_CHECKED;
  }
  // All writing comes before the remapping, so references are moved only after the items have been
  // processed. WriteContentToLibrary sets m_bRemapped once an item is headed for the new library;
  // otherwise the three scans of the drawing are skipped.
  for (const auto& item : m_items) DoContentControl(item.get());
  print_string(757);
  if (m_bRemapped) {
    print_string(756);
    RemapLayerAssignments();
    RemapACIAssignments();
    RemapBlockTable();
    print_string(757);
  }
  return 1;
}

// Turns the action into work. Doing nothing is a valid choice and returns 1; a null item or an
// unknown action returns 0.
BOOL COV4ContentControlDlg::DoContentControl(CContentListItem* item) {
  if (!item) return 0;
  switch (item->m_iAction) {
    case 1:
    case 8: return WriteContentToLibrary(item, FALSE);
    case 4: return WriteContentToLibrary(item, TRUE);
    case 2:
    case 16: return 1;
    default: return 0;
  }
}

// Writes one stored item into a library, making the library file first if needed. With
// copyToNewLibrary the item goes to the new library under a changed path, otherwise to the library
// it names itself.
BOOL COV4ContentControlDlg::WriteContentToLibrary(CContentListItem* item, BOOL copyToNewLibrary) {
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  StoredItem stored;
  if (!read_stored(item->m_idContent, stored, true)) return 0;
  if (!supported_type(stored.type)) return 0;
  // Checked on the stored names, before GetRemappedLibNameAndPath folds the library name into the
  // path. The library name is checked again after that step, because it then comes from the new
  // name.
  if (!OV4IsPlainLibraryName(stored.library) || !OV4IsPlainItemPath(stored.path)) {
    acutPrintf(u"%s\\%s is not a library item name; it is not written.\n", stored.library, stored.path);
    return 0;
  }

  std::u16string folder;
  if (m_bLocalLibraries) {
    // Local libraries are placed in the drawing's own folder, the others in a folder shared by all
    // users of the machine.
    folder = std::u16string(NKTGetFolder(m_pDocument ? m_pDocument->fileName() : u"").Wide()) + u"\\";
  } else {
    WCHAR common[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common))) return 0;
    folder = std::u16string(common) + u"\\Orvista";
    // CreateDirectoryW makes only the last folder of a path, so each level needs its own call. The
    // result is ignored because an existing folder is also reported as a failure.
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += u"\\User Libraries";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += u"\\";
  }

  CString library = stored.library, path = stored.path;
  if (copyToNewLibrary) {
    GetRemappedLibNameAndPath(library, path);
    m_bRemapped = TRUE;
  }
  // A drawing without a file name gives no name to copy into.
  if (!OV4IsPlainLibraryName(library)) {
    acutPrintf(u"%s\\%s is not a library item name; it is not written.\n", LPCWSTR(library), LPCWSTR(path));
    return 0;
  }
  const std::u16string extension = library_extension(stored.type);
  const std::u16string target = folder + LPCWSTR(library) + extension;

  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  WCHAR found[MAX_PATH] = {};
  const std::u16string file = std::u16string(LPCWSTR(library)) + extension;
  // A library file is made only if the host finds none and the item needs one: its library is
  // missing (issue 8) or it goes to the new library (action 4). An item with issue 4 is written to
  // the library that was already found.
  if ((!host || !host->Ov4FindLibraryFile(file.c_str(), found)) && (item->m_iIssue == 8 || item->m_iAction == 4)) {
    // A library file already at the target is added to, never replaced.
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      COv3MaterialLibrary materials;
      COv3PlantLibrary plants;
      COv3Library& made = stored.type == LT_MATERIALS ? static_cast<COv3Library&>(materials) : plants;
      made.SetName(target.c_str());
      made.Create(1);
    }
    if (host) host->HoseCache();
  }

  // Stays 0 if the stored bytes cannot be read, so bad content and a failed save end in the same
  // message below.
  int saved = 0;
  if (stored.type == LT_MATERIALS) {
    COV4Material material;
    if (material.Read(stored.buffer.data(), int(stored.buffer.size()), 0) > 0)
      saved = material.Save(path, library, &stored.modified);
  } else {
    COv3PlantDef plant(0);
    // The item's stored time goes along with the save; it is the value CheckIssueWithContent
    // compares with the library's.
    if (plant.Read(stored.buffer.data(), int(stored.buffer.size())) > 0) saved = plant.Save(path, library, &stored.modified);
  }
  if (saved < 1) acutPrintf(u"%s\\%s could not be written to its library.\n", LPCWSTR(library), LPCWSTR(path));
  return 1;
}

// The old library's name becomes the first folder of the new path. With a new library titled
// "House", the library "Woods" and path "Oak\Dark" become "House" and "Woods\Oak\Dark". Items of
// the same path from two libraries therefore stay apart. Writing and remapping both use this
// method, so the references match what was written.
void COV4ContentControlDlg::GetRemappedLibNameAndPath(CString& library, CString& path) const {
  WCHAR newPath[kText] = {}, newLibrary[kText] = {};
  // Built from the old library name, so it has to come before library is overwritten.
  lstrcpynW(newPath, (std::u16string(LPCWSTR(library)) + u"\\" + LPCWSTR(path)).c_str(), kText);
  lstrcpynW(newLibrary, NKTGetFileTitle(m_strNewLibraryName).Wide(), kText);
  path = newPath;
  library = newLibrary;
}

// Tells whether a reference in the drawing points to an item marked for copying. Names are
// compared without regard to case, and the kind keeps a material and a plant of the same name
// apart. The stored names are read again from the drawing for each marked row.
BOOL COV4ContentControlDlg::HasContentBeenRemapped(int kind, const WCHAR* library, const WCHAR* path) {
  if (!library || !path) return FALSE;
  for (const auto& item : m_items) {
    if (item->m_iAction != 4) continue;
    StoredItem stored;
    if (!read_stored(item->m_idContent, stored, false)) continue;
    if (stored.type == kind && lstrcmpiW(stored.library, library) == 0 && lstrcmpiW(stored.path, path) == 0) return TRUE;
  }
  return FALSE;
}

// Works in two passes: the first collects the layer names and closes every record, the second
// changes the assignments. No layer record is thus still held open by this code while an
// assignment is being set.
BOOL COV4ContentControlDlg::RemapLayerAssignments() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(m_pDocument) : nullptr;
  AcDbDatabase* db = m_pDocument ? m_pDocument->database() : nullptr;
  AcDbLayerTable* table = nullptr;
  if (!doc || !db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  const AcDbObjectIdArray layers = table->recordIds();
  table->close();
  std::vector<CNKTString> names;
  for (const AcDbObjectId& id : layers) {
    AcDbObject* layer = nullptr;
    if (acdbOpenAcDbObject(layer, id, AcDb::kForRead) != Acad::eOk) continue;
    // The name is copied because the record is closed right after; a record without a name is
    // passed over.
    if (auto* record = AcDbSymbolTableRecord::cast(layer); record && record->getName()) names.emplace_back(record->getName());
    layer->close();
  }
  for (const CNKTString& name : names) {
    CNKTString library, material;
    if (!doc->GetLayerMaterialAssignment(name, library, material)) continue;
    if (!HasContentBeenRemapped(LT_MATERIALS, library.Wide(), material.Wide())) continue;
    CString lib = library.Wide(), path = material.Wide();
    // Changes lib and path in place from the old pair to the new one, which is then set for the
    // same layer.
    GetRemappedLibNameAndPath(lib, path);
    doc->SetLayerMaterialAssignment(name, CNKTString(LPCWSTR(lib)), CNKTString(LPCWSTR(path)));
  }
  return 1;
}

BOOL COV4ContentControlDlg::RemapACIAssignments() {
  COV3API api(m_pDocument);
  // Covers the real colour numbers only; in AutoCAD 0 stands for ByBlock and 256 for ByLayer.
  for (int colour = 1; colour <= 255; ++colour) {
    CNKTString library, material;
    if (!api.GetACIMaterialAssignment(colour, library, material)) continue;
    if (!HasContentBeenRemapped(LT_MATERIALS, library.Wide(), material.Wide())) continue;
    CString lib = library.Wide(), path = material.Wide();
    GetRemappedLibNameAndPath(lib, path);
    api.SetACIMaterialAssignment(colour, CNKTString(LPCWSTR(lib)), CNKTString(LPCWSTR(path)));
  }
  return 1;
}

BOOL COV4ContentControlDlg::RemapBlockTable() {
  if (!m_pDocument || !m_pDocument->database()) return 0;
  AcDbObjectId unused;
  // The callback captures nothing, so the dialog's address travels through the DWORD_PTR argument
  // and is cast back inside. An entity that cannot be opened is passed over and TRUE is still
  // returned.
  ScanAcadDocument(
      m_pDocument,
      [](AcDbObjectId id, DWORD_PTR self) -> BOOL {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk)
          reinterpret_cast<COV4ContentControlDlg*>(self)->CheckEntityForOV3Data(entity);
        return TRUE;
      },
      reinterpret_cast<DWORD_PTR>(this), unused);
  return 1;
}

// Takes over an entity opened for read and closes it; the caller must not use it afterwards. The
// id is taken first because the later calls address the entity by id.
void COV4ContentControlDlg::CheckEntityForOV3Data(AcDbEntity* entity) {
  const AcDbObjectId id = entity->objectId();
  bool has[3] = {};
  const WCHAR* apps[3] = {u"Orvista3", u"OV3_PLANT", u"OV3_LIGHT"};
  for (int i = 0; i < 3; ++i) {
    // Only the presence of the data counts here, so the returned chain is released straight away.
    resbuf* data = entity->xData(apps[i]);
    has[i] = data != nullptr;
    acutRelRb(data);
  }
  // Closed before the calls below, which would otherwise try to change an entity that is still
  // open for read.
  entity->close();
  if (!has[0] && !has[1] && !has[2]) return;
  COV4API api;
  WCHAR library[OV4API_PAIR_CHARS] = {}, item[OV4API_PAIR_CHARS] = {};
  if (has[0] && api.GetByObjectMaterialAssignment(m_pDocument, id, library, item) &&
      HasContentBeenRemapped(LT_MATERIALS, library, item)) {
    CString lib = library, path = item;
    GetRemappedLibNameAndPath(lib, path);
    api.SetByObjectMaterialAssignment(m_pDocument, id, lib, path);
  }
  // Tested separately from the material, because one entity can carry both and each reference has
  // to be moved on its own.
  if (has[1] && api.GetPlantData(m_pDocument, id, library, item) && HasContentBeenRemapped(LT_PLANTS, library, item)) {
    CString lib = library, path = item;
    GetRemappedLibNameAndPath(lib, path);
    api.SetPlantData(m_pDocument, id, lib, path);
  }
}

// Copies the listed content into a library beside the drawing without running the dialog modally.
// The window is still created, because OnInitDialog is what fills the rows.
BOOL COV4ContentControlDlg::DoCreateLocalLibraries() {
  CWnd* frame = acedGetAcadFrame();
  if (!Create(IDD, frame)) return 0;
  // Has to come after Create, which builds the items with their default actions, and before
  // CreateNewContent, which reads them.
  for (const auto& item : m_items) item->m_iAction = 4;
  m_bLocalLibraries = TRUE;
  CreateNewContent();
  // Also clears the rows and frees their items, through the DestroyWindow override.
  DestroyWindow();
  return 1;
}
