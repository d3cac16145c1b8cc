// The walkabout manager panel.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CameraManager.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RenderPreviewManager.h>
#include <browser2/OV4RenderPreviewManagerSectionHolder.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>

namespace {

// Answers an empty string while the application object is missing, so callers can chain Wide()
// without a test of their own.
CNKTString OV4Text(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false) : CNKTString(); }

AcApDocument* CurrentDocument() { return acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr; }

// Answers null for a null document as well as for a missing application or document manager, so
// callers can pass CurrentDocument() straight in and test the result alone.
COV4View* ViewOf(AcApDocument* doc) {
  COV4DocumentManager* documents = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  return documents && doc ? documents->GetViewForDocument(doc, nullptr) : nullptr;
}

COV4Doc* RenderDocumentOf(AcApDocument* doc) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && doc ? toolkit->SpecificAcadDoc(doc) : nullptr;
}

// The drawing's walkabout window object, even before its window exists (onlyIfCreated FALSE).
COV4RenderPreviewWindow* WalkaboutWindowOf(AcApDocument* doc, BOOL onlyIfCreated) {
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  // The cast turns a preview view of another class into null, the same answer as for no view at
  // all.
  return control ? dynamic_cast<COV4RenderPreviewWindow*>(control->GetRenderPreviewView(onlyIfCreated)) : nullptr;
}

// The icons and tooltips of the walk cluster (orbit, walk) and of the pan cluster (pan, zoom).
struct ModeLook {
  int id;
  // Index 0 is the orbit or pan look, index 1 the walk or zoom look; SetNavigationButtonsToMode
  // works out the index from the mode flags.
  UINT icon[2];
  int tip[2];  // 0: none set
};
// For example, kUp shows icon 138 with tooltip 25106 in orbit mode and icon 199 with tooltip 25112
// in walk mode. The motion type button has tips of 0, so a mode change swaps its icon and leaves
// its tooltip alone.
const ModeLook kWalkCluster[] = {
    {COV4RenderPreviewManager::kUp, {138, 199}, {25106, 25112}},
    {COV4RenderPreviewManager::kDown, {128, 195}, {25107, 25113}},
    {COV4RenderPreviewManager::kLeft, {133, 197}, {25108, 25114}},
    {COV4RenderPreviewManager::kRight, {137, 198}, {25109, 25115}},
    {COV4RenderPreviewManager::kPageUp, {136, 194}, {25110, 25116}},
    {COV4RenderPreviewManager::kPageDown, {135, 196}, {25111, 25117}},
    {COV4RenderPreviewManager::kMotionType, {134, 186}, {0, 0}},
};
// Equal icons in a row mark a button without a zoom look: SetNavigationButtonsToMode skips such a
// row in zoom mode, tooltip included. A new row that shares one icon but needs two tooltips would
// lose the second.
const ModeLook kPanCluster[] = {
    {COV4RenderPreviewManager::kPanUp, {132, 126}, {25118, 25123}},
    {COV4RenderPreviewManager::kPanDown, {129, 125}, {25119, 25124}},
    {COV4RenderPreviewManager::kPanLeft, {130, 130}, {25120, 25120}},
    {COV4RenderPreviewManager::kPanRight, {131, 131}, {25121, 25121}},
    {COV4RenderPreviewManager::kPanZoom, {142, 211}, {25122, 25125}},
};

// Buttons in the order DoDataExchange binds them.
const int kControlOrder[] = {COV4RenderPreviewManager::kLoadModel, COV4RenderPreviewManager::kTitle,
                             COV4RenderPreviewManager::kDisplayMode, COV4RenderPreviewManager::kExpand,
                             COV4RenderPreviewManager::kGroup,     COV4RenderPreviewManager::kPanZoom,
                             COV4RenderPreviewManager::kPanUp,     COV4RenderPreviewManager::kPanRight,
                             COV4RenderPreviewManager::kPanLeft,   COV4RenderPreviewManager::kPanDown,
                             COV4RenderPreviewManager::kPageDown,  COV4RenderPreviewManager::kUp,
                             COV4RenderPreviewManager::kRight,     COV4RenderPreviewManager::kPageUp,
                             COV4RenderPreviewManager::kMotionType, COV4RenderPreviewManager::kLeft,
                             COV4RenderPreviewManager::kDown};

}  // namespace

COV4RenderPreviewManager::COV4RenderPreviewManager(CWnd* parent)
    : COV4Docker(OV4_RENDER_PREVIEW_MANAGER_TEMPLATE, parent, nullptr) {
  OV4_TRACE();
  // The render view tells the panel of display-mode changes made elsewhere.
  OV4SetRenderPreviewManager(this);
}

// The event sink and the global pointer go first, so that neither a notification nor the render
// view reaches a panel half torn down. The window is destroyed here, while the members bound to
// its controls still exist, and the holder object is deleted after it.
COV4RenderPreviewManager::~COV4RenderPreviewManager() {
  OV4_TRACE();
  UnregisterEventSink();
  OV4SetRenderPreviewManager(nullptr);
  if (m_hWnd) DestroyWindow();
  delete m_pHolder;
  m_pHolder = nullptr;
}

