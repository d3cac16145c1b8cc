// The object-properties sheet and its main page (material assignment and render flags), with the
// multi-selection rule every page follows: a value shows only where all entities agree, and OK
// writes only what the user settled.
#include <browser2/OV4ObjectPropertiesDlg.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DecalDLG.h>
#include <browser2/OV4MappingDialog.h>
#include <browser2/OV4MeshingDlg.h>
#include <browser2/OV4SameValueCollector.h>
#include <browser2/OV4SelfLuminanceDlg.h>
#include <browser2/OV4Waves.h>
#include <browser2/Utility.h>

#include <aced.h>
#include <ov4acobjects/object_properties.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include <memory>

// Runs a property sheet over a set of drawing entities. OV4RunObjectPropertiesSheet fills the
// sheet with distinct ids, AddPages hands them to the pages, and the modal loop follows; that
// order matters because the main page loads its records when its window is created. The main page
// keeps its state in members: LoadEntities derives them from the records, ShowState puts them into
// the controls, ReadControls takes them back, and OnOK writes them to each entity in turn. A
// member of -1, or a box in the indeterminate state, means the entities differ and that value is
// left alone.
IMPLEMENT_DYNAMIC(COV4ObjectPropertiesDlg, CPropertySheet)
IMPLEMENT_DYNAMIC(COV4ObjectPropertyPage, CPropertyPage)

void OV4ReportEntitiesLeft(int left) {
  OV4_TRACE();
  // A count of 0 prints nothing, so callers can report after every run without a test of their
  // own.
  if (left > 0) acutPrintf(u"\nOrvista: %d of the selected objects were left unchanged.\n", left);
}

COV4ObjectPropertyPage::COV4ObjectPropertyPage(UINT templateId, const WCHAR* helpTopic)
    : CPropertyPage(templateId), m_helpTopic(helpTopic) {
  // The flag makes the sheet's Help button available while this page is the active one.
  m_psp.dwFlags |= PSP_HASHELP;
}

BOOL COV4ObjectPropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  OV4_TRACE();
  if (message == WM_HELP) ShowHelpTopic(CString(m_helpTopic));  // then passed on
  return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

// ---- Main page ---------------------------------------------------------------------------------

const COV4MainObjPropPageDlg::FlagBox COV4MainObjPropPageDlg::kFlags[kFlagBoxes] = {
    {4338, 0x2},   {4341, 0x20},  {4340, 0x40},  {4343, 0x80},   {8298, 0x100},
    {4339, 0x200}, {4344, 0x400}, {4335, 0x800}, {4342, 0x2000},
};

COV4MainObjPropPageDlg::COV4MainObjPropPageDlg()
    : COV4ObjectPropertyPage(OV4_MAIN_OBJPROP_TEMPLATE, OV4_OBJECT_PROPERTIES_HELP) {}

COV4MainObjPropPageDlg::~COV4MainObjPropPageDlg() = default;

namespace {

// String firstString + i becomes item i, so a selection index is also the offset of the choice:
// with 1555 and 3, index 2 shows string 1557. The reset at the start lets the function be called
// again without doubling the items.
void fill_combo(HWND page, int id, int firstString, int count) {
  ::SendDlgItemMessageW(page, id, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // The conditional yields a temporary string whose life the reference extends to the end of the
    // pass, so the pointer from Wide() is still good when the message is sent.
    const CNKTString& text = g_pOV4 ? g_pOV4->GetOV4String(firstString + i, false) : CNKTString();
    ::SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, LPARAM(text.Wide()));
  }
}

// Maps two flag bits to the combo index: 0x1 gives 1, 0x4 gives 2, neither gives 0. Bit 0x1 is
// tested first, so flags holding both (0x5) show as 1.
int transparency_of(int flags) { return (flags & 0x1) ? 1 : (flags & 0x4) ? 2 : 0; }

}  // namespace

