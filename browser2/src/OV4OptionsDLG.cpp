// The product's page of the host's OPTIONS dialog, the hook that brings it to the front, and the
// installation of a newly chosen language's menu and text files.
#include <browser2/OV4OptionsDLG.h>

#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LanguageIds.h>
#include <browser2/OV4OptionsDialogs.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>
#include <nkt/delimited_string.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <aced.h>
#include <rxmfcapi.h>
#include <win32/commctrl.h>
#include <win32/processthreads.h>

#include <string>

namespace {

using namespace ov4options;

// The settings the page reads with creation, in the order it reads them, with their defaults.
struct CreatedValue {
  const WCHAR* key;
  const WCHAR* name;
  DWORD def;
};
// The rows must stay in step with CreatedIndex below: OnInitDialog reads row i into values[i] and
// then picks the values by those names. A row added in one place only would shift every setting
// after it.
const CreatedValue kCreated[] = {
    {S, u"MaxSelectedForProps", 300},        {S, u"DefaultUnitsType", 0},
    {S, u"PaperUnits", 0},                   {S, u"ViewModeOthers", 5},
    {S, u"ViewModeFolders", 5},              {S, u"ViewModeLibraries", 5},
    {S, u"WalkaboutCameraVisibleInNewDoc", 1}, {S, u"RaytraceUpdate", 0},
    {S, u"RadiosityUpdate", 0},              {S, u"AutoCloseDockersForRendering", 0},
    {S, u"SwitchLayoutsOnTabChange", 1},     {S, u"IsCompletionAcadCommand", 0},
    {S, u"IsCompletionDOSCommand", 0},       {S, u"ZipUpRPCs", 0},
    {S, u"SaveContentWithDwg", 1},           {S, u"UseRenderFinishedSound", 0},
    {S, u"UseDroppingSounds", 0},            {W, u"NetworkSlave", 0},
};
// kCreatedCount, last in the list, is the number of rows and sizes the array of values read at
// opening.
enum CreatedIndex { kMaxSelected, kUnits, kPaperUnits, kOthers, kFolders, kLibraries, kWalkabout, kRaytrace,
                    kRadiosity, kCloseDockers, kSwitchLayouts, kAcadCommand, kDosCommand, kZip, kSaveContent,
                    kFinishedSound, kDropSounds, kSlave, kCreatedCount };

// Used at opening and again on OK when no colour is stored, so both compare against the same
// starting colour.
constexpr DWORD kPlantPreviewDefault = 0x00FFFFE0;

// Gives an empty string while the application object does not exist, so the lists and captions
// built from it need no test of their own.
CNKTString str(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(u""); }

// Item i shows string firstId + i, which lets the callers turn a selection index into a stored
// value by arithmetic alone. The list is emptied first, so refilling does not double it.
void fill_combo(CComboBox& combo, int firstId, int count) {
  combo.ResetContent();
  for (int i = 0; i < count; ++i) combo.AddString(str(firstId + i));
}

HWND main_frame() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->m_hWnd : nullptr;
}

std::u16string wide(const CNKTString& s) { return std::u16string(s.Wide()); }

}  // namespace

// Returns the stored number, or the default when the registry call fails. As its name in
// CNKTRegistry says, the read also creates a missing value, so opening the page can write to the
// user's settings.
DWORD OV4ReadOrCreateUserDWORD(const WCHAR* key, const WCHAR* name, DWORD defaultValue) {
  DWORD value = defaultValue;
  if (!CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, key, name, value, defaultValue)) value = defaultValue;
  return value;
}

// Reads the registry on every call, so a language chosen while the page is open is noticed on OK.
// A missing entry counts as 1033, the identifier of US English, which is also the fallback
// language of the menu files.
int OV4ReadLanguageID() {
  CNKTString text(u"1033");
  if (!CNKTRegistry().ReadString(HKEY_CURRENT_USER, V, u"LanguageID", text)) text = u"1033";
  return OV4LanguageIdFromText(text.Wide());
}

// ---- The folder list's button bar -----------------------------------------------------------------

void COV4ListBoxExBuddy::GetButtonTip(int index, WCHAR* text) {
  // Four buttons, 0 to 3, take strings 3800 to 3803. Any other index leaves the caller's buffer as
  // it was.
  if (!text || index < 0 || index > 3) return;
  // The bar's buffer holds 80 characters with the terminator: a longer translation is cut.
  lstrcpynW(text, str(3800 + index).Wide(), 80);
}

// ---- The page ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COV4OptionsDLG, CAcUiTabChildDialog)

HHOOK COV4OptionsDLG::m_hSwitchHook = nullptr;
HWND COV4OptionsDLG::m_hTabControl = nullptr;

COV4OptionsDLG::COV4OptionsDLG(CWnd* parent) : CAcUiTabChildDialog(parent, nullptr) {
  OV4_TRACE();
  m_lpszTemplateName = MAKEINTRESOURCEW(IDD);
  m_nIDHelp = IDD;
}

