// The render manager panel over a drawing open in the CAD stand-in, with the application started:
// its place among the docking panels, the controls placed and shown by the panel's width, the
// enabling by the rendering state, the command texts its buttons send, the zoom of the drawing's
// raytrace window, its context menu and the viewer button's icon; and the rendering progress
// section below it counting the time left down while the drawing's view ray-traces.
#include <aced.h>
#include <browser2/FileMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceManager.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4View.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>

#include "ov3/document.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <win32/clock.h>
#include <win32/commctrl.h>
#include <win32/files.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {5600, u"Render"},          {5601, u"Render into a window"}, {5602, u"Calculate radiosity"},
    {5603, u"Stop"},            {5604, u"Save image..."},        {5605, u"Render settings..."},
    {5654, u"Zoom"},            {5690, u"Print the image"},      {20000, u"Estimating..."},
    {20001, u"Nothing renders"}, {20002, u"Ray tracing"},        {20003, u"Rendering"},
    {20005, u"Pass"},           {20010, u"Time left:"},          {20014, u"Rendering progress"}};

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

// The rendering server as the panel reaches it: it counts the stops.
class CountingServer : public COV4RenderingServer {
 public:
  void OnRtStop() override { ++stops; }
  int CurrentPass() override { return 2; }
  int stops = 0;
};

// Every command text that reaches the host's frame, as sent.
std::vector<std::u16string> g_sent;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK RecordingFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_sent.emplace_back(static_cast<const WCHAR*>(data->lpData));
    return TRUE;  // recorded, not run: the commands themselves are not under test here
  }
  return CallWindowProcW(g_frameProc, hwnd, message, wParam, lParam);
}

void pump(uint64_t ms) {
  ovw::clock_advance(ms);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// No file association for BMP files.
void forget_association() {
  for (const char16_t* key : {u".bmp\\DefaultIcon", u".bmp", u"Test.Picture\\DefaultIcon", u"Test.Picture"})
    RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
}

std::u16string text_of(CWnd* window) {
  CString t;
  window->GetWindowText(t);
  return std::u16string(LPCWSTR(t));
}

class RenderManagerPanel : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    scenetest::SceneObjects::SetUp();
    ovw::clock_set_test_mode(true);
    drawing = open();
    app = std::make_unique<ov4test::AppObject>(kStrings);
    const std::string icons = ov4test::host(ov4test::root_path(u"support\\libov4resources.so"));
    std::filesystem::create_directories(std::filesystem::path(icons).parent_path());
    // Put in place as a new file: the buttons of an earlier test's panels keep the library loaded.
    std::filesystem::copy_file(OV4_ICON_LIBRARY, icons + ".new", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(icons + ".new", icons);
    forget_association();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    g_pOV4->SetRenderingServer(&server);
    rdoc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(rdoc, nullptr);
    ASSERT_EQ(g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing), rdoc);
    view = g_pOV4->GetDocumentManager()->GetViewForDocument(drawing);
    ASSERT_NE(view, nullptr);
    frame = acedGetAcadFrame()->m_hWnd;
    g_sent.clear();
    g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingFrame)));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 700), nullptr, 0));
  }
  void TearDown() override {
    if (rdoc) rdoc->Data()->raytrace_thread = 0;
    panel.reset();
    parent.DestroyWindow();
    SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    g_pOV4->SetRenderingServer(nullptr);
    app.reset();
    ovw::script_clear();
    forget_association();
    scenetest::SceneObjects::TearDown();
  }
  COV4RaytraceManager& make(int width = 400, int height = 500) {
    panel = std::make_unique<COV4RaytraceManager>();
    EXPECT_TRUE(panel->Create(OV4_RAYTRACE_MANAGER_TEMPLATE, &parent));
    panel->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
    return *panel;
  }
  // The drawing's raytrace window, made, with an image of the view's size when asked for.
  COV4RaytraceWindow* raytrace_window(bool withImage) {
    COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
    control->EnsureRaytraceViewAvailable();
    auto* window = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE));
    EXPECT_NE(window, nullptr);
    if (window && withImage) {
      view->SetResolution(64, 48);
      window->OnNewRaytrace(view);
      EXPECT_FALSE(window->IsEmpty());
    }
    return window;
  }
  CWnd* item(int id) { return panel->GetDlgItem(id); }
  // The colour a button shows at its centre: its icon's, as the library's icons are squares of one
  // colour with a dark frame. The button is enabled first: a disabled one shows its icon embossed.
  COLORREF centre_colour(int id, bool enable = true) {
    CWnd* button = item(id);
    if (enable) button->EnableWindow(TRUE);
    button->Invalidate();
    button->UpdateWindow();
    CRect r;
    button->GetClientRect(&r);
    HDC dc = GetDC(button->m_hWnd);
    const COLORREF c = GetPixel(dc, r.Width() / 2, r.Height() / 2);
    ReleaseDC(button->m_hWnd, dc);
    return c;
  }
  // The text of a button's tooltip.
  std::u16string tooltip_of(int id) {
    for (HWND tip : ovw::user_find_windows({u"tooltips_class32", -1, u""})) {
      WCHAR text[80] = {};
      TOOLINFOW info{sizeof info, 0, item(id)->m_hWnd, 1, {}, nullptr, text, 0};
      if (SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info))) return text;
    }
    return {};
  }
  std::vector<int> shown() {
    std::vector<int> ids;
    for (int id : COV4RaytraceManager::kControlOrder)
      if (item(id)->GetStyle() & WS_VISIBLE) ids.push_back(id);
    return ids;
  }
  // A window's rectangle in the panel's client area: left, top, right, bottom.
  std::array<LONG, 4> placed(CWnd* window) {
    CRect r;
    window->GetWindowRect(&r);
    panel->ScreenToClient(&r);
    return {r.left, r.top, r.right, r.bottom};
  }
  std::array<LONG, 4> placed(int id) { return placed(item(id)); }

  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  COV4View* view = nullptr;
  CountingServer server;
  HWND frame = nullptr;
  CWnd parent;
  std::unique_ptr<COV4RaytraceManager> panel;
};

