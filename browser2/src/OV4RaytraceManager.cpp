// The render manager panel: its buttons send the command texts a user would type, follow the
// rendering state of the current and the rendering drawing, steer the raytrace window's zoom, and
// hold the section holder below them.
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <win32/files.h>
#include <win32/shellapi.h>
#include <win32/text.h>

#include "ov3objects/document.h"

#include <algorithm>

namespace {

// Where each control sits and from which panel width on it shows; x and w below 0 count from the
// panel's right edge (x = width + x, w = width + w).
struct Placement {
  int id;
  int x, y, w, h;
  // The control shows when the panel is at least this wide, so a width equal to it still counts.
  int minWidth;
};
// At a panel width of 205 the zoom box just appears: it starts at 110 and is 205 - 170 = 35 wide,
// so it ends at 145, and the zoom-to-fit button follows at 205 - 50 = 155. Narrower panels would
// squeeze the box to nothing, which is why it has the largest minimum.
const Placement kPlacements[11] = {
    {COV4RaytraceManager::kRender, 0, 6, 45, 45, 85},
    {COV4RaytraceManager::kRenderWindow, 47, 6, 45, 45, 130},
    {COV4RaytraceManager::kRadiosity, 95, 6, 45, 45, 180},
    {COV4RaytraceManager::kStop, -45, 6, 45, 45, 40},
    {COV4RaytraceManager::kSave, 0, 60, 25, 25, 20},
    {COV4RaytraceManager::kPrint, 25, 60, 25, 25, 95},
    {COV4RaytraceManager::kOpenInEditor, 50, 60, 25, 25, 125},
    {COV4RaytraceManager::kOpenInViewer, 75, 60, 25, 25, 145},
    {COV4RaytraceManager::kZoomCombo, 110, 60, -170, 100, 205},
    {COV4RaytraceManager::kZoomToFit, -50, 60, 25, 25, 70},
    {COV4RaytraceManager::kZoom100, -25, 60, 25, 25, 45},
};
// The lower button row ends at 60 + 25 = 85, so the holder starts 5 pixels below it.
// CreateSectionHolder and InternalOnSize both use this value and must agree.
constexpr int kHolderTop = 90;

CString text_of(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// Runs the handler the command table keeps under a command id, as the typed command would.
void run_command_handler(int id) {
  // The first row with this id and a handler wins; an id without one does nothing.
  for (const OV4CommandRow& row : OV4CommandTable())
    if (row.id == id && row.handler) {
      row.handler();
      return;
    }
}

}  // namespace

// DoDataExchange binds the controls in this order. A control missing here would never be attached
// to its member.
const int COV4RaytraceManager::kControlOrder[11] = {kSave,  kRadiosity, kPrint,     kZoom100,      kStop,        kRenderWindow,
                                                    kRender, kZoomCombo, kZoomToFit, kOpenInEditor, kOpenInViewer};

COV4RaytraceManager::COV4RaytraceManager(CWnd* parent) : COV4Docker(OV4_RAYTRACE_MANAGER_TEMPLATE, parent, nullptr) {
  OV4_TRACE();
  // The raytrace window reaches the panel's stop, zoom combo box and context menu through this.
  OV4SetRaytraceManagerPanel(this);
}

COV4RaytraceManager::~COV4RaytraceManager() {
  OV4_TRACE();
  // Notifications are cut off first, since their handlers touch the controls that are destroyed
  // below.
  UnregisterEventSink();
  // The global pointer is cleared only while it still names this panel, so that another panel
  // registered since then stays reachable.
  if (OV4GetRaytraceManagerPanel() == this) OV4SetRaytraceManagerPanel(nullptr);
  // The window (with the holder's and the sections') goes before the objects behind it, so that
  // no timer or message reaches a half-destroyed panel.
  if (m_hWnd) DestroyWindow();
  delete m_pHolder;
  m_pHolder = nullptr;
}

// The drawing is ignored: the panel belongs to none and looks up the current one whenever it acts.
COV4Docker* COV4RaytraceManager::Make(AcApDocument*) { return new COV4RaytraceManager; }

void COV4RaytraceManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(8, &COV4RaytraceManager::Make); }

