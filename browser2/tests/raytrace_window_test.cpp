// The raytrace window over a drawing open in the CAD stand-in: a progressive rendering shown as
// the throttle lets it, with the post effects over the finished image; zoom, scroll and the wheel;
// reductions through the image-support library; picks and their ways out; printing on the virtual
// printer.
#include <OV4PostProcessPlugIn.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4PostEffectImage.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4View.h>
#include <nkt/registry.h>

#include "ov3objects/utility.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "scene_fixture.h"

#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

// A rendering's view whose display copy draws a fixed picture that is never white (so a printed
// page can be trimmed to it): red from the column, green from the row, blue 64.
class FakeView : public COV4View {
 public:
  using COV4View::COV4View;
  int DisplayInDibSection(COv3DibSection* dib, int displayFlags, int) override {
    ++copies;
    lastFlags = displayFlags;
    if (!dib) return 0;
    auto* bits = static_cast<BYTE*>(dib->Bits());
    for (int y = 0; y < dib->Height(); ++y)
      for (int x = 0; x < dib->Width(); ++x) {
        BYTE* p = bits + size_t(y) * size_t(dib->Linelen()) + size_t(x) * 3;
        p[0] = 64;
        p[1] = BYTE(y & 127);
        p[2] = BYTE(x & 127);
      }
    return 1;
  }
  int copies = 0;
  int lastFlags = -1;
};

class TestWindow : public COV4RaytraceWindow {
 public:
  TestWindow(AcApDocument* doc, COV4View* view) : COV4RaytraceWindow(doc), m_view(view) {}
  COV4View* m_view;

 protected:
  COV4View* DocumentView() override { return m_view; }
};

// The inverting effect and the host the effects are given.
const GUID kInvert = {0x6a1e0c55, 0x27d3, 0x4b8e, {0x9f, 0x10, 0x44, 0x5c, 0x21, 0x0b, 0x7e, 0x93}};
std::atomic<int> g_inversions{0};
class InvertEffect : public COV4PostEffectPlugIn {
 public:
  bool Init() override { return true; }
  bool GetName(WCHAR* buffer, ULONG capacity) override {
    lstrcpynW(buffer, u"Invert", int(capacity));
    return true;
  }
  bool GetGUID(GUID& id) override {
    id = kInvert;
    return true;
  }
  bool EnabledForCurrentImage() override { return true; }
  bool DisplayOptions(HWND) override { return false; }
  bool ProcessImage() override {
    ++g_inversions;
    unsigned char* bits = Bits();
    if (!bits) return false;
    for (ULONG y = 0; y < Height(); ++y)
      for (ULONG x = 0; x < Width() * 3; ++x) bits[y * LineLength() + x] = 255 - bits[y * LineLength() + x];
    return true;
  }
  bool ReadState(const void*, ULONG) override { return true; }
  bool WriteState(void*, ULONG& length) override {
    length = 0;
    return true;
  }
  void SetToDefault() override {}
};
class InvertFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new InvertEffect; }
};
InvertFactory g_invertFactory;

class Host : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return false; }
  bool ColorPickerUI(HWND, float*) override { return false; }
  double ParseNumber(const WCHAR*) override { return 0.0; }
  bool FormatNumber(double, WCHAR*, ULONG) override { return false; }
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override { return 1033; }
  bool ProvideHelp(const WCHAR*) override { return false; }
};

