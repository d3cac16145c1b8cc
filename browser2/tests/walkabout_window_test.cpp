// The walkabout window over the sample drawing open in the CAD stand-in, its model loaded: drags
// of the three buttons and the wheel move the view as the panel's modes say, the step period
// follows the step's time, a right click without movement opens the panel's menu, the render
// window is picked with ordered corners and every way out of the pick ends it, and a drag whose
// capture is taken away leaves no lock and no timer. The OpenGL frame keeps the rendering's aspect.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4RenderPreviewManager.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <browser2/OV4View.h>
#include <browser2/OV4Viewers.h>

#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "scene_fixture.h"

#include "ov3objects/utility.h"

#include "ov_test_programs.h"

#include <win32/clock.h>
#include <win32/user_script.h>

#include <cmath>
#include <cstdio>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

class TestWindow : public COV4RenderPreviewWindow {
 public:
  TestWindow(AcApDocument* doc, COV4View* view) : COV4RenderPreviewWindow(doc), m_view(view) {}
  COV4View* m_view;

 protected:
  COV4View* DocumentView() override { return m_view; }
};

struct Camera {
  double eye[3], direction[3], lens;
};

class WalkaboutWindow : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    scenetest::SceneObjects::SetUp();
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    app = std::make_unique<ov4test::AppObject>(
        std::vector<std::pair<int, std::u16string>>{{20020, u"Pick the window"}, {20021, u"or Enter to keep"}});
    // The drawing's storage object and the camera entity, as the plug-in registers them.
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(rdoc, nullptr);
    ASSERT_EQ(rdoc->LoadModel(nullptr, nullptr, 0), 1);
    // The walkabout manager panel, whose modes steer the drags and whose menu a still right click
    // opens.
    panel = dynamic_cast<COV4RenderPreviewManager*>(g_pOV4->GetDockerManager()->GetDocker(9));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(OV4GetWalkaboutPanel(), static_cast<IOV4WalkaboutPanel*>(panel));
    ASSERT_TRUE(dock.CreateEx(0, nullptr, u"dock", WS_POPUP, CRect(0, 0, 300, 500), nullptr, 0));
    ASSERT_TRUE(panel->Create(OV4_RENDER_PREVIEW_MANAGER_TEMPLATE, &dock));
    storage(TRUE);
    view = std::make_unique<COV4View>(drawing, rdoc, u"Main");
    view->m_modelLoaded = 1;
    twin = std::make_unique<COV4View>(drawing, rdoc, u"Twin");
    resolution(640, 480);
    window = std::make_unique<TestWindow>(drawing, view.get());
    ASSERT_TRUE(window->EnsureCreated());
    for (HWND w = window->m_hWnd; w; w = GetParent(w)) ShowWindow(w, SW_SHOW);
    // Above the drawing view, in the frame that has the user's input, as the layout control shows it.
    SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(top());
    const RECT client{0, 0, 400, 300};
    window->UpdateOV4View(&client);
    // A camera looking at the origin from a distance, so that orbits and dollies move it.
    view->SetEyePoint(30.0, -40.0, 10.0);
    view->SetTarget(0.0, 0.0, 2.0);
    ovw::script_clear();
  }
  void TearDown() override {
    window.reset();
    twin.reset();
    view.reset();
    if (panel && panel->m_hWnd) panel->DestroyWindow();
    dock.DestroyWindow();
    app.reset();
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }
  // The drawing's storage object; the caller's to close.
  COV4DocumentStorage* storage(BOOL create = FALSE) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, create);
    if (create && s) s->close();
    return create ? nullptr : s;
  }
  Camera camera(COV4View& v) {
    Camera c{};
    v.EyePoint(c.eye);
    v.ViewDirection(c.direction);
    c.lens = v.LensLength();
    return c;
  }
  void expect_same(COV4View& a, COV4View& b) {
    const Camera x = camera(a), y = camera(b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(x.eye[i], y.eye[i], 1e-9) << i;
      EXPECT_NEAR(x.direction[i], y.direction[i], 1e-9) << i;
    }
    EXPECT_NEAR(x.lens, y.lens, 1e-9);
  }
  // The twin takes the view's camera and target, to be moved by the calls expected of the window.
  void sync() {
    twin->CopyFromView(view.get());
    double target[3];
    view->Target(target);
    twin->SetTarget(target);
  }
  // The drawing's resolution and whether it renders into the viewport, which the window reads through the view.
  void resolution(int w, int h, BOOL viewport = FALSE) {
    view->SetResolution(w, h);
    view->SetRenderToViewport(viewport);
    view->SaveCurrentRaytraceSettings();
  }
  // The display window's centre on the screen.
  POINT centre() {
    RECT r{};
    GetWindowRect(window->GetDisplayWindow()->m_hWnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  HWND top() { return GetAncestor(window->m_hWnd, GA_ROOT); }
  void run() {
    while (ovw::script_modal_idle(top())) pump();
    pump();
  }
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // A message as the display window gets it from the platform, at a screen point.
  void to_display(UINT message, POINT screen, WPARAM wParam = 0) {
    SetCursorPos(screen.x, screen.y);
    POINT p = screen;
    ScreenToClient(window->GetDisplayWindow()->m_hWnd, &p);
    SendMessageW(window->GetDisplayWindow()->m_hWnd, message, wParam, MAKELPARAM(p.x, p.y));
  }
  // One movement step: the step timer comes due.
  void step() {
    ovw::clock_advance(uint64_t(window ? window->StepPeriod() : 100) + 1);
    pump();
  }

  // The panel's modes, as its toggle buttons set them.
  void modes(int orbit, int pan) {
    if (panel->OrbitMode() != orbit) panel->OnButtonWalkaboutMotiontype();
    if (panel->PanMode() != pan) panel->OnButtonPanzoom();
  }

  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  COV4RenderPreviewManager* panel = nullptr;
  CWnd dock;
  std::unique_ptr<ov4test::AppObject> app;
  std::unique_ptr<COV4View> view, twin;
  std::unique_ptr<TestWindow> window;
};

// A left drag in orbit mode: 10 pixels left in one step orbits by 2 degrees, with Shift by 4, with
// Ctrl by 1; in walk mode the turn ignores the keys and the tilt does not.
TEST_F(WalkaboutWindow, LeftDragsOrbitAndWalkByTheSpeedFactor) {
  struct Case {
    int orbit;
    unsigned keys;
    int dx, dy;
    double first, second;  // the amounts the view is given
  } cases[] = {
      {1, 0, -10, 0, 2.0, 0.0},
      {1, ovw::PointerShift, -10, 0, 4.0, 0.0},
      {1, ovw::PointerControl, -10, 0, 1.0, 0.0},
      {1, 0, 0, 15, 0.0, -3.0},
      {0, ovw::PointerShift, -10, -10, -2.0, -4.0},
      {0, ovw::PointerControl, 5, 20, 1.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orbit << " " << c.keys << " " << c.dx << "," << c.dy);
    modes(c.orbit, 1);
    sync();
    const POINT p = centre();
    ovw::script_pointer_press(ovw::at_screen(p.x, p.y), ovw::PointerButton::Left, c.keys);
    ovw::script_pointer_move(ovw::at_screen(p.x + c.dx, p.y + c.dy), c.keys);
    run();
    EXPECT_EQ(window->ActiveButton(), 0);
    EXPECT_TRUE(window->HoldsDocumentLock());
    step();
    ovw::script_pointer_release(ovw::at_screen(p.x + c.dx, p.y + c.dy));
    run();
    if (c.orbit) {
      twin->OrbitLeftRight(c.first);
      twin->OrbitUnderOver(c.second);
    } else {
      twin->WalkLookLeftRight(c.first);
      twin->WalkLookUpDown(c.second);
    }
    expect_same(*view, *twin);
    EXPECT_EQ(window->ActiveButton(), 255);
    EXPECT_FALSE(window->HoldsDocumentLock());
  }
}

// A middle drag dollies by 1 - dy / 200, clamped to 0.1 .. 10; the wheel dollies 0.94 a notch
// away from the user and 1.06 back, or walks by the stored step in walk mode.
TEST_F(WalkaboutWindow, MiddleDragsAndTheWheelDollyWithinTheClamp) {
  struct Case {
    int orbit;
    int dy;  // pixels down; 0: a wheel notch instead
    int wheel;
    double factor;
  } cases[] = {{1, 2000, 0, 10.0}, {1, -20, 0, 0.9}, {1, -1000, 0, 0.1}, {1, 0, 120, 0.94}, {1, 0, -120, 1.06}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dy << " " << c.wheel);
    modes(c.orbit, 1);
    sync();
    const POINT p = centre();
    if (c.wheel) {
      to_display(WM_MOUSEWHEEL, p, WPARAM(DWORD(WORD(short(c.wheel))) << 16));
    } else {
      to_display(WM_MBUTTONDOWN, p, MK_MBUTTON);
      to_display(WM_MOUSEMOVE, {p.x, p.y + c.dy}, MK_MBUTTON);
      step();
      to_display(WM_MBUTTONUP, {p.x, p.y + c.dy});
    }
    twin->DollyInOut(c.factor);
    expect_same(*view, *twin);
  }
  // Walk mode: the wheel walks the stored step, forwards away from the user.
  modes(0, 1);
  COV4DocumentStorage* s = storage();
  ASSERT_NE(s, nullptr);
  const double walk = s->GetWalk();
  s->close();
  sync();
  to_display(WM_MOUSEWHEEL, centre(), WPARAM(DWORD(WORD(short(-120))) << 16));
  twin->WalkForwardsBackwards(-walk);
  expect_same(*view, *twin);
}

