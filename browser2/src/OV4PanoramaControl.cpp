// The render manager's panorama section.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4PanoramaControl.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <adscodes.h>
#include <aced.h>
#include <ov4acobjects/panorama.h>
#include <win32/text.h>

namespace {

// Shows the current drawing's panoramas by name and runs add, delete, edit and render on the
// selected one. The rows carry nothing but the name, so each action walks the document's panoramas
// again to turn the selected name into an object id. Database and document events just set
// m_bDirty; the lazy timer then refills the list and sets the buttons, so a burst of changes costs
// one refill. The start and end of a rendering set the buttons at once. A panorama list taken from
// the document has to be given back with FreePanoramaList.
AcApDocument* CurrentDocument() { return acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr; }

// Null when the toolkit or the drawing is missing; callers test for it before they use the
// document.
COV4Doc* RenderDocumentOf(AcApDocument* doc) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

// The last test matters when no drawing is open and nothing renders: both sides of the comparison
// are then null and would count as busy.
BOOL Busy() { return g_pOV4 && g_pOV4->GetCurrentlyRenderingDocument() == CurrentDocument() && CurrentDocument(); }

}  // namespace

// Refuses null, empty and any name with a control character. "Hall 1" passes, since a blank is
// 0x20; "Hall", a line feed (0x0A) and "1" does not.
BOOL OV4IsRenderablePanoramaName(const WCHAR* name) {
  if (!name || !*name) return FALSE;
  for (const WCHAR* c = name; *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return FALSE;
  return TRUE;
}

COV4PanoramaControl::COV4PanoramaControl(CWnd* parent) : COV4RaytraceManagerSection(OV4_PANORAMA_SECTION_TEMPLATE, parent) {}

COV4PanoramaControl::~COV4PanoramaControl() {
  // Comes before the window goes, so that no event is delivered to a section without its controls.
  UnregisterEventSink();
  if (m_hWnd) DestroyWindow();
}

void COV4PanoramaControl::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kAdd, m_add);
  DDX_Control(dx, kDelete, m_delete);
  DDX_Control(dx, kEdit, m_edit);
  DDX_Control(dx, kRender, m_render);
  DDX_Control(dx, kList, m_list);
}

void COV4PanoramaControl::OnPreInitResizing() {
  // The buttons' pictures are in place before the layout is recorded.
  const struct {
    COV4BitmapButton* button;
    UINT icon;
  } looks[] = {{&m_add, 227}, {&m_delete, 237}, {&m_edit, 235}, {&m_render, 238}};
  for (const auto& look : looks) look.button->LoadFromResourceIcon(look.icon, 0, 0, TRUE);
}

BOOL COV4PanoramaControl::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  for (COV4BitmapButton* button : {&m_add, &m_delete, &m_edit, &m_render}) button->SetBackgroundColor(GetBackgroundColor());
  AddNetworksToList();
  EnableDisableControls();
  // Registered last, when the list and the buttons are already filled and ready for the events'
  // handlers.
  RegisterEventSink(nullptr);
  return TRUE;
}

void COV4PanoramaControl::ArrangeControls(BOOL record) {
  // The list grows both ways; add, delete and edit keep their size and their distances to the right
  // and bottom edges; render keeps its size, its left edge and its distance to the bottom.
  const struct {
    int id, left, right;
    BOOL keepTop, keepBottom;
  } rows[] = {{kList, -1, -1, TRUE, TRUE},
              {kAdd, 0, -1, FALSE, TRUE},
              {kDelete, 0, -1, FALSE, TRUE},
              {kEdit, 0, -1, FALSE, TRUE},
              {kRender, -1, 0, FALSE, TRUE}};
  // Recording and moving run through the same table in the same order, so a control has the same
  // index in both: 0 for the list up to 4 for render. A new row belongs at the same place for both
  // passes.
  int index = 0;
  for (const auto& row : rows) {
    if (record) RecordControl(UINT(row.id), row.left, row.keepTop, row.right, row.keepBottom, 0, index);
    else MoveControl(UINT(row.id), row.left, row.keepTop, row.right, row.keepBottom, 0, index);
    ++index;
  }
}