class RaytraceWindow : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    scenetest::SceneObjects::SetUp();
    drawing = open();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{{6009, u"No memory for the image"}},
                                               false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    g_pOV4->SetPostEffectHost(&host);
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    rdoc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(rdoc, nullptr);
    view = std::make_unique<FakeView>(drawing, rdoc, u"Main");
    window = std::make_unique<TestWindow>(drawing, view.get());
    ASSERT_TRUE(window->EnsureCreated());
    const RECT client{0, 0, 400, 300};
    window->UpdateOV4View(&client);
    // The window and the frames around it are on the screen, so that it paints.
    for (HWND w = window->m_hWnd; w; w = GetParent(w)) ShowWindow(w, SW_SHOW);
  }
  // The installation's image-support library: the tests' own.
  std::string install_image_support() {
    const std::string library = ov4test::host(ov4test::root_path(u"support\\libNKTImageSupport_mcl4.so"));
    std::filesystem::create_directories(std::filesystem::path(library).parent_path());
    std::filesystem::copy_file(TEST_IMAGE_SUPPORT, library, std::filesystem::copy_options::overwrite_existing);
    return library;
  }
  void TearDown() override {
    window.reset();
    view.reset();
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    app.reset();
    ovw::script_clear();
    scenetest::SceneObjects::TearDown();
  }
  void image(int w, int h) {
    view->SetResolution(w, h);
    window->OnNewRaytrace(view.get());
    ASSERT_NE(window->GetDIB(), nullptr);
  }
  SCROLLINFO bar(int which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(window->m_hWnd, which, &si);
    return si;
  }
  void wheel(POINT client, int delta) {
    POINT screen = client;
    ClientToScreen(window->m_hWnd, &screen);
    const WPARAM turn = WPARAM(DWORD(WORD(short(delta))) << 16);
    const LPARAM at = LPARAM(DWORD(WORD(short(screen.x))) | (DWORD(WORD(short(screen.y))) << 16));
    window->SendMessage(WM_MOUSEWHEEL, turn, at);
  }

  Host host;
  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* drawing = nullptr;
  COV4Doc* rdoc = nullptr;
  std::unique_ptr<FakeView> view;
  std::unique_ptr<TestWindow> window;
};

}  // namespace

// Codes 3, 1, 1, 2 of a rendering come from a worker thread and are broadcast on the main thread by
// the plug-in's hook as they are taken from the queue: the throttle of ten times the last copy skips
// an update 300 ms after the last one shown, draws one 301 ms after and never holds back the closing
// one, which runs the effect chain once over the copy.
TEST_F(RaytraceWindow, AProgressiveRenderingIsShownAsTheThrottleAllowsAndEndsWithTheEffects) {
  ASSERT_TRUE(window->GetPlugInManager()->EnablePlugIn(kInvert, true));
  SetUserDWORDValue(u"RaytraceUpdate", 0);
  SetUserDWORDValue(u"LastDisplayTime", 30);
  view->SetResolution(64, 48);
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  ovw::clock_set_test_mode(true);
  g_inversions = 0;

  struct Step {
    LONG_PTR code;
    unsigned waitMs;
    int copiesAfter;
  } steps[] = {{3, 301, 1}, {1, 300, 1}, {1, 1, 2}, {2, 0, 3}};
  const DWORD mainThread = GetCurrentThreadId();
  std::thread renderer([&] {
    for (const Step& s : steps)
      PostThreadMessageW(mainThread, 0xB00, reinterpret_cast<WPARAM>(view.get()), LPARAM(s.code));
  });
  for (const Step& s : steps) {
    MSG msg{};
    ovw::clock_advance(s.waitMs);
    // The plug-in's get-message hook broadcasts the message as it is taken.
    ASSERT_GT(GetMessageW(&msg, nullptr, 0xB00, 0xB00), 0);  // the rendering's messages only
    ASSERT_EQ(msg.message, 0xB00u);
    EXPECT_EQ(view->copies, s.copiesAfter) << "code " << s.code << " after " << s.waitMs << " ms";
  }
  renderer.join();
  ovw::clock_set_test_mode(false);
  EXPECT_EQ(view->lastFlags, 0);  // the closing copy draws no working row
  EXPECT_EQ(g_inversions.load(), 1);

  // The window's bitmap is the view's picture inverted, as the effects read it.
  COv3DibSection* dib = window->GetDIB();
  ASSERT_NE(dib, nullptr);
  ASSERT_EQ(dib->Width(), 64);
  ASSERT_EQ(dib->Height(), 48);
  COV4PostEffectImage* pixels = window->GetPostEffectImage();
  for (int y : {0, 17, 47})
    for (int x : {0, 33, 63}) {
      float r = 0, g = 0, b = 0;
      // The bitmap keeps its rows bottom up; the effects count them from the top.
      ASSERT_TRUE(pixels->GetDIBPixel(x, 47 - y, r, g, b));
      EXPECT_NEAR(r * 255.0f, 255 - (x & 127), 1.0f);
      EXPECT_NEAR(g * 255.0f, 255 - (y & 127), 1.0f);
      EXPECT_NEAR(b * 255.0f, 255 - 64, 1.0f);
    }
  float r, g, b;
  EXPECT_FALSE(pixels->GetDIBPixel(64, 0, r, g, b));

  // An update for a view that is no longer the drawing's is dropped without being looked at.
  FakeView gone(drawing, rdoc, u"Gone");
  gone.SetResolution(8, 8);
  g_pOV4->GetEventSinkManager()->OnRaytraceUpdate(reinterpret_cast<WPARAM>(&gone), 2);
  EXPECT_EQ(gone.copies, 0);
  EXPECT_EQ(window->GetDIB(), dib);

  // The same size keeps the image; another replaces it.
  g_pOV4->GetEventSinkManager()->OnRaytraceUpdate(reinterpret_cast<WPARAM>(view.get()), 2);
  EXPECT_EQ(window->GetDIB(), dib);
  view->SetResolution(32, 20);
  g_pOV4->GetEventSinkManager()->OnRaytraceUpdate(reinterpret_cast<WPARAM>(view.get()), 2);
  ASSERT_NE(window->GetDIB(), nullptr);
  EXPECT_EQ(window->GetDIB()->Width(), 32);
  EXPECT_EQ(window->GetDIB()->Height(), 20);
  EXPECT_FALSE(window->IsImageSaved());
}