BOOL COV4RaytraceManager::Create(UINT templateId, CWnd* parent) {
  // The resource module has to be set before the base class creates the window from its template.
  // One set earlier is kept.
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

COV4BitmapButton& COV4RaytraceManager::Button(int id) {
  switch (id) {
    case kSave: return m_save;
    case kRadiosity: return m_radiosity;
    case kPrint: return m_print;
    case kZoom100: return m_zoom100;
    case kStop: return m_stop;
    case kRenderWindow: return m_renderWindow;
    case kRender: return m_render;
    case kZoomToFit: return m_zoomToFit;
    case kOpenInEditor: return m_openInEditor;
    // Any id not listed falls to the viewer button, so a new button needs its own case. The zoom
    // box is no button and must be dealt with before this is called, as DoDataExchange does.
    default: return m_openInViewer;
  }
}

void COV4RaytraceManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  for (int id : kControlOrder) {
    if (id == kZoomCombo) DDX_Control(dx, id, m_zoom);
    else DDX_Control(dx, id, Button(id));
  }
}

BOOL COV4RaytraceManager::PreTranslateMessage(MSG* msg) {
  // A docked dialog never closes itself: Enter and Escape stop here.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  // The call names CAcUiDialog directly and so goes past COV4Docker in the chain.
  return CAcUiDialog::PreTranslateMessage(msg);
}

BOOL COV4RaytraceManager::OnInitDialog() {
  OV4_TRACE();
  // The base class runs the data exchange that attaches the buttons, so it must come before any
  // icon is loaded into them.
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  RegisterEventSink(nullptr);
  m_render.LoadFromResourceIcon(139, 0, 0, TRUE);
  m_renderWindow.LoadFromResourceIcon(140, 0, 0, TRUE);
  m_radiosity.LoadFromResourceIcon(141, 0, 0, TRUE);
  m_stop.LoadFromResourceIcon(127, 0, 0, TRUE);
  m_print.LoadFromResourceIcon(250, 0, 0, TRUE);
  m_openInEditor.LoadFromResourceIcon(252, 16, 16, TRUE);
  m_zoomToFit.LoadFromResourceIcon(205, 0, 0, TRUE);
  m_zoom100.LoadFromResourceIcon(211, 0, 0, TRUE);
  m_save.LoadFromResourceIcon(251, 0, 0, TRUE);
  // The viewer button shows the library's picture until the file association gives it an icon.
  m_openInViewer.LoadFromResourceIcon(253, 0, 0, TRUE);
  SetViewerButtonIcon();
  CreateSectionHolder();
  // The list has to be filled before SetCurrentZoomLevel selects an entry in it.
  PopulateZoomCombo();
  SetCurrentZoomLevel();
  return TRUE;
}

void COV4RaytraceManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/Render_Manager/idh_manager_render")); }

void COV4RaytraceManager::CreateSectionHolder() {
  // Stays in force until the method returns, so it covers the creation of the holder and whatever
  // the holder creates with it.
  COV4ResourceOverride localized(true);
  m_pHolder = new COV4RaytraceManagerHolder;
  CRect client;
  GetClientRect(&client);
  client.top = kHolderTop;
  // A panel lower than the button rows gets an empty rectangle, not an inverted one: with a height
  // of 60, top and bottom both become 90.
  if (client.bottom < client.top) client.bottom = client.top;
  m_pHolder->Create(u"Raytrace Material Holdler", client, this);
}

void COV4RaytraceManager::PopulateZoomCombo() {
  m_zoom.ResetContent();
  // The table ends with a zero. An entry's position in the box is also its index in the table,
  // which OnSelchangeRaytraceZoom sends to the window, so the box must keep this order.
  for (int i = 0; g_nOV4RaytraceZoomLevels[i] != 0; ++i) {
    CString entry;
    entry.Format(u"%d%%", g_nOV4RaytraceZoomLevels[i]);
    m_zoom.AddString(entry);
  }
}

// ---- The file association's icon on the viewer button ---------------------------------------------