COV4OptionsDLG::~COV4OptionsDLG() { OV4_TRACE(); }

// Combo boxes are bound as controls only; their selections are turned into values by hand. Each
// range check stands directly after the transfer of its field, as MFC requires to put the focus on
// the right control. A failed check ends the exchange halfway, with the members above it already
// changed, which is why OnMainDialogOK keeps copies.
void COV4OptionsDLG::DoDataExchange(CDataExchange* dx) {
  CAcUiTabChildDialog::DoDataExchange(dx);
  DDX_Control(dx, 8122, m_listPaths);
  DDX_Control(dx, 2124, m_plantBackground);
  DDX_Control(dx, 8098, m_comboThumbnail);
  DDX_Control(dx, 8106, m_comboUnits);
  DDX_Control(dx, 8107, m_comboPaperUnits);
  DDX_Control(dx, 8104, m_comboOthers);
  DDX_Control(dx, 8101, m_comboFolders);
  DDX_Control(dx, 8099, m_comboLibraries);
  DDX_Control(dx, 8103, m_comboPathType);
  DDX_Check(dx, 4334, m_bCompletionAcadCommand);
  DDX_Check(dx, 8102, m_bCloseDockers);
  DDX_Check(dx, 8124, m_bSwitchLayouts);
  DDX_Check(dx, 4335, m_bCompletionDOSCommand);
  DDX_Check(dx, 2960, m_bDropSounds);
  DDX_Check(dx, 8123, m_bRenderFinishedSound);
  DDX_Check(dx, 8089, m_bNetworkSlave);
  DDX_Text(dx, 8108, m_nMaxObjectsForProps);
  DDV_MinMaxUInt(dx, m_nMaxObjectsForProps, 0, 2000);
  DDX_Text(dx, 8105, m_nRadiosityUpdate);
  DDV_MinMaxUInt(dx, m_nRadiosityUpdate, 0, 30000);
  DDX_Text(dx, 8100, m_nRaytraceUpdate);
  DDV_MinMaxUInt(dx, m_nRaytraceUpdate, 0, 30000);
}

// Keeps an own copy of the state next to the one the base class passes on.
void COV4OptionsDLG::SetDirty(int dirty) {
  m_bDirty = dirty;
  CAcUiTabChildDialog::SetDirty(dirty);
}