// The raytrace layout made current again copies the view's image anew and runs the effects over
// it once; announcing it while it is current copies nothing more.
FakeView* g_layoutView = nullptr;
TEST_F(RaytraceWindow, TheImageIsCopiedAgainWhenTheRaytraceLayoutBecomesCurrent) {
  g_layoutView = view.get();
  COV4LayoutControl::RegisterLayoutViewFactory(
      OV4_VIEW_RAYTRACE, [](AcApDocument* doc) -> COV4LayoutView* { return new TestWindow(doc, g_layoutView); });
  auto control = std::make_unique<COV4LayoutControl>(drawing);
  COV4LayoutControl::RegisterLayoutViewFactory(OV4_VIEW_RAYTRACE, nullptr);
  ASSERT_EQ(control->CreateLayouts(), 1);
  control->OnLayoutWillChange(OV4_VIEW_RAYTRACE);
  auto* shown = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE));
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->GetPlugInManager()->EnablePlugIn(kInvert, true));
  view->SetResolution(16, 8);
  shown->OnNewRaytrace(view.get());
  ASSERT_NE(shown->GetDIB(), nullptr);
  g_inversions = 0;
  view->copies = 0;

  control->OnLayoutWillChange(OV4_VIEW_MODEL);
  EXPECT_FALSE(shown->IsWindowVisible());
  EXPECT_EQ(view->copies, 0);  // a hidden window copies nothing
  control->OnLayoutWillChange(OV4_VIEW_RAYTRACE);
  EXPECT_TRUE(shown->IsWindowVisible());
  EXPECT_EQ(view->copies, 1);
  EXPECT_EQ(view->lastFlags, 0);
  EXPECT_EQ(g_inversions.load(), 1);
  float r = 0, g = 0, b = 0;
  ASSERT_TRUE(shown->GetPostEffectImage()->GetDIBPixel(5, 7 - 3, r, g, b));
  EXPECT_NEAR(r * 255.0f, 255 - 5, 1.0f);
  EXPECT_NEAR(g * 255.0f, 255 - 3, 1.0f);
  control->OnLayoutWillChange(OV4_VIEW_RAYTRACE);
  EXPECT_EQ(view->copies, 1);
  EXPECT_EQ(g_inversions.load(), 1);
  control.reset();
}