// The document is ignored: the panel looks up the current document anew whenever it needs one, so
// one panel serves whichever drawing is current.
COV4Docker* COV4RenderPreviewManager::Make(AcApDocument*) { return new COV4RenderPreviewManager; }

void COV4RenderPreviewManager::RegisterManagerKind() {
  COV4DockerManager::RegisterManagerKind(9, &COV4RenderPreviewManager::Make);
}

BOOL COV4RenderPreviewManager::Create(UINT templateId, CWnd* parent) {
  // The resource module has to be in place before the base class creates the dialog from its
  // template. A module set earlier is kept.
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

// Maps a control id to its bitmap button. Any id without a case gives the motion type button, so
// the title, display mode, expand and group ids must not be passed; DoDataExchange sorts those
// four out first.
COV4BitmapButton& COV4RenderPreviewManager::Button(int id) {
  switch (id) {
    case kLoadModel: return m_loadModel;
    case kPanZoom: return m_panZoom;
    case kPanUp: return m_panUp;
    case kPanRight: return m_panRight;
    case kPanLeft: return m_panLeft;
    case kPanDown: return m_panDown;
    case kPageDown: return m_pageDown;
    case kUp: return m_up;
    case kRight: return m_right;
    case kPageUp: return m_pageUp;
    case kLeft: return m_left;
    case kDown: return m_down;
    default: return m_motionType;
  }
}

// Binds the members to the dialog's controls. Until this has run they have no window, which is why
// the layout and enabling code tests m_hWnd before touching a control.
void COV4RenderPreviewManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  for (int id : kControlOrder) {
    switch (id) {
      case kTitle: DDX_Control(dx, id, m_title); break;
      case kDisplayMode: DDX_Control(dx, id, m_displayMode); break;
      case kExpand: DDX_Control(dx, id, m_expand); break;
      case kGroup: DDX_Control(dx, id, m_group); break;
      default: DDX_Control(dx, id, Button(id)); break;
    }
  }
}

BOOL COV4RenderPreviewManager::PreTranslateMessage(MSG* msg) {
  // A docked dialog never closes itself: Enter and Escape stop here.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  // Calls CAcUiDialog by name, so an override in COV4Docker, if there is one, is passed over.
  return CAcUiDialog::PreTranslateMessage(msg);
}

BOOL COV4RenderPreviewManager::OnInitDialog() {
  OV4_TRACE();
  // The base call comes first because it binds the controls that the rest of this method loads,
  // checks and fills.
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  // The holder must exist before SetupDisplayComboBox runs, since that ends by showing or hiding
  // the holder's analysis section.
  CreateSectionHolder();
  RegisterEventSink(nullptr);
  // Both modes start at 1, orbit and pan, which matches the icons at index 0 loaded below. They
  // have to be set before SetNavigationButtonsToMode picks icons and tooltips from them.
  m_nOrbitMode = 1;
  m_nPanMode = 1;
  // Checked before the first EnableDisableControls, which reads the box through IsExpanded to
  // decide which pan buttons to show.
  m_expand.SetCheck(BST_CHECKED);
  for (const ModeLook& look : kWalkCluster) Button(look.id).LoadFromResourceIcon(look.icon[0], 0, 0, TRUE);
  for (const ModeLook& look : kPanCluster) Button(look.id).LoadFromResourceIcon(look.icon[0], 0, 0, TRUE);
  m_loadModel.LoadFromResourceIcon(174, 0, 0, TRUE);
  SetNavigationButtonsToMode();
  SetupDisplayComboBox();
  EnableDisableControls();
  return TRUE;
}

// Default() hands the message to the window procedure without going through the base class's
// OnCreate handler. An answer of -1 makes Windows abandon the window.
int COV4RenderPreviewManager::OnCreate(LPCREATESTRUCTW) { return Default() == -1 ? -1 : 0; }

void COV4RenderPreviewManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/WalkAbout_Manager/idh_manager_walkabout")); }

COV4RenderPreviewManagerSectionHolder* COV4RenderPreviewManager::MakeSectionHolder() {
  return new COV4RenderPreviewManagerSectionHolder;
}

BOOL COV4RenderPreviewManager::CreateSectionHolder() {
  // Lives to the end of the function, so it is still in force while the holder creates its window.
  COV4ResourceOverride localized(true);
  CRect client;
  GetClientRect(&client);
  // Leaves 50 pixels above for the title and display mode and 90 below for the navigation group. A
  // client area 400 high gives 50 to 310; one 100 high would give a bottom of 10, which is raised
  // to 50 so that the rectangle is empty and not inverted. InternalOnSize sets the lasting size
  // later.
  client.top = 50;
  client.bottom -= 90;
  if (client.bottom < client.top) client.bottom = client.top;
  m_pHolder = MakeSectionHolder();
  // If the window cannot be created, m_pHolder still points to an object without one; its users
  // therefore test both the pointer and m_hWnd.
  return m_pHolder && m_pHolder->Create(u"Render Preview Manager Section Holdler", client, this);
}