// Takes snapshots first, then reads the settings, then fills the controls. The combos and the path
// list are set directly; the bound numbers and boxes wait in members until UpdateData at the end.
BOOL COV4OptionsDLG::OnInitDialog() {
  OV4_TRACE();
  // Putting text into the edit fields raises EN_CHANGE just as typing does. While this is set
  // OnChangeDirtyOnly ignores it, so a freshly opened page does not count as changed.
  m_bFilling = true;
  CAcUiTabChildDialog::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  // OnMainDialogOK compares against this number to decide whether the language files have to be
  // installed.
  m_nLanguageAtOpening = OV4ReadLanguageID();
  m_buddy.SubclassDlgItem(2130, this);
  m_buddy.SetListBox(&m_listPaths);

  // The snapshot Cancel writes back: the user's own lists as they are stored now.
  CNKTRegistry registry;
  // Taken before anything on the page can write: the path list is stored as soon as another path
  // type is chosen, not only on OK.
  registry.ReadString(HKEY_CURRENT_USER, LP, u"LIBRARY", m_strLibrarySnapshot);
  registry.ReadString(HKEY_CURRENT_USER, LP, u"SEARCH", m_strSearchSnapshot);
  // Kept besides the combo because a quality outside 1 to 6 shows no selection; OK then writes
  // this number back.
  m_nStoredThumbnailQuality = COV4ShellUtilities::ThumbnailQuality();

  DWORD values[kCreatedCount] = {};
  for (int i = 0; i < kCreatedCount; ++i)
    values[i] = OV4ReadOrCreateUserDWORD(kCreated[i].key, kCreated[i].name, kCreated[i].def);
  registry.ReadString(HKEY_CURRENT_USER, LP, u"UserLibraries", m_strUserLibraries);
  registry.ReadString(HKEY_CURRENT_USER, LP, u"InternalLibraries", m_strInternalLibraries);
  registry.ReadString(HKEY_CURRENT_USER, LP, u"DefaultLibraries", m_strDefaultLibraries);
  // The flag remembers whether a depth was stored at all, which Cancel needs to tell an absent
  // value from a number.
  m_bHaveSearchDepth = registry.ReadDWORD(HKEY_CURRENT_USER, LS, u"MaxRecursiveSearchDepth", m_dwMaxRecursiveSearchDepth);
  // The depth is held to at most 20; a stored 50 is taken as 20.
  if (m_bHaveSearchDepth && m_dwMaxRecursiveSearchDepth > 20) m_dwMaxRecursiveSearchDepth = 20;
  const DWORD background = OV4ReadOrCreateUserDWORD(LS, u"PlantPreviewBackground", kPlantPreviewDefault);
  const DWORD expandCameras = OV4ReadOrCreateUserDWORD(SC, u"AlwaysExpandCameras", 0);

  m_nMaxObjectsForProps = values[kMaxSelected];
  m_nRaytraceUpdate = values[kRaytrace];
  m_nRadiosityUpdate = values[kRadiosity];
  m_bCloseDockers = int(values[kCloseDockers]);
  m_bSwitchLayouts = int(values[kSwitchLayouts]);
  m_bCompletionAcadCommand = int(values[kAcadCommand]);
  m_bCompletionDOSCommand = int(values[kDosCommand]);
  m_bRenderFinishedSound = int(values[kFinishedSound]);
  m_bDropSounds = int(values[kDropSounds]);
  m_bNetworkSlave = int(values[kSlave]);
  // The raw numbers are kept for UnitsSelection, in case the combos cannot show them.
  m_dwStoredUnits = values[kUnits];
  m_dwStoredPaperUnits = values[kPaperUnits];
  SetupThumbnailDetail(m_nStoredThumbnailQuality);
  SetupDefaultUnitsType(int(values[kUnits]));
  SetupDefaultPaperUnitsType(int(values[kPaperUnits]));
  SetupViewModeOthers(int(values[kOthers]));
  SetupViewModeFolders(int(values[kFolders]));
  SetupViewModeLibraries(int(values[kLibraries]));
  m_plantBackground.SetColor(COLORREF(background), FALSE);
  m_plantBackground.Invalidate();

  m_comboPathType.ResetContent();
  m_comboPathType.AddString(str(3030));
  m_comboPathType.AddString(str(3031));
  // Selecting by code sends no CBN_SELCHANGE, so the list has to be filled by the explicit call
  // that follows.
  m_comboPathType.SetCurSel(0);
  DisplayPathBrowser();

  // Each of these four buttons opens the details of one check box and is usable only while that
  // box is on. The click handlers repeat the rule after every change.
  GetDlgItem(2120)->EnableWindow(values[kAcadCommand] != 0);
  GetDlgItem(2121)->EnableWindow(values[kDosCommand] != 0);
  GetDlgItem(2123)->EnableWindow(values[kDropSounds] != 0);
  GetDlgItem(2122)->EnableWindow(values[kFinishedSound] != 0);
  ::CheckDlgButton(m_hWnd, 8264, values[kZip] ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, 8265, values[kSaveContent] ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, 8300, values[kWalkabout] ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, 8301, expandCameras ? BST_CHECKED : BST_UNCHECKED);
  // Moves the members set above into the controls. It has to come before the filling flag is
  // cleared, since it raises EN_CHANGE for the three number fields.
  UpdateData(FALSE);
  m_bFilling = false;
  return TRUE;
}

// Quality counts from 1 and the combo from 0: quality 3 selects item 2, and 0 gives -1, which
// clears the selection.
int COV4OptionsDLG::SetupThumbnailDetail(int quality) {
  fill_combo(m_comboThumbnail, 3000, 6);
  m_comboThumbnail.SetCurSel(quality - 1);  // outside 1 to 6: no selection
  return 1;
}

// Unlike quality and view mode, the stored number is the item index itself, 0 to 4. An index
// beyond the list selects nothing, and UnitsSelection keeps the number on OK.
int COV4OptionsDLG::SetupDefaultUnitsType(int index) {
  fill_combo(m_comboUnits, 1570, 5);
  m_comboUnits.SetCurSel(index);
  return 1;
}

int COV4OptionsDLG::SetupDefaultPaperUnitsType(int index) {
  fill_combo(m_comboPaperUnits, 1570, 5);
  m_comboPaperUnits.SetCurSel(index);
  return 1;
}

// Modes 1 to 5 select items 0 to 4, so the default 5 selects the last one. Any other mode shows
// the first item, and OK then stores it as mode 1.
int COV4OptionsDLG::SetupViewModeCombo(UINT mode, CComboBox* combo) {
  if (!combo) return 1;
  fill_combo(*combo, 3020, 5);
  combo->SetCurSel(mode >= 1 && mode <= 5 ? int(mode) - 1 : 0);
  return 1;
}

int COV4OptionsDLG::SetupViewModeOthers(int mode) { return SetupViewModeCombo(UINT(mode), &m_comboOthers); }
int COV4OptionsDLG::SetupViewModeFolders(int mode) { return SetupViewModeCombo(UINT(mode), &m_comboFolders); }
int COV4OptionsDLG::SetupViewModeLibraries(int mode) { return SetupViewModeCombo(UINT(mode), &m_comboLibraries); }

// The inverse of SetupViewModeCombo: items 1 to 4 give modes 2 to 5. The first item, no selection
// and a null combo all give 1, so the result is a valid mode in every case.
int COV4OptionsDLG::GetViewModeFromViewCombo(CComboBox* combo) {
  if (!combo) return 1;
  const int sel = combo->GetCurSel();
  return sel >= 1 && sel <= 4 ? sel + 1 : 1;
}

