// The plug-in's thread hooks on the CAD stand-in's main thread, with the plug-in started over one
// drawing: progress messages broadcast once and their blocks freed, the drop-target override,
// Escape and the wheel, content-library insertions, the lazy timer and the crash filter.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4Hooks.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4CommandList.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>
#include <browser2/droptarget.h>
#include <rxmfcapi.h>
#include <browser2/browser2Commands.h>
#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/user_script.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"}, {5000, u"Walk View"}, {5001, u"Trace View"}, {90017, u"ov4_switchtomodel"}, {90018, u"ov4_switchtowalkabout"},
    {90020, u"ov4_switchtoraytrace"}};

// A heap copy of the radiosity report record, as the rendering server hands it over.
struct Record28 {
  int32_t v[7];
};

using Heard = std::tuple<int, UINT_PTR, LONG_PTR>;

class Recorder : public IOV4EventSink {
 public:
  std::vector<Heard> got;
  int ticks = 0;
  void OnRaytraceUpdate(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB00, w, l); }
  void OnRaytraceProgress(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB01, w, l); }
  void OnRadiosityUpdate(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB02, w, l); }
  void OnRadiosityProgress(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB03, w, l); }
  void OnForceRadiosityComplete(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB04, w, l); }
  void OnForceBeginRaytracing(UINT_PTR w, LONG_PTR l) override { got.emplace_back(0xB05, w, l); }
  void OnLazyTimer() override { ++ticks; }
};

class FakeServer : public COV4RenderingServer {
 public:
  int stops = 0;
  // As the server does, the stop ends the rendering.
  void OnRtStop() override {
    ++stops;
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  }
  int CurrentPass() override { return 0; }
};

class FakePanel : public IOV4RaytraceManagerPanel {
 public:
  int stops = 0;
  void OnBnClickedRtStop() override {
    ++stops;
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  }
  void SetCurrentZoomLevel() override {}
  void DisplayContextMenu(int, int, CWnd*) override {}
};

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The plug-in started over one drawing, the drawing known to the document manager.
struct Started {
  ov4test::AppObject app{kStrings};
  Started() {
    ovw::clock_set_test_mode(true);
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(doc);
    control = g_pOV4->GetLayoutControlManager(doc);
    frame = acedGetAcadFrame()->m_hWnd;
    RegisterOV4Command(u"H50_SWITCHES", 90017, ACRX_CMD::kMODAL, ov4_switchtomodel);
    RegisterOV4Command(u"H50_SWITCHES", 90018, ACRX_CMD::kMODAL, ov4_switchtowalkabout);
    RegisterOV4Command(u"H50_SWITCHES", 90020, ACRX_CMD::kMODAL, ov4_switchtoraytrace);
    ovacad_clear_records();
  }
  ~Started() {
    acedRegCmds->removeGroup(u"H50_SWITCHES");
    g_pOV4->SetRenderingServer(nullptr);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  AcApDocument* doc = nullptr;
  COV4LayoutControl* control = nullptr;
  HWND frame = nullptr;
};

// What the test's own call-window-procedure hook saw the plug-in send the frame as command text.
std::vector<std::u16string> g_commands;
HHOOK g_commandHook = nullptr;
LRESULT command_spy(int code, WPARAM w, LPARAM l) {
  const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && cwp->message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(cwp->lParam);
    g_commands.emplace_back(static_cast<const WCHAR*>(data->lpData));
  }
  return CallNextHookEx(g_commandHook, code, w, l);
}

}  // namespace

