// The render manager's render settings section.
#include <browser2/OV4RaytraceManagerRenderSettingsSection.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4AmbientDlg.h>
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RaytraceSettingsMain.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <rxmfcapi.h>

#include "acdocman.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov4_OvCamera.h"

using RSS = COV4RaytraceManagerRenderSettingsSection;

namespace {

// Entry 0 is the drawing window's size, entry 1 a custom size, and entries 2 to 18 are the 17 rows
// of kFixedSizes. A change to that table must change this count and the strings with it.
constexpr int kFixedEntries = 19;     // strings 30020..30038
// The entry index is itself the viewport scale: 1 to 10 multiply the drawing window's size, and 0
// means a stored height with a derived width.
constexpr int kViewportEntries = 11;  // strings 30049..30059
constexpr int kSizeLimit = 15000;
constexpr UINT kSetDroppedWidth = 0x0160;  // the list's width when it drops down

// The load and save buttons keep their distance to the section's centre and their width, the
// ambient button runs from the left to the load button and the settings button from the save
// button to the right; all four keep their distance to the bottom.
constexpr OV4LayoutEdgeRule kBottom = {1, 0, 4};
const OV4LayoutRule kLayoutRules[4] = {
    {RSS::kLoad, {{1, 0, 5}, kBottom, {3, 0, 0}, kBottom}},
    {RSS::kSave, {{1, 0, 5}, kBottom, {3, 0, 0}, kBottom}},
    {RSS::kAmbient, {{1, 0, 1}, kBottom, {1, RSS::kLoad, 1}, kBottom}},
    {RSS::kSettings, {{1, RSS::kSave, 3}, kBottom, {1, 0, 3}, kBottom}},
};

AcApDocument* rendering_document() { return g_pOV4 ? g_pOV4->GetCurrentlyRenderingDocument() : nullptr; }

// Tells the registered sinks about the current document. Settings must be stored before this call,
// because a sink such as OnRaytraceSettingsChanged below reads them back from the document.
void announce_settings_changed() {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(curDoc());
}

// Guards the reads from the document: until start-up is complete and the current document is
// initialized, the section leaves its members alone.
bool ready() {
  return g_pOV4 && g_pOV4->IsOV4FullyStarted() && g_pOV4->IsDocumentInitialized(curDoc());
}

COV4ObjectManager* camera_manager(AcApDocument* doc) {
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(6) : nullptr;
  return list && doc ? list->GetRecordForDocument(doc) : nullptr;
}

// A camera's object id travels in the combo box as its stub pointer, and id_of_item_data reverses
// this. The two must change together.
DWORD_PTR item_data_of(AcDbObjectId id) { return reinterpret_cast<DWORD_PTR>(id.stub()); }
AcDbObjectId id_of_item_data(DWORD_PTR data) { return AcDbObjectId(reinterpret_cast<ovacad::Stub*>(data)); }

int rounded(double value) { return int(value + 0.5); }

void enable(HWND dialog, int id, bool on) {
  // A control that the dialog does not have is skipped.
  if (HWND control = ::GetDlgItem(dialog, id)) ::EnableWindow(control, on ? TRUE : FALSE);
}

bool checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

}  // namespace

RSS::COV4RaytraceManagerRenderSettingsSection(CWnd* parent)
    : COV4RaytraceManagerSection(OV4_RENDER_SETTINGS_SECTION_TEMPLATE, parent) {}

RSS::~COV4RaytraceManagerRenderSettingsSection() {
  if (m_hWnd) DestroyWindow();
}

void RSS::DoDataExchange(CDataExchange* dx) {
  COV4RaytraceManagerSection::DoDataExchange(dx);
  DDX_Control(dx, kCamera, m_camera);
  DDX_Control(dx, kOutputSize, m_outputSize);
  DDX_Control(dx, kWidth, m_editWidth);
  DDX_Control(dx, kHeight, m_editHeight);
  DDX_Control(dx, kAmbient, m_ambient);
  DDX_Control(dx, kSettings, m_settings);
  DDX_Control(dx, kLoad, m_load);
  DDX_Control(dx, kSave, m_save);
}