using P = COV4RaytraceManager;

TEST_F(RenderManagerPanel, ItIsTheDockingPanelsManagerOfKindEightForAllDrawings) {
  COV4Docker* docker = g_pOV4->GetDockerManager()->GetDocker(8);
  auto* manager = dynamic_cast<COV4RaytraceManager*>(docker);
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsDocumentIndependent());
  EXPECT_EQ(OV4GetRaytraceManagerPanel(), static_cast<IOV4RaytraceManagerPanel*>(manager));
  // The docking panel makes its window from the localized template, with the section holder.
  ASSERT_TRUE(g_pOV4->GetDockerManager()->OpenDocker(8, FALSE));
  ASSERT_NE(manager->m_hWnd, nullptr);
  ASSERT_NE(manager->GetSectionHolder(), nullptr);
  EXPECT_EQ(manager->GetSectionHolder()->GetSectionCount(), 5);
}

TEST_F(RenderManagerPanel, ControlsArePlacedByTheTableAndShownByTheWidth) {
  make(400, 500);
  const std::pair<int, std::array<LONG, 4>> places[] = {
      {P::kRender, {0, 6, 45, 51}},         {P::kRenderWindow, {47, 6, 92, 51}}, {P::kRadiosity, {95, 6, 140, 51}},
      {P::kStop, {355, 6, 400, 51}},        {P::kSave, {0, 60, 25, 85}},         {P::kPrint, {25, 60, 50, 85}},
      {P::kOpenInEditor, {50, 60, 75, 85}}, {P::kOpenInViewer, {75, 60, 100, 85}}, {P::kZoomToFit, {350, 60, 375, 85}},
      {P::kZoom100, {375, 60, 400, 85}}};
  for (const auto& [id, rect] : places) EXPECT_EQ(placed(id), rect) << id;
  EXPECT_EQ(placed(P::kZoomCombo)[0], 110);
  EXPECT_EQ(placed(P::kZoomCombo)[2], 340);
  EXPECT_EQ(placed(panel->GetSectionHolder()), (std::array<LONG, 4>{0, 90, 400, 500}));
  EXPECT_EQ(shown().size(), 11u);

  struct Case {
    int width;
    std::vector<int> shown;  // in binding order
  } cases[] = {
      {100, {P::kSave, P::kPrint, P::kZoom100, P::kStop, P::kRender, P::kZoomToFit}},
      {204, {P::kSave, P::kRadiosity, P::kPrint, P::kZoom100, P::kStop, P::kRenderWindow, P::kRender, P::kZoomToFit,
             P::kOpenInEditor, P::kOpenInViewer}},
      {39, {P::kSave}},
      {19, {}},
  };
  for (const Case& c : cases) {
    panel->SetWindowPos(nullptr, 0, 0, c.width, 300, SWP_NOZORDER);
    EXPECT_EQ(shown(), c.shown) << c.width;
  }
}