// Constructing the paint context validates the update region. Without it Windows would keep
// sending WM_PAINT.
void COV4RenderPreviewManager::OnPaint() { CPaintDC paint(this); }

// ---- Modes and enabling -------------------------------------------------------------------------

BOOL COV4RenderPreviewManager::SetNavigationButtonsToMode() {
  // Turns the flags into table indexes, where a flag of 1 (orbit, pan) means index 0. With
  // m_nOrbitMode at 0, walk becomes 1 and kUp gets icon 199.
  const int walk = m_nOrbitMode ? 0 : 1, zoom = m_nPanMode ? 0 : 1;
  for (const ModeLook& look : kWalkCluster) {
    COV4BitmapButton& button = Button(look.id);
    button.Reload(look.icon[walk]);
    if (look.tip[walk]) button.SetTooltipText(OV4Text(look.tip[walk]).Wide());
  }
  for (const ModeLook& look : kPanCluster) {
    // In zoom mode pan left and pan right keep their pan look.
    if (zoom && look.icon[0] == look.icon[1]) continue;
    COV4BitmapButton& button = Button(look.id);
    button.Reload(look.icon[zoom]);
    button.SetTooltipText(OV4Text(look.tip[zoom]).Wide());
  }
  // Pan left and pan right are visible in pan mode alone, so a mode change has to redo the
  // visibility as well as the icons.
  EnableDisableControls();
  return TRUE;
}

// The check box itself holds the expanded state. Before the box has a window the answer is FALSE.
BOOL COV4RenderPreviewManager::IsExpanded() { return m_expand.m_hWnd && m_expand.GetCheck() == BST_CHECKED; }

void COV4RenderPreviewManager::EnableDisableControls() {
  AcApDocument* doc = CurrentDocument();
  COV4View* view = ViewOf(doc);
  // Without a view the controls keep the state they had; they are not disabled.
  if (!view || !m_hWnd) return;
  // Busy means that this drawing is being rendered or raytraced. Rendering in another drawing does
  // not disable the panel.
  const BOOL busy = (g_pOV4 && g_pOV4->GetCurrentlyRenderingDocument() == doc) || view->IsRaytracing();
  const BOOL enable = !busy;
  const BOOL parallel = view->Projection() == 1;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const bool expanded = IsExpanded();
  // Narrow panels drop the pan buttons in two steps. At width 260 pan up, pan down and the middle
  // button show, but left and right stay hidden; they need at least 284 and pan mode. At width 240
  // pan left would start at x 120, on top of the page buttons, which reach to 135.
  const bool middle = expanded && w > 233, sides = expanded && w > 283 && m_nPanMode;
  for (int id : {int(kPanUp), int(kPanDown), int(kPanZoom)})
    if (Button(id).m_hWnd) Button(id).ShowWindow(middle ? SW_SHOW : SW_HIDE);
  for (int id : {int(kPanLeft), int(kPanRight)})
    if (Button(id).m_hWnd) Button(id).ShowWindow(sides ? SW_SHOW : SW_HIDE);
  if (m_loadModel.m_hWnd) m_loadModel.EnableWindow(enable);
  if (m_displayMode.m_hWnd) m_displayMode.EnableWindow(enable);
  EnableNavigationControls(enable, parallel);
}

void COV4RenderPreviewManager::EnableNavigationControls(BOOL enable, BOOL parallel) {
  for (int id : {int(kLeft), int(kRight), int(kPageUp), int(kPageDown), int(kPanUp), int(kPanDown), int(kPanLeft),
                 int(kPanRight), int(kPanZoom), int(kMotionType)})
    if (Button(id).m_hWnd) Button(id).EnableWindow(enable);
  if (m_group.m_hWnd) m_group.EnableWindow(enable);
  // Up and down dolly or walk along the view, so they also need a projection that is not parallel.
  // The pan cluster's up and down stay usable in both.
  for (int id : {int(kUp), int(kDown)})
    if (Button(id).m_hWnd) Button(id).EnableWindow(enable && !parallel);
}

void COV4RenderPreviewManager::SetupDisplayComboBox() {
  AcApDocument* doc = CurrentDocument();
  COV4View* view = ViewOf(doc);
  if (!view || !m_displayMode.m_hWnd) return;
  int mode = view->GetCurrentWalkaboutDisplayMode();
  COV4Doc* rdoc = RenderDocumentOf(doc);
  // The last three display modes are offered only when the drawing's render document has a
  // radiosity model.
  const bool radiosity = rdoc && rdoc->RadiosityModelExists();
  m_displayMode.ResetContent();
  // The strings are added in mode order, five with a radiosity model and two without, so an
  // entry's position is its mode number. OnSelchangeComboDisplaymode relies on this; a sorted
  // combo box or an entry put in between would break it.
  for (int id = 25050; id <= (radiosity ? 25054 : 25051); ++id) m_displayMode.AddString(OV4Text(id).Wide());
  // Without a solution a radiosity mode shows as the plain one; the view keeps its mode.
  if (!radiosity && mode >= 2 && mode <= 4) mode = 1;
  // SetCurSel sends no CBN_SELCHANGE, so filling the list does not write a mode back to the view.
  // A mode outside 0 to 4 leaves the list without a selection.
  if (mode >= 0 && mode <= 4) m_displayMode.SetCurSel(mode);
  UpdateAnalysisSection();
}

