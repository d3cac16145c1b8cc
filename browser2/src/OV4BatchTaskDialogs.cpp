// The batch task dialogs: a radiosity task's and a render task's parameters, and the manager's
// editing of one task by its kind.
#include <browser2/OV4BatchTaskDialogs.h>

#include <browser2/FileMgr.h>
#include <browser2/OV4BatchManagerDlg.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4GenericListDlg.h>
#include <browser2/OV4NamedViewsDLG.h>
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <rxmfcapi.h>

#include <cmath>

namespace {

// Edits the parameters of one batch task, choosing the dialog by the task's kind. SetupTask hands
// a copy of the task to a radiosity, render, file, view or list dialog, and copies it back only
// after a confirmed choice. The two parameter dialogs load their controls from the task pointer in
// OnInitDialog and write them back in OnOK. Scheme files also pass through OV4SchemeTaskMask,
// which turns the file's extension or the user's ticks into section bits. The order of the image
// types below matters, since a task stores the position in this list as its fileType.
constexpr const WCHAR* kImageTypes[] = {u"JPG", u"BMP", u"TGA", u"TIF", u"PNG", u"EPX", u"OVI", u"JP2"};
constexpr int kImageTypeCount = 8;
// One percent of residual is stored as 100000, so 5 percent is 500000.
constexpr int kResidualScale = 100000;
constexpr const WCHAR* kHelpTopic = u"Utilities/idh_batch_rendering";

// The first radio button stands for mode 2 and any other state for mode 1. Both OnInitDialog
// methods use the same pairing when they set the buttons.
int daylight_mode(HWND dialog, int first) { return ::IsDlgButtonChecked(dialog, first) == BST_CHECKED ? 2 : 1; }

void set_flag(OV3_TASK& task, int bit, bool on) { task.flags = on ? (task.flags | bit) : (task.flags & ~bit); }

}  // namespace

// ---- Radiosity task ----

COV4BatchRadiosityTaskDlg::COV4BatchRadiosityTaskDlg(OV3_TASK* task, CWnd* parent)
    : COV4Dialog(OV4_BATCH_RADIOSITY_TASK_TEMPLATE, parent), m_pTask(task) {}

COV4BatchRadiosityTaskDlg::~COV4BatchRadiosityTaskDlg() = default;

void COV4BatchRadiosityTaskDlg::ShowHelp() { ShowHelpTopic(CString(kHelpTopic)); }

void COV4BatchRadiosityTaskDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  DDX_Control(dx, kSteps, m_editSteps);
  DDX_Control(dx, kResidual, m_editResidual);
}

BOOL COV4BatchRadiosityTaskDlg::OnInitDialog() {
  // The base call comes first because the edit members must be bound to their controls before
  // bounds and values are set on them.
  COV4Dialog::OnInitDialog();
  m_editSteps.SetBounds(1, 1000);
  m_editResidual.SetPercent(true);
  m_editResidual.SetBounds(0.0, 1.0);
  m_editResidual.SetDecimalPlaces(0);
  if (!m_pTask) return TRUE;
  // A step count of zero or less is shown as 100, and OnOK then stores what is shown.
  m_editSteps.SetValue(m_pTask->radiositySteps <= 0 ? 100 : m_pTask->radiositySteps, true);
  // The integer division yields whole percent and the second one a fraction: 500000 becomes 5,
  // then 0.05, within the bounds 0.0 to 1.0.
  m_editResidual.SetValue(double(m_pTask->targetResidual / kResidualScale) / 100.0, true);
  ::CheckRadioButton(m_hWnd, kDaylightFirst, kDaylightSecond, m_pTask->daylightMode == 2 ? kDaylightFirst : kDaylightSecond);
  return TRUE;
}