BOOL COV4PanoramaControl::OnEraseBkgnd(CDC* dc) {
  // The list paints itself: its rectangle is kept out of the erase.
  if (m_list.m_hWnd && dc) {
    CRect r;
    m_list.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while the clip region of the erase is in the
    // section's own client coordinates.
    ScreenToClient(&r);
    ::ExcludeClipRect(dc->GetSafeHdc(), r.left, r.top, r.right, r.bottom);
  }
  return COV4RaytraceManagerSection::OnEraseBkgnd(dc);
}

BOOL COV4PanoramaControl::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_panoramas"));
  return TRUE;
}

void COV4PanoramaControl::AddNetworksToList() {
  AcApDocument* drawing = CurrentDocument();
  COV4Doc* doc = RenderDocumentOf(drawing);
  if (!doc || !m_list.m_hWnd) return;
  CString selected;
  const int at = m_list.GetCurSel();
  // Read before ResetContent, which drops the rows and the selection with them. The selection is
  // then restored by name, because row numbers can shift.
  if (at >= 0) m_list.GetText(at, selected);
  m_list.ResetContent();
  COv4AcPanorama* panoramas = doc->Panoramas();
  for (COv4AcPanorama* p = panoramas; p; p = p->Next()) m_list.AddString(p->Name() ? p->Name() : u"");
  // The nodes are released after the last Next and Name call; p and its names must not be used
  // past this point.
  if (panoramas) doc->FreePanoramaList(panoramas);
  if (selected.IsEmpty()) return;
  const int count = m_list.GetCount();
  for (int row = 0; row < count; ++row) {
    CString text;
    m_list.GetText(row, text);
    // Case is ignored and the first match wins. When the name is gone, the refilled list is left
    // with no selection.
    if (u16icmp(text, selected) == 0) {
      m_list.SetCurSel(row);
      break;
    }
  }
}

// Gives a null id when no row is selected, the document is missing, the name is no longer found or
// the entity has no id; callers test isNull.
AcDbObjectId COV4PanoramaControl::GetSelectedPanorama() {
  AcDbObjectId id;
  const int at = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  COV4Doc* doc = RenderDocumentOf(CurrentDocument());
  if (at < 0 || !doc) return id;
  CString selected;
  m_list.GetText(at, selected);
  COv4AcPanorama* panoramas = doc->Panoramas();
  for (COv4AcPanorama* p = panoramas; p; p = p->Next()) {
    // With two panoramas whose names differ in case alone, the first in the document's list is the
    // one found.
    if (!p->Name() || u16icmp(p->Name(), selected) != 0) continue;
    long name[2] = {};
    ads_name entity = {};
    if (p->EntityName(name)) {
      entity[0] = name[0], entity[1] = name[1];
      // A failed lookup resets the id, so callers see null and not a partly set value.
      if (acdbGetObjectId(id, entity) != Acad::eOk) id = AcDbObjectId();
    }
    // Leaves the loop instead of returning, so that the list is still freed below.
    break;
  }
  if (panoramas) doc->FreePanoramaList(panoramas);
  return id;
}

void COV4PanoramaControl::EnableDisableControls() {
  if (!m_hWnd) return;
  const BOOL busy = Busy();
  EnableWindow(!busy);
  m_add.EnableWindow(!busy);
  // The drawing is not searched while it renders. Edit, delete and render need a panorama that can
  // still be found, not just a selected row.
  const BOOL selected = !busy && !GetSelectedPanorama().isNull();
  for (COV4BitmapButton* button : {&m_edit, &m_delete, &m_render}) button->EnableWindow(selected);
}