BOOL RSS::OnInitDialog() {
  COV4RaytraceManagerSection::OnInitDialog();
  if (g_pOV4 && g_pOV4->GetOV4StringTable()) g_pOV4->GetOV4StringTable()->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  for (COV4BitmapButton* button : {&m_load, &m_save}) {
    button->SetFlat(FALSE, TRUE);
    button->SetBackgroundColor(GetBackgroundColor());
    button->AutoLoad(FALSE);
  }
  for (CNKTThemeBitmapButton* button : {&m_ambient, &m_settings}) {
    button->SetFlat(FALSE, TRUE);
    button->SetBackgroundColor(GetBackgroundColor());
  }
  m_editWidth.SetBounds(1, kSizeLimit);
  m_editHeight.SetBounds(1, kSizeLimit);
  // The edits get the members' present values first, because OnUpdateVariablesFromDocument returns
  // without touching them when the document is not ready.
  m_editHeight.SetValue(m_iHeight, true);
  m_editWidth.SetValue(m_iWidth, true);
  OnUpdateVariablesFromDocument();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The layout takes the client area as it is now as its reference, and OnSize applies the rules
  // after that.
  m_layout.Init(m_hWnd, &client, kLayoutRules, 4);
  return TRUE;
}

// Records or moves every control except the four bottom buttons, which m_layout places. The index
// counts calls, so the order of the loops must be the same in both passes.
void RSS::ArrangeControls(BOOL record) {
  int index = 0;
  auto arrange = [&](int id, int left, int right) {
    if (record) RecordControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    else MoveControl(UINT(id), left, TRUE, right, FALSE, 0, index);
    ++index;
  };
  // The full rows stretch; the method boxes and the height take the right half, the daylight
  // radios and the width the left half.
  for (int id : {kCamera, kQuick, kOutputSize, kMaintainAspect, kLabelSize}) arrange(id, -1, -1);
  for (int id : {kSimple, kRadiosity, kHeight}) arrange(id, -3, -1);
  for (int id : {kInterior, kExterior, kWidth}) arrange(id, -1, -3);
  arrange(kLabelWidth, -1, 0);
  arrange(kLabelHeight, -3, -3);
}

void RSS::OnSize(UINT type, int cx, int cy) {
  COV4RaytraceManagerSection::OnSize(type, cx, cy);
  // The base class handles the size first, then the rules for the bottom buttons are applied.
  m_layout.Apply();
}

BOOL RSS::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_render_settings"));
  return BOOL(Default());
}

