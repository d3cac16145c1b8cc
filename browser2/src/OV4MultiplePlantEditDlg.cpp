// The editor of several plants at once over the current drawing's plants.
#include <browser2/OV4MultiplePlantEditDlg.h>

#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4LocalizedFileDialog.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/PidlMgr.h>

#include <win32/text.h>

namespace {
// Edits several plants in one dialog. The caller adds the plants before DoModal, and each is
// loaded into a COV4PlantInstance that the dialog owns. The Initialize methods show a value the
// plants share, or a blank or indeterminate state where they differ, and OnOK skips such controls.
// Diameter and pruning are factors on each plant's own value, so they start at 1.0 whatever the
// plants hold. New seeds are put on the loaded plants at once, but are stored only by OnOK, so
// cancelling drops them.
const int kLevelTexts[3] = {1605, 1606, 1607};
}  // namespace

COV4MultiplePlantEditDlg::COV4MultiplePlantEditDlg(CWnd* parent) : COV4Dialog(OV4_MULTIPLE_PLANT_TEMPLATE, parent) {}

COV4MultiplePlantEditDlg::~COV4MultiplePlantEditDlg() {
  // AddPlant handed these pointers over to the list, and they are freed only here.
  for (PMED_INFO& info : m_plants) delete info.plant;
}

int COV4MultiplePlantEditDlg::AddPlant(AcDbObjectId id) {
  auto* plant = new COV4PlantInstance(OV4CurrentScene());
  // A plant that cannot be loaded is deleted at once and never enters the list, so OnOK has no
  // half-filled plant to store.
  if (plant->Load(&id) <= 0) {
    delete plant;
    return 0;
  }
  m_plants.push_back({plant, id});
  return 1;
}

void COV4MultiplePlantEditDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kDiameter, m_diameter);
  DDX_Control(dx, kPruning, m_pruning);
}

BOOL COV4MultiplePlantEditDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  // The Initialize methods read m_plants.front(), so they may run only when there is at least one
  // plant.
  if (m_plants.empty()) return TRUE;
  InitializeLOD();
  InitializeType();
  InitializePruning();
  InitializeDiameter();
  InitializeOnOff();
  EnableDisableControls();
  return TRUE;
}

void COV4MultiplePlantEditDlg::InitializeLOD() {
  // The texts are added in order of level, so position 0 stands for level 1 and position 2 for
  // level 3.
  for (int id : kLevelTexts) ::SendDlgItemMessageW(m_hWnd, kLOD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OV4Text(id)));
  const int first = m_plants.front().plant->LOD();
  bool same = true;
  // If all plants have level 2, position 1 is selected. With mixed levels, or a common one outside
  // 1 to 3, the box gets -1, no selection, and OnOK then leaves the levels alone.
  for (const PMED_INFO& info : m_plants) same = same && info.plant->LOD() == first;
  ::SendDlgItemMessageW(m_hWnd, kLOD, CB_SETCURSEL, same && first >= 1 && first <= 3 ? first - 1 : -1, 0);
}

void COV4MultiplePlantEditDlg::InitializeType() {
  CString first, type;
  m_plants.front().plant->GetTypeAsString(first);
  bool same = true;
  for (const PMED_INFO& info : m_plants) {
    info.plant->GetTypeAsString(type);
    // Types are compared without regard to case; one that differs leaves the field empty.
    same = same && lstrcmpiW(type, first) == 0;
  }
  ::SetDlgItemTextW(m_hWnd, kType, same ? LPCWSTR(first) : u"");
}

void COV4MultiplePlantEditDlg::InitializePruning() {
  m_pruning.SetBounds(0.0, 2.0);
  m_pruning.SetDecimalPlaces(3);
  m_pruning.SetValue(1.0, true);
}

void COV4MultiplePlantEditDlg::InitializeDiameter() {
  // The lowest diameter factor is 0.01 rather than the 0 that pruning allows, since a factor of 0
  // would reduce every diameter to 0.
  m_diameter.SetBounds(0.01, 4.0);
  m_diameter.SetDecimalPlaces(3);
  m_diameter.SetValue(1.0, true);
}