HICON OV4SmallIconFromLocation(const CNKTString& location) {
  if (location.IsEmpty()) return nullptr;
  COV4CommaDelimitedString fields(location.Wide());
  if (fields.GetCount() < 1) return nullptr;
  CNKTString file = fields.GetField(0), index = fields.GetField(1);
  if (index.IsEmpty()) index = u"0";
  // Blanks go first and quotes second, because the quotes are found only once they stand at the
  // very ends. A file field of "C:\My Apps\view.exe" in quotes becomes the plain path, inner blank
  // included.
  for (CNKTString* field : {&file, &index}) {
    field->TrimLeft();
    field->TrimRight();
    field->TrimLeft(u'"');
    field->TrimRight(u'"');
  }
  // A missing index has become 0, the first icon. A negative one is passed on unchanged, and
  // ExtractIconExW takes it as a resource id: -3 means resource 3.
  const int iconIndex = u16toi(index.Wide());

  const CNKTString folder = NKTGetFolder(file.Wide()), name = NKTGetFileName(file.Wide());
  if (name.IsEmpty()) return nullptr;
  CNKTString path = file;
  if (folder.IsEmpty()) {
    // A bare name is found where the system finds programs' files.
    const CNKTString extension = CNKTString(u".") + NKTGetFileExtension(name.Wide());
    WCHAR found[MAX_PATH] = {};
    if (SearchPathW(nullptr, name.Wide(), extension.Wide(), MAX_PATH, found, nullptr)) path = found;
  }
  // Folders and missing files end here. So does the location %1, with which a file type says that
  // each file is its own icon, as no file of that name is normally found.
  const DWORD attributes = GetFileAttributesW(path.Wide());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  HICON small = nullptr;
  if (ExtractIconExW(file.Wide(), iconIndex, nullptr, &small, 1) < 1) return nullptr;
  return small;
}

void COV4RaytraceManager::SetViewerButtonIcon() {
  CNKTRegistry registry;
  CNKTString className, location;
  // The default value of .bmp names the class whose icon is tried when the extension has none of
  // its own. Each failure below just returns and leaves the button with the picture it already
  // has.
  if (!registry.ReadString(HKEY_CLASSES_ROOT, u".bmp", u"", className)) return;
  if (!registry.ReadString(HKEY_CLASSES_ROOT, u".bmp\\DefaultIcon", u"", location) &&
      !registry.ReadString(HKEY_CLASSES_ROOT, className + u"\\DefaultIcon", u"", location))
    return;
  HICON small = OV4SmallIconFromLocation(location);
  if (!small) return;
  m_hViewerIcon = small;
  m_openInViewer.SetIcon(small);  // the button's own from now on
}

// ---- Sizing and enabling -----------------------------------------------------------------------

void COV4RaytraceManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  InternalOnSize(cx, cy);
}

void COV4RaytraceManager::InternalOnSize(int cx, int cy) {
  // Sizing can be asked for before the window exists.
  if (!m_hWnd) return;
  // Drawing is held back while the controls move, and the whole panel is painted once at the end.
  SendMessage(WM_SETREDRAW, FALSE);
  for (const Placement& p : kPlacements) {
    HWND control = ::GetDlgItem(m_hWnd, p.id);
    if (!control) continue;
    // Negative numbers count from the right edge: at a width of 300 the stop button lands at 300 -
    // 45 = 255 and the zoom box is 300 - 170 = 130 wide. At a width of 100 the box would come to
    // -70, so it is held at 0.
    const int x = p.x < 0 ? cx + p.x : p.x, w = std::max(0, p.w < 0 ? cx + p.w : p.w);
    ::SetWindowPos(control, nullptr, x, p.y, w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The first size messages arrive while the dialog is being created, before OnInitDialog has made
  // the holder.
  if (m_pHolder && m_pHolder->m_hWnd)
    m_pHolder->SetWindowPos(nullptr, 0, kHolderTop, cx, std::max(0, cy - kHolderTop), SWP_NOZORDER | SWP_NOACTIVATE);
  EnableDisableControls();
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  // A narrow panel keeps stop and save longest and loses the combo box first.
  for (const Placement& p : kPlacements)
    if (HWND control = ::GetDlgItem(m_hWnd, p.id)) ::ShowWindow(control, cx >= p.minWidth ? SW_SHOW : SW_HIDE);
}

COV4LayoutControl* COV4RaytraceManager::CurrentLayoutControl() {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  return g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
}

COV4RaytraceWindow* COV4RaytraceManager::CurrentRaytraceWindow() {
  COV4LayoutControl* control = CurrentLayoutControl();
  // The layout's view is used only if it really is a raytrace window. Callers must expect null,
  // also when no drawing is open.
  return control ? dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE)) : nullptr;
}