// Measures the client area of the active drawing view. Without a view the result is 0 by 0.
SIZE RSS::DrawingWindowSize() {
  RECT r{};
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd) ::GetClientRect(view->m_hWnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// ---- Document and members ---------------------------------------------------------------------

void RSS::OnUpdateVariablesFromDocument() {
  if (!ready()) return;
  COV4Doc* doc = OV4CurrentScene();
  COV4View* view = OV4CurrentView();
  if (!doc || !view) return;
  view->GetCurrentRaytraceSettings();
  // Method 1 is radiosity, 2 is simple and 0 is neither, so the two members are never both set
  // here. An unknown method leaves them as they were.
  switch (doc->RenderMethod()) {
    case 0: m_iSimple = 0; m_iRadiosity = 0; break;
    case 1: m_iSimple = 0; m_iRadiosity = 1; break;
    case 2: m_iSimple = 1; m_iRadiosity = 0; break;
    default: break;
  }
  m_iDaylightMode = view->DaylightMode();
  m_iQuick = view->RaytraceFlags() & kQuickFlag;
  view->Resolution(m_iWidth, m_iHeight);
  // The ratio is height over width, so 1920 by 1080 gives 0.5625. It is taken from the view's own
  // resolution here because the stored-height case below needs it to derive a width.
  if (m_iWidth != 0) m_dAspectRatio = double(m_iHeight) / m_iWidth;
  if (view->RaytraceFlags() & kViewportFlag) {
    m_bRenderToViewport = true;
    if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE)) {
      m_iViewportScale = storage->GetAutoCADViewportScale();
      // A scale other than 0 multiplies the window size: scale 2 on an 800 by 600 window gives
      // 1600 by 1200. With scale 0 the stored height counts, and a height of 900 at a ratio of
      // 0.5625 gives a width of 1600.
      if (m_iViewportScale != 0) {
        const SIZE window = DrawingWindowSize();
        m_iWidth = window.cx * m_iViewportScale;
        m_iHeight = window.cy * m_iViewportScale;
      } else {
        m_iHeight = storage->GetViewportResolutionHeight();
        if (m_dAspectRatio != 0.0) m_iWidth = int(m_iHeight / m_dAspectRatio);
      }
      // The storage object was opened by the call above and has to be closed on this path
      // whichever branch ran.
      storage->close();
    }
  } else {
    m_iViewportScale = 1;
    m_bRenderToViewport = false;
  }
  // The size may have changed in the viewport branch, so the ratio is taken again from the final
  // numbers. A width of 0 keeps the old ratio and avoids a division by zero.
  if (m_iWidth != 0) m_dAspectRatio = double(m_iHeight) / m_iWidth;
  // The list is filled before the values are shown, since the two modes have different entries and
  // the selection is an index into them.
  FillOutputSizeList();
  DisplayCurrentValues();
  EnableDisableControls();
}

// Pushes the members into the controls and writes nothing to the document, except that AddCameras
// may store a current camera when none is set.
void RSS::DisplayCurrentValues() {
  if (!m_hWnd) return;
  AddCameras();
  check(m_hWnd, kInterior, m_iDaylightMode == 2);
  check(m_hWnd, kExterior, m_iDaylightMode == 1);
  check(m_hWnd, kQuick, m_iQuick != 0);
  check(m_hWnd, kRadiosity, m_iRadiosity != 0);
  check(m_hWnd, kSimple, m_iSimple != 0);
  m_editHeight.SetValue(m_iHeight, true);
  m_editWidth.SetValue(m_iWidth, true);
  check(m_hWnd, kMaintainAspect, m_iMaintainAspect != 0);
  SetOutputSizeCombo();
  EnableDisableControls();
}

// The reverse of DisplayCurrentValues for the check boxes, radios and edits; the combo boxes are
// not read here.
void RSS::UpdateVariablesFromDisplay() {
  if (!m_hWnd) return;
  m_iSimple = checked(m_hWnd, kSimple) ? 1 : 0;
  m_iQuick = checked(m_hWnd, kQuick) ? kQuickFlag : 0;
  m_iRadiosity = checked(m_hWnd, kRadiosity) ? 1 : 0;
  // Mode 2 is interior, 1 exterior, and 0 means that neither radio is set.
  m_iDaylightMode = checked(m_hWnd, kInterior) ? 2 : checked(m_hWnd, kExterior) ? 1 : 0;
  // An edit in the indeterminate state has no usable number, so the last height or width is kept.
  if (!m_editHeight.IsIndeterminate()) m_iHeight = m_editHeight.GetValue();
  if (!m_editWidth.IsIndeterminate()) m_iWidth = m_editWidth.GetValue();
  m_iMaintainAspect = checked(m_hWnd, kMaintainAspect) ? 1 : 0;
}