TEST_F(RenderManagerPanel, ButtonsShowTheLibrarysIconsAndTheirCaptionsTooltips) {
  make();
  // Each button shows its icon (139, 140, 141, 127, 250, 252, 205, 211, 251 and 253 of the library).
  const std::pair<int, COLORREF> images[] = {
      {P::kRender, RGB(0x30, 0xA0, 0x30)},    {P::kRenderWindow, RGB(0x30, 0xA0, 0xA0)},
      {P::kRadiosity, RGB(0xE0, 0xC0, 0x40)}, {P::kStop, RGB(0xC0, 0x30, 0x30)},
      {P::kPrint, RGB(0x90, 0x90, 0x90)},     {P::kOpenInEditor, RGB(0xD0, 0x70, 0xD0)},
      {P::kZoomToFit, RGB(0x60, 0x60, 0xC0)}, {P::kZoom100, RGB(0x80, 0x80, 0xE0)},
      {P::kSave, RGB(0x40, 0x70, 0xD0)},      {P::kOpenInViewer, RGB(0x70, 0xD0, 0x70)}};
  for (auto [id, colour] : images) EXPECT_EQ(centre_colour(id), colour) << id;
  item(P::kSave)->EnableWindow(FALSE);
  EXPECT_EQ(centre_colour(P::kSave, false), GetSysColor(COLOR_BTNSHADOW));  // embossed
  EXPECT_EQ(panel->Button(P::kOpenInEditor).IconSize().cx, 16);
  EXPECT_EQ(panel->Button(P::kRender).IconSize().cx, 0);
  EXPECT_EQ(tooltip_of(P::kRender), u"Render");
  EXPECT_EQ(tooltip_of(P::kSave), u"Save image...");
  EXPECT_EQ(tooltip_of(P::kPrint), u"Print the image");
  EXPECT_EQ(text_of(item(P::kSave)), u"");  // a picture, no caption

  // The zoom levels, 100 % chosen while the drawing has no raytrace window.
  CComboBox& combo = panel->ZoomCombo();
  ASSERT_EQ(combo.GetCount(), 19);
  CString first, last;
  combo.GetLBText(0, first);
  combo.GetLBText(18, last);
  EXPECT_EQ(first, CString(u"5%"));
  EXPECT_EQ(last, CString(u"1000%"));
  EXPECT_EQ(combo.GetCurSel(), 9);
}

// Every control over {idle, this drawing rendering, another drawing rendering} x {image, none} x
// {render method 0, 1}.
TEST_F(RenderManagerPanel, EnablingFollowsTheRenderingTheImageAndTheRenderMethod) {
  AcApDocument* other = open();
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(drawing), Acad::eOk);
  make();
  enum Who { Idle, This, Other };
  // First without a raytrace window, then with one that holds an image.
  for (bool image : {false, true}) {
    if (image) ASSERT_NE(raytrace_window(true), nullptr);
    for (Who who : {Idle, This, Other})
      for (int method : {0, 1}) {
        g_pOV4->SetCurrentlyRenderingDocument(nullptr);
        if (who != Idle) ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(who == This ? drawing : other));
        rdoc->SetRenderMethod(method);
        panel->OnRenderingStarted(drawing);
        const bool rendering = who != Idle;
        const std::pair<int, bool> expected[] = {
            {P::kRender, !rendering},
            {P::kRenderWindow, !rendering},
            {P::kRadiosity, method == 1 && !rendering},
            {P::kStop, who == This},
            {P::kSave, image && !rendering},
            {P::kPrint, image && !rendering},
            {P::kOpenInEditor, image && !rendering},
            {P::kOpenInViewer, image && !rendering},
            {P::kZoom100, image},
            {P::kZoomCombo, image},
            {P::kZoomToFit, image},
        };
        for (auto [id, on] : expected)
          EXPECT_EQ(item(id)->IsWindowEnabled() != FALSE, on) << "who " << who << " image " << image << " method "
                                                               << method << " control " << id;
      }
  }
  // A drawing the document manager does not know leaves every control as it was (render stays
  // disabled, though nothing renders now).
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(other), Acad::eOk);
  panel->EnableDisableControls();
  EXPECT_FALSE(item(P::kRender)->IsWindowEnabled());
}