void COV4RaytraceManager::EnableDisableControls() {
  // During startup, and for a drawing not yet initialized, the controls keep the state they have;
  // a later notification brings them up to date.
  if (!m_hWnd || !g_pOV4 || !g_pOV4->IsOV4FullyStarted()) return;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (!doc || !g_pOV4->IsDocumentInitialized(doc)) return;
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(doc);
  if (!control) return;
  AcApDocument* renderingDoc = g_pOV4->GetCurrentlyRenderingDocument();
  // Any rendering blocks a new one in every drawing, but it can be stopped only from its own. If
  // drawing A renders and the user switches to B, both the render and the stop buttons are grey
  // there.
  const bool rendering = renderingDoc != nullptr, stoppable = renderingDoc == doc;
  COV4LayoutView* window = control->GetRaytraceView(TRUE);
  const bool empty = !window || window->IsEmpty();
  CMyOv3Toolkit* toolkit = g_pOV4->GetToolkitObject();
  COV4Doc* renderDoc = toolkit ? toolkit->SpecificAcadDoc(doc) : nullptr;
  const bool radiosity = renderDoc && renderDoc->RenderMethod() == 1;

  auto enable = [this](int id, bool on) {
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, on ? TRUE : FALSE);
  };
  enable(kRender, !rendering);
  enable(kRenderWindow, !rendering);
  enable(kRadiosity, radiosity && !rendering);
  enable(kStop, stoppable);
  // Saving, printing and opening need a finished image, so they wait for the end of the rendering.
  // Zooming needs only an image and stays possible while it is being drawn.
  for (int id : {kSave, kPrint, kOpenInEditor, kOpenInViewer}) enable(id, !empty && !rendering);
  for (int id : {kZoom100, kZoomCombo, kZoomToFit}) enable(id, !empty);
}

void COV4RaytraceManager::SetCurrentZoomLevel() {
  if (!m_zoom.m_hWnd || !CurrentLayoutControl()) return;
  COV4RaytraceWindow* window = CurrentRaytraceWindow();
  // With no raytrace window the box shows the 100% entry. Without a layout control the method has
  // already returned and the selection is unchanged.
  m_zoom.SetCurSel(window ? window->GetZoomIndex() : kOV4RaytraceZoom100);
}

void COV4RaytraceManager::ScrollToProgressSection() {
  if (!m_pHolder) return;
  m_pHolder->ScrollSectionIntoView(m_pHolder->SectionIndexOf(COV4RaytraceManagerHolder::kRenderingProgress));
}

// ---- Notifications ------------------------------------------------------------------------------

void COV4RaytraceManager::OnDocumentChange(AcApDocument*) {
  // Both the enabling and the zoom belong to the drawing, so a switch has to refresh both.
  EnableDisableControls();
  SetCurrentZoomLevel();
}
void COV4RaytraceManager::OnRenderingStarted(AcApDocument*) { EnableDisableControls(); }
void COV4RaytraceManager::OnRenderingEnded(AcApDocument*) { EnableDisableControls(); }
void COV4RaytraceManager::OnRaytraceSettingsChanged(AcApDocument*) { EnableDisableControls(); }
void COV4RaytraceManager::OnRaytraceProgress(UINT_PTR, LONG_PTR) { EnableDisableControls(); }
void COV4RaytraceManager::OnRaytraceDisplayChanged(AcApDocument*) { SetCurrentZoomLevel(); }

void COV4RaytraceManager::OnQuitWillStart() {
  // The server is called directly, since a command sent now might not run before the program
  // closes.
  if (COV4RenderingServer* server = g_pOV4 ? g_pOV4->GetRenderingServer() : nullptr) server->OnRtStop();
}

// ---- Buttons ------------------------------------------------------------------------------------

void COV4RaytraceManager::OnBnClickedRtStart() {
  // The trailing space ends the command. The modal setting chooses between two commands here, and
  // likewise for radiosity below.
  SendCommandToAcad(g_pOV4 && g_pOV4->ModalRendering() ? u"_.ov4_rtm " : u"_.ov4_rt ");
}