// 801 x 601 pixels at 50 % scroll over 400 x 300; the wheel zooms three levels a -360 turn,
// keeping the image point under the cursor, never below 5 %; half a notch does nothing, nor a
// turn over a window without image; zoom messages outside the table change nothing.
TEST_F(RaytraceWindow, ZoomScrollAndTheWheelKeepThePointUnderTheCursor) {
  const std::string library = install_image_support();
  const POINT cursor{200, 150};
  wheel(cursor, -360);
  EXPECT_EQ(window->GetZoomIndex(), 9);  // no image: nothing changes

  image(801, 601);
  window->SendMessage(OV4_WM_ZOOM, 6, 0);
  EXPECT_EQ(window->GetZoomIndex(), 6);
  EXPECT_EQ(bar(SB_HORZ).nMax, 400);
  EXPECT_EQ(bar(SB_VERT).nMax, 300);
  // Both bars shown, each page is what the other bar leaves of the window.
  const UINT across = UINT(400 - GetSystemMetrics(SM_CXVSCROLL)), down = UINT(300 - GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(bar(SB_HORZ).nPage, across);
  EXPECT_EQ(bar(SB_VERT).nPage, down);
  for (WPARAM outside : {WPARAM(19), WPARAM(-1)}) {
    EXPECT_EQ(window->SendMessage(OV4_WM_ZOOM, outside, 0), 1);
    EXPECT_EQ(window->GetZoomIndex(), 6);
  }
  window->SendMessage(OV4_WM_ZOOM100, 0, 0);
  EXPECT_EQ(window->GetZoomIndex(), 9);

  // Page down at the top of the vertical bar moves one page.
  window->SendMessage(WM_VSCROLL, SB_TOP, 0);
  window->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(bar(SB_VERT).nPos, int(down));
  window->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(bar(SB_VERT).nPos, 601 - int(down) + 1);

  // At 400 % the image point (400, 300) lies under the cursor; each turn keeps it there.
  window->SendMessage(OV4_WM_ZOOM, 12, 0);
  SetScrollPos(window->m_hWnd, SB_HORZ, 1600 - cursor.x, TRUE);
  SetScrollPos(window->m_hWnd, SB_VERT, 1200 - cursor.y, TRUE);
  struct Turn {
    int delta, index;
  } turns[] = {{60, 12}, {-360, 9}, {-360, 6}, {-360, 3}, {-360, 0}, {-360, 0}};
  for (const Turn& t : turns) {
    wheel(cursor, t.delta);
    EXPECT_EQ(window->GetZoomIndex(), t.index) << t.delta;
    POINT under = cursor;
    ASSERT_TRUE(window->ClientToImage(under));
    // Within a screen pixel: as many image pixels as one of them covers.
    const double slack = std::max(1.0, 100.0 / g_nOV4RaytraceZoomLevels[t.index]);
    EXPECT_NEAR(under.x, 400, slack) << t.index;
    EXPECT_NEAR(under.y, 300, slack) << t.index;
    POINT back{400, 300};
    ASSERT_TRUE(window->ImageToClient(back));
    EXPECT_NEAR(back.x, cursor.x, 1) << t.index;
    EXPECT_NEAR(back.y, cursor.y, 1) << t.index;
  }
  window->SendMessage(OV4_WM_ZOOM, 1, 0);
  wheel(cursor, -360);
  EXPECT_EQ(window->GetZoomIndex(), 0);

  // Zoom to fit: 100 % for a small image, 5 % for one that fits nowhere.
  struct Fit {
    int w, h, index;
  } fits[] = {{200, 100, 9}, {801, 601, 5}, {400, 300, 9}, {9000, 100, 0}};  // 801 x 0.5 = 400.5 > 400
  for (const Fit& f : fits) {
    view->SetResolution(f.w, f.h);
    EXPECT_TRUE(window->ResetZoomToFitView(view.get()));
    EXPECT_EQ(window->GetZoomIndex(), f.index) << f.w << " x " << f.h;
  }
  window->SendMessage(OV4_WM_ZOOM, 9, 0);
  view->SetResolution(2000, 1000);
  window->SendMessage(OV4_WM_ZOOMTOFIT, 0, 0);
  EXPECT_EQ(window->GetZoomIndex(), 3);  // 20 %: 400 x 200
  std::filesystem::remove(library);
}

// A reduction is made by the installation's image-support library when there is one, else by the
// bitmap class's own scaler; either way the reduced picture is shown.
TEST_F(RaytraceWindow, ReductionsGoThroughTheImageSupportLibraryOrTheOwnScaler) {
  image(200, 100);
  view->DisplayInDibSection(window->GetDIB(), 0, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, window->GetDIB()->hDibSection());
  const COLORREF topLeft = GetPixel(memory, 0, 0);
  SelectObject(memory, previous);
  DeleteDC(memory);
  // The 100 x 50 reduction lies centred in the 400 x 300 window: its top-left pixel shows the
  // image's (the own scaler's the average of the first two by two), around it the window is black.
  auto check_shown = [&](int tolerance) {
    HDC dc = GetDC(window->m_hWnd);
    const COLORREF shown = GetPixel(dc, 150, 125);
    EXPECT_NEAR(GetRValue(shown), GetRValue(topLeft), tolerance);
    EXPECT_NEAR(GetGValue(shown), GetGValue(topLeft), 2);  // a row or two further down
    EXPECT_NEAR(GetBValue(shown), GetBValue(topLeft), tolerance);
    EXPECT_EQ(GetPixel(dc, 149, 125), RGB(4, 0, 0));
    EXPECT_EQ(GetPixel(dc, 150, 124), RGB(4, 0, 0));
    ReleaseDC(window->m_hWnd, dc);
  };
  window->SendMessage(OV4_WM_ZOOM, 6, 0);
  EXPECT_EQ(window->GetZoomIndex(), 6);
  EXPECT_EQ(drawing->transcript().find(u"No memory for the image\n"), std::u16string::npos);
  check_shown(2);

  const std::string library = install_image_support();
  window->SendMessage(OV4_WM_ZOOM, 9, 0);
  window->SendMessage(OV4_WM_ZOOM, 6, 0);
  EXPECT_EQ(window->GetZoomIndex(), 6);
  check_shown(0);
  std::filesystem::remove(library);
}

// Picks end with the click's image point, rows from the top; a rectangle keeps its corners in
// pick order; Escape, WM_QUIT and the window's destruction end a pick with FALSE.
TEST_F(RaytraceWindow, PicksEndWithAPointOrAWayOut) {
  int x = -1, y = -1;
  // A click without image picks nothing; Escape then ends the pick.
  window->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  PostMessageW(window->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(window->PickPointOnImage(&x, &y));

  const std::string library = install_image_support();
  image(801, 601);
  window->SendMessage(OV4_WM_ZOOM, 6, 0);  // 400 x 300: the whole window
  window->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 30));
  ASSERT_TRUE(window->PickPointOnImage(&x, &y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 60);

  window->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 250));
  window->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 10));
  RECT r{};
  ASSERT_TRUE(window->PickRectangleOnImage(&r));
  EXPECT_EQ(r.left, 600);
  EXPECT_EQ(r.top, 500);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 20);

  // The application's quit ends the pick and is handed on to the loop outside.
  PostQuitMessage(3);
  EXPECT_FALSE(window->PickPointOnImage(&x, &y));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(3));
  std::filesystem::remove(library);
}