// Swaps the list box from one path type to another. What the box holds is saved under the old type
// first; after the reset, or with m_nPathType already changed, the entries would be lost or stored
// under the wrong type.
int COV4OptionsDLG::DisplayPathBrowser() {
  OV4_TRACE();
  // Type 0 means that no list has been shown, so there is nothing to save.
  if (m_nPathType != 0) SavePathBrowserInfo();
  m_listPaths.ResetContent();
  // The first combo item stands for path type 2 and the other one for type 1. With no selection
  // the result is 1 as well.
  m_nPathType = m_comboPathType.GetCurSel() == 0 ? 2 : 1;
  CString paths;
  COV4ShellUtilities::GetSemicolonDelimitedPaths(m_nPathType, paths);
  CNKTSemicolonDelimitedString fields{LPCWSTR(paths)};
  CNKTString field;
  // GetField returning false ends the loop, so the number of entries need not be known beforehand.
  for (int i = 0; fields.GetField(i, field); ++i) m_listPaths.AddString(field.Wide());
  return 0;
}

// Joins the entries in list order with a semicolon after each one, the last included: A and B
// become "A;B;". An empty list is stored as an empty string. The write takes effect at once, so
// Cancel has to put the earlier lists back.
BOOL COV4OptionsDLG::SavePathBrowserInfo() {
  OV4_TRACE();
  CString joined;
  const int n = m_listPaths.GetCount();
  for (int i = 0; i < n; ++i) {
    CString item;
    m_listPaths.GetText(i, item);
    joined += item;
    joined += u";";
  }
  return COV4ShellUtilities::SetSemicolonDelimitedPaths(m_nPathType, LPCWSTR(joined));
}

void COV4OptionsDLG::OnCheckAutocadCommand() {
  SetDirty(1);
  // Reads the box itself, because the bound member is not updated until the next UpdateData(TRUE).
  GetDlgItem(2120)->EnableWindow(::IsDlgButtonChecked(m_hWnd, 4334) != 0);
}

void COV4OptionsDLG::OnCheckDosCommand() {
  SetDirty(1);
  GetDlgItem(2121)->EnableWindow(::IsDlgButtonChecked(m_hWnd, 4335) != 0);
}

void COV4OptionsDLG::OnCheckDropSounds() {
  SetDirty(1);
  GetDlgItem(2123)->EnableWindow(::IsDlgButtonChecked(m_hWnd, 2960) != 0);
}

void COV4OptionsDLG::OnCheckRenderingFinishedSound() {
  SetDirty(1);
  GetDlgItem(2122)->EnableWindow(::IsDlgButtonChecked(m_hWnd, 8123) != 0);
}

void COV4OptionsDLG::OnCheckDirtyOnly() { SetDirty(1); }

void COV4OptionsDLG::OnChangeDirtyOnly() {
  // Filling the page at opening is no change of the user's.
  if (!m_bFilling) SetDirty(1);
}

void COV4OptionsDLG::OnSelchangeDirtyOnly() { SetDirty(1); }

void COV4OptionsDLG::OnSelchangeComboPathType() {
  SetDirty(1);
  // The combo already shows the new type here while m_nPathType still holds the old one;
  // DisplayPathBrowser depends on that difference to save the old list correctly.
  DisplayPathBrowser();
}

void COV4OptionsDLG::OnBnClickedButtonColorPlantBackground() {
  OV4_TRACE();
  const COLORREF color = m_plantBackground.GetColor();
  // The picker works with components from 0 to 1, so 255 goes in as 1.0 and is scaled back
  // afterwards. Without a toolkit the array stays as it is, and the page is marked changed all the
  // same.
  float rgb[3] = {GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f};
  if (g_pOV4 && g_pOV4->GetToolkitObject()) g_pOV4->GetToolkitObject()->UIColorPicker(m_hWnd, rgb);
  const COLORREF chosen = RGB(BYTE(rgb[0] * 255.0f), BYTE(rgb[1] * 255.0f), BYTE(rgb[2] * 255.0f));
  m_plantBackground.SetColor(chosen, FALSE);
  m_plantBackground.UpdateWindow();
  m_plantBackground.Invalidate(TRUE);
  SetDirty(1);
}

void COV4OptionsDLG::SetupSounds() {
  OV4_TRACE();
  // Declared before the dialog so that it is destroyed after it: the resource override covers the
  // dialog's whole life, from construction through the modal loop. The other button handlers below
  // depend on the same order.
  COV4ResourceOverride localized(true);
  COV4SoundsDlg dialog;
  dialog.DoModal();
}

void COV4OptionsDLG::OnButtonCommands() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  COV4CommandsDlg dialog;
  dialog.DoModal();
}