// Reports whether the current camera is the walkabout camera and, if not, whether it carries its
// own render settings. It returns FALSE, with both flags false, when there is no document storage.
BOOL RSS::GetCurrentCameraState(bool& isWalkaboutCamera, bool& hasRaytraceOverrides) {
  isWalkaboutCamera = false;
  hasRaytraceOverrides = false;
  AcApDocument* doc = curDoc();
  COV4DocumentStorage* storage = g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, FALSE) : nullptr;
  if (!storage) return FALSE;
  const AcDbObjectId current = storage->GetCurrentCameraId();
  const AcDbObjectId walkabout = storage->GetWalkaboutCameraId();
  // Both ids are copied out first, so the storage can be closed before the camera is opened.
  storage->close();
  if (current == walkabout) {
    isWalkaboutCamera = true;
  } else if (!current.isNull()) {
    AcDbObject* object = nullptr;
    if (acdbOpenAcDbObject(object, current, AcDb::kForRead) == Acad::eOk) {
      // The cast gives null for an object of another class, and the override flag then stays
      // false. The object is closed either way.
      if (auto* camera = ov4_OvCamera::cast(object)) {
        int on = 0;
        if (camera->override(on) == Acad::eOk) hasRaytraceOverrides = on != 0;
      }
      object->close();
    }
  }
  return TRUE;
}

// Rebuilds the camera list and selects the current camera. When rendering to the viewport the list
// holds a single fixed text instead of cameras.
void RSS::AddCameras() {
  if (!m_hWnd || !ready()) return;
  m_camera.ResetContent();
  m_camera.SendMessage(kSetDroppedWidth, 200);
  COV4View* view = OV4CurrentView();
  if (!view) return;
  view->GetCurrentRaytraceSettings();
  if (m_bRenderToViewport) {
    m_camera.AddString(OV4Text(30010));
    m_camera.SetCurSel(0);
    EnableDisableControls();
    return;
  }
  EnableDisableControls();
  AcApDocument* doc = curDoc();
  COV4ObjectManager* cameras = camera_manager(doc);
  if (!cameras) return;
  AcDbObjectId current;
  if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE)) {
    current = storage->GetCurrentCameraId();
    // Without a current camera the walkabout camera is adopted and stored. That write needs the
    // document lock and an upgrade from read to write; if either fails, current stays null and the
    // list stays empty.
    if (current.isNull()) {
      const AcDbObjectId walkabout = storage->GetWalkaboutCameraId();
      if (!walkabout.isNull()) {
        CAcadDocLock lock(doc);
        if (lock.IsLocked() && storage->upgradeOpen() == Acad::eOk) {
          storage->SetCurrentCameraId(walkabout);
          current = walkabout;
        }
      }
    }
    storage->close();
  }
  if (current.isNull()) return;
  if (COV4ContentUsage* record = OV4ContentUsageFor(doc)) record->UpdateFromDocument();
  // The enumeration keeps its position inside the manager, so it is rewound before the loop.
  cameras->ResetObjectCounter();
  WCHAR name[512] = {}, zone[512] = {};
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  while (cameras->GetNextObject(name, zone, &image, &data)) {
    // Cameras that sit inside a block are left out.
    if (data && !data->m_id.isNull() && !IsObjectIdInBlock(data->m_id)) {
      const int item = m_camera.AddString(name);
      // The data goes to the index that AddString returned, which need not be the end of the list
      // if the combo box sorts.
      m_camera.SendMessage(CB_SETITEMDATA, WPARAM(item), LPARAM(item_data_of(data->m_id)));
      if (data->m_id == current) m_camera.SetCurSel(item);
    }
    // Each record handed out by GetNextObject belongs to this loop. It is freed even when the
    // camera was skipped, and the pointer is cleared before the next call.
    delete data;
    data = nullptr;
  }
}