// Goes by the view's own mode and not by the list's selection, which may show mode 1 in place of a
// radiosity mode. Without a view the section is hidden.
void COV4RenderPreviewManager::UpdateAnalysisSection() {
  COV4View* view = ViewOf(CurrentDocument());
  if (!m_pHolder || !m_pHolder->m_hWnd) return;
  if (view && view->GetCurrentWalkaboutDisplayMode() == 4)
    m_pHolder->ShowAnalysisSection();
  else
    m_pHolder->HideAnalysisSection();
}

// ---- Layout -------------------------------------------------------------------------------------

void COV4RenderPreviewManager::InternalOnSize(int cx, int cy) {
  // Drawing is switched off while the controls move, so the panel does not flicker through
  // half-finished layouts. Switching it back on repaints nothing by itself, hence the Invalidate
  // at the end.
  SendMessage(WM_SETREDRAW, FALSE, 0);
  // With behindGroup the control goes directly below the group box in the z-order; otherwise
  // SWP_NOZORDER makes Windows ignore the null window argument. A control without a window is
  // skipped.
  auto place = [&](CWnd& control, int x, int y, int w, int h, bool show, bool behindGroup) {
    if (!control.m_hWnd) return;
    control.SetWindowPos(behindGroup ? &m_group : nullptr, x, y, w, h,
                         (behindGroup ? 0 : SWP_NOZORDER) | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(m_title, 0, 0, cx, 20, true, false);
  place(m_displayMode, 0, 20, cx - 30, 200, true, false);
  place(m_loadModel, cx - 25, 20, 25, 25, true, false);
  const bool expanded = IsExpanded();
  // The holder ends 10 pixels above the group box. At cy 400 it runs from 50 to 290 when expanded,
  // with the group at 300, and from 50 to 365 when collapsed, with the group at 375. Change these
  // heights together with g below.
  if (m_pHolder && m_pHolder->m_hWnd) place(*m_pHolder, 0, 50, cx, expanded ? cy - 160 : cy - 85, true, false);
  const int g = expanded ? 110 : 35;
  place(m_group, 0, cy - g + 10, cx, g - 10, true, false);
  place(m_expand, cx - 20, cy - g + 10, 15, 15, true, true);
  place(m_up, 40, cy - 75, 30, 30, expanded, true);
  place(m_pageUp, 105, cy - 75, 30, 30, expanded, true);
  place(m_left, 10, cy - 45, 30, 30, expanded, true);
  place(m_down, 40, cy - 45, 30, 30, expanded, true);
  place(m_right, 70, cy - 45, 30, 30, expanded, true);
  place(m_pageDown, 105, cy - 45, 30, 30, expanded, true);
  place(m_motionType, cx - 60, cy - 70, 50, 50, expanded, true);
  // Centers the pan cluster by the panel's width. At cx 300 m is 50, so pan left starts at 150,
  // the middle column at 175 and pan right at 200, which ends at 225, clear of the motion type
  // button at 240.
  const int m = (cx - 200) / 2;
  place(m_panUp, m + 125, cy - 82, 25, 25, expanded, true);
  place(m_panLeft, m + 100, cy - 57, 25, 25, expanded, true);
  place(m_panZoom, m + 125, cy - 57, 25, 25, expanded, true);
  place(m_panRight, m + 150, cy - 57, 25, 25, expanded, true);
  place(m_panDown, m + 125, cy - 32, 25, 25, expanded, true);
  // Must follow the placing: place() has just shown the five pan buttons of an expanded panel, and
  // this hides those that do not fit the width or the mode.
  EnableDisableControls();
  if (m_pHolder && m_pHolder->m_hWnd) m_pHolder->Invalidate();
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

void COV4RenderPreviewManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // WM_SIZE can arrive before the controls are bound; there is nothing to lay out then.
  if (!m_expand.m_hWnd) return;
  InternalOnSize(cx, cy);
  const bool expanded = IsExpanded();
  auto show = [](CWnd& control, bool visible) {
    if (control.m_hWnd) control.ShowWindow(visible ? SW_SHOW : SW_HIDE);
  };
  // These run after the layout, which shows the buttons regardless of width, and hide what a
  // narrow panel has no room for. At cx 140 up, down and the motion type button remain, while
  // left, right and the page buttons go.
  show(m_pageUp, expanded && cx >= 185);
  show(m_pageDown, expanded && cx >= 185);
  show(m_left, expanded && cx >= 150);
  show(m_right, expanded && cx >= 150);
  show(m_motionType, expanded && cx >= 120);
  show(m_up, expanded && cx >= 75);
  show(m_down, expanded && cx >= 75);
  show(m_displayMode, cx >= 90);
  show(m_loadModel, cx >= 20);
}

void COV4RenderPreviewManager::RedrawControls() {
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect r;
  GetWindowRect(&r);
  // With FALSE this tab control message turns a window rectangle into the display area inside the
  // tabs. Only the size is used afterwards, less 7 pixels on each side, so the layout gets 14 less
  // in both directions.
  parent->SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  parent->ScreenToClient(&r);
  r.DeflateRect(7, 7);
  InternalOnSize(r.Width(), r.Height());
}

// ---- Commands -----------------------------------------------------------------------------------

void COV4RenderPreviewManager::NavigationStep(int button) {
  // While the flag is set, OnDatabaseChanged does not refresh the controls, so changes made during
  // the movement do not each set off a pass over the buttons.
  if (g_pOV4) g_pOV4->SetMovingInWalkaboutViewFlag(true);
  // A click that ends before the repeat starts sends no end message: the flag goes with the step
  // when the button is no longer held.
  struct ClearWhenReleased {
    // Being a destructor, this also runs on the early returns below. A negative key state means
    // the mouse button is still down; the flag then stays set until OnAutoRepeatEnded clears it.
    ~ClearWhenReleased() {
      if (g_pOV4 && ::GetKeyState(VK_LBUTTON) >= 0) g_pOV4->SetMovingInWalkaboutViewFlag(false);
    }
  } clear;
  AcApDocument* doc = CurrentDocument();
  COV4RenderPreviewWindow* window = doc ? WalkaboutWindowOf(doc, FALSE) : nullptr;
  if (!window || !RenderDocumentOf(doc) || !g_pOV4) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
  if (!storage) return;
  // The step sizes are copied out and the storage object is closed before the window moves, so
  // that no movement runs while this method holds the object open.
  const double dolly = storage->GetDolly(), walk = storage->GetWalk(), lookUp = storage->GetLookUp(),
               turn = storage->GetTurn(), orbitUpDown = storage->GetOrbitUpDown(),
               orbitLeftRight = storage->GetOrbitLeftRight(), pan = storage->GetPanMultiplier();
  storage->close();
  const bool orbit = m_nOrbitMode != 0, panning = m_nPanMode != 0;
  switch (button) {
    // Orbit and walk take opposite signs for the same button: left passes a negative orbit step
    // but a positive turn.
    case kLeft: orbit ? window->OrbitLeftRight(-orbitLeftRight, TRUE) : window->WalkLookLeftRight(turn, TRUE); break;
    case kRight: orbit ? window->OrbitLeftRight(orbitLeftRight, TRUE) : window->WalkLookLeftRight(-turn, TRUE); break;
    case kPageUp: orbit ? window->OrbitUnderOver(-orbitUpDown, TRUE) : window->WalkLookUpDown(lookUp, TRUE); break;
    case kPageDown: orbit ? window->OrbitUnderOver(orbitUpDown, TRUE) : window->WalkLookUpDown(-lookUp, TRUE); break;
    // The orbit dolly takes a number around 1, not a distance: a stored dolly of 0.1 passes 0.9
    // for up and 1.1 for down. The walk step is passed as a signed amount.
    case kUp: orbit ? window->OrbitDollyInOut(1 - dolly, TRUE) : window->WalkForwardsBackwards(walk, TRUE); break;
    case kDown: orbit ? window->OrbitDollyInOut(1 + dolly, TRUE) : window->WalkForwardsBackwards(-walk, TRUE); break;
    // Zoom steps are a fixed 1.0 up or down and do not use the stored pan step.
    case kPanUp: panning ? window->PanUpDown(pan, TRUE) : window->Zoom(1.0, TRUE); break;
    case kPanDown: panning ? window->PanUpDown(-pan, TRUE) : window->Zoom(-1.0, TRUE); break;
    case kPanLeft:
      if (panning) window->PanLeftRight(-pan, TRUE);
      break;
    case kPanRight:
      if (panning) window->PanLeftRight(pan, TRUE);
      break;
    default: break;
  }
}

void COV4RenderPreviewManager::OnButtonWalkaboutLeft() { NavigationStep(kLeft); }
void COV4RenderPreviewManager::OnButtonWalkaboutRight() { NavigationStep(kRight); }
void COV4RenderPreviewManager::OnButtonWalkaboutPgup() { NavigationStep(kPageUp); }
void COV4RenderPreviewManager::OnButtonWalkaboutPgdn() { NavigationStep(kPageDown); }
void COV4RenderPreviewManager::OnButtonWalkaboutUp() { NavigationStep(kUp); }
void COV4RenderPreviewManager::OnButtonWalkaboutDown() { NavigationStep(kDown); }
void COV4RenderPreviewManager::OnButtonPanUp() { NavigationStep(kPanUp); }
void COV4RenderPreviewManager::OnButtonPanDown() { NavigationStep(kPanDown); }
void COV4RenderPreviewManager::OnButtonPanLeft() { NavigationStep(kPanLeft); }
void COV4RenderPreviewManager::OnButtonPanRight() { NavigationStep(kPanRight); }

// Switches between orbit and walk and tells the event sinks. The context menu's walk and orbit
// items repeat the same steps, so a change here belongs there too.
void COV4RenderPreviewManager::OnButtonWalkaboutMotiontype() {
  m_nOrbitMode = m_nOrbitMode ? 0 : 1;
  SetNavigationButtonsToMode();
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnWalkaboutModeChanged(CurrentDocument());
}

void COV4RenderPreviewManager::OnButtonPanzoom() {
  m_nPanMode = m_nPanMode ? 0 : 1;
  SetNavigationButtonsToMode();
}

// Nothing is stored here, because the layout reads the check box through IsExpanded.
void COV4RenderPreviewManager::OnCheckExpandNavigationGroup() { RedrawControls(); }

void COV4RenderPreviewManager::OnSelchangeComboDisplaymode() {
  AcApDocument* doc = CurrentDocument();
  COV4RenderPreviewWindow* window = doc ? WalkaboutWindowOf(doc, FALSE) : nullptr;
  COV4View* view = ViewOf(doc);
  if (!window || !view) return;
  const int selected = m_displayMode.GetCurSel();
  // The position in the list is the mode itself. No selection gives -1 and is refused here.
  if (selected < 0 || selected > 4) return;
  // The view must hold the new mode before the redraw and before UpdateAnalysisSection, which
  // reads it back from the view.
  view->SetCurrentWalkaboutDisplayMode(selected);
  window->RedrawDisplay();
  UpdateAnalysisSection();
}

void COV4RenderPreviewManager::OnLoadmodel() {
  // The trailing space ends the command name, as Enter would on the command line.
  SendCommandToAcad(u"_.ov4_loadmodel ");
  EnableDisableControls();
}

// Ends the movement that NavigationStep left flagged because the mouse button was still held down.
LRESULT COV4RenderPreviewManager::OnAutoRepeatEnded(WPARAM, LPARAM) {
  if (g_pOV4) g_pOV4->SetMovingInWalkaboutViewFlag(false);
  return 1;
}

void COV4RenderPreviewManager::OnContextMenu(CWnd* window, CPoint point) {
  if (!window || !m_pHolder) return;
  // The menu opens over the panel's or the holder's own surface; a right click that comes from
  // another child window is ignored.
  if (window->m_hWnd == m_hWnd || window->m_hWnd == m_pHolder->m_hWnd) DisplayContextMenu(point.x, point.y, this);
}

// ---- The context menu -----------------------------------------------------------------------------

BOOL COV4RenderPreviewManager::PopulateCameraPopupMenu(HMENU menu) {
  // Cleared before the early return, so that ids from the last menu cannot be picked through a new
  // one.
  m_menuCameras.clear();
  AcApDocument* doc = CurrentDocument();
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(6) : nullptr;
  COV4ObjectManager* cameras = list && doc ? list->GetRecordForDocument(doc) : nullptr;
  if (!cameras) return FALSE;
  // Stays null when the drawing has no storage object, and then no camera is left out as the
  // walkabout camera.
  AcDbObjectId walkabout;
  if (COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, FALSE)) {
    walkabout = storage->GetWalkaboutCameraId();
    storage->close();
  }
  if (COV4ContentUsage* record = OV4ContentUsageFor(doc)) record->UpdateFromDocument();
  cameras->ResetObjectCounter();
  WCHAR name[512] = {}, zone[512] = {};
  int image = 0;
  COV4ObjectTreeData* data = nullptr;
  bool any = false;
  // The index counts the skipped objects too, so item ids can have gaps. With the walkabout camera
  // second of three, the menu gets kMenuCameraFirst and kMenuCameraFirst + 2, and m_menuCameras
  // holds three ids with a null one in the middle.
  for (UINT index = 0; cameras->GetNextObject(name, zone, &image, &data); ++index) {
    if (data && !data->m_id.isNull() && data->m_id != walkabout) {
      if (m_menuCameras.size() <= index) m_menuCameras.resize(index + 1);
      m_menuCameras[index] = data->m_id;
      ::AppendMenuW(menu, MF_STRING, kMenuCameraFirst + index, name);
      any = true;
    }
    // The loop owns the data it is handed. Resetting the pointer keeps a later round that sets no
    // data from using or deleting the old one.
    delete data;
    data = nullptr;
  }
  return any ? TRUE : FALSE;
}

BOOL COV4RenderPreviewManager::SwitchViewToCamera(COV4View* view, UINT itemId) {
  // The item keeps its own camera, so that cameras of one name each switch to themselves.
  const size_t index = itemId - kMenuCameraFirst;
  // An item id below kMenuCameraFirst wraps to a huge index and fails the size test; the null test
  // catches the gaps left by skipped objects.
  if (!view || index >= m_menuCameras.size() || m_menuCameras[index].isNull()) return FALSE;
  if (!view->SetFromCamera(m_menuCameras[index])) return FALSE;
  // Reached only after the view has accepted the camera, so a failed switch leaves the walkabout
  // camera as it was.
  view->SetWalkaboutCameraToCurrentView();
  return TRUE;
}

void COV4RenderPreviewManager::DisplayContextMenu(int x, int y, CWnd* owner) {
  AcApDocument* doc = CurrentDocument();
  COV4View* view = ViewOf(doc);
  COV4Doc* rdoc = RenderDocumentOf(doc);
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  // No menu appears unless the panel, the view, the render document and the layout control are all
  // there; the code below uses them without further tests.
  if (!m_hWnd || !g_pOV4 || !g_pOV4->GetDocumentManager() || !view || !rdoc || !control) return;
  const BOOL available = rdoc->RadiosityModelAvailable();
  const BOOL raytracing = view->IsRaytracing();
  // TRUE asks for a window that already exists, so opening the menu does not bring one about. The
  // result may be null and is tested before the redraw.
  COV4RenderPreviewWindow* window = WalkaboutWindowOf(doc, TRUE);
  COV4DockerManager* dockers = g_pOV4->GetDockerManager();
  auto* renderPanel = dockers ? dynamic_cast<COV4RaytraceManager*>(dockers->GetDocker(8)) : nullptr;

  HMENU menu = ::CreatePopupMenu(), render = nullptr, cameras = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, kMenuLoadModel, OV4Text(5650).Wide());
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Without the render panel the submenu is left out, since its three items do nothing but call
  // that panel.
  if (renderPanel) {
    render = ::CreatePopupMenu();
    ::AppendMenuW(render, MF_STRING | (raytracing ? MF_GRAYED : 0), kMenuRender, OV4Text(5600).Wide());
    ::AppendMenuW(render, MF_STRING | (raytracing ? MF_GRAYED : 0), kMenuRenderWindow, OV4Text(5601).Wide());
    ::AppendMenuW(render, MF_STRING | (available && !raytracing ? 0 : MF_GRAYED), kMenuRadiosity, OV4Text(5602).Wide());
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(render), OV4Text(5606).Wide());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  // Unavailable modes are grayed and not left out, so an item's id less kMenuModeFirst is its
  // mode, as the choice below expects.
  for (int mode = 0; mode <= 4; ++mode)
    ::AppendMenuW(menu, MF_STRING | (mode >= 2 && !available ? MF_GRAYED : 0), kMenuModeFirst + mode,
                  OV4Text(25050 + mode).Wide());
  const int selected = m_displayMode.m_hWnd ? m_displayMode.GetCurSel() : -1;
  if (selected >= 0)
    ::CheckMenuRadioItem(menu, kMenuModeFirst, kMenuModeFirst + 4, kMenuModeFirst + selected, MF_BYCOMMAND);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuWalk, OV4Text(5651).Wide());
  ::AppendMenuW(menu, MF_STRING, kMenuOrbit, OV4Text(5652).Wide());
  ::CheckMenuRadioItem(menu, kMenuWalk, kMenuOrbit, m_nOrbitMode ? kMenuOrbit : kMenuWalk, MF_BYCOMMAND);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuPan, OV4Text(5653).Wide());
  ::AppendMenuW(menu, MF_STRING, kMenuZoom, OV4Text(5654).Wide());
  ::CheckMenuRadioItem(menu, kMenuPan, kMenuZoom, m_nPanMode ? kMenuPan : kMenuZoom, MF_BYCOMMAND);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuAcadView, OV4Text(5662).Wide());
  ::AppendMenuW(menu, MF_STRING, kMenuNamedView, OV4Text(5656).Wide());
  ::AppendMenuW(menu, MF_STRING, kMenuDuplicateCamera, OV4Text(5664).Wide());
  const BOOL anyCamera = PopulateCameraPopupMenu(cameras);
  ::AppendMenuW(menu, MF_POPUP | (anyCamera ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(cameras), OV4Text(5657).Wide());
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kMenuSaveImage, OV4Text(5659).Wide());

  // TPM_RETURNCMD hands the chosen id back here and no WM_COMMAND is sent, so the items need no
  // message map entries. A menu closed without a choice gives 0.
  const UINT choice = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0,
                                            owner && owner->m_hWnd ? owner->m_hWnd : m_hWnd, nullptr));
  switch (choice) {
    case kMenuLoadModel:
      SendCommandToAcad(u"_.ov4_loadmodel ");
      EnableDisableControls();
      break;
    case kMenuRender:
      if (renderPanel) renderPanel->OnBnClickedRtStart();
      break;
    case kMenuRenderWindow:
      if (renderPanel) renderPanel->OnBnClickedRtStartWindow();
      break;
    case kMenuRadiosity:
      if (renderPanel) renderPanel->OnBnClickedRtCalculateRadiosity();
      break;
    case kMenuWalk:
    case kMenuOrbit:
      m_nOrbitMode = choice == kMenuOrbit ? 1 : 0;
      SetNavigationButtonsToMode();
      if (COV4EventSinkManager* sinks = g_pOV4->GetEventSinkManager()) sinks->OnWalkaboutModeChanged(doc);
      break;
    case kMenuPan:
    case kMenuZoom:
      m_nPanMode = choice == kMenuPan ? 1 : 0;
      SetNavigationButtonsToMode();
      break;
    case kMenuAcadView: SendCommandToAcad(u"_.ov4_getautocadview "); break;
    case kMenuNamedView: SendCommandToAcad(u"_.ov4_settonamedview "); break;
    case kMenuDuplicateCamera: SendCommandToAcad(u"_.ov4_DuplicateWalkaboutCamera "); break;
    case kMenuSaveImage: SendCommandToAcad(u"_.ov4_savewalkaboutimage "); break;
    default:
      // The mode range has to be tested before the cameras, whose test has no upper end. Any new
      // item with an id from kMenuCameraFirst up would be taken for a camera unless it has its own
      // case.
      if (choice >= kMenuModeFirst && choice <= kMenuModeFirst + 4) {
        view->SetCurrentWalkaboutDisplayMode(int(choice) - kMenuModeFirst);
        // Refilling the list from the view selects the new mode and also updates the analysis
        // section.
        SetupDisplayComboBox();
      } else if (choice >= kMenuCameraFirst) {
        SwitchViewToCamera(view, choice);
      }
      break;
  }
  if (window) window->RedrawDisplay();
  ::DestroyMenu(menu);  // with its submenus
}