// Runs every record through one collector per shown value and then asks each collector whether its
// values agreed. It also restyles the flag boxes, so the page window must exist before the call.
void COV4MainObjPropPageDlg::LoadEntities() {
  OV4_TRACE();
  COV4SameValueCollector assignment, transparency, library, material, flags[kFlagBoxes];
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    if (record.Load(&id) < 1) break;  // the page keeps what it has
    const int type = record.MaterialAssignmentType();
    const int bits = record.Flags();
    assignment.AddValue(type);
    transparency.AddValue(transparency_of(bits));
    for (int i = 0; i < kFlagBoxes; ++i) flags[i].AddValue((bits & kFlags[i].bit) ? 1 : 0);
    // Only type 3 records carry a material that counts here. Entities of other types do not
    // disturb the library and material comparison; the differing types already leave the
    // assignment undecided.
    if (type == 3) {
      WCHAR text[260] = {};
      record.MaterialLibrary(text);
      library.AddString(text);
      text[0] = 0;
      record.MaterialName(text);
      material.AddString(text);
    }
  }
  // Stored types start at 1 and combo indexes at 0, hence the shift: type 3 becomes index 2, the
  // choice that works with a material. OnOK adds the 1 again.
  m_iAssignment = assignment.IsSameValue() ? int(assignment.GetValue()) - 1 : -1;
  if (library.IsSameString() && material.IsSameString()) {
    u16ncpy(m_library, library.GetString().Wide(), 259);
    u16ncpy(m_material, material.GetString().Wide(), 259);
    // Two parts of at most 259 characters and the backslash make 519, which fits the 529 allowed
    // for the display text.
    CString display = CString(m_library) + u"\\" + m_material;
    u16ncpy(m_display, display.GetString(), 529);
  } else {
    m_library[0] = m_material[0] = m_display[0] = 0;
  }
  m_iTransparency = transparency.IsSameValue() ? int(transparency.GetValue()) : -1;
  for (int i = 0; i < kFlagBoxes; ++i) {
    const bool same = flags[i].IsSameValue();
    // BST_INDETERMINATE doubles as the mark for differing entities, so the value can go straight
    // to CheckDlgButton in ShowState and is skipped in OnOK.
    m_check[i] = same ? int(flags[i].GetValue()) : BST_INDETERMINATE;
    // A box whose entities differ offers the undecided state too.
    ::SendDlgItemMessageW(m_hWnd, kFlags[i].id, BM_SETSTYLE, same ? BS_AUTOCHECKBOX : BS_AUTO3STATE, TRUE);
  }
}

// The combos are filled before ShowState because a selection can only be set on items that exist,
// and the records are loaded before EnableControls because it decides by the loaded indexes.
BOOL COV4MainObjPropPageDlg::OnInitDialog() {
  OV4_TRACE();
  CPropertyPage::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  fill_combo(m_hWnd, kTransparency, 1555, 3);
  fill_combo(m_hWnd, kAssignment, 1500, 3);
  LoadEntities();
  EnableControls();
  ShowState();
  return TRUE;
}

// Works from the members, not from the controls, so after a user's change ReadControls has to run
// first. Browsing needs assignment index 2; the solid check needs transparency index 1.
void COV4MainObjPropPageDlg::EnableControls() {
  OV4_TRACE();
  ::EnableWindow(::GetDlgItem(m_hWnd, kBrowse), m_iAssignment == 2);
  ::EnableWindow(::GetDlgItem(m_hWnd, kCheckNeedsSolid), m_iTransparency == 1);
}

void COV4MainObjPropPageDlg::ShowState() {
  OV4_TRACE();
  // A type the combo does not offer (by colour) shows no selection.
  ::SendDlgItemMessageW(m_hWnd, kAssignment, CB_SETCURSEL, WPARAM(m_iAssignment >= 0 && m_iAssignment <= 2 ? m_iAssignment : -1), 0);
  ::SendDlgItemMessageW(m_hWnd, kTransparency, CB_SETCURSEL, WPARAM(m_iTransparency), 0);
  ::SetDlgItemTextW(m_hWnd, kMaterialText, m_iAssignment == 2 ? m_display : u"");
  // Values of 0, 1 and 2 are the button states themselves. State 2 shows only on a box that
  // LoadEntities has given the three-state style.
  for (int i = 0; i < kFlagBoxes; ++i) ::CheckDlgButton(m_hWnd, kFlags[i].id, UINT(m_check[i]));
}