// A right drag pans by the stored multiplier in pan mode and zooms by dy / 5 in zoom mode; a right
// click without movement opens the panel's menu at the screen point, a one-pixel move does not.
TEST_F(WalkaboutWindow, RightDragsPanOrZoomAndAStillClickOpensTheMenu) {
  COV4DocumentStorage* s = storage();
  ASSERT_NE(s, nullptr);
  const double pan = s->GetPanMultiplier();
  s->close();
  const POINT p = centre();
  for (int panning : {1, 0}) {
    modes(1, panning);
    sync();
    ovw::script_pointer_press(ovw::at_screen(p.x, p.y), ovw::PointerButton::Right);
    ovw::script_pointer_move(ovw::at_screen(p.x + 4, p.y - 10));
    run();
    step();
    ovw::script_pointer_release(ovw::at_screen(p.x + 4, p.y - 10), ovw::PointerButton::Right);
    run();
    if (panning) {
      twin->PanLeftRight(-4 * pan * 0.01);
      twin->PanUpDown(-10 * pan * 0.01);
    } else {
      twin->Zoom(2.0);
    }
    expect_same(*view, *twin);
  }
  // A still right click opens the panel's menu: the pick chosen there (zoom mode) is carried out.
  modes(1, 1);
  ovw::script_menu_pick(COV4RenderPreviewManager::kMenuZoom);
  ovw::script_pointer_press(ovw::at_screen(p.x, p.y), ovw::PointerButton::Right);
  ovw::script_pointer_release(ovw::at_screen(p.x + 1, p.y), ovw::PointerButton::Right);
  run();
  EXPECT_EQ(panel->PanMode(), 1);  // moved by a pixel: no menu
  ovw::script_pointer_click(ovw::at_screen(p.x, p.y), ovw::PointerButton::Right);
  run();
  EXPECT_EQ(panel->PanMode(), 0);
  // Without a loaded model the still click opens it too.
  view->m_modelLoaded = 0;
  ovw::script_menu_pick(COV4RenderPreviewManager::kMenuPan);
  ovw::script_pointer_click(ovw::at_screen(p.x, p.y), ovw::PointerButton::Right);
  run();
  EXPECT_EQ(panel->PanMode(), 1);
}