// Works out which controls can be used from the render state, the current camera, the sun and the
// output mode. It reads the Simple and Radiosity boxes from the dialog, so those must be up to
// date before the call.
void RSS::EnableDisableControls() {
  if (!m_hWnd) return;
  COV4View* view = OV4CurrentView();
  if (!view) return;
  view->GetCurrentRaytraceSettings();
  const bool rendering = curDoc() == rendering_document();
  bool walkabout = false, overrides = false;
  GetCurrentCameraState(walkabout, overrides);
  const bool viewportFlag = (view->RaytraceFlags() & kViewportFlag) != 0;
  // A camera with its own settings locks the shared ones, unless the output goes to the viewport.
  // The quick, size, load and save controls ignore this and depend on rendering alone.
  const bool editable = !rendering && (!overrides || viewportFlag);
  // Without a scene or a sun object the daylight radios stay available.
  bool sunOn = true;
  if (COV4Doc* doc = OV4CurrentScene())
    if (COv3Sun* sun = doc->Sun()) sunOn = sun->On() != 0;
  // With a stored height the width is always derived, so the aspect box is forced on here and
  // disabled below.
  const bool storedHeight = m_bRenderToViewport && m_iViewportScale == 0;
  if (storedHeight) {
    m_iMaintainAspect = 1;
    check(m_hWnd, kMaintainAspect, true);
  }
  enable(m_hWnd, kCamera, editable);
  // Simple and radiosity exclude each other: while one is ticked the other cannot be clicked, so
  // the user has to clear the first before choosing the second.
  enable(m_hWnd, kSimple, editable && !checked(m_hWnd, kRadiosity));
  enable(m_hWnd, kRadiosity, editable && !checked(m_hWnd, kSimple));
  enable(m_hWnd, kQuick, !rendering);
  enable(m_hWnd, kInterior, editable && sunOn);
  enable(m_hWnd, kExterior, editable && sunOn);
  enable(m_hWnd, kOutputSize, !rendering);
  enable(m_hWnd, kWidth, !m_bRenderToViewport && !rendering);
  // In viewport mode the window dictates the size, and the height can be typed only for the
  // stored-height entry. The width cannot be typed in that mode at all.
  enable(m_hWnd, kHeight, (!m_bRenderToViewport || storedHeight) && !rendering);
  enable(m_hWnd, kMaintainAspect, !storedHeight && !rendering);
  enable(m_hWnd, kLabelWidth, !rendering);
  enable(m_hWnd, kLabelHeight, !rendering);
  enable(m_hWnd, kAmbient, editable);
  enable(m_hWnd, kSettings, editable);
  enable(m_hWnd, kLoad, !rendering);
  enable(m_hWnd, kSave, !rendering);
}

// ---- Output size --------------------------------------------------------------------------------

void RSS::FillOutputSizeList() {
  if (m_bRenderToViewport) AddOutputSizesForViewportBased();
  else AddOutputSizesForNonViewport();
  EnableDisableControls();
}

void RSS::AddOutputSizesForNonViewport() {
  if (!m_hWnd) return;
  m_outputSize.ResetContent();
  for (int entry = 0; entry < kFixedEntries; ++entry) m_outputSize.AddString(OV4Text(30020 + entry));
  SetOutputSizeCombo();
}

void RSS::AddOutputSizesForViewportBased() {
  if (!m_hWnd) return;
  m_outputSize.ResetContent();
  for (int entry = 0; entry < kViewportEntries; ++entry) m_outputSize.AddString(OV4Text(30049 + entry));
  SetOutputSizeCombo();
}

// Selects the entry that matches the members. In viewport mode the scale is the index; otherwise
// the fixed sizes are tried in table order, then the window size, and whatever is left is custom.
void RSS::SetOutputSizeCombo() {
  if (!m_hWnd) return;
  if (m_bRenderToViewport) {
    m_outputSize.SetCurSel(m_iViewportScale);
    return;
  }
  // A size of -1 by -1 selects the drawing window entry without measuring the window.
  if (m_iWidth == -1 && m_iHeight == -1) {
    m_outputSize.SetCurSel(0);
    return;
  }
  for (int preset = 0; preset < 17; ++preset)
    if (COV4RaytraceSettingsMain::kFixedSizes[preset][0] == m_iWidth && COV4RaytraceSettingsMain::kFixedSizes[preset][1] == m_iHeight) {
      // Entries 0 and 1 are not in the table, so its first row is entry 2. A window that happens
      // to have a fixed size is shown as that fixed size, because the table is searched first.
      m_outputSize.SetCurSel(preset + 2);
      return;
    }
  const SIZE window = DrawingWindowSize();
  m_outputSize.SetCurSel(window.cx == m_iWidth && window.cy == m_iHeight ? 0 : 1);
}