// The way back from ShowState. An assignment without a selection becomes -1, which OnOK takes as
// "do not write".
void COV4MainObjPropPageDlg::ReadControls() {
  OV4_TRACE();
  m_iAssignment = int(::SendDlgItemMessageW(m_hWnd, kAssignment, CB_GETCURSEL, 0, 0));
  if (m_iAssignment < 0) m_iAssignment = -1;
  m_iTransparency = int(::SendDlgItemMessageW(m_hWnd, kTransparency, CB_GETCURSEL, 0, 0));
  if (m_iTransparency < 0) m_iTransparency = -1;
  WCHAR shown[530] = {};
  ::GetDlgItemTextW(m_hWnd, kMaterialText, shown, 530);
  // An empty text does not clear m_display. ShowState blanks the text for other assignments, and
  // the kept string lets it reappear when index 2 is shown again.
  if (shown[0]) u16ncpy(m_display, shown, 529);
  for (int i = 0; i < kFlagBoxes; ++i) {
    const UINT state = ::IsDlgButtonChecked(m_hWnd, kFlags[i].id);
    if (state != BST_INDETERMINATE) m_check[i] = int(state);
  }
}

void COV4MainObjPropPageDlg::Browse() {
  OV4_TRACE();
  WCHAR material[260] = {}, library[260] = {};
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  // Without a toolkit, or when the browser returns less than 1, the function leaves before any
  // member or the text control changes. OnCommand relies on this to recognise a cancelled choice.
  if (!toolkit || toolkit->BrowseMaterial(material, library, m_hWnd) < 1) return;
  u16ncpy(m_material, material, 259);
  u16ncpy(m_library, library, 259);
  const CString display = CString(m_library) + u"\\" + m_material;
  u16ncpy(m_display, display.GetString(), 529);
  ::SetDlgItemTextW(m_hWnd, kMaterialText, m_display);
}