void COV4RaytraceManager::OnBnClickedRtStartWindow() { SendCommandToAcad(u"_.ov4_rtw "); }

void COV4RaytraceManager::OnBnClickedRtCalculateRadiosity() {
  SendCommandToAcad(g_pOV4 && g_pOV4->ModalRendering() ? u"_.ov4_radm " : u"_.ov4_rad ");
}

void COV4RaytraceManager::OnBnClickedRtStop() {
  if (!g_pOV4) return;
  // Set before either way of stopping is taken, so the flag already stands when the server or the
  // stop command acts.
  g_pOV4->SetRenderingTerminatedFlag(1);
  // A batch job or a render command pumping messages keeps typed commands from running: the
  // rendering is stopped here and now.
  if (g_pOV4->BatchJobRunning() || g_pOV4->IsRenderingInModalLoop()) {
    if (COV4RenderingServer* server = g_pOV4->GetRenderingServer()) server->OnRtStop();
    return;
  }
  SendCommandToAcad(u"_.ov4_stop ");
}

void COV4RaytraceManager::OnSave() {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  COV4View* view = manager && doc ? manager->GetViewForDocument(doc) : nullptr;
  COV4RaytraceWindow* window = CurrentRaytraceWindow();
  if (view && window) view->SaveRaytraceAs(window);
  // Called even when there was no view or window to save from, so each click ends the same way.
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

// The message map ties this handler to the print button.
void COV4RaytraceManager::OnPan() { run_command_handler(90075); }
void COV4RaytraceManager::OnBnClickedOpenInEditor() { run_command_handler(90076); }
void COV4RaytraceManager::OnBnClickedOpenInViewer() { run_command_handler(90077); }

void COV4RaytraceManager::OnRtZoomfs() {
  if (COV4RaytraceWindow* window = CurrentRaytraceWindow()) {
    // SendMessage returns only after the window has handled the zoom, so the level read next is
    // the new one. A posted message would leave the box showing the old level.
    window->SendMessage(OV4_WM_ZOOM100);
    SetCurrentZoomLevel();
  }
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void COV4RaytraceManager::OnRtZoomToFit() {
  if (COV4RaytraceWindow* window = CurrentRaytraceWindow()) {
    window->SendMessage(OV4_WM_ZOOMTOFIT);
    SetCurrentZoomLevel();
  }
  if (g_pOV4) g_pOV4->EndModelessHandler();
}

void COV4RaytraceManager::OnSelchangeRaytraceZoom() {
  // The position in the box is the zoom index, as PopulateZoomCombo fills it in table order.
  if (COV4RaytraceWindow* window = CurrentRaytraceWindow()) window->SendMessage(OV4_WM_ZOOM, WPARAM(m_zoom.GetCurSel()));
}

// ---- Context menu -------------------------------------------------------------------------------

void COV4RaytraceManager::OnContextMenu(CWnd* window, CPoint point) {
  if (!m_pHolder || !window) return;
  // Only clicks on the panel itself or on the holder open the menu; those coming from other child
  // windows are ignored.
  if (window->m_hWnd != m_hWnd && window->m_hWnd != m_pHolder->m_hWnd) return;
  DisplayContextMenu(point.x, point.y, this);
}

void COV4RaytraceManager::DisplayContextMenu(int x, int y, CWnd* window) {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (!manager || !doc) return;
  COV4View* view = manager->GetViewForDocument(doc);
  CMyOv3Toolkit* toolkit = g_pOV4->GetToolkitObject();
  COV4Doc* renderDoc = toolkit ? toolkit->SpecificAcadDoc(doc) : nullptr;
  // Everything the menu's states depend on must exist before it is built. A raytrace window is not
  // required: without one the zoom and save entries are greyed.
  if (!view || !renderDoc || !CurrentLayoutControl()) return;
  const bool raytracing = view->IsRaytracing() != 0;
  COV4RaytraceWindow* raytraceWindow = CurrentRaytraceWindow();
  const bool noImage = !raytraceWindow || raytraceWindow->IsEmpty();

  HMENU menu = CreatePopupMenu(), zoom = CreatePopupMenu();
  auto add = [](HMENU m, UINT_PTR id, int textId, bool grey) {
    AppendMenuW(m, MF_STRING | (grey ? MF_GRAYED : 0), id, text_of(textId));
  };
  for (int i = 0; g_nOV4RaytraceZoomLevels[i] != 0; ++i) {
    CString entry;
    entry.Format(u"%d%%", g_nOV4RaytraceZoomLevels[i]);
    // Each id is kMenuZoomFirst plus the table index, so the index is recovered below by
    // subtraction: the third level has kMenuZoomFirst + 2 and sends 2.
    AppendMenuW(zoom, MF_STRING, UINT_PTR(kMenuZoomFirst + i), entry);
  }
  if (raytraceWindow)
    CheckMenuRadioItem(zoom, kMenuZoomFirst, kMenuZoomFirst + kOV4RaytraceZoomCount - 1,
                       UINT(kMenuZoomFirst + raytraceWindow->GetZoomIndex()), MF_BYCOMMAND);
  add(menu, kMenuRender, 5600, raytracing);
  add(menu, kMenuRenderWindow, 5601, raytracing);
  add(menu, kMenuRadiosity, 5602, renderDoc->RenderMethod() != 1 || raytracing);
  add(menu, kMenuStop, 5603, !raytracing);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Attaching the submenu hands it over to the main menu, so it needs no destroying of its own.
  AppendMenuW(menu, MF_POPUP | (noImage ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(zoom), text_of(5654));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(menu, kMenuSettings, 5605, raytracing);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(menu, kMenuSave, 5604, noImage || raytracing);

  HWND owner = m_hWnd ? m_hWnd : window ? window->GetSafeHwnd() : nullptr;
  // The choice comes back as the return value and no command message is sent, so the switch below
  // is the one place where it is carried out. A menu closed without a choice gives 0.
  const int command = owner ? int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr)) : 0;
  DestroyMenu(menu);  // with its zoom submenu

  switch (command) {
    case kMenuRender: OnBnClickedRtStart(); break;
    case kMenuRenderWindow: OnBnClickedRtStartWindow(); break;
    case kMenuRadiosity: OnBnClickedRtCalculateRadiosity(); break;
    case kMenuStop: OnBnClickedRtStop(); break;
    case kMenuSave: OnSave(); break;
    case kMenuSettings: SendCommandToAcad(u"_.ov4_rendersettings "); break;
    default:
      if (command >= kMenuZoomFirst) {
        // Looked up again: the menu's time may have changed the drawing's windows.
        if (COV4RaytraceWindow* w = CurrentRaytraceWindow()) w->SendMessage(OV4_WM_ZOOM, WPARAM(command - kMenuZoomFirst));
        // Read back from the window, so the box shows the level actually in force.
        SetCurrentZoomLevel();
      }
      break;
  }
}

BEGIN_MESSAGE_MAP(COV4RaytraceManager, COV4Docker)
  ON_WM_SIZE()
  ON_WM_CREATE()
  ON_BN_CLICKED(COV4RaytraceManager::kRender, OnBnClickedRtStart)
  ON_BN_CLICKED(COV4RaytraceManager::kStop, OnBnClickedRtStop)
  ON_BN_CLICKED(COV4RaytraceManager::kSave, OnSave)
  ON_BN_CLICKED(COV4RaytraceManager::kPrint, OnPan)
  ON_BN_CLICKED(COV4RaytraceManager::kZoom100, OnRtZoomfs)
  ON_BN_CLICKED(COV4RaytraceManager::kZoomToFit, OnRtZoomToFit)
  ON_BN_CLICKED(COV4RaytraceManager::kOpenInEditor, OnBnClickedOpenInEditor)
  ON_BN_CLICKED(COV4RaytraceManager::kOpenInViewer, OnBnClickedOpenInViewer)
  ON_BN_CLICKED(COV4RaytraceManager::kRadiosity, OnBnClickedRtCalculateRadiosity)
  ON_BN_CLICKED(COV4RaytraceManager::kRenderWindow, OnBnClickedRtStartWindow)
  ON_WM_ERASEBKGND()
  ON_WM_RBUTTONUP()
  ON_CONTROL(CBN_SELCHANGE, COV4RaytraceManager::kZoomCombo, OnSelchangeRaytraceZoom)
  ON_WM_CONTEXTMENU()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()