void COV4BatchRadiosityTaskDlg::OnOK() {
  if (m_pTask) {
    m_pTask->radiositySteps = m_editSteps.GetValue();
    // Rounding matters because the product can fall just short: 0.29 * 100.0 is slightly under 29
    // in floating point, and plain truncation would store 28 percent.
    const int percent = int(std::lround(m_editResidual.GetValue() * 100.0));
    m_pTask->targetResidual = percent * kResidualScale;
    m_pTask->daylightMode = daylight_mode(m_hWnd, kDaylightFirst);
  }
  COV4Dialog::OnOK();
}

// ---- Render task ----

COV4BatchRenderTaskDlg::COV4BatchRenderTaskDlg(OV3_TASK* task, CWnd* parent)
    : COV4Dialog(OV4_BATCH_RENDER_TASK_TEMPLATE, parent), m_pTask(task) {}

COV4BatchRenderTaskDlg::~COV4BatchRenderTaskDlg() = default;

void COV4BatchRenderTaskDlg::ShowHelp() { ShowHelpTopic(CString(kHelpTopic)); }

BOOL COV4BatchRenderTaskDlg::OnInitDialog() {
  COV4Dialog::OnInitDialog();
  // The list is filled before the task's fileType is selected by position, since CB_SETCURSEL
  // needs the entry to exist.
  for (const WCHAR* type : kImageTypes) ::SendDlgItemMessageW(m_hWnd, kFileType, CB_ADDSTRING, 0, LPARAM(type));
  if (m_pTask) {
    CString name = m_pTask->text;
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    // The drawing's file name is only a suggestion for a task without a name; a name already in
    // the task is kept.
    if (name.IsEmpty() && doc && doc->fileName() && *doc->fileName()) {
      WCHAR title[MAX_PATH] = {};
      if (CFileMgr(doc->fileName()).GetJustFileName(title)) name = title;
    }
    ::SetDlgItemTextW(m_hWnd, kName, name);
    ::SendDlgItemMessageW(m_hWnd, kFileType, CB_SETCURSEL, WPARAM(m_pTask->fileType), 0);
    ::CheckRadioButton(m_hWnd, kDaylightFirst, kDaylightSecond, m_pTask->daylightMode == 2 ? kDaylightFirst : kDaylightSecond);
    ::CheckDlgButton(m_hWnd, kAlpha, (m_pTask->flags & 1) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kDistance, (m_pTask->flags & 2) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kMaterialId, (m_pTask->flags & 4) ? BST_CHECKED : BST_UNCHECKED);
  }
  // Runs after the file type is selected, because it reads the selection back from the combo box.
  EnableChannels();
  return TRUE;
}

void COV4BatchRenderTaskDlg::EnableChannels() {
  const int type = int(::SendDlgItemMessageW(m_hWnd, kFileType, CB_GETCURSEL, 0, 0));
  // These numbers are positions in kImageTypes and must follow any change to it. With nothing
  // selected the type is -1 and all three boxes are disabled. A disabled box keeps its tick, which
  // OnOK still reads.
  const bool tga = type == 2, tif = type == 3, epx = type == 5, ovi = type == 6;
  ::EnableWindow(::GetDlgItem(m_hWnd, kAlpha), tga || tif || ovi);
  ::EnableWindow(::GetDlgItem(m_hWnd, kDistance), epx || ovi);
  ::EnableWindow(::GetDlgItem(m_hWnd, kMaterialId), epx || ovi);
}

BOOL COV4BatchRenderTaskDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kFileType && HIWORD(wParam) == CBN_SELCHANGE) {
    EnableChannels();
    return TRUE;
  }
  return COV4Dialog::OnCommand(wParam, lParam);
}