TEST_F(RenderManagerPanel, ButtonsSendTheTypedCommandsAndStopTakesTheDirectRoadWhileRenderingPumps) {
  make();
  auto click = [&](int id) {
    g_sent.clear();
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)->m_hWnd));
    return g_sent;
  };
  using Sent = std::vector<std::u16string>;
  SetUserDWORDValue(u"UseModalRendering", 1);
  EXPECT_EQ(click(P::kRender), Sent{u"_.ov4_rtm "});
  EXPECT_EQ(click(P::kRadiosity), Sent{u"_.ov4_radm "});
  EXPECT_EQ(click(P::kRenderWindow), Sent{u"_.ov4_rtw "});
  SetUserDWORDValue(u"UseModalRendering", 0);
  EXPECT_EQ(click(P::kRender), Sent{u"_.ov4_rt "});
  EXPECT_EQ(click(P::kRadiosity), Sent{u"_.ov4_rad "});
  SetUserDWORDValue(u"UseModalRendering", 1);

  struct Case {
    const char* what;
    BOOL modalLoop, batch;
    Sent sent;
    int stops;
  } cases[] = {
      {"typed", FALSE, FALSE, {u"_.ov4_stop "}, 0},
      {"render command pumping", TRUE, FALSE, {}, 1},
      {"batch job", FALSE, TRUE, {}, 1},
  };
  for (const Case& c : cases) {
    server.stops = 0;
    g_pOV4->SetRenderingTerminatedFlag(FALSE);
    g_pOV4->SetRenderingInModalLoop(c.modalLoop);
    g_pOV4->SetBatchJobRunning(c.batch);
    EXPECT_EQ(click(P::kStop), c.sent) << c.what;
    EXPECT_EQ(server.stops, c.stops) << c.what;
    EXPECT_TRUE(g_pOV4->RenderingWasTerminated()) << c.what;
  }
  g_pOV4->SetRenderingInModalLoop(FALSE);
  g_pOV4->SetBatchJobRunning(FALSE);
  // The raytrace window's own stop road (a failed image) reaches the panel.
  server.stops = 0;
  g_pOV4->SetRenderingInModalLoop(TRUE);
  OV4GetRaytraceManagerPanel()->OnBnClickedRtStop();
  EXPECT_EQ(server.stops, 1);
  g_pOV4->SetRenderingInModalLoop(FALSE);
  // Quitting stops whatever renders.
  panel->OnQuitWillStart();
  EXPECT_EQ(server.stops, 2);
}

