// The render manager's post-processing section.
#include <browser2/OV4RaytraceManagerPosProcessingSection.h>

#include <browser2/OV4.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/Utility.h>

#include "OV4PostProcessPlugIn.h"
#include "acdocman.h"

using PPS = COV4RaytraceManagerPosProcessingSection;

namespace {

// The result is null both when nothing renders and before g_pOV4 exists, so callers can compare it
// with a document without testing g_pOV4 first.
AcApDocument* rendering_document() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

}  // namespace

PPS::COV4RaytraceManagerPosProcessingSection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_POST_PROCESSING_SECTION_TEMPLATE, parent) {}

PPS::~COV4RaytraceManagerPosProcessingSection() {
  // The window is destroyed while the derived part and its control members still exist; the base
  // destructor would run too late for that.
  if (m_hWnd) DestroyWindow();
}

void PPS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
  DDX_Control(dx, kOptions, m_options);
  DDX_Control(dx, kMoveUp, m_moveUp);
  DDX_Control(dx, kMoveDown, m_moveDown);
}

BOOL PPS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  for (COV4BitmapButton* button : {&m_options, &m_moveUp, &m_moveDown}) {
    button->AutoLoad(FALSE);
    button->SetBackgroundColor(GetBackgroundColor());
  }
  // The list is set up before EnableDisableControls asks it what is selected and which moves are
  // possible.
  m_list.Initialize();
  EnableDisableControls();
  return TRUE;
}

void PPS::ArrangeControls(BOOL record) {
  // The list grows both ways; the buttons keep their size and their distance to the right and
  // bottom edges.
  const struct {
    int id, left;
    BOOL keepTop, keepBottom;
  } rows[] = {{kList, -1, TRUE, TRUE}, {kMoveUp, 0, FALSE, TRUE}, {kMoveDown, 0, FALSE, TRUE}, {kOptions, 0, FALSE, TRUE}};
  // The index numbers the rows in table order. The recording pass and the moving pass must give a
  // control the same index, so both walk this one table.
  int index = 0;
  for (const auto& row : rows) {
    if (record) RecordControl(UINT(row.id), row.left, row.keepTop, -1, row.keepBottom, 0, index);
    else MoveControl(UINT(row.id), row.left, row.keepTop, -1, row.keepBottom, 0, index);
    ++index;
  }
}

BOOL PPS::OnHelpInfo(HELPINFO* info) {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_post_processing"));
  return CWnd::OnHelpInfo(info);
}

// Derives the state of the list and the buttons from the current selection and from any running
// render. The list is disabled while any drawing renders, not just the current one.
void PPS::EnableDisableControls() {
  if (!m_hWnd) return;
  m_list.EnableWindow(rendering_document() == nullptr);
  BOOL options = m_list.OptionsPossible();
  GUID id{};
  COV4PlugInManager* manager = COV4PostProcessListCtrl::Manager();
  // The && chain matters: the plug-in is queried only after there is a manager and GetSelectedID
  // has filled in id.
  options = options && manager && m_list.GetSelectedID(id) && manager->PlugInEnabledForCurrentImage(id);
  m_options.EnableWindow(options);
  m_moveUp.EnableWindow(m_list.MoveUpPossible());
  m_moveDown.EnableWindow(m_list.MoveDownPossible());
}

void PPS::DisplayPostEffects() { m_list.FillList(); }

void PPS::OnOptions() {
  // The conditions are tested again here because the button's enabled state dates from the last
  // refresh.
  GUID id{};
  COV4PlugInManager* manager = COV4PostProcessListCtrl::Manager();
  if (m_list.OptionsPossible() && manager && m_list.GetSelectedID(id)) manager->DisplayOptions(id, m_list.m_hWnd);
}

// Moves the selected plug-in one way through the manager, then rebuilds the list from the
// manager's new order. The id is fetched before the rebuild, since the row number no longer
// identifies the plug-in afterwards.
void PPS::Move(bool up) {
  GUID id{};
  COV4PlugInManager* manager = COV4PostProcessListCtrl::Manager();
  if (!manager || !(up ? m_list.MoveUpPossible() : m_list.MoveDownPossible()) || !m_list.GetSelectedID(id)) return;
  if (up) manager->MoveUp(id);
  else manager->MoveDown(id);
  m_list.FillList();
  // The plug-in is looked up by id and selected again, so that repeated clicks keep moving the
  // same one. A negative index means it is no longer listed, and nothing is selected then.
  const int item = m_list.FindItem(id);
  if (item >= 0) m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnableDisableControls();
}

void PPS::OnMoveUp() { Move(true); }
void PPS::OnMoveDown() { Move(false); }

BOOL PPS::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Clicks on the three buttons end here and do not reach the base class; every other command
  // does.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kOptions: OnOptions(); return TRUE;
      case kMoveUp: OnMoveUp(); return TRUE;
      case kMoveDown: OnMoveDown(); return TRUE;
    }
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

BOOL PPS::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base class sees the notification first, and its answer stands unless the list reports an
  // item change.
  const BOOL handled = COV4RaytraceManagerSection::OnNotify(wParam, lParam, result);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->hwndFrom == m_list.m_hWnd && header->code == LVN_ITEMCHANGED) {
    // A selection change arrives as an item change, and the buttons depend on the selected row.
    EnableDisableControls();
    *result = 0;
    return TRUE;
  }
  return handled;
}

// ---- Notifications ------------------------------------------------------------------------------

void PPS::EnableUnlessRendering() {
  // Skips the refresh while the current drawing is the one being rendered. The start and end
  // notifications call EnableDisableControls directly, because the state has to change just then.
  if (curDoc() != rendering_document()) EnableDisableControls();
}

void PPS::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* object) {
  // Walkabout movement is ignored to avoid refreshing on each step.
  if ((g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) || !object) return;
  // Of all database objects, just the document storage leads to a refresh here.
  if (COV4DocumentStorage::cast(object)) EnableUnlessRendering();
}

void PPS::OnDocumentChange(AcApDocument*) { EnableUnlessRendering(); }
void PPS::OnDocumentCreated(AcApDocument*) { EnableUnlessRendering(); }
void PPS::OnRaytraceSettingsChanged(AcApDocument*) { EnableUnlessRendering(); }
void PPS::OnRenderingStateChanged() { EnableUnlessRendering(); }
void PPS::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void PPS::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }

void PPS::OnWalkaboutViewUpdated(AcApDocument*) {
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  EnableUnlessRendering();
}

BEGIN_MESSAGE_MAP(COV4RaytraceManagerPosProcessingSection, COV4RaytraceManagerSection)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