void COV4BatchRenderTaskDlg::OnOK() {
  WCHAR name[512] = {};
  ::GetDlgItemTextW(m_hWnd, kName, name, 512);
  if (!name[0]) {
    if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 784, 14, MB_OK);
    // Returning without the base OnOK keeps the dialog open, with the task unchanged, until a name
    // is entered.
    return;
  }
  if (m_pTask) {
    OV4SetTaskText(*m_pTask, name);
    m_pTask->daylightMode = daylight_mode(m_hWnd, kDaylightFirst);
    set_flag(*m_pTask, 1, ::IsDlgButtonChecked(m_hWnd, kAlpha) == BST_CHECKED);
    set_flag(*m_pTask, 2, ::IsDlgButtonChecked(m_hWnd, kDistance) == BST_CHECKED);
    set_flag(*m_pTask, 4, ::IsDlgButtonChecked(m_hWnd, kMaterialId) == BST_CHECKED);
    const int type = int(::SendDlgItemMessageW(m_hWnd, kFileType, CB_GETCURSEL, 0, 0));
    // With no selection CB_GETCURSEL gives -1, and the task keeps its earlier file type.
    if (type >= 0 && type < kImageTypeCount) m_pTask->fileType = type;
  }
  COV4Dialog::OnOK();
}

// ---- Scheme sections ----

int OV4SchemeTaskMask(const WCHAR* path, CWnd* parent) {
  // Gives the section bits for a scheme file: one fixed bit for a single-section extension, the
  // ticked sections for "sc", 0 for other extensions and -1 when the options dialog is cancelled.
  // The dot is sought only after the last backslash, so "C:\a.rs\file" has no extension and gives
  // 0.
  const CString file = path ? path : u"";
  const int slash = file.ReverseFind(u'\\');
  const CString name = slash >= 0 ? file.Mid(slash + 1) : file;
  const int dot = name.ReverseFind(u'.');
  const CString extension = dot >= 0 ? name.Mid(dot + 1) : CString();
  static const struct {
    const WCHAR* extension;
    int mask;
  } kMasks[] = {{u"rs", 1}, {u"ma", 2}, {u"ex", 4}, {u"en", 0x1000}, {u"li", 0x20}, {u"pl", 0x40}};
  for (const auto& m : kMasks)
    if (!extension.CompareNoCase(m.extension)) return m.mask;
  if (extension.CompareNoCase(u"sc")) return 0;
  COV4ResourceOverride localized(true);
  COV4LoadSchemeOptionsDlg options(parent);
  if (options.DoModal() != IDOK) return -1;
  // The bits match those in kMasks: render settings and materials ticked give 1 | 2 = 3. With no
  // section ticked the result is 0.
  return (options.GetRenderSettings() ? 1 : 0) | (options.GetExposure() ? 4 : 0) | (options.GetMaterials() ? 2 : 0) |
         (options.GetEnvironment() ? 0x1000 : 0) | (options.GetLights() ? 0x20 : 0) | (options.GetPlants() ? 0x40 : 0);
}

// ---- One task by its kind ----

namespace {

// A file chosen in the file dialog (flags 6), the task's text as the start file when editing.
BOOL choose_file(OV3_TASK& task, BOOL open, const WCHAR* extension, const CString& filter, BOOL isNew, CWnd* parent,
                 CString& chosen) {
  COV4SSBaseFileDialog dialog(open, extension, isNew ? nullptr : task.text, 6, filter, parent);
  if (dialog.DoModal() != IDOK) return FALSE;
  chosen = dialog.GetPathName();
  return TRUE;
}

// The list dialog of a kind: TRUE with the index and text chosen.
BOOL choose_from_list(unsigned listKind, CWnd* parent, int startIndex, const WCHAR* startText, int& index, CString& text) {
  COV4GenericListDlg list(listKind, parent);
  // The starting index and text are set before DoModal, so the list can open on the task's present
  // choice.
  list.SetInitialIndexValue(startIndex);
  if (startText && *startText) list.SetInitialStringValue(startText);
  if (list.DoModal() != IDOK) return FALSE;
  index = list.GetIndexValue();
  text = list.GetStringValue();
  return TRUE;
}

}  // namespace