// ---- Notifications --------------------------------------------------------------------------------

void COV4RenderPreviewManager::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) {
  // Skipped during a movement; see NavigationStep for when the flag is set and cleared.
  if (g_pOV4 && !g_pOV4->MovingInWalkaboutViewFlag()) EnableDisableControls();
}

void COV4RenderPreviewManager::OnDocumentChange(AcApDocument*) {
  if (!m_hWnd) return;
  SetupDisplayComboBox();
  EnableDisableControls();
}

void COV4RenderPreviewManager::OnModelLoaded(AcApDocument*) {
  SetupDisplayComboBox();
  EnableDisableControls();
}

void COV4RenderPreviewManager::OnDocumentActivated(AcApDocument*) { SetupDisplayComboBox(); }
// Rendering and radiosity notifications rebuild the list because its length depends on the
// radiosity model. They act on the current drawing, whichever document is passed.
void COV4RenderPreviewManager::OnRenderingStarted(AcApDocument*) { SetupDisplayComboBox(); }
void COV4RenderPreviewManager::OnRenderingEnded(AcApDocument*) { SetupDisplayComboBox(); }
void COV4RenderPreviewManager::OnRadiosityStarted(AcApDocument*) { SetupDisplayComboBox(); }
void COV4RenderPreviewManager::OnRadiosityEnded(AcApDocument*) { SetupDisplayComboBox(); }
void COV4RenderPreviewManager::OnRaytraceSettingsChanged(AcApDocument*) { EnableDisableControls(); }
// A change in the rendering state can change the busy test, so the controls are enabled or
// disabled anew.
void COV4RenderPreviewManager::OnRenderingStateChanged() { EnableDisableControls(); }