void COV4OptionsDLG::OnBnClickedButtonDirectoriesAdvanced() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  COV4AdvancedDirectoriesDlg dialog;
  dialog.DoModal();
}

void COV4OptionsDLG::OnButtonDialogDefaults() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  OV4RunDialogDefaults();
}

void COV4OptionsDLG::OnButtonColors() {
  OV4_TRACE();
  COV4ResourceOverride localized(true);
  OV4RunColorsDialog();
}

void COV4OptionsDLG::OnHelp() { ShowHelpTopic(CString(u"Options/idh_options_orvista")); }

BOOL COV4OptionsDLG::OnHelpInfo(HELPINFO* info) {
  OnHelp();
  return CAcUiTabChildDialog::OnHelpInfo(info);
}

void COV4OptionsDLG::OnMainDialogHelp() { OnHelp(); }

// With five items and a stored 9 the combo shows nothing, GetCurSel gives -1, and 9 is written
// back. A real selection always wins over the stored number.
int COV4OptionsDLG::UnitsSelection(const CComboBox& combo, DWORD stored) const {
  // A combo showing no choice (a stored index it does not offer) keeps what was stored.
  const int sel = combo.GetCurSel();
  return sel >= 0 ? sel : int(stored);
}

// Collects the values from the page first and writes them afterwards. The network slave switch,
// the path list and the language files come after the plain settings, and the event sinks are told
// last, when everything is stored.
void COV4OptionsDLG::OnMainDialogOK() {
  OV4_TRACE();
  CAcUiTabChildDialog::OnMainDialogOK();
  // The page takes its values itself; a value out of its range keeps every bound value as read.
  const UINT keep[3] = {m_nMaxObjectsForProps, m_nRadiosityUpdate, m_nRaytraceUpdate};
  // The order of this list must match the pointer list in the failure branch, since the values are
  // put back by position.
  const int keepChecks[7] = {m_bCompletionAcadCommand, m_bCloseDockers, m_bSwitchLayouts, m_bCompletionDOSCommand,
                             m_bDropSounds, m_bRenderFinishedSound, m_bNetworkSlave};
  // The exchange can fail after some members have changed, for example when the raytrace interval
  // is above 30000. All ten bound values are then put back, so no mixture of old and new is
  // stored; the settings read directly from the controls are still taken.
  if (!UpdateData(TRUE)) {
    m_nMaxObjectsForProps = keep[0];
    m_nRadiosityUpdate = keep[1];
    m_nRaytraceUpdate = keep[2];
    int* checks[7] = {&m_bCompletionAcadCommand, &m_bCloseDockers, &m_bSwitchLayouts, &m_bCompletionDOSCommand,
                      &m_bDropSounds, &m_bRenderFinishedSound, &m_bNetworkSlave};
    for (int i = 0; i < 7; ++i) *checks[i] = keepChecks[i];
  }
  const int thumbnailSel = m_comboThumbnail.GetCurSel();
  // Item 0 stands for quality 1. Without a selection the quality found at opening is written
  // again.
  const int quality = thumbnailSel >= 0 ? thumbnailSel + 1 : m_nStoredThumbnailQuality;
  const DWORD units = DWORD(UnitsSelection(m_comboUnits, m_dwStoredUnits));
  const DWORD paperUnits = DWORD(UnitsSelection(m_comboPaperUnits, m_dwStoredPaperUnits));
  const DWORD others = DWORD(GetViewModeFromViewCombo(&m_comboOthers));
  const DWORD folders = DWORD(GetViewModeFromViewCombo(&m_comboFolders));
  const DWORD libraries = DWORD(GetViewModeFromViewCombo(&m_comboLibraries));
  const DWORD zip = ::IsDlgButtonChecked(m_hWnd, 8264) ? 1 : 0;
  const DWORD saveContent = ::IsDlgButtonChecked(m_hWnd, 8265) ? 1 : 0;
  const DWORD walkabout = ::IsDlgButtonChecked(m_hWnd, 8300) ? 1 : 0;

  COV4ShellUtilities::SetThumbnailQuality(quality);
  CNKTRegistry registry;
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"MaxSelectedForProps", m_nMaxObjectsForProps);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"DefaultUnitsType", units);
  // The same unit choice is stored a second time under the preview's own name, so the two settings
  // move together.
  registry.WriteDWORD(HKEY_CURRENT_USER, LS, u"PreviewUnits", units);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"PaperUnits", paperUnits);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"ViewModeOthers", others);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"ViewModeFolders", folders);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"ViewModeLibraries", libraries);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"RaytraceUpdate", m_nRaytraceUpdate);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"RadiosityUpdate", m_nRadiosityUpdate);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"AutoCloseDockersForRendering", DWORD(m_bCloseDockers));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"SwitchLayoutsOnTabChange", DWORD(m_bSwitchLayouts));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"IsCompletionAcadCommand", DWORD(m_bCompletionAcadCommand));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"IsCompletionDOSCommand", DWORD(m_bCompletionDOSCommand));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"UseRenderFinishedSound", DWORD(m_bRenderFinishedSound));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"UseDroppingSounds", DWORD(m_bDropSounds));
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"ZipUpRPCs", zip);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"SaveContentWithDwg", saveContent);
  registry.WriteDWORD(HKEY_CURRENT_USER, S, u"WalkaboutCameraVisibleInNewDoc", walkabout);

  // Holds the default in case the read finds no value, so an unchanged default colour neither
  // writes the setting nor clears the thumbnails.
  DWORD background = kPlantPreviewDefault;
  registry.ReadDWORD(HKEY_CURRENT_USER, LS, u"PlantPreviewBackground", background);
  if (background != DWORD(m_plantBackground.GetColor())) {
    registry.WriteDWORD(HKEY_CURRENT_USER, LS, u"PlantPreviewBackground", DWORD(m_plantBackground.GetColor()));
    // The cached thumbnails were made over the old background.
    COV4ShellUtilities::HoseThumbnailImageCache();
  }
  // Compared with the registry, not with the value at opening, and for that reason NetworkSlave is
  // missing from the writes above: written there, it would equal the check box and the worker
  // would never be started. EnableNetworkSlave does the write itself.
  if (OV4ReadOrCreateUserDWORD(W, u"NetworkSlave", 0) != DWORD(m_bNetworkSlave)) EnableNetworkSlave(m_bNetworkSlave);
  registry.WriteDWORD(HKEY_CURRENT_USER, SC, u"AlwaysExpandCameras", ::IsDlgButtonChecked(m_hWnd, 8301) ? 1 : 0);
  // Stores only the list on display; the other type was saved when the user switched away from it.
  SavePathBrowserInfo();

  // Read afresh, because the language is changed outside this page's own fields. The files are
  // copied, and the message shown, only if it differs from the one at opening.
  const int language = OV4ReadLanguageID();
  if (language != m_nLanguageAtOpening) {
    CopyLanguageMenuFiles(language);
    CopyLanguageTextFiles(language);
    if (g_pOV4) g_pOV4->MessageBoxW(main_frame(), 3700, 14, MB_OK | MB_ICONINFORMATION);
  }
  // Comes last so that a listener rereading the registry finds the new values.
  if (g_pOV4 && g_pOV4->GetEventSinkManager()) g_pOV4->GetEventSinkManager()->OnPreferencesChanged();
}