// Sent to the frame, every progress message reaches the rendering drawing's sinks once with its
// arguments unchanged; posted, it does so when taken from the queue, again once. The blocks of 0xB02
// and 0xB03 are freed after the broadcast (the sanitizers find a leak or a second free), also when
// there is no sink manager to tell.
TEST(WindowHooks, ProgressMessagesAreBroadcastOnceAndTheirBlocksFreed) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  Recorder sink;
  ASSERT_EQ(sink.RegisterEventSink(s.doc), 1);
  g_pOV4->SetCurrentlyRenderingDocument(s.doc);
  for (bool posted : {false, true}) {
    SCOPED_TRACE(posted ? "posted" : "sent");
    sink.got.clear();
    std::vector<Heard> expected;
    for (UINT m = 0xB00; m <= 0xB05; ++m) {
      WPARAM w = 10 + m;
      LPARAM l = 20 + m;
      if (m == 0xB02) w = reinterpret_cast<WPARAM>(new Record28{});
      if (m == 0xB03) l = reinterpret_cast<LPARAM>(new Record28{});
      expected.emplace_back(int(m), w, l);
      if (posted) ASSERT_TRUE(PostMessageW(s.frame, m, w, l));
      else SendMessageW(s.frame, m, w, l);
    }
    pump();
    EXPECT_EQ(sink.got, expected);
  }
  sink.UnregisterEventSink();

  COV4* app = g_pOV4;
  g_pOV4 = nullptr;
  EXPECT_TRUE(OV4BroadcastProgressMessage(0xB02, reinterpret_cast<WPARAM>(new Record28{}), 0));
  EXPECT_TRUE(OV4BroadcastProgressMessage(0xB03, 7, reinterpret_cast<LPARAM>(new Record28{})));
  EXPECT_FALSE(OV4BroadcastProgressMessage(0xB06, 0, 0));
  g_pOV4 = app;
}

// The override starts once per drag whatever the number of announcements, ends once, and an
// override still active when the plug-in goes is ended.
TEST(WindowHooks, TheDropTargetOverrideStartsOnceAndEnds) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  const UINT activate = g_uOV4Messages[OV4_DRAGDROP_ACTIVATE], deactivate = g_uOV4Messages[OV4_DRAGDROP_DEACTIVATE];
  SendMessageW(s.frame, activate, 0, 0);
  SendMessageW(s.frame, activate, 0, 0);
  EXPECT_TRUE(g_pOV4->IsDropTargetOverrideActive());
  EXPECT_EQ(ovacad_drop_target_override(), static_cast<COleDropTarget*>(g_pOV4->GetDropTarget()));
  SendMessageW(s.frame, deactivate, 0, 0);
  SendMessageW(s.frame, deactivate, 0, 0);
  EXPECT_FALSE(g_pOV4->IsDropTargetOverrideActive());
  EXPECT_EQ(ovacad_drop_target_calls(), (std::vector<std::u16string>{u"start", u"end"}));

  // Posted, the announcement is not the frame's business: only sent messages count.
  PostMessageW(s.frame, activate, 0, 0);
  pump();
  EXPECT_FALSE(g_pOV4->IsDropTargetOverrideActive());

  SendMessageW(s.frame, activate, 0, 0);
  delete g_pOV4;
  g_pOV4 = nullptr;
  EXPECT_EQ(ovacad_drop_target_calls(), (std::vector<std::u16string>{u"start", u"end", u"start", u"end"}));
  EXPECT_EQ(ovacad_drop_target_override(), nullptr);
  g_pOV4 = new COV4;  // for the fixture to delete
}

// The options dialog's announcement of its tabs brings the product's tab forward; a handle that
// names no window is passed over.
TEST(WindowHooks, TheOptionsTabsAnnouncementSelectsTheProductsTab) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"Tab1", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
  for (const char16_t* name : {u"Files", u"Display", u"Orvista", u"System"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(name);
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)), reinterpret_cast<LPARAM>(&item));
  }
  const UINT created = g_uOV4Messages[OV4_OPTIONS_TABS_CREATED];
  SendMessageW(s.frame, created, reinterpret_cast<WPARAM>(tabs), 0);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
  DestroyWindow(tabs);
  SendMessageW(s.frame, created, reinterpret_cast<WPARAM>(tabs), 0);  // gone: nothing happens
}