TEST_F(RenderManagerPanel, ZoomControlsSteerTheRaytraceWindowAndFollowIt) {
  make();
  COV4RaytraceWindow* window = raytrace_window(true);
  ASSERT_NE(window, nullptr);
  CComboBox& combo = panel->ZoomCombo();
  // Choosing entry 6 sends the window WM_USER + 5 with 6.
  combo.SetCurSel(6);
  panel->SendMessage(WM_COMMAND, MAKEWPARAM(P::kZoomCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
  EXPECT_EQ(window->GetZoomIndex(), 6);
  panel->SendMessage(WM_COMMAND, MAKEWPARAM(P::kZoom100, BN_CLICKED), reinterpret_cast<LPARAM>(item(P::kZoom100)->m_hWnd));
  EXPECT_EQ(window->GetZoomIndex(), 9);
  EXPECT_EQ(combo.GetCurSel(), 9);
  // The window zooms itself (a wheel turn): the combo box follows through the panel's interface.
  POINT at{10, 10};
  ClientToScreen(window->m_hWnd, &at);
  window->SendMessage(WM_MOUSEWHEEL, WPARAM(DWORD(WORD(short(120))) << 16),
                      LPARAM(DWORD(WORD(short(at.x))) | (DWORD(WORD(short(at.y))) << 16)));
  EXPECT_EQ(combo.GetCurSel(), window->GetZoomIndex());
  EXPECT_NE(window->GetZoomIndex(), 9);
  // Zoom to fit: the largest level up to 100 % at which 64 x 48 fits the window.
  panel->SendMessage(WM_COMMAND, MAKEWPARAM(P::kZoomToFit, BN_CLICKED), reinterpret_cast<LPARAM>(item(P::kZoomToFit)->m_hWnd));
  EXPECT_EQ(combo.GetCurSel(), window->GetZoomIndex());
}

TEST_F(RenderManagerPanel, TheContextMenuOffersWhatTheRenderingStateAllows) {
  make();
  COV4RaytraceWindow* window = raytrace_window(true);
  ASSERT_NE(window, nullptr);
  auto pick = [&](UINT_PTR id) {
    g_sent.clear();
    ovw::script_menu_pick(id);
    // A right click on the panel itself opens it; on one of its buttons it does not.
    POINT at{200, 300};
    panel->ClientToScreen(&at);
    panel->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->m_hWnd), MAKELPARAM(at.x, at.y));
    ovw::script_clear();
    return g_sent;
  };
  using Sent = std::vector<std::u16string>;
  SetUserDWORDValue(u"UseModalRendering", 1);
  rdoc->SetRenderMethod(0);
  EXPECT_EQ(pick(P::kMenuRender), Sent{u"_.ov4_rtm "});
  EXPECT_EQ(pick(P::kMenuSettings), Sent{u"_.ov4_rendersettings "});
  EXPECT_EQ(pick(P::kMenuRadiosity), Sent{});  // grey: the render method is not 1
  rdoc->SetRenderMethod(1);
  EXPECT_EQ(pick(P::kMenuRadiosity), Sent{u"_.ov4_radm "});
  EXPECT_EQ(pick(P::kMenuStop), Sent{});  // grey: nothing ray-traces
  pick(P::kMenuZoomFirst + 3);
  EXPECT_EQ(window->GetZoomIndex(), 3);
  EXPECT_EQ(panel->ZoomCombo().GetCurSel(), 3);

  // While the view ray-traces only stop is offered among the commands.
  rdoc->Data()->raytrace_thread = -1;
  ASSERT_TRUE(view->IsRaytracing());
  EXPECT_EQ(pick(P::kMenuRender), Sent{});
  EXPECT_EQ(pick(P::kMenuSettings), Sent{});
  EXPECT_EQ(pick(P::kMenuStop), Sent{u"_.ov4_stop "});
  rdoc->Data()->raytrace_thread = 0;

  // A click on a button is not the panel's.
  g_sent.clear();
  ovw::script_menu_pick(P::kMenuRender);
  panel->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(item(P::kRender)->m_hWnd), MAKELPARAM(10, 10));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(ovw::script_pending(), 1u);
  ovw::script_clear();
  // The raytrace window's right click opens the same menu.
  ovw::script_menu_pick(P::kMenuZoomFirst + 12);
  window->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(window->GetZoomIndex(), 12);
}

TEST_F(RenderManagerPanel, EnterAndEscapeLeaveThePanelOpenAndHelpShowsItsTopic) {
  make();
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  HELPINFO info{};
  info.cbSize = sizeof info;
  panel->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  const auto topics = ovacad_help_requests();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.back().topic, u"Managers/Render_Manager/idh_manager_render");

  for (int vk : {VK_RETURN, VK_ESCAPE}) {
    MSG key{item(P::kRender)->m_hWnd, WM_KEYDOWN, WPARAM(vk), 1, 0, {0, 0}};
    EXPECT_TRUE(AfxPreTranslateMessage(&key)) << vk;
    pump(0);
    EXPECT_TRUE(::IsWindow(panel->m_hWnd)) << vk;
    EXPECT_TRUE(panel->IsWindowVisible()) << vk;
  }
}