// The window deleted by a message the pick's loop dispatches: the pick ends FALSE without touching
// the window again (AddressSanitizer watches).
TEST_F(RaytraceWindow, DeletingTheWindowDuringAPickEndsIt) {
  image(100, 100);
  static TestWindow* doomed = nullptr;
  doomed = window.release();
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP) {
      delete doomed;
      doomed = nullptr;
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"RaytraceWindowKiller";
  RegisterClassW(&wc);
  HWND killer = CreateWindowExW(0, u"RaytraceWindowKiller", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(killer, nullptr);
  PostMessageW(killer, WM_APP, 0, 0);
  int x = 0, y = 0;
  EXPECT_FALSE(doomed->PickPointOnImage(&x, &y));
  EXPECT_EQ(doomed, nullptr);
  DestroyWindow(killer);
}

// A 720 x 480 image at 72 dots per inch, printed at 300: one landscape page whose picture, trimmed
// of the white paper, is 3000 x 1998 (10.00 x 6.66 inches). Cancel and a window without image
// print nothing.
TEST_F(RaytraceWindow, PrintingMakesOnePageAtThePrintersResolution) {
  const std::u16string folder = u"C:\\Printed";
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, u"OutputFolder", folder.c_str());
  const std::string out = ov4test::host(folder);
  auto pages = [&] {
    if (!std::filesystem::exists(out)) return std::vector<std::string>{};
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(out)) found.push_back(e.path().string());
    return found;
  };

  ovw::PrintAnswer landscape;
  landscape.orientation = DMORIENT_LANDSCAPE;
  ovw::script_print_answer(landscape);
  EXPECT_FALSE(window->PrintImage());  // no image yet
  EXPECT_TRUE(pages().empty());
  ovw::script_clear();

  rdoc->SetDefaultResolution(720, 480);
  image(720, 480);
  view->DisplayInDibSection(window->GetDIB(), 0, 0);
  EXPECT_FALSE(window->PrintImage());  // the user cancels: nobody answers
  EXPECT_TRUE(pages().empty());

  ovw::script_print_answer(landscape);
  EXPECT_TRUE(window->PrintImage());
  const std::vector<std::string> printed = pages();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", printed[0]}), "3300 2550");
  EXPECT_EQ(ov_test_exec({"convert", printed[0], "-trim", "-format", "%w %h %X%Y", "info:"}), "3000 1998 +0+0");
}