// Puts back what may have been written to the registry while the page was open: the path lists and
// the search depth. The other settings need nothing here, since this page writes them only on OK.
void COV4OptionsDLG::OnMainDialogCancel() {
  OV4_TRACE();
  CAcUiTabChildDialog::OnMainDialogCancel();
  CNKTRegistry registry;
  registry.WriteString(HKEY_CURRENT_USER, LP, u"LIBRARY", m_strLibrarySnapshot.Wide());
  registry.WriteString(HKEY_CURRENT_USER, LP, u"SEARCH", m_strSearchSnapshot.Wide());
  registry.WriteString(HKEY_CURRENT_USER, LP, u"UserLibraries", m_strUserLibraries.Wide());
  registry.WriteString(HKEY_CURRENT_USER, LP, u"InternalLibraries", m_strInternalLibraries.Wide());
  registry.WriteString(HKEY_CURRENT_USER, LP, u"DefaultLibraries", m_strDefaultLibraries.Wide());
  // A depth that was never stored stays unstored: the library folders dialog's default applies.
  if (m_bHaveSearchDepth) registry.WriteDWORD(HKEY_CURRENT_USER, LS, u"MaxRecursiveSearchDepth", m_dwMaxRecursiveSearchDepth);
  else registry.DeleteValue(HKEY_CURRENT_USER, LS, u"MaxRecursiveSearchDepth");
}

// Stores the switch and then acts on it: turning it on starts the worker program, turning it off
// only shows a message, so a running worker is not ended here. The result is 1 even if the program
// could not be started.
int COV4OptionsDLG::EnableNetworkSlave(int enable) {
  OV4_TRACE();
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, W, u"NetworkSlave", DWORD(enable));
  if (enable) {
    // The worker program by its path, as one argument: a root with blanks names no other program.
    std::u16string program = wide(g_pOV4 ? g_pOV4->GetRootPath() : CNKTString(u"")) + u"\\SliceRunner.exe";
    // Kept in a string of its own because CreateProcessW may write into the command line it is
    // given; a constant text would not do.
    std::u16string line = ovw::command_line_from_arguments({program});
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      // Closing the two handles does not end the worker. It only gives up this process's hold on
      // it, and without it each start would leak both.
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  } else if (g_pOV4) {
    g_pOV4->MessageBoxW(m_hWnd, 3205, 3206, MB_OK);
  }
  return 1;
}

// ---- The language's menu and text files ------------------------------------------------------------