// The viewer button takes the small icon of the program that opens BMP files; every way the
// association can fail leaves it with its caption's picture.
TEST_F(RenderManagerPanel, TheViewerButtonShowsTheBmpAssociationsIcon) {
  // A copy of the icon library under a bare name in the current folder, found on the search path.
  WCHAR temp[MAX_PATH], saved[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string folder = std::u16string(temp) + u"ov_viewer_icon";
  CreateDirectoryW(folder.c_str(), nullptr);
  HMODULE icons = OV4LoadIconLibrary();
  ASSERT_NE(icons, nullptr);
  WCHAR library[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(icons, library, MAX_PATH), 0u);
  ASSERT_TRUE(CopyFileW(library, (folder + u"\\icons.dll").c_str(), FALSE));
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  // The caption's icon 253, the copy's fourth icon in id order (108) and its first (103).
  const COLORREF caption = RGB(0x70, 0xD0, 0x70), third = RGB(0x8E, 0x4F, 0x34), first = RGB(0x89, 0x36, 0x11);
  // The copy is a module of its own, with icons of its own.
  HMODULE copy = LoadLibraryW((folder + u"\\icons.dll").c_str());
  ASSERT_NE(copy, nullptr);

  const std::u16string folderLocation = folder + u",0";
  struct Case {
    const char* what;
    const char16_t* classIcon;  // "<class>\DefaultIcon", null for none
    const char16_t* ownIcon;    // ".bmp\DefaultIcon", null for none
    COLORREF shown;
  } cases[] = {
      {"bare file on the search path", u" \"icons.dll\" , 3", nullptr, third},
      {".bmp's own icon first", u"nothing.dll,0", u"icons.dll,3", third},
      {"no index is index 0", u"icons.dll", nullptr, first},
      {"missing file", u"\"nothing.dll\",3", nullptr, caption},
      {"empty text", u"", nullptr, caption},
      {"no field", u",,,", nullptr, caption},
      {"a folder", folderLocation.c_str(), nullptr, caption},
      {"no association", nullptr, nullptr, caption},
  };
  for (const Case& c : cases) {
    forget_association();
    CNKTRegistry r;
    if (c.classIcon) {
      r.WriteString(HKEY_CLASSES_ROOT, u".bmp", u"", u"Test.Picture");
      r.WriteString(HKEY_CLASSES_ROOT, u"Test.Picture\\DefaultIcon", u"", c.classIcon);
    }
    if (c.ownIcon) r.WriteString(HKEY_CLASSES_ROOT, u".bmp\\DefaultIcon", u"", c.ownIcon);
    make();
    EXPECT_EQ(centre_colour(P::kOpenInViewer), c.shown) << c.what;
    EXPECT_EQ(panel->GetViewerIcon() != nullptr, c.shown != caption) << c.what;
    panel.reset();
  }
  SetCurrentDirectoryW(saved);
  FreeLibrary(copy);
  DeleteFileW((folder + u"\\icons.dll").c_str());
  RemoveDirectoryW(folder.c_str());
  FreeLibrary(icons);
}

TEST_F(RenderManagerPanel, SaveAndPrintWorkOnTheRaytraceWindowsImage) {
  make();
  // Without a raytrace window nothing is asked.
  ovw::script_file_cancel();
  panel->OnSave();
  std::u16string path;
  bool cancel = false;
  EXPECT_TRUE(ovw::script_take_file_answer(path, cancel));
  raytrace_window(true);
  ovw::script_file_cancel();
  panel->OnSave();
  EXPECT_FALSE(ovw::script_take_file_answer(path, cancel));  // the save dialog took it
  ovw::script_print_cancel();
  panel->OnPan();
  ovw::PrintAnswer answer;
  EXPECT_FALSE(ovw::script_take_print_answer(answer));  // the print dialog took it
}

// ---- The rendering progress section under the panel -----------------------------------------------

class PanelProgress : public RenderManagerPanel {
 protected:
  COV4RaytraceManagerRenderingProgressSection* section() {
    COV4RaytraceManagerHolder* holder = panel->GetSectionHolder();
    const int index = holder->SectionIndexOf(COV4RaytraceManagerHolder::kRenderingProgress);
    return dynamic_cast<COV4RaytraceManagerRenderingProgressSection*>(holder->GetRecord(index)->section);
  }
  int progress_index() { return panel->GetSectionHolder()->SectionIndexOf(COV4RaytraceManagerHolder::kRenderingProgress); }
  std::u16string shows(int id) { return text_of(section()->GetDlgItem(id)); }
  static LONG_PTR bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return LONG_PTR(b);
  }
};