// Only a key message of the Escape key, while a drawing renders and the raytrace layout is current,
// stops the rendering, once for the key's down and character messages (the stop ends it): at once,
// as the stop command does (the terminated flag set, then the server's stop), even with the render
// manager panel there, whose Stop button would type a command that waits for the running one. A
// timer or command with id 27 stops nothing; nor does Escape on the model or walkabout layout, where
// it does not end the modal render loop's wait either.
TEST(WindowHooks, EscapeStopsOnlyOnTheRaytraceLayout) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  FakeServer server;
  g_pOV4->SetRenderingServer(&server);
  enum Layout { kModel, kWalkabout, kRaytrace };
  auto go = [&](Layout layout) {
    if (layout == kRaytrace) s.control->SwitchToRaytrace();
    else if (layout == kWalkabout) s.control->SwitchToRenderPreview();
    ovacad_run_pending_input();
    if (layout == kModel) ov4_switchtomodel();
  };
  const struct {
    Layout layout;
    bool rendering;
    UINT message;
    int stops;
  } cases[] = {
      {kRaytrace, true, WM_KEYDOWN, 1}, {kRaytrace, true, WM_CHAR, 1},     {kRaytrace, true, WM_TIMER, 0},
      {kRaytrace, true, WM_COMMAND, 0}, {kRaytrace, false, WM_KEYDOWN, 0}, {kWalkabout, true, WM_KEYDOWN, 0},
      {kModel, true, WM_KEYDOWN, 0},
  };
  FakePanel panel;
  IOV4RaytraceManagerPanel* before = OV4GetRaytraceManagerPanel();
  OV4SetRaytraceManagerPanel(&panel);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.rendering) + " " + std::to_string(c.message));
    go(c.layout);
    ASSERT_EQ(s.control->IsCurrentLayout(OV4_VIEW_RAYTRACE), c.layout == kRaytrace);
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    if (c.rendering) g_pOV4->SetCurrentlyRenderingDocument(s.doc);
    g_pOV4->SetRenderingTerminatedFlag(FALSE);
    server.stops = 0;
    PostMessageW(s.frame, c.message, 27, 0);
    // The modal render loop's pump ends the wait for an Escape key on the raytrace layout alone.
    const bool keyOnRaytrace = c.layout == kRaytrace && (c.message == WM_KEYDOWN || c.message == WM_CHAR);
    EXPECT_EQ(PumpWaitingMessages(), !keyOnRaytrace);
    pump();
    EXPECT_EQ(server.stops, c.stops);
    EXPECT_EQ(g_pOV4->RenderingWasTerminated(), c.stops > 0);
    EXPECT_EQ(panel.stops, 0);
  }
  // A key's press is one stop: its character and release that follow find nothing to stop.
  go(kRaytrace);
  g_pOV4->SetCurrentlyRenderingDocument(s.doc);
  server.stops = 0;
  for (UINT m : {WM_KEYDOWN, WM_CHAR, WM_KEYUP}) PostMessageW(s.frame, m, VK_ESCAPE, 0);
  pump();
  OV4SetRaytraceManagerPanel(before);
  EXPECT_EQ(server.stops, 1);
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
}

// The frame's WM_CLOSE stops a rendering; what the stop throws stays in the hook, which passes the
// message on.
TEST(WindowHooks, ClosingTheFrameStopsAndNothingThrownLeavesTheHook) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  FakeServer server;
  g_pOV4->SetRenderingServer(&server);
  CWPSTRUCT close{0, 0, WM_CLOSE, s.frame};
  CallWndProcHookProc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&close));
  EXPECT_EQ(server.stops, 1);
  CWPSTRUCT elsewhere{0, 0, WM_CLOSE, nullptr};
  CallWndProcHookProc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&elsewhere));
  EXPECT_EQ(server.stops, 1);

  class Throwing : public FakeServer {
   public:
    void OnRtStop() override { throw std::runtime_error("stop failed"); }
  } throwing;
  g_pOV4->SetRenderingServer(&throwing);
  EXPECT_NO_THROW(CallWndProcHookProc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&close)));
}