// The ON_WM entries bind to handlers by fixed names and signatures, OnSize for ON_WM_SIZE, so such
// a method cannot be renamed freely. The button entries name their handlers and use the same ids
// as DoDataExchange.
BEGIN_MESSAGE_MAP(COV4RenderPreviewManager, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_RBUTTONUP()
  ON_WM_CONTEXTMENU()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_NCPAINT, OnNcPaint)
  ON_MESSAGE(OV4_AUTOREPEAT_ENDED, OnAutoRepeatEnded)
  ON_BN_CLICKED(COV4RenderPreviewManager::kMotionType, OnButtonWalkaboutMotiontype)
  ON_BN_CLICKED(COV4RenderPreviewManager::kLeft, OnButtonWalkaboutLeft)
  ON_BN_CLICKED(COV4RenderPreviewManager::kRight, OnButtonWalkaboutRight)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPageUp, OnButtonWalkaboutPgup)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPageDown, OnButtonWalkaboutPgdn)
  ON_BN_CLICKED(COV4RenderPreviewManager::kUp, OnButtonWalkaboutUp)
  ON_BN_CLICKED(COV4RenderPreviewManager::kDown, OnButtonWalkaboutDown)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPanUp, OnButtonPanUp)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPanDown, OnButtonPanDown)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPanLeft, OnButtonPanLeft)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPanRight, OnButtonPanRight)
  ON_BN_CLICKED(COV4RenderPreviewManager::kPanZoom, OnButtonPanzoom)
  ON_BN_CLICKED(COV4RenderPreviewManager::kExpand, OnCheckExpandNavigationGroup)
  ON_CONTROL(CBN_SELCHANGE, COV4RenderPreviewManager::kDisplayMode, OnSelchangeComboDisplaymode)
  ON_BN_CLICKED(COV4RenderPreviewManager::kLoadModel, OnLoadmodel)
END_MESSAGE_MAP()