// The step period is the first of the table above the step's time, 1000 from 750 ms on.
TEST_F(WalkaboutWindow, StepPeriodFollowsTheStepsTime) {
  const std::pair<int, int> cases[] = {{19, 20}, {20, 25}, {99, 100}, {749, 750}, {750, 1000}, {800, 1000}, {0, 20}};
  for (auto [ms, period] : cases) {
    window->AdjustFrameRate(ms);
    EXPECT_EQ(window->StepPeriod(), period) << ms;
  }
}

// A drag whose capture is taken away ends as a button-up would: no timer, no lock, idle.
TEST_F(WalkaboutWindow, ADragWhoseCaptureIsTakenEndsWithoutLockOrTimer) {
  const POINT p = centre();
  ovw::script_pointer_press(ovw::at_screen(p.x, p.y));
  run();
  ASSERT_EQ(window->ActiveButton(), 0);
  ASSERT_EQ(CAcadDocLock::LockedDocumentCount(), 1);
  ovw::script_pointer_capture_lost();
  run();
  EXPECT_EQ(window->ActiveButton(), 255);
  EXPECT_FALSE(window->HoldsDocumentLock());
  EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 0);
  // No step comes any more: a later move and wait leave the view alone.
  sync();
  to_display(WM_MOUSEMOVE, {p.x - 50, p.y});
  step();
  expect_same(*view, *twin);
  // The hand lets go at last: the button comes up where no drag is left to end.
  ovw::script_pointer_release(ovw::at_screen(p.x - 50, p.y));
  run();
  EXPECT_EQ(window->ActiveButton(), 255);
}