BOOL COV4MainObjPropPageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kBrowse && code == BN_CLICKED) {
    Browse();
    return TRUE;
  }
  if (id == kAssignment && code == CBN_SELCHANGE) {
    // Taken before ReadControls overwrites the member, since by now the combo itself already shows
    // the new choice.
    const int previous = m_iAssignment;
    const int chosen = int(::SendDlgItemMessageW(m_hWnd, kAssignment, CB_GETCURSEL, 0, 0));
    if (chosen == 2) {
      // The material is asked for at once; a cancelled browser puts the old choice back.
      ::SetDlgItemTextW(m_hWnd, kMaterialText, u"");
      Browse();
      // Only whether there is any text matters, so four characters are enough: the call cuts
      // longer text to three and a terminator.
      WCHAR shown[4] = {};
      ::GetDlgItemTextW(m_hWnd, kMaterialText, shown, 4);
      // Setting the selection by message sends no CBN_SELCHANGE, so this handler is not entered
      // again. ReadControls then picks up the restored index; if that was 2 already, ShowState
      // also brings the old material text back from m_display.
      if (!shown[0]) ::SendDlgItemMessageW(m_hWnd, kAssignment, CB_SETCURSEL, WPARAM(previous), 0);
    }
    ReadControls();
    EnableControls();
    ShowState();
    return TRUE;
  }
  if (id == kTransparency && code == CBN_SELCHANGE) {
    ReadControls();
    EnableControls();
    ShowState();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Writes entity by entity and stops at the first failure; what was stored before it stays stored.
// With five objects and a failure at the third, two are written and three are reported as left
// unchanged.
void COV4MainObjPropPageDlg::OnOK() {
  OV4_TRACE();
  ReadControls();
  // The material text decides whether a material is written. It is empty when the entities'
  // materials differ or another assignment is shown, and then each record keeps its own library
  // and name.
  WCHAR shown[4] = {};
  ::GetDlgItemTextW(m_hWnd, kMaterialText, shown, 4);
  int written = 0;
  for (AcDbObjectId id : m_ids) {
    COv4AcObjectProperties record;
    if (record.Load(&id) < 1) break;
    if (m_iAssignment != -1) record.SetMaterialAssignmentType(m_iAssignment + 1);
    if (shown[0]) {
      record.SetMaterialLibrary(m_library);
      record.SetMaterialName(m_material);
    }
    // Starting from the record's own flags keeps bits the page has no control for, and the
    // individual value of every undecided box.
    int bits = record.Flags();
    for (int i = 0; i < kFlagBoxes; ++i) {
      if (m_check[i] == BST_INDETERMINATE) continue;
      bits = m_check[i] ? (bits | kFlags[i].bit) : (bits & ~kFlags[i].bit);
    }
    // Bits 0x1 and 0x4 are set one at a time or both cleared. Flags 0x24 with choice 1 become 0x25
    // and then 0x21. At -1 no case matches and both bits stay as they were.
    switch (m_iTransparency) {
      case 0: bits &= ~0x5; break;
      case 1: bits = (bits | 0x1) & ~0x4; break;
      case 2: bits = (bits & ~0x1) | 0x4; break;
    }
    // A refused flag value ends the loop before Store, so this entity's changed assignment and
    // material are not saved either.
    if (record.SetFlags(bits) < 1) break;
    if (record.Store(&id) < 1) break;
    ++written;
  }
  // A stopped loop is said: the sheet still closes.
  OV4ReportEntitiesLeft(int(m_ids.size()) - written);
  OV4PropertyRefresh();
  CPropertyPage::OnOK();
}

// ---- The sheet ---------------------------------------------------------------------------------

COV4ObjectPropertiesDlg::COV4ObjectPropertiesDlg(const WCHAR* caption, CWnd* parent, int startPage)
    : CPropertySheet(caption, parent, UINT(startPage)),
      m_pMain(new COV4MainObjPropPageDlg),
      m_pMeshing(new COV4MeshingDlg),
      m_pMapping(new COV4MappingDialog),
      m_pSelfLuminance(new COV4SelfLuminanceDlg),
      m_pDecals(new COV4DecalDLG),
      m_pWaves(new COV4WavesDLG),
      m_iStartPage(startPage),
      m_pParent(parent) {
  // Only OK, Cancel and Help act.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

// The sheet created all six pages and deletes all six, including the decal and wave pages that
// were never added for a multiple selection. The base class does not free pages passed to AddPage.
COV4ObjectPropertiesDlg::~COV4ObjectPropertiesDlg() {
  delete m_pMain;
  delete m_pMeshing;
  delete m_pMapping;
  delete m_pSelfLuminance;
  delete m_pDecals;
  delete m_pWaves;
}

// Returns false for an id already in the list. A repeated id would be loaded and written twice,
// and would make a single object look like a multiple selection to the size tests in AddPages and
// OnInitDialog.
bool COV4ObjectPropertiesDlg::AddObjectId(AcDbObjectId id) {
  OV4_TRACE();
  for (const AcDbObjectId& known : m_ids)
    if (known == id) return false;
  m_ids.push_back(id);
  return true;
}

// Call it once, after the last AddObjectId and before DoModal. It returns false with no page added
// when there are no objects. The order of the pages here is the tab order that the title list in
// OnInitDialog has to match.
bool COV4ObjectPropertiesDlg::AddPages() {
  OV4_TRACE();
  if (m_ids.empty()) return false;
  AddPage(m_pMain);
  AddPage(m_pMeshing);
  AddPage(m_pMapping);
  // These two pages take one id through SetId instead of a list, so they appear only for a single
  // object.
  if (m_ids.size() == 1) {
    AddPage(m_pDecals);
    AddPage(m_pWaves);
    m_pDecals->SetId(m_ids.front());
    m_pWaves->SetId(m_ids.front());
  }
  AddPage(m_pSelfLuminance);
  for (AcDbObjectId id : m_ids) {
    m_pMain->AddEntity(id);
    m_pMeshing->AddEntity(id);
    m_pMapping->AddEntity(id);
    m_pSelfLuminance->AddEntity(id);
  }
  return true;
}

BOOL COV4ObjectPropertiesDlg::OnInitDialog() {
  OV4_TRACE();
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_pOV4 ? g_pOV4->GetAppIcon() : nullptr));
  HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL, 0, 0));
  // One string number per tab, in the order AddPages used. With one object the list has six
  // entries and 13042 names tab 5; with several it has four and the same title names tab 3.
  std::vector<int> titles = {13040, 13043, 13041};
  if (m_ids.size() == 1) titles.insert(titles.end(), {12001, 13001});
  titles.push_back(13042);
  for (size_t i = 0; i < titles.size() && tab; ++i) {
    // TCITEMW wants a writable text pointer, so the string is copied to a local buffer. The mask
    // names the text alone, which leaves the rest of the tab item as it was.
    WCHAR text[260] = {};
    if (g_pOV4) u16ncpy(text, g_pOV4->GetOV4String(titles[i], false).Wide(), 259);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    ::SendMessageW(tab, TCM_SETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  }
  if (tab && int(::SendMessageW(tab, TCM_GETCURSEL, 0, 0)) != m_iStartPage) SendMessage(PSM_SETCURSEL, WPARAM(m_iStartPage), 0);
  return TRUE;
}