// The wheel gives the focus to the plug-in's render window under the pointer while it is shown:
// the walkabout window only while the drawing has no raytrace window at all.
TEST(WindowHooks, TheWheelFocusesTheVisibleRenderWindowUnderIt) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  auto wheel = [&](COV4LayoutView* view, UINT message = WM_MOUSEWHEEL, int dx = 0) {
    RECT r{};
    GetWindowRect(view->m_hWnd, &r);
    MOUSEHOOKSTRUCT m{};
    m.pt = {(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2};
    SetFocus(s.frame);
    MouseHookProc(HC_ACTION, message, reinterpret_cast<LPARAM>(&m));
    return GetFocus();
  };
  ShowWindow(s.frame, SW_SHOW);  // the host's frame is on the screen
  s.control->SwitchToRenderPreview();
  ovacad_run_pending_input();
  COV4LayoutView* walkabout = s.control->GetRenderPreviewView(TRUE);
  ASSERT_NE(walkabout, nullptr);
  ASSERT_EQ(s.control->GetRaytraceView(TRUE), nullptr);
  ASSERT_TRUE(IsWindowVisible(walkabout->m_hWnd));
  EXPECT_EQ(wheel(walkabout), walkabout->m_hWnd);

  s.control->SwitchToRaytrace();
  ovacad_run_pending_input();
  COV4LayoutView* raytrace = s.control->GetRaytraceView(TRUE);
  ASSERT_NE(raytrace, nullptr);
  ASSERT_TRUE(IsWindowVisible(raytrace->m_hWnd));
  EXPECT_EQ(wheel(raytrace), raytrace->m_hWnd);
  EXPECT_EQ(wheel(raytrace, WM_MOUSEMOVE), s.frame);
  RECT r{};
  GetWindowRect(raytrace->m_hWnd, &r);
  EXPECT_EQ(wheel(raytrace, WM_MOUSEWHEEL, r.right - r.left), s.frame);  // beside it

  // Back on the walkabout layout the raytrace window is hidden, and the walkabout window is not
  // considered.
  s.control->SwitchToRenderPreview();
  ovacad_run_pending_input();
  ASSERT_FALSE(IsWindowVisible(raytrace->m_hWnd));
  ASSERT_TRUE(IsWindowVisible(walkabout->m_hWnd));
  EXPECT_EQ(wheel(walkabout), s.frame);
}

namespace {

WIN32_FIND_DATAW no_find_data() {
  WIN32_FIND_DATAW fd{};
  fd.dwFileAttributes = 0x20;
  return fd;
}

// An absolute item-ID list of the content library: its root, a library and an entry.
struct ItemList {
  std::vector<BYTE> bytes;
  ItemList(tagMYLIBRARYTYPE type, const std::u16string& library, const std::u16string& entry) {
    CPidlMgr m;
    add(m.createItem(nullptr, u"Content", PT_ROOT, no_find_data(), LT_NONE, OT_ROOTFOLDER));
    add(m.createItem(nullptr, library.c_str(), PT_FOLDER, no_find_data(), type, tagMYOBJECTTYPE(1)));
    add(m.createItem(nullptr, entry.c_str(), PT_FILE, no_find_data(), type, OT_LEAF));
    bytes.resize(bytes.size() + 2, 0);
  }
  void add(LPITEMIDLIST item) {
    USHORT cb = 0;
    std::memcpy(&cb, item, 2);
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(item), reinterpret_cast<BYTE*>(item) + cb);
    CoTaskMemFree(item);
  }
  WPARAM get() { return reinterpret_cast<WPARAM>(bytes.data()); }
};

AcDbObjectId a_line() {
  ads_point a{0, 0, 0}, b{1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
  EXPECT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  return id;
}

}  // namespace

// The shell extension's insertion, by the item's kind: a material goes to the preselected objects,
// or to those the user is asked for; a cancel, or a name that would break the command line, sends
// nothing. Cameras and clipping planes are placed by their commands; other kinds send nothing.
TEST(WindowHooks, InsertedItemsSendTheirCommands) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  g_commandHook = SetWindowsHookExW(WH_CALLWNDPROC, command_spy, nullptr, GetCurrentThreadId());
  const UINT insert = g_uOV4Messages[OV4_INSERT_OBJECT];
  enum Selection { kPreselected, kPicked, kCancelled };
  const std::u16string assign = u"_-OV4_ASSIGNMATERIALBYOBJECT Woods\n Oak\n";
  const struct {
    tagMYLIBRARYTYPE type;
    std::u16string library, entry;
    Selection selection;
    bool asks;
    std::u16string sent;
  } cases[] = {
      {LT_MATERIALS, u"Woods", u"Oak", kPreselected, false, assign},
      {LT_MATERIALS, u"Woods", u"Oak", kPicked, true, assign},
      {LT_MATERIALS, u"Woods", u"Oak", kCancelled, true, u""},
      {LT_MATERIALS, u"Woods", u"Oak\n_.erase all", kPicked, false, u""},
      {LT_MATERIALS, u"Wo\x1b" u"ods", u"Oak", kPicked, false, u""},
      {LT_MATERIALS, u"Woods", u"Oak\t", kPreselected, false, u""},
      {tagMYLIBRARYTYPE(7), u"Cameras", u"Eye", kPicked, false, u"_.ov4_camera "},
      {tagMYLIBRARYTYPE(8), u"Planes", u"Cut", kPicked, false, u"_.ov4_clippingplane "},
      {LT_OBJECTS, u"Objects", u"Chair", kPicked, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library.begin(), c.library.end()) + "/" + std::string(c.entry.begin(), c.entry.end()));
    const AcDbObjectId line = a_line();
    COV4ObjectCollection selection;
    if (c.selection == kPreselected) selection.Add(line);
    ASSERT_TRUE(selection.SetPickfirst());
    ovw::script_clear();
    ovw::CadAnswer answer;
    if (c.selection == kPicked) {
      answer.kind = ovw::CadAnswer::Pick;
      ACHAR h[20];
      line.handle().getIntoAsciiBuffer(h, 20);
      answer.text = h;
    }
    ovw::script_cad_answer(answer);
    g_commands.clear();
    ItemList item(c.type, c.library, c.entry);
    SendMessageW(s.frame, insert, item.get(), 0);
    ovw::CadAnswer left;
    EXPECT_EQ(!ovw::script_take_cad_answer(left), c.asks);
    const std::vector<std::u16string> sent =
        c.sent.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.sent};
    EXPECT_EQ(g_commands, sent);
    ovacad_run_pending_input();
  }
  g_commands.clear();
  SendMessageW(s.frame, insert, 0, 0);
  EXPECT_TRUE(g_commands.empty());
  UnhookWindowsHookEx(g_commandHook);
}