// The underscore and the dot call the command by its untranslated, built-in name, and the trailing
// blank acts as Enter. The list is not refilled here: the new panorama arrives through
// OnDatabaseChanged and the timer.
void COV4PanoramaControl::OnBnClickedButtonAddNetwork() { SendCommandToAcad(u"_.ov4_panorama "); }

void COV4PanoramaControl::OnBnClickedButtonDeleteNetwork() {
  const AcDbObjectId id = GetSelectedPanorama();
  if (id.isNull()) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  DeleteEntity(id);
  acedRedraw(nullptr, 1);
  // The deleted name is no longer among the rows, so the selection falls away and the next call
  // disables the buttons that need one.
  AddNetworksToList();
  EnableDisableControls();
}

void COV4PanoramaControl::OnBnClickedButtonEditNetwork() {
  AcDbObjectId id = GetSelectedPanorama();
  COV4Doc* doc = RenderDocumentOf(CurrentDocument());
  if (id.isNull() || !doc) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  ov4_switchtomodel();
  COv4AcPanorama panorama(doc);
  if (!panorama.Load(&id)) return;
  {
    // Lives for the edit dialog alone; the block ends it before the result is written.
    CTempToolkitRequest request;
    panorama.Edit(m_hWnd);
  }
  panorama.WritePanoramaInfo();
  AddNetworksToList();
}

void COV4PanoramaControl::OnBnClickedButtonRenderNetwork() {
  AcDbObjectId id = GetSelectedPanorama();
  COV4Doc* doc = RenderDocumentOf(CurrentDocument());
  if (id.isNull() || !doc) return;
  COv4AcPanorama panorama(doc);
  if (!panorama.Load(&id)) return;
  const CString name = panorama.Name() ? panorama.Name() : u"";
  if (name.IsEmpty()) return;
  // The name goes to the rendering command's handler as it is, never through the command line,
  // where a blank or a line end in it would be taken as further input.
  if (!OV4IsRenderablePanoramaName(name)) {
    if (g_pOV4) g_pOV4->ErrorBox(g_pOV4->GetOV4String(20810, false).Wide());
    return;
  }
  RenderPanoramaNetwork(name, TRUE);
}

void COV4PanoramaControl::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject* object) {
  if ((g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) || !object) return;
  // Of the changes reported, panoramas alone mark the list, so ordinary drawing work causes no
  // refill.
  const WCHAR* dxf = object->isA() ? object->isA()->dxfName() : nullptr;
  if (dxf && u16icmp(dxf, u"OV3_PANORAMA") == 0) m_bDirty = TRUE;
}

void COV4PanoramaControl::OnDocumentChange(AcApDocument*) { m_bDirty = TRUE; }
void COV4PanoramaControl::OnDocumentBecameCurrent(AcApDocument*) { m_bDirty = TRUE; }
void COV4PanoramaControl::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void COV4PanoramaControl::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }

void COV4PanoramaControl::OnLazyTimer() {
  if (!m_bDirty) return;
  // Cleared before the refill, so a change reported during it sets the flag again and is handled
  // at the next tick.
  m_bDirty = FALSE;
  AddNetworksToList();
  EnableDisableControls();
}

BEGIN_MESSAGE_MAP(COV4PanoramaControl, COV4RaytraceManagerSection)
  ON_BN_CLICKED(COV4PanoramaControl::kAdd, OnBnClickedButtonAddNetwork)
  ON_BN_CLICKED(COV4PanoramaControl::kDelete, OnBnClickedButtonDeleteNetwork)
  ON_BN_CLICKED(COV4PanoramaControl::kEdit, OnBnClickedButtonEditNetwork)
  ON_CONTROL(LBN_SELCHANGE, COV4PanoramaControl::kList, OnLbnSelchangeListNetworks)
  ON_BN_CLICKED(COV4PanoramaControl::kRender, OnBnClickedButtonRenderNetwork)
  ON_CONTROL(LBN_DBLCLK, COV4PanoramaControl::kList, OnLbnDblclkListNetworks)
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