// Saves the aspect choice and, depending on the mode, the viewport scale or the resolution. If the
// lock or the upgrade fails, the storage part is skipped but the view is still updated.
void RSS::StoreOutputSize() {
  AcApDocument* doc = curDoc();
  if (COV4DocumentStorage* storage = g_pOV4 && doc ? g_pOV4->GetDocumentStorageObject(doc, TRUE) : nullptr) {
    CAcadDocLock lock(doc);
    if (lock.IsLocked() && storage->upgradeOpen() == Acad::eOk) {
      storage->SetRS_MaintainAspectRatio(m_iMaintainAspect);
      if (m_bRenderToViewport) {
        storage->SetAutoCADViewportScale(m_iViewportScale);
        // The height is stored only for scale 0; for other scales it follows from the window and
        // would overwrite the user's number.
        if (m_iViewportScale == 0) storage->SetViewportResolutionHeight(m_iHeight);
      }
    }
    storage->close();
  }
  if (COV4View* view = OV4CurrentView()) {
    view->GetCurrentRaytraceSettings();
    // The computed viewport size is not written to the view, which keeps its own resolution and
    // with it the ratio that OnUpdateVariablesFromDocument reads.
    if (!m_bRenderToViewport) {
      view->SetResolution(m_iWidth, m_iHeight);
      view->SaveCurrentRaytraceSettings();
    }
  }
}

// Turns the chosen entry into a size, stores it and redisplays it.
void RSS::OnSelchangeComboOutputsize() {
  const int entry = m_outputSize.GetCurSel();
  if (m_bRenderToViewport) {
    if (entry < 0) return;
    m_iViewportScale = entry;
    // Scale 3 on an 800 by 600 window gives 2400 by 1800. Scale 0 leaves the current size in
    // place, and the user can then edit the height.
    if (m_iViewportScale != 0) {
      const SIZE window = DrawingWindowSize();
      m_iWidth = window.cx * m_iViewportScale;
      m_iHeight = window.cy * m_iViewportScale;
    }
  } else if (entry == 0) {
    const SIZE window = DrawingWindowSize();
    m_iWidth = window.cx;
    m_iHeight = window.cy;
  } else if (entry >= 2 && entry < kFixedEntries) {
    m_iWidth = COV4RaytraceSettingsMain::kFixedSizes[entry - 2][0];
    m_iHeight = COV4RaytraceSettingsMain::kFixedSizes[entry - 2][1];
  } else {
    return;  // custom: the edits say what the size is
  }
  // A size picked from the list sets the new ratio while the aspect is locked; otherwise the next
  // edit would pull the size back to the old proportions.
  if (m_iMaintainAspect && m_iWidth != 0) m_dAspectRatio = double(m_iHeight) / m_iWidth;
  StoreOutputSize();
  DisplayCurrentValues();
}

// The typed height wins and the width follows: 1080 at a ratio of 0.5625 gives 1920. The test for
// 0 prevents a division by zero.
void RSS::OnKillfocusEditHeight() {
  UpdateVariablesFromDisplay();
  if (m_iMaintainAspect && m_dAspectRatio != 0.0) m_iWidth = rounded(m_iHeight / m_dAspectRatio);
  DisplayCurrentValues();
  StoreOutputSize();
  SetOutputSizeCombo();
}

// The typed width wins and the height follows: 1000 at a ratio of 0.5625 gives 562.5, which is
// rounded to 563.
void RSS::OnKillfocusEditWidth() {
  UpdateVariablesFromDisplay();
  if (m_iMaintainAspect) m_iHeight = rounded(m_iWidth * m_dAspectRatio);
  DisplayCurrentValues();
  StoreOutputSize();
  SetOutputSizeCombo();
}