// The lazy timer reaches the current drawing's sinks once a second of the clock, and not while a
// command runs.
std::function<void()> g_insideCommand;
void run_inside() { g_insideCommand(); }

TEST(WindowHooks, TheLazyTimerTicksOnceASecondOutsideCommands) {
  OV_TEST_IN_FRESH_PROCESS();
  Started s;
  Recorder sink;
  ASSERT_EQ(sink.RegisterEventSink(s.doc), 1);
  pump();
  sink.ticks = 0;
  ovw::clock_advance(999);
  pump();
  EXPECT_EQ(sink.ticks, 0);
  ovw::clock_advance(1);
  pump();
  EXPECT_EQ(sink.ticks, 1);
  ovw::clock_advance(1000);
  pump();
  EXPECT_EQ(sink.ticks, 2);

  g_insideCommand = [] {
    ovw::clock_advance(3000);
    pump();
  };
  acedRegCmds->addCommand(u"H50_TIMER", u"H50PUMP", u"H50PUMP", ACRX_CMD::kMODAL, run_inside);
  ovacad_run_script(u"H50PUMP\n");
  acedRegCmds->removeGroup(u"H50_TIMER");
  EXPECT_EQ(sink.ticks, 2);
  sink.UnregisterEventSink();
}

namespace {
int g_previousCalls = 0;
EXCEPTION_POINTERS* g_previousGot = nullptr;
LONG previous_filter(EXCEPTION_POINTERS* p) {
  ++g_previousCalls;
  g_previousGot = p;
  return 1;
}
}  // namespace

// The start installs the crash filter when asked: by default (the value is created as 1), not with
// 0. The filter hands the exception on to the one it replaced, or continues the search without one.
TEST(WindowHooks, TheCrashFilterIsInstalledByDefaultAndChains) {
  OV_TEST_IN_FRESH_PROCESS();
  SetUnhandledExceptionFilter(previous_filter);
  {
    Started s;
    EXPECT_EQ(SetUnhandledExceptionFilter(previous_filter), &COV4::CallThis);
    EXPECT_EQ(GetUserDWORDValue(u"CreateCrashDump", 7), 1u);
  }
  EXCEPTION_POINTERS pointers{};
  COV4::InstallCrashFilter();
  EXPECT_EQ(COV4::CallThis(&pointers), 1);
  EXPECT_EQ(g_previousCalls, 1);
  EXPECT_EQ(g_previousGot, &pointers);
  SetUnhandledExceptionFilter(nullptr);
  COV4::InstallCrashFilter();
  EXPECT_EQ(COV4::CallThis(&pointers), 0);
  EXPECT_EQ(g_previousCalls, 1);
  SetUnhandledExceptionFilter(nullptr);
}

TEST(WindowHooks, TheCrashFilterStaysOutWhenNotAsked) {
  OV_TEST_IN_FRESH_PROCESS();
  SetUnhandledExceptionFilter(previous_filter);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CreateCrashDump", 0);
  Started s;
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &previous_filter);
}