LRESULT COV4ObjectPropertiesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  OV4_TRACE();
  if (message == WM_INITDIALOG) {
    CPropertySheet::WindowProc(message, wParam, lParam);
    return OnInitDialog();
  }
  // Both the help message and the Help button open the topic; neither is swallowed, as the message
  // still goes to the base class below.
  if (message == WM_HELP || (message == WM_COMMAND && LOWORD(wParam) == IDHELP))
    ShowHelpTopic(CString(OV4_OBJECT_PROPERTIES_HELP));
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

// Lifts the modal state for a while: the sheet is hidden, and the parent and its top-level window
// are enabled so that the user can work there. Without a parent object the window's own parent is
// used. Each call needs a matching ShowAfterExtraModal.
void COV4ObjectPropertiesDlg::HideForExtraModal() {
  OV4_TRACE();
  HWND parent = m_pParent ? m_pParent->GetSafeHwnd() : ::GetParent(m_hWnd);
  HWND top = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  ShowWindow(SW_HIDE);
  if (parent) ::EnableWindow(parent, TRUE);
  if (top) {
    ::EnableWindow(top, TRUE);
    ::ShowWindow(top, SW_SHOW);
  }
  if (parent) {
    ::SetFocus(parent);
    ::SetForegroundWindow(parent);
  }
}

void COV4ObjectPropertiesDlg::ShowAfterExtraModal() {
  OV4_TRACE();
  HWND parent = m_pParent ? m_pParent->GetSafeHwnd() : ::GetParent(m_hWnd);
  HWND top = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  ShowWindow(SW_SHOW);
  if (top) ::EnableWindow(top, TRUE);
  // Has to follow the enabling of the top-level window: when the parent is itself the top-level
  // window, the other order would leave it enabled behind the modal sheet.
  if (parent) ::EnableWindow(parent, FALSE);
  ::EnableWindow(m_hWnd, TRUE);
}

// Repeated ids are dropped on the way in. An empty list returns IDCANCEL without a window, so
// callers see the same result as for a cancelled sheet.
int OV4RunObjectPropertiesSheet(const std::vector<AcDbObjectId>& objects, int firstPage, CWnd* parent) {
  OV4_TRACE();
  const CNKTString caption = g_pOV4 ? g_pOV4->GetOV4String(1000, false) : CNKTString();
  COV4ObjectPropertiesDlg sheet(caption.Wide(), parent, firstPage);
  for (AcDbObjectId id : objects) sheet.AddObjectId(id);
  if (!sheet.AddPages()) return IDCANCEL;
  return int(sheet.DoModal());
}