BOOL COV4BatchManagerDlg::SetupTask(OV3_TASK& task, int kind, BOOL isNew) {
  COV4ResourceOverride localized(true);
  if (isNew) {
    // A new task is reset in the caller's object before any dialog opens. After a cancel it is
    // therefore blank except for its kind.
    task = OV3_TASK{};
    task.kind = kind;
  }
  // The dialog edits a copy: the task changes only when the dialog confirms it.
  OV3_TASK edited = task;
  CString chosen;
  int index = 0;
  BOOL ok = FALSE;
  switch (edited.kind) {
    case 1: ok = COV4BatchRadiosityTaskDlg(&edited, this).DoModal() == IDOK; break;
    case 2:
    case 3: {
      const CString filter = CString(OV4Text(35015)) + u" (*.rad)|*.rad||";
      // Kinds 2 and 3 share the filter and differ only in the open argument, TRUE for 2 and FALSE
      // for 3.
      ok = choose_file(edited, edited.kind == 2, u".rad", filter, isNew, this, chosen);
      if (ok) OV4SetTaskText(edited, chosen);
      break;
    }
    case 4: ok = COV4BatchRenderTaskDlg(&edited, this).DoModal() == IDOK; break;
    case 5: {
      COV4NamedViewsDLG views(0, this);
      views.SetMode(0);
      ok = views.DoModal() == IDOK;
      if (ok) OV4SetTaskText(edited, views.GetSelectedView());
      break;
    }
    case 6: {
      // This filter is the fallback for when there is no current scene or view to supply the
      // scheme file types.
      CString filter = u" (*.sc)|*.sc||";
      COV4Doc* doc = OV4CurrentScene();
      COV4View* view = OV4CurrentView();
      if (doc && view) {
        CString types;
        COV4SchemeFileParsing(doc, view).GetExtraFileTypes(types, 1135);
        filter = types + u"|";
      }
      if (!choose_file(edited, TRUE, u".sc", filter, isNew, this, chosen)) break;
      OV4SetTaskText(edited, chosen);
      const int mask = OV4SchemeTaskMask(chosen, this);
      edited.flags = mask > 0 ? mask : 0;
      // Both 0 (no section, or an unsuitable extension) and -1 (cancelled) refuse the task, so the
      // file name already put in the copy is dropped with it.
      ok = mask > 0;
      break;
    }
    case 7:
      ok = choose_from_list(0, this, edited.season, nullptr, index, chosen);
      if (ok) edited.season = index;
      break;
    case 10:
    case 11:
    case 12: {
      static const unsigned kLists[] = {2, 1, 4};
      // The table is indexed by kind - 10: kind 10 opens list 2, kind 11 list 1 and kind 12 list
      // 4. Only kind 10 starts from the task's present text.
      ok = choose_from_list(kLists[edited.kind - 10], this, 0, edited.kind == 10 ? edited.text : nullptr, index, chosen);
      if (ok) OV4SetTaskText(edited, chosen);
      break;
    }
    case 13: {
      if (!choose_from_list(3, this, 0, nullptr, index, chosen)) break;
      COV4BatchStorage current;
      if (!GetCurrentJob(current)) break;
      // A job may not contain a task that names the job itself. The comparison ignores case, as
      // JobExists does.
      if (!chosen.CompareNoCase(current.Name())) {
        if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 31005, 14, MB_OK);
        break;
      }
      OV4SetTaskText(edited, chosen);
      ok = TRUE;
      break;
    }
    case 14: {
      COV4GenericListDlg list(5, acedGetAcadFrame());
      // An empty choice counts as a cancel, so the task never gets an empty name from this list.
      ok = list.DoModal() == IDOK && *list.GetStringValue();
      if (ok) OV4SetTaskText(edited, list.GetStringValue());
      break;
    }
    // These kinds have nothing to ask and are accepted at once, while unknown kinds are refused.
    case 8:
    case 9:
    case 15: ok = TRUE; break;
    default: ok = FALSE; break;
  }
  if (ok) task = edited;
  return ok;
}