namespace {

// The digits of a language identifier as they appear in the file names, such as 1031 in
// ov4_1031.cui.
std::u16string number(int n) { return utf8_to_utf16(std::to_string(n)); }

// FALSE as the last argument lets the copy replace an existing target. A failed copy is not
// reported.
void copy_over(const std::u16string& source, const std::u16string& target) { CopyFileW(source.c_str(), target.c_str(), FALSE); }

}  // namespace

// Removes the installed menu files and then puts the language's own in their place. The common
// application data folder is the target and the Languages folder under the program root is the
// source.
int COV4OptionsDLG::CopyLanguageMenuFiles(int language) {
  OV4_TRACE();
  WCHAR common[MAX_PATH] = {};
  NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false);
  const std::u16string s = std::u16string(common) + u"\\Orvista\\support\\";
  static const WCHAR* const kReleases[] = {u"R15.0", u"R16.0", u"R16.1"};
  // Three releases with four extensions make twelve files. The further extensions go along with
  // the .mnu because the host builds them from it; left behind, they could keep the old language's
  // menu in use.
  for (const WCHAR* release : kReleases)
    for (const WCHAR* ext : {u".mnu", u".mnr", u".mns", u".mnc"})
      NKTDeleteFileShell((s + release + u"\\ov4" + ext).c_str(), nullptr);
  NKTDeleteFileShell((s + u"orvista.cui").c_str(), nullptr);
  NKTDeleteFileShell((s + u"orvista.mnr").c_str(), nullptr);

  const std::u16string l = wide(g_pOV4 ? g_pOV4->GetRootPath() : CNKTString(u"")) + u"\\Languages";
  const std::u16string n = number(language);
  // Tries the language's own file and takes the 1033 one if that copy fails. For 1031 without a
  // translation, ov4_1031.cui cannot be copied and ov4_1033.cui is installed as orvista.cui.
  auto install = [](const std::u16string& source, const std::u16string& fallback, const std::u16string& target) {
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) copy_over(fallback, target);
  };
  install(l + u"\\ov4_" + n + u".cui", l + u"\\ov4_1033.cui", s + u"orvista.cui");
  install(l + u"\\ov4_15_" + n + u".mnu", l + u"\\ov4_15_1033.mnu", s + u"R15.0\\ov4.mnu");
  install(l + u"\\ov4_16_" + n + u".mnu", l + u"\\ov4_16_1033.mnu", s + u"R16.0\\ov4.mnu");
  // R16.1 has no source of its own and shares the file of R16.0; only the target folder differs.
  install(l + u"\\ov4_16_" + n + u".mnu", l + u"\\ov4_16_1033.mnu", s + u"R16.1\\ov4.mnu");
  return 1;
}

// Replaces up to three text tables under the program root. Unlike the menu files they have no 1033
// fallback: a table without a translation is passed over and the installed file stays.
int COV4OptionsDLG::CopyLanguageTextFiles(int language) {
  OV4_TRACE();
  std::u16string t = wide(g_pOV4 ? g_pOV4->GetRootPath() : CNKTString(u""));
  while (!t.empty() && (t.back() == u'\\' || t.back() == u'/')) t.pop_back();
  t += u"\\common\\support\\";
  const std::u16string n = number(language);
  for (const WCHAR* table : {u"ov_maps", u"ov_city", u"radtext"}) {
    const std::u16string source = t + table + u"_" + n + u".uni";
    // The rendering side always needs the table: without the language's copy the installed one stays.
    if (!NKTFileExists(source.c_str())) continue;
    const std::u16string target = t + table + u".uni";
    // Reached only once the source is known to exist, so a missing translation never costs the
    // installed table.
    NKTDeleteFileShell(target.c_str(), nullptr);
    copy_over(source, target);
  }
  return 1;
}

// ---- Bringing the page to the front -----------------------------------------------------------------

namespace {
// The one pending timer, shared by the hook that starts it and the timer procedure that ends it. 0
// means none is running.
UINT_PTR g_tabTimer = 0;
HWND g_timerWindow = nullptr;

// KillTimer needs the same window the timer was set on, so both are remembered together and
// cleared together. Calling it with no timer running does nothing.
void stop_tab_timer() {
  if (g_tabTimer) ::KillTimer(g_timerWindow, g_tabTimer);
  g_tabTimer = 0;
  g_timerWindow = nullptr;
}
}  // namespace