// Destroying the window mid-drag leaves no lock behind.
TEST_F(WalkaboutWindow, DestroyedMidDragLeavesNothingHeld) {
  const POINT p = centre();
  to_display(WM_LBUTTONDOWN, p, MK_LBUTTON);
  ASSERT_EQ(window->ActiveButton(), 0);
  window.reset();
  EXPECT_EQ(CAcadDocLock::LockedDocumentCount(), 0);
  step();
}

// The display window keeps the rendering's aspect, centred; rendering into the viewport it fills
// the window.
TEST_F(WalkaboutWindow, TheDisplayKeepsTheRenderingsAspect) {
  RECT client{};
  GetClientRect(window->m_hWnd, &client);
  const int W = client.right, H = client.bottom;
  ASSERT_GT(W, H);  // the frame is wider than high
  RECT r{};
  const struct {
    int w, h;
    RECT expected;
  } cases[] = {
      {W * 2, H * 2, {0, 0, W, H}},
      {2 * H, H / 2, {0, (H - int(W / 4.0)) / 2, W, (H - int(W / 4.0)) / 2 + int(W / 4.0)}},
      {300, 600, {(W - int(0.5 * H)) / 2, 0, (W - int(0.5 * H)) / 2 + int(0.5 * H), H}},
  };
  for (const auto& c : cases) {
    resolution(c.w, c.h);
    window->GetOpenGLWindowRect(&r);
    EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h;
  }
  // Shown, the display window takes that place.
  window->UpdateOV4View(nullptr);
  RECT placed{};
  GetWindowRect(window->GetDisplayWindow()->m_hWnd, &placed);
  MapWindowPoints(nullptr, window->m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, r.left);
  EXPECT_EQ(placed.right, r.right);
  // Rendering into the viewport, the display fills the window.
  resolution(300, 600, TRUE);
  window->GetOpenGLWindowRect(&r);
  EXPECT_EQ(r.right - r.left, W);
  EXPECT_EQ(r.bottom - r.top, H);
}

}  // namespace