TEST_F(PanelProgress, TheTimeLeftCountsDownBetweenReportsWhileTheViewRayTraces) {
  make();
  ASSERT_NE(section(), nullptr);
  ASSERT_FALSE(panel->GetSectionHolder()->IsSectionExpanded(progress_index()));
  rdoc->Data()->raytrace_thread = -1;  // the view ray-traces as the core marks it
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  section()->OnRenderingStarted(drawing);
  EXPECT_TRUE(panel->GetSectionHolder()->IsSectionExpanded(progress_index()));
  // Timer 768 keeps the elapsed time running; nothing reported yet: the estimate is not there.
  pump(1000);
  EXPECT_EQ(shows(2681), u"0:00:00:01");
  EXPECT_EQ(shows(2650), u"Time left:");
  EXPECT_EQ(shows(2691), u"Estimating...");
  for (int i = 0; i < 198; ++i) pump(500);
  EXPECT_EQ(shows(2681), u"0:00:01:40");

  // Half done after 100 s: 200 s in all, so 100 s are left, and they count down at every tick.
  section()->OnRaytraceProgress(1, bits(0.5f));
  EXPECT_EQ(shows(2691), u"0:00:01:40");
  EXPECT_EQ(shows(2491), u"50% - Pass 2/3");
  pump(500);
  pump(500);
  EXPECT_EQ(shows(2681), u"0:00:01:41");
  EXPECT_EQ(shows(2691), u"0:00:01:39");
  for (int i = 0; i < 2 * 59; ++i) pump(500);
  EXPECT_EQ(shows(2691), u"0:00:00:40");
  for (int i = 0; i < 2 * 40; ++i) pump(500);
  EXPECT_EQ(shows(2681), u"0:00:03:20");
  EXPECT_EQ(shows(2691), u"0:00:00:00");
  for (int i = 0; i < 2 * 30; ++i) pump(500);
  EXPECT_EQ(shows(2691), u"0:00:00:00");  // and it stays there

  // A report below 2 % has no estimate.
  section()->OnRaytraceProgress(1, bits(0.01f));
  EXPECT_EQ(shows(2691), u"Estimating...");

  // Another drawing made current: the section keeps naming the one that renders.
  WCHAR name[MAX_PATH] = {};
  CFileMgr(drawing->fileName()).GetJustFileName(name);
  open();
  ASSERT_NE(curDoc(), drawing);
  section()->OnDocumentChange(curDoc());
  section()->OnRaytraceProgress(1, bits(0.25f));
  EXPECT_EQ(shows(2921), u"Ray tracing: " + std::u16string(name));
  EXPECT_TRUE(section()->GetDlgItem(2491)->IsWindowEnabled());
}

TEST_F(PanelProgress, DestroyingThePanelWhileTheTimerRunsAndTheSectionOpensIsClean) {
  make();
  rdoc->Data()->raytrace_thread = -1;
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  section()->OnRenderingStarted(drawing);
  COV4RaytraceManagerHolder* holder = panel->GetSectionHolder();
  holder->SendMessage(WM_TIMER, 1, 0);
  const auto* record = holder->GetRecord(progress_index());
  ASSERT_GT(record->currentHeight, 0);
  ASSERT_LT(record->currentHeight, record->fullHeight);  // still opening
  const HWND sectionWindow = section()->m_hWnd;
  panel.reset();
  EXPECT_FALSE(::IsWindow(sectionWindow));
  EXPECT_EQ(OV4GetRaytraceManagerPanel(), nullptr);
  pump(2000);  // the timers' messages, if any were left, find no window
}

}  // namespace