// Watches window creation for the tab control named Tab1. At this moment the control is only being
// created and has no tabs yet, so the hook notes the handle and leaves the work to a timer.
LRESULT CALLBACK COV4OptionsDLG::SwitchHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && wParam && lParam) {
    const CBT_CREATEWNDW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
    const CREATESTRUCTW* cs = create->lpcs;
    // A class or name given as a number (an atom) is not the tab control's.
    if (cs && cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass) && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) &&
        lstrcmpiW(cs->lpszClass, WC_TABCONTROLW) == 0 && lstrcmpiW(cs->lpszName, u"Tab1") == 0) {
      m_hTabControl = reinterpret_cast<HWND>(wParam);
      // A second matching control takes over from the first: its handle has just replaced the old
      // one, and the earlier timer must not go on beside the new one.
      stop_tab_timer();
      g_timerWindow = main_frame();
      g_tabTimer = ::SetTimer(g_timerWindow, kTabTimer, 10, TabWaitTimerProc);
    }
  }
  // The result of the chain is passed on unchanged, because a nonzero value from a creation hook
  // would stop the window from being created.
  return CallNextHookEx(m_hSwitchHook, code, wParam, lParam);
}

// Runs about every 10 milliseconds until the tabs are there or the control is gone. The control's
// handle lives in a static member because a timer procedure gets no object.
void CALLBACK COV4OptionsDLG::TabWaitTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!m_hTabControl || !::IsWindow(m_hTabControl)) {
    // The dialog went before its tabs were there: nothing is left to wait for.
    stop_tab_timer();
    m_hTabControl = nullptr;
    if (m_hSwitchHook) ::UnhookWindowsHookEx(m_hSwitchHook);
    m_hSwitchHook = nullptr;
    return;
  }
  // Eight tabs or fewer mean that the dialog is still adding them; the timer stays on and looks
  // again. Nine are enough to go ahead.
  if (::SendMessageW(m_hTabControl, TCM_GETITEMCOUNT, 0, 0) <= 8) return;
  // The CWnd from FromHandle can be a temporary object that MFC deletes later, so it is used for
  // this call only and not kept.
  OnTabsCreated(CWnd::FromHandle(m_hTabControl));
  stop_tab_timer();
  m_hTabControl = nullptr;
}

// Looks for the tab whose caption equals string 14, ignoring case, and clicks it. If no caption
// matches, the dialog stays on the tab it opened with.
void COV4OptionsDLG::OnTabsCreated(CWnd* tabControl) {
  if (!tabControl || !tabControl->m_hWnd) return;
  const CNKTString name = str(14);
  const HWND tab = tabControl->m_hWnd;
  const int count = int(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[260] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The size of the buffer with its terminator; a longer caption is cut and then simply fails to
    // match.
    item.cchTextMax = 260;
    if (!::SendMessageW(tab, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item))) continue;
    if (lstrcmpiW(text, name.Wide()) != 0) continue;
    RECT r{};
    ::SendMessageW(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    // The middle of the tab in the control's own coordinates: edges 100 and 160 give x = 130. A
    // mouse press is sent instead of TCM_SETCURSEL because that message changes the tab without
    // notifying the dialog, which would then not switch its page.
    const int x = r.left + (r.right - r.left) / 2, y = r.top + (r.bottom - r.top) / 2;
    ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    return;
  }
}

// Boxes and combos that nothing else depends on share the handlers that only mark the page as
// changed. Those with a button to enable, and the path type with its list, have their own. The
// number fields go through OnChangeDirtyOnly, which knows about the filling at opening.
BEGIN_MESSAGE_MAP(COV4OptionsDLG, CAcUiTabChildDialog)
  ON_BN_CLICKED(4334, OnCheckAutocadCommand)
  ON_BN_CLICKED(4335, OnCheckDosCommand)
  ON_BN_CLICKED(2960, OnCheckDropSounds)
  ON_BN_CLICKED(8123, OnCheckRenderingFinishedSound)
  ON_BN_CLICKED(8124, OnCheckDirtyOnly)
  ON_BN_CLICKED(8102, OnCheckDirtyOnly)
  ON_BN_CLICKED(8089, OnCheckDirtyOnly)
  ON_BN_CLICKED(8264, OnCheckDirtyOnly)
  ON_BN_CLICKED(8265, OnCheckDirtyOnly)
  ON_BN_CLICKED(8301, OnCheckDirtyOnly)
  ON_BN_CLICKED(8300, OnCheckWalkabout)
  ON_EN_CHANGE(8100, OnChangeDirtyOnly)
  ON_EN_CHANGE(8105, OnChangeDirtyOnly)
  ON_EN_CHANGE(8108, OnChangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8101, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8099, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8104, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8106, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8107, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8098, OnSelchangeDirtyOnly)
  ON_CONTROL(CBN_SELCHANGE, 8103, OnSelchangeComboPathType)
  ON_BN_CLICKED(2124, OnBnClickedButtonColorPlantBackground)
  ON_BN_CLICKED(2122, SetupSounds)
  ON_BN_CLICKED(2123, SetupSounds)
  ON_BN_CLICKED(2120, OnButtonCommands)
  ON_BN_CLICKED(2121, OnButtonCommands)
  ON_BN_CLICKED(2141, OnBnClickedButtonDirectoriesAdvanced)
  ON_BN_CLICKED(8276, OnButtonDialogDefaults)
  ON_BN_CLICKED(8277, OnButtonColors)
  ON_BN_CLICKED(9, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