void RSS::OnCheckAspect() {
  m_iMaintainAspect = checked(m_hWnd, kMaintainAspect) ? 1 : 0;
  StoreOutputSize();
  DisplayCurrentValues();
  SetOutputSizeCombo();
  // Ticking the box locks the proportions of the size shown now, replacing any older ratio.
  if (m_iMaintainAspect && m_iWidth != 0) m_dAspectRatio = double(m_iHeight) / m_iWidth;
}

// ---- Method, quick mode, daylight and camera ----------------------------------------------------

void RSS::OnBnClickedCheckSimple() {
  m_iSimple = checked(m_hWnd, kSimple) ? 1 : 0;
  if (COV4Doc* doc = OV4CurrentScene()) doc->SetRenderMethod(m_iSimple ? 2 : 0);
  if (m_iSimple) m_iRadiosity = 0;
  announce_settings_changed();
  OV4PropertyRefresh();
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void RSS::OnBnClickedCheckRadiosity() {
  m_iRadiosity = checked(m_hWnd, kRadiosity) ? 1 : 0;
  if (COV4Doc* doc = OV4CurrentScene()) doc->SetRenderMethod(m_iRadiosity ? 1 : 0);
  if (m_iRadiosity) m_iSimple = 0;
  announce_settings_changed();
  OV4PropertyRefresh();
  if (g_pOV4) g_pOV4->EndModelessHandler();
  // The panel's radiosity button follows the render method.
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  // The cast gives null when docker 8 is absent or of another type, and the update is then
  // skipped.
  if (auto* panel = dockers ? dynamic_cast<COV4RaytraceManager*>(dockers->GetDocker(8)) : nullptr)
    panel->EnableDisableControls();
}

void RSS::OnBnClickedQuick() {
  m_iQuick = checked(m_hWnd, kQuick) ? kQuickFlag : 0;
  if (COV4View* view = OV4CurrentView()) {
    view->GetCurrentRaytraceSettings();
    view->SetRaytraceFlagBits(kQuickFlag, m_iQuick ? FALSE : TRUE);
    view->SaveCurrentRaytraceSettings();
  }
  DisplayCurrentValues();
  announce_settings_changed();
}

// Shared by both daylight radios. The current settings are fetched, changed and saved before the
// announcement, so that sinks read the new mode.
void RSS::SetDaylightMode(int mode) {
  if (COV4View* view = OV4CurrentView()) {
    view->GetCurrentRaytraceSettings();
    view->SetDaylightMode(mode);
    view->SaveCurrentRaytraceSettings();
  }
  announce_settings_changed();
  OV4PropertyRefresh();
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void RSS::OnBnClickedRadioInterior() { SetDaylightMode(2); }
void RSS::OnBnClickedRadioExterior() { SetDaylightMode(1); }

void RSS::OnCbnSelchangeCamera() {
  AcApDocument* doc = curDoc();
  const int item = m_camera.GetCurSel();
  {
    CAcadDocLock lock(doc);
    if (!doc || lock.Failed()) return;
    if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(doc, TRUE) : nullptr) {
      // A negative item means that nothing is selected, and the stored camera is then left alone.
      if (item >= 0 && storage->upgradeOpen() == Acad::eOk) storage->SetCurrentCameraId(id_of_item_data(m_camera.GetItemData(item)));
      storage->close();
    }
  }
  // The new camera may have its own settings, so everything is read again and the controls are
  // re-evaluated.
  OnUpdateVariablesFromDocument();
  if (COV4ObjectManager* cameras = camera_manager(doc)) cameras->SetDirtyFlag(1, TRUE, FALSE);
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void RSS::OnBnClickedButtonAmbient() {
  {
    // The resource override must outlive the dialog. Locals are destroyed in reverse order, so the
    // dialog goes first and the override ends with the block.
    COV4ResourceOverride localized(true);
    COV4AmbientDlg dialog(nullptr);
    dialog.DoModal();
  }
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void RSS::OnBnClickedRaytracesettings() {
  // The trailing space acts as Enter on the AutoCAD command line; without it the command would be
  // typed but not started. The underscore selects the untranslated command name.
  SendCommandToAcad(u"_.ov4_rendersettings ");
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void RSS::OnBnClickedLoadRaytraceSettings() { SendCommandToAcad(u"_.ov4_LoadRaytraceSettings "); }
void RSS::OnBnClickedSaveRaytraceSettings() { SendCommandToAcad(u"_.ov4_SaveRaytraceSettings "); }

// Routes control messages by hand, as the message map holds just size and help. For clicks the
// base class runs before the handler; for the combo boxes and edits below it is called only when
// no case matches.
BOOL RSS::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    const BOOL handled = COV4RaytraceManagerSection::OnCommand(wParam, lParam);
    switch (id) {
      case kAmbient: OnBnClickedButtonAmbient(); return TRUE;
      case kSettings: OnBnClickedRaytracesettings(); return TRUE;
      case kSimple: OnBnClickedCheckSimple(); return TRUE;
      case kQuick: OnBnClickedQuick(); return TRUE;
      case kInterior: OnBnClickedRadioInterior(); return TRUE;
      case kExterior: OnBnClickedRadioExterior(); return TRUE;
      case kRadiosity: OnBnClickedCheckRadiosity(); return TRUE;
      case kMaintainAspect: OnCheckAspect(); return TRUE;
      case kLoad: OnBnClickedLoadRaytraceSettings(); return TRUE;
      case kSave: OnBnClickedSaveRaytraceSettings(); return TRUE;
    }
    return handled;
  }
  if (code == CBN_SELCHANGE && id == kCamera) {
    OnCbnSelchangeCamera();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kOutputSize) {
    OnSelchangeComboOutputsize();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && id == kHeight) {
    OnKillfocusEditHeight();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && id == kWidth) {
    OnKillfocusEditWidth();
    return TRUE;
  }
  return COV4RaytraceManagerSection::OnCommand(wParam, lParam);
}

// ---- Notifications ------------------------------------------------------------------------------

void RSS::RefreshUnlessRendering() {
  if (curDoc() != rendering_document()) OnUpdateVariablesFromDocument();
}

// Object changes have no effect on this section; it refreshes on the document, settings and view
// notifications instead.
void RSS::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {}
void RSS::OnDocumentChange(AcApDocument*) { RefreshUnlessRendering(); }
void RSS::OnDocumentCreated(AcApDocument*) { RefreshUnlessRendering(); }
void RSS::OnRaytraceSettingsChanged(AcApDocument*) { RefreshUnlessRendering(); }
void RSS::OnRenderingStateChanged() { RefreshUnlessRendering(); }

void RSS::OnWalkaboutViewUpdated(AcApDocument*) {
  // While the walkabout view is moving, a refresh would rebuild the camera list for each update.
  if (g_pOV4 && g_pOV4->MovingInWalkaboutViewFlag()) return;
  RefreshUnlessRendering();
}

// Start and end skip the rendering test, because the controls must be locked even when the current
// drawing is the one that starts.
void RSS::OnRenderingStarted(AcApDocument*) { OnUpdateVariablesFromDocument(); }
void RSS::OnRenderingEnded(AcApDocument*) { OnUpdateVariablesFromDocument(); }

void RSS::OnEnvironmentSettingsChanged(AcApDocument*) {
  // The daylight radios depend on whether the sun is on, so the enabled state is enough and the
  // values are not reloaded.
  if (curDoc() != rendering_document()) EnableDisableControls();
}

BEGIN_MESSAGE_MAP(COV4RaytraceManagerRenderSettingsSection, COV4RaytraceManagerSection)
  ON_WM_SIZE()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()