// Plants that agree give a plain two-state box. Otherwise the box has a third state, which OnOK
// takes as leaving each plant's own setting.
void COV4MultiplePlantEditDlg::InitializeOnOff() {
  const BOOL first = m_plants.front().plant->IsOn();
  bool same = true;
  for (const PMED_INFO& info : m_plants) same = same && info.plant->IsOn() == first;
  ::SendDlgItemMessageW(m_hWnd, kOn, BM_SETSTYLE, same ? BS_AUTOCHECKBOX : BS_AUTO3STATE, TRUE);
  ::SendDlgItemMessageW(m_hWnd, kOn, BM_SETCHECK, same ? (first ? BST_CHECKED : BST_UNCHECKED) : BST_INDETERMINATE, 0);
}

void COV4MultiplePlantEditDlg::EnableDisableControls() {
  // The type text is only displayed; it is changed through the browse button, so it stays in the
  // form that SetTypeFromString is given.
  if (CWnd* type = GetDlgItem(kType)) type->EnableWindow(FALSE);
}

BOOL COV4MultiplePlantEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kBrowse) {
    OnBnClickedBrowse();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kNewSeeds) {
    OnBnClickedNewSeeds();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4MultiplePlantEditDlg::OnBnClickedBrowse() {
  CString current;
  if (CWnd* item = GetDlgItem(kType)) item->GetWindowText(current);
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  {
    COV4ResourceOverride localized(true);
    COV4LocalizedFileDialog dialog(TRUE, 2, current, this, nullptr);
    // Cancelling, or a choice that yields no library and path, leaves the type field as it was.
    if (dialog.DoModal() != IDOK || !dialog.GetPidl()) return;
    if (!CPidlMgr().GetLibraryNameAndPath(dialog.GetPidl(), library, path)) return;
  }
  // A plant made only for its text: it joins the library and path into the type string and is
  // never stored.
  COV4PlantInstance temporary(OV4CurrentScene());
  temporary.SetName(path);
  temporary.SetLibrary(library);
  CString type;
  temporary.GetTypeAsString(type);
  ::SetDlgItemTextW(m_hWnd, kType, type);
}

// The seeds come from the generator the inserting commands use: seeding the C library's from the
// clock gave two clicks within one second the same seeds.
void COV4MultiplePlantEditDlg::OnBnClickedNewSeeds() {
  // The generator is called once per plant, so each gets a seed of its own instead of sharing one
  // value.
  for (PMED_INFO& info : m_plants) info.plant->SetSeed(OV4NextPlantSeed());
}

void COV4MultiplePlantEditDlg::OnOK() {
  const double pruning = m_pruning.GetValue(), diameter = m_diameter.GetValue();
  const int level = int(::SendDlgItemMessageW(m_hWnd, kLOD, CB_GETCURSEL, 0, 0));
  CString type;
  if (CWnd* item = GetDlgItem(kType)) item->GetWindowText(type);
  const UINT on = ::IsDlgButtonChecked(m_hWnd, kOn);
  for (PMED_INFO& info : m_plants) {
    COV4PlantInstance* plant = info.plant;
    // The factor multiplies the value the plant has now: with 1.5, a diameter of 2.0 becomes 3.0
    // and one of 4.0 becomes 6.0, so the plants keep their proportions.
    plant->SetPrune(pruning * plant->Prune());
    plant->SetDiameter(diameter * plant->Diameter());
    // This turns the position back into a level, 0 to 1 and 2 to 3. An empty selection gives -1
    // and fails the test.
    if (level >= 0 && level <= 2) plant->SetLOD(level + 1);
    if (!type.IsEmpty()) plant->SetTypeFromString(type);
    if (on != BST_INDETERMINATE) plant->SetOn(on == BST_CHECKED);
    // This call also writes the seeds set earlier by OnBnClickedNewSeeds.
    plant->Store(&info.id, 1);
  }
  CAcUiDialog::OnOK();
}

void COV4MultiplePlantEditDlg::ShowHelp() { ShowHelpTopic(CString(u"Utilities/idh_dialog_plants_multiple")); }

int OV4RunMultiplePlantEditDialog(const std::vector<AcDbObjectId>& plants, CWnd* parent) {
  COV4ResourceOverride localized(true);
  COV4MultiplePlantEditDlg dialog(parent);
  // The result of AddPlant is not needed here: ids that fail to load are left out, and the others
  // are still edited.
  for (const AcDbObjectId& id : plants) dialog.AddPlant(id);
  // The dialog reads its first plant as it opens: with none loaded there is nothing to edit.
  if (dialog.PlantCount() == 0) return IDCANCEL;
  return int(dialog.DoModal());
}