// Closing a drawing whose raytrace window holds an image not saved yet asks whether to save it;
// No saves nothing, and an image already saved is not asked about. The drawing ends either way.
TEST_F(RaytraceWindow, ClosingTheDrawingOffersAnImageNotSavedYet) {
  OV_TEST_IN_FRESH_PROCESS();
  // The drawing's own raytrace window, from its layout control, showing an image.
  auto shown = [&]() -> COV4RaytraceWindow* {
    COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
    auto* window = control ? dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(FALSE)) : nullptr;
    if (!window || !window->EnsureCreated()) return nullptr;
    view->SetResolution(40, 30);
    window->OnNewRaytrace(view.get());
    return window->IsEmpty() ? nullptr : window;
  };
  CMyOv3Toolkit* host = g_pOV4->GetToolkitObject();
  ASSERT_NE(host, nullptr);
  COV4DocumentManager* documents = g_pOV4->GetDocumentManager();
  g_pOV4->SetLoadWithoutUI(FALSE);  // a person is there to answer

  // Saved already: nothing is asked.
  COV4RaytraceWindow* window = shown();
  ASSERT_NE(window, nullptr);
  window->SetImageSaved();
  ASSERT_NE(documents->GetViewForDocument(drawing), nullptr);
  ovw::msgbox_clear();
  host->AcadDocToBeDestroyed(rdoc, drawing);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_TRUE(documents->IsDocumentDestroyed(drawing));

  // Current again with a new image: asked, and No saves nothing; the drawing ends all the same.
  documents->MarkDocumentInitialized(drawing);
  ASSERT_NE(shown(), nullptr);
  ASSERT_NE(documents->GetViewForDocument(drawing), nullptr);
  ovw::msgbox_push_answer(IDNO);
  host->AcadDocToBeDestroyed(rdoc, drawing);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT(MB_ICONQUESTION | MB_YESNO));
  EXPECT_TRUE(documents->IsDocumentDestroyed(drawing));
}