namespace {

class WalkaboutPick : public WalkaboutWindow {
 protected:
  void stored(double l, double t, double r, double b) {
    CAcadDocLock lock(drawing);
    COV4DocumentStorage* s = storage();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetRenderWindow(l, t, r, b);
    s->close();
  }
  std::array<double, 4> stored() {
    std::array<double, 4> f{};
    COV4DocumentStorage* s = storage();
    if (!s) return f;
    s->GetRenderWindow(&f[0], &f[1], &f[2], &f[3]);
    s->close();
    return f;
  }
  void key_up(int vk) { PostMessageW(window->m_hWnd, WM_KEYUP, WPARAM(vk), 0); }
  void left_up(int x, int y) { PostMessageW(window->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
};

// Corners picked from bottom right to top left are stored ordered, as fractions of the display.
TEST_F(WalkaboutPick, CornersAreStoredOrderedAsFractions) {
  stored(0, 0, 0, 0);
  RECT d{};
  GetClientRect(window->GetDisplayWindow()->m_hWnd, &d);
  left_up(300, 240);
  left_up(100, 60);
  EXPECT_TRUE(window->PickRenderWindow());
  const double W = d.right, H = d.bottom;
  EXPECT_EQ(stored(), (std::array<double, 4>{100 / W, 60 / H, 300 / W, 240 / H}));
  EXPECT_FALSE(window->IsPickingRenderWindow());
  EXPECT_EQ(window->PickState(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Escape stores nothing and answers FALSE; Enter keeps an offered window (TRUE) and without one
// cancels (FALSE); the application's quit ends the pick FALSE and is handed on.
TEST_F(WalkaboutPick, KeysAndTheQuitEndThePickWithoutStoring) {
  const std::array<double, 4> offered{0.1, 0.2, 0.3, 0.4}, none{0, 0, 0, 0};
  struct Case {
    std::array<double, 4> before;
    int key;  // 0: WM_QUIT
    BOOL result;
  } cases[] = {{offered, VK_ESCAPE, FALSE}, {offered, VK_RETURN, TRUE}, {none, VK_RETURN, FALSE},
               {none, VK_ESCAPE, FALSE}, {offered, 0, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.before[2]);
    stored(c.before[0], c.before[1], c.before[2], c.before[3]);
    left_up(300, 240);  // one corner only
    if (c.key)
      key_up(c.key);
    else
      PostQuitMessage(3);
    EXPECT_EQ(window->PickRenderWindow(), c.result);
    EXPECT_EQ(stored(), c.before);
    EXPECT_FALSE(window->IsPickingRenderWindow());
    if (!c.key) {
      MSG msg{};
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
      EXPECT_EQ(msg.wParam, WPARAM(3));
    }
  }
}

// Deleting the window (as closing the drawing does) or losing the display window during the pick
// ends it with FALSE without touching the window again (AddressSanitizer watches).
TEST_F(WalkaboutPick, TheWindowOrItsDisplayGoingEndsThePick) {
  static TestWindow* doomed = nullptr;
  static HWND display = nullptr;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP) {
      delete doomed;
      doomed = nullptr;
      return 0;
    }
    if (m == WM_APP + 1) {
      DestroyWindow(display);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"WalkaboutWindowKiller";
  RegisterClassW(&wc);
  HWND killer = CreateWindowExW(0, u"WalkaboutWindowKiller", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(killer, nullptr);
  stored(0.1, 0.1, 0.9, 0.9);

  display = window->GetDisplayWindow()->m_hWnd;
  PostMessageW(killer, WM_APP + 1, 0, 0);
  EXPECT_FALSE(window->PickRenderWindow());
  EXPECT_FALSE(IsWindow(display));
  EXPECT_EQ(stored(), (std::array<double, 4>{0.1, 0.1, 0.9, 0.9}));

  // That window has no display left to pick on: the next pick runs on a fresh one.
  window.reset();
  doomed = new TestWindow(drawing, view.get());
  ASSERT_TRUE(doomed->EnsureCreated());
  ShowWindow(doomed->m_hWnd, SW_SHOW);
  const RECT client{0, 0, 400, 300};
  doomed->UpdateOV4View(&client);
  PostMessageW(killer, WM_APP, 0, 0);
  EXPECT_FALSE(doomed->PickRenderWindow());
  EXPECT_EQ(doomed, nullptr);
  DestroyWindow(killer);
}

// The rubber band is drawn with R2_NOTXORPEN: drawn twice, the pixels are as before.
TEST_F(WalkaboutPick, TheRubberBandDrawnTwiceLeavesThePixels) {
  HWND display = window->GetDisplayWindow()->m_hWnd;
  HDC dc = GetDC(display);
  // The render window is empty at the start: the cross goes through (0, 0), its vertical line
  // through (0, 40).
  const COLORREF before = GetPixel(dc, 0, 40), aside = GetPixel(dc, 50, 40);
  window->DrawCurrentRenderWindow(TRUE);
  const COLORREF once = GetPixel(dc, 0, 40);
  window->DrawCurrentRenderWindow(TRUE);
  EXPECT_EQ(once, RGB(255 - GetRValue(before), 255 - GetGValue(before), 255 - GetBValue(before)));
  EXPECT_EQ(GetPixel(dc, 0, 40), before);
  EXPECT_EQ(GetPixel(dc, 50, 40), aside);
  ReleaseDC(display, dc);
}

}  // namespace

namespace {

// The loaded model drawn through OpenGL into the display window: the picture handed out for saving
// has the display's size, keeps the rendering's aspect, and is not the bare background.
TEST_F(WalkaboutWindow, TheOpenGLFrameShowsTheModelAtTheRenderingsAspect) {
  view->SetEyePoint(12.0, -16.0, 9.0);
  view->SetTarget(0.0, 0.0, 0.5);
  resolution(800, 400);
  window->UpdateOV4View(nullptr);
  std::unique_ptr<COv3DibSection> image(window->GetWalkaboutImage());
  ASSERT_NE(image, nullptr);
  RECT display{};
  GetClientRect(window->GetDisplayWindow()->m_hWnd, &display);
  EXPECT_EQ(display.right, 2 * display.bottom);
  EXPECT_GE(image->Width(), display.right);
  EXPECT_GE(image->Height(), display.bottom);
  // Rows of the drawn area: some pixel differs from the first one, the background's.
  const auto* bits = static_cast<const BYTE*>(image->Bits());
  const BYTE* first = bits + size_t(image->Linelen()) * size_t(display.bottom / 2);
  int differing = 0;
  for (int y = 1; y < display.bottom - 1; ++y)
    for (int x = 1; x < display.right - 1; ++x) {
      const BYTE* px = bits + size_t(y) * size_t(image->Linelen()) + size_t(x) * 3;
      if (px[0] != first[0] || px[1] != first[1] || px[2] != first[2]) ++differing;
    }
  EXPECT_GT(differing, display.right);
  // As a person sees the window: trimmed of the frame's border, what is left is the display at the
  // rendering's two to one.
  const std::string png = std::string(ov_test_sandbox()) + "/walkabout.png";
  ASSERT_TRUE(ovw::save_png(window->m_hWnd, png));
  int status = -1;
  const std::string trimmed = ov_test_exec({"convert", png, "-trim", "-format", "%w %h", "info:"}, &status);
  ASSERT_EQ(status, 0) << trimmed;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(trimmed.c_str(), "%d %d", &w, &h), 2) << trimmed;
  EXPECT_NEAR(double(w) / double(h), 2.0, 0.03) << trimmed;
  EXPECT_NEAR(w, display.right, 2) << trimmed;
}

}  // namespace

namespace {

struct ViewUpdates : IOV4EventSink {
  ViewUpdates() { RegisterEventSink(nullptr); }
  ~ViewUpdates() override { UnregisterEventSink(); }
  void OnWalkaboutViewUpdated(AcApDocument*) override { ++heard; }
  int heard = 0;
};

// Every half second a redrawn view is announced once; nothing is announced without a redraw, nor
// while a drawing renders.
TEST_F(WalkaboutWindow, ARedrawnViewIsAnnouncedOnceOnTheHalfSecond) {
  ViewUpdates updates;
  auto half_second = [&] {
    ovw::clock_advance(501);
    pump();
  };
  half_second();  // what the set-up drew
  updates.heard = 0;
  half_second();
  EXPECT_EQ(updates.heard, 0);
  window->RedrawDisplay();
  half_second();
  EXPECT_EQ(updates.heard, 1);
  half_second();
  EXPECT_EQ(updates.heard, 1);
  g_pOV4->SetCurrentlyRenderingDocument(drawing);
  window->RedrawDisplay();
  half_second();
  EXPECT_EQ(updates.heard, 1);
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  half_second();
  EXPECT_EQ(updates.heard, 2);
}

}  // namespace

namespace {

struct MeterReadings : IOV4EventSink {
  MeterReadings() { RegisterEventSink(nullptr); }
  ~MeterReadings() override { UnregisterEventSink(); }
  void OnLightingAnalysisMeterChanged(AcApDocument*, float value) override { values.push_back(value); }
  std::vector<float> values;
};

// With a radiosity solution the display modes 2 to 4 draw it through the radiosity display: its
// frame is not the bare background, and in the false-colour mode the lighting under the cursor is
// announced.
// The sample scene's radiosity solution, solved to its end, the window's messages pumped meanwhile.
// The model is loaded for it as the render command loads it, so that the drawing's view knows the
// method it was loaded with and a later look at the window does not load it again (which would drop
// the solution).
void solve_radiosity(AcApDocument* drawing, COV4Doc* rdoc, const std::function<void()>& pump) {
  rdoc->SetRenderMethod(1);
  ASSERT_EQ(g_pOV4->GetDocumentManager()->LoadModel(drawing, 1), 1);
  ASSERT_FALSE(g_pOV4->GetDocumentManager()->IsLoadModelRequired(drawing));
  ASSERT_EQ(rdoc->SetRadiositySteps(12), 1);
  // The solver's reports go nowhere; a solution drawn needs the callback it was solved with.
  ASSERT_EQ(rdoc->StartRadiosity(nullptr, [](_OV3_RAD_CB_INFO*) { return 1; }, nullptr, 0), 1);
  while (rdoc->IsCalculatingRadiosity()) {
    HANDLE event = rdoc->Data()->radiosity_event;
    MsgWaitForMultipleObjects(event ? 1 : 0, &event, FALSE, INFINITE, QS_ALLINPUT);
    pump();
  }
  ASSERT_GT(rdoc->RadiosityModelExists(), 0);
}

TEST_F(WalkaboutWindow, ARadiositySolutionIsDrawnAndProbed) {
  ASSERT_NO_FATAL_FAILURE(solve_radiosity(drawing, rdoc, [this] { pump(); }));
  {
    // A background the solution's colours stand out against.
    CAcadDocLock lock(drawing);
    COV4DocumentStorage* s = storage();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->SetWalkaboutBackgroundRed(40);
    s->SetWalkaboutBackgroundGreen(90);
    s->SetWalkaboutBackgroundBlue(200);
    s->close();
  }
  view->SetEyePoint(12.0, -16.0, 9.0);
  view->SetTarget(0.0, 0.0, 0.5);
  view->SetCurrentWalkaboutDisplayMode(2);
  window->UpdateOV4View(nullptr);
  std::unique_ptr<COv3DibSection> image(window->GetWalkaboutImage());
  ASSERT_NE(image, nullptr);
  const auto* bits = static_cast<const BYTE*>(image->Bits());
  // The lit box shows in its own colour (yellow: strong red, no blue), which neither the blue
  // background nor an unlit, black model has.
  int differing = 0, lit = 0;
  for (int y = 1; y < image->Height() - 1; ++y)
    for (int x = 1; x < image->Width() - 1; ++x) {
      const BYTE* px = bits + size_t(y) * size_t(image->Linelen()) + size_t(x) * 3;
      if (px[0] != bits[0] || px[1] != bits[1] || px[2] != bits[2]) ++differing;
      if (px[2] > 100) ++lit;
    }
  EXPECT_GT(differing, image->Width());
  EXPECT_GT(lit, image->Width());

  MeterReadings meter;
  const POINT p = centre();
  SetCursorPos(p.x, p.y);
  view->SetCurrentWalkaboutDisplayMode(4);
  window->RedrawDisplay();  // the change to the false-colour mode probes once
  ASSERT_EQ(meter.values.size(), 1u);
  EXPECT_GE(meter.values[0], 0.0f);
  to_display(WM_MOUSEMOVE, p);
  EXPECT_EQ(meter.values.size(), 2u);
  view->SetCurrentWalkaboutDisplayMode(2);
  to_display(WM_MOUSEMOVE, p);
  EXPECT_EQ(meter.values.size(), 2u);  // only the false-colour mode is probed
}

// The drawing's walkabout brightness lifts the colours as the OpenGL displays draw them: at 25 the
// frame is brighter than at 0, in the model display and in the display of the solved radiosity.
TEST_F(WalkaboutWindow, TheWalkaboutBrightnessBrightensTheDisplay) {
  view->SetEyePoint(12.0, -16.0, 9.0);
  view->SetTarget(0.0, 0.0, 0.5);
  view->SetCurrentWalkaboutDisplayMode(1);
  auto frame_sum = [&](int brightness) {
    {
      CAcadDocLock lock(drawing);
      COV4DocumentStorage* s = storage();
      EXPECT_NE(s, nullptr);
      if (!s) return 0.0;
      EXPECT_EQ(s->upgradeOpen(), Acad::eOk);
      s->SetWalkaboutBrightness(brightness);
      s->SetWalkaboutBackgroundRed(40);
      s->SetWalkaboutBackgroundGreen(90);
      s->SetWalkaboutBackgroundBlue(200);
      s->close();
    }
    window->UpdateOV4View(nullptr);
    window->RedrawDisplay();
    std::unique_ptr<COv3DibSection> image(window->GetWalkaboutImage());
    EXPECT_NE(image, nullptr);
    if (!image) return 0.0;
    const auto* bits = static_cast<const BYTE*>(image->Bits());
    double sum = 0;
    for (int y = 0; y < image->Height(); ++y)
      for (int x = 0; x < image->Width() * 3; ++x) sum += bits[size_t(y) * size_t(image->Linelen()) + size_t(x)];
    return sum;
  };
  const double plain = frame_sum(0), brighter = frame_sum(25);
  EXPECT_GT(brighter, plain * 1.01);  // most of the frame is the background, which stays

  ASSERT_NO_FATAL_FAILURE(solve_radiosity(drawing, rdoc, [this] { pump(); }));
  view->SetCurrentWalkaboutDisplayMode(2);
  const double solved = frame_sum(0), solved_brighter = frame_sum(25);
  EXPECT_GT(solved_brighter, solved * 1.01);
}

// A brightness of 25 multiplies every colour the caller hands in by 1.5, in the caller's array, before
// the base draws (which, without a window, draws nothing); a new radiosity viewer has the false-colour
// display off.
TEST(WalkaboutViewers, ColoursAreBrightenedInPlace) {
  double vertices[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const float start[3][3] = {{0.2f, 0.4f, 0.6f}, {0.1f, 0.3f, 0.5f}, {1.0f, 0.0f, 0.8f}};
  COV4RadiosityViewer radiosity;
  EXPECT_EQ(radiosity.PseudocolorDisplayMode(), 0);
  struct Case {
    int brightness;
    float factor;
  } cases[] = {{0, 1.0f}, {25, 1.5f}, {50, 2.0f}, {-50, 0.0f}};
  for (const Case& c : cases) {
    float colours[3][3];
    std::memcpy(colours, start, sizeof colours);
    radiosity.SetBrightness(c.brightness);
    radiosity.DisplayTriangle(vertices, colours);
    for (int v = 0; v < 3; ++v)
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(colours[v][k], start[v][k] * c.factor) << c.brightness;
  }
  COV4ModelViewer model;
  model.SetBrightness(25);
  float colours[3][3];
  std::memcpy(colours, start, sizeof colours);
  double normals[3][3] = {};
  model.DisplayTriangle(vertices, colours, normals, 0.0f, nullptr);
  EXPECT_FLOAT_EQ(colours[2][0], 1.5f);  // not clamped
  EXPECT_FLOAT_EQ(colours[0][1], 0.6f);
}

}  // namespace
