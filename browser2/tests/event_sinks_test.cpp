// The event sinks and their manager in the plug-in as it runs: two drawings open in the CAD
// stand-in with their render documents, the application object started over them, and sinks
// registered for one drawing, the other, or all.
#include <acdbads.h>
#include <aced.h>
#include <acdocman.h>
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EditorReactor.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4UnitsHandler.h>
#include <win32/text.h>

#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov3objects/scene.h"
#include "ov_test_env.h"
#include "scene_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The toolkit host's documents are the plug-in's, so the document manager makes render views.
class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

// Records the number of every notification it receives, in order.
class Recorder : public IOV4EventSink {
 public:
  std::vector<int> got;
  void OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) override { got.push_back(1); }
  void OnObjectAppended(const AcDbDatabase*, const AcDbObject*) override { got.push_back(2); }
  void OnObjectDeleted(const AcDbDatabase*, const AcDbObject*, int) override { got.push_back(3); }
  void OnDocumentChange(AcApDocument*) override { got.push_back(4); }
  void OnDocumentWillBeDestroyed(AcApDocument*) override { got.push_back(5); }
  void OnDocumentActivated(AcApDocument*) override { got.push_back(6); }
  void OnDocumentDeactivated(AcApDocument*) override { got.push_back(7); }
  void OnDocumentBecameCurrent(AcApDocument*) override { got.push_back(8); }
  void OnDocumentCreated(AcApDocument*) override { got.push_back(9); }
  void OnDocumentCreateStarted(AcApDocument*) override { got.push_back(10); }
  void OnDocumentCreateCanceled(AcApDocument*) override { got.push_back(11); }
  void OnRenderingStarted(AcApDocument*) override { got.push_back(12); }
  void OnRenderingEnded(AcApDocument*) override { got.push_back(13); }
  void OnRadiosityStarted(AcApDocument*) override { got.push_back(14); }
  void OnRadiosityEnded(AcApDocument*) override { got.push_back(15); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { got.push_back(16); }
  void OnEnvironmentSettingsChanged(AcApDocument*) override { got.push_back(17); }
  void OnRaytraceDisplayChanged(AcApDocument*) override { got.push_back(18); }
  void OnPreferencesChanged() override { got.push_back(19); }
  void OnRaytraceProgress(UINT_PTR, LONG_PTR) override { got.push_back(20); }
  void OnRaytraceUpdate(UINT_PTR, LONG_PTR) override { got.push_back(21); }
  void OnRadiosityProgress(UINT_PTR, LONG_PTR) override { got.push_back(22); }
  void OnRadiosityUpdate(UINT_PTR, LONG_PTR) override { got.push_back(23); }
  void OnForceRadiosityComplete(UINT_PTR, LONG_PTR) override { got.push_back(24); }
  void OnForceBeginRaytracing(UINT_PTR, LONG_PTR) override { got.push_back(25); }
  void OnCommandWillStart(const WCHAR*) override { got.push_back(26); }
  void OnCommandEnded(const WCHAR*) override { got.push_back(27); }
  void OnBeginSave(AcDbDatabase*, const WCHAR*) override { got.push_back(28); }
  void OnSaveComplete(AcDbDatabase*, const WCHAR*) override { got.push_back(29); }
  void OnLayoutSwitched(const WCHAR*) override { got.push_back(30); }
  void OnQuitWillStart() override { got.push_back(31); }
  void OnPickfirstModified() override { got.push_back(32); }
  void OnMainFrameMovedOrResized(LONG_PTR, bool) override { got.push_back(33); }
  void OnDocFrameMovedOrResized(LONG_PTR, bool) override { got.push_back(34); }
  void OnWalkaboutViewUpdated(AcApDocument*) override { got.push_back(35); }
  void OnWalkaboutModeChanged(AcApDocument*) override { got.push_back(36); }
  void OnRenderingStateChanged() override { got.push_back(37); }
  void OnModelLoaded(AcApDocument*) override { got.push_back(38); }
  void OnLightingAnalysisScaleChanged(AcApDocument*) override { got.push_back(39); }
  void OnLightingAnalysisMeterChanged(AcApDocument*, float) override { got.push_back(40); }
  void OnPostEffectManagerCreated(AcApDocument*) override { got.push_back(41); }
  void OnLazyTimer() override { got.push_back(42); }
};

class EventSinks : public scenetest::SceneObjects {
 protected:
  // Drawings A and B open, the plug-in started and both drawings taken up; A is current.
  void BringUp() {
    a = open();
    b = open();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{}, false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    sinks = g_pOV4->GetEventSinkManager();
    docs = g_pOV4->GetDocumentManager();
    // The rendering server hears the broadcasts too and would act on them (a forced completion
    // stops the rendering): these tests follow only who hears what.
    if (COV4RenderingServer* server = g_pOV4->GetRenderingServer()) server->UnregisterEventSink();
    ASSERT_NE(sinks, nullptr);
    ASSERT_NE(docs, nullptr);
    docs->MarkDocumentInitialized(a);
    docs->MarkDocumentInitialized(b);
    ASSERT_EQ(acDocManagerPtr()->setCurDocument(a), Acad::eOk);
  }
  void TearDown() override {
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  std::unique_ptr<ov4test::AppObject> app;
  AcApDocument* a = nullptr;
  AcApDocument* b = nullptr;
  COV4EventSinkManager* sinks = nullptr;
  COV4DocumentManager* docs = nullptr;
};

// Which document a broadcast concerns: the one given (D), the database's (DB), the current one
// (CUR), the rendering one (REN), none (ALL); KNOWN: every sink but only for a known document;
// PICK: the current document's sinks without asking whether the document is known.
enum Rule { D, DB, CUR, REN, ALL, KNOWN, PICK };

struct Broadcast {
  int number;
  Rule rule;
  std::function<void(COV4EventSinkManager*, AcApDocument*)> raise;
};

std::vector<Broadcast> all_broadcasts(const AcDbObject* object) {
  using M = COV4EventSinkManager;
  using Doc = AcApDocument;
  return {
      {1, DB, [=](M* m, Doc* d) { m->OnDatabaseChanged(d->database(), object); }},
      {2, DB, [=](M* m, Doc* d) { m->OnObjectAppended(d->database(), object); }},
      {3, DB, [=](M* m, Doc* d) { m->OnObjectDeleted(d->database(), object, 1); }},
      {4, KNOWN, [](M* m, Doc* d) { m->OnDocumentChange(d); }},
      {5, D, [](M* m, Doc* d) { m->OnDocumentWillBeDestroyed(d); }},
      {6, D, [](M* m, Doc* d) { m->OnDocumentActivated(d); }},
      {7, D, [](M* m, Doc* d) { m->OnDocumentDeactivated(d); }},
      {8, D, [](M* m, Doc* d) { m->OnDocumentBecameCurrent(d); }},
      {9, D, [](M* m, Doc* d) { m->OnDocumentCreated(d); }},
      {10, D, [](M* m, Doc* d) { m->OnDocumentCreateStarted(d); }},
      {11, D, [](M* m, Doc* d) { m->OnDocumentCreateCanceled(d); }},
      {12, D, [](M* m, Doc* d) { m->OnRenderingStarted(d); }},
      {13, D, [](M* m, Doc* d) { m->OnRenderingEnded(d); }},
      {14, D, [](M* m, Doc* d) { m->OnRadiosityStarted(d); }},
      {15, D, [](M* m, Doc* d) { m->OnRadiosityEnded(d); }},
      {16, D, [](M* m, Doc* d) { m->OnRaytraceSettingsChanged(d); }},
      {17, D, [](M* m, Doc* d) { m->OnEnvironmentSettingsChanged(d); }},
      {18, D, [](M* m, Doc* d) { m->OnRaytraceDisplayChanged(d); }},
      {19, ALL, [](M* m, Doc*) { m->OnPreferencesChanged(); }},
      {20, REN, [](M* m, Doc*) { m->OnRaytraceProgress(1, 0); }},
      {21, REN, [](M* m, Doc*) { m->OnRaytraceUpdate(0, 2); }},
      {22, REN, [](M* m, Doc*) { m->OnRadiosityProgress(1001, 0); }},
      {23, REN, [](M* m, Doc*) { m->OnRadiosityUpdate(0, 1001); }},
      {24, REN, [](M* m, Doc*) { m->OnForceRadiosityComplete(0, 0); }},
      {25, REN, [](M* m, Doc*) { m->OnForceBeginRaytracing(0, 0); }},
      {26, CUR, [](M* m, Doc*) { m->OnCommandWillStart(u"LINE"); }},
      {27, CUR, [](M* m, Doc*) { m->OnCommandEnded(u"LINE"); }},
      {28, DB, [](M* m, Doc* d) { m->OnBeginSave(d->database(), u"C:\\a.dwg"); }},
      {29, DB, [](M* m, Doc* d) { m->OnSaveComplete(d->database(), u"C:\\a.dwg"); }},
      {30, CUR, [](M* m, Doc*) { m->OnLayoutSwitched(u"Layout1"); }},
      {31, ALL, [](M* m, Doc*) { m->OnQuitWillStart(); }},
      {32, PICK, [](M* m, Doc*) { m->OnPickfirstModified(); }},
      {33, ALL, [](M* m, Doc*) { m->OnMainFrameMovedOrResized(LONG_PTR(0x7fff12345678), true); }},
      {34, ALL, [](M* m, Doc*) { m->OnDocFrameMovedOrResized(LONG_PTR(0x7fff12345678), false); }},
      {35, D, [](M* m, Doc* d) { m->OnWalkaboutViewUpdated(d); }},
      {36, D, [](M* m, Doc* d) { m->OnWalkaboutModeChanged(d); }},
      {37, ALL, [](M* m, Doc*) { m->OnRenderingStateChanged(); }},
      {38, D, [](M* m, Doc* d) { m->OnModelLoaded(d); }},
      {39, D, [](M* m, Doc* d) { m->OnLightingAnalysisScaleChanged(d); }},
      {40, D, [](M* m, Doc* d) { m->OnLightingAnalysisMeterChanged(d, 0.5f); }},
      {41, D, [](M* m, Doc* d) { m->OnPostEffectManagerCreated(d); }},
      {42, D, [](M* m, Doc* d) { m->OnLazyTimer(d); }},
  };
}

}  // namespace

// Every notification for drawing A reaches the sinks its rule names: A's and everyone's while A is
// known (and, for the renderer's, rendering); B's never, unless the broadcast goes to all.
TEST_F(EventSinks, EveryBroadcastReachesTheSinksItsRuleNames) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder forA, forB, forAll;
  ASSERT_EQ(forA.RegisterEventSink(a), 1);
  ASSERT_EQ(forB.RegisterEventSink(b), 1);
  ASSERT_EQ(forAll.RegisterEventSink(nullptr), 1);
  AcDbDictionary object;
  const std::vector<Broadcast> broadcasts = all_broadcasts(&object);
  ASSERT_EQ(broadcasts.size(), 42u);

  enum Case { kValid, kInvalid, kNoRendering };
  for (Case c : {kValid, kInvalid, kNoRendering}) {
    if (c == kInvalid) docs->MarkDocumentDestroyed(a);
    else docs->MarkDocumentInitialized(a);
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    if (c != kNoRendering) g_pOV4->SetCurrentlyRenderingDocument(a);
    for (const Broadcast& bc : broadcasts) {
      SCOPED_TRACE("case " + std::to_string(c) + ", notification " + std::to_string(bc.number));
      forA.got.clear();
      forB.got.clear();
      forAll.got.clear();
      bc.raise(sinks, a);
      bool toA = true, toB = false;
      switch (bc.rule) {
        case ALL: toB = true; break;
        case KNOWN: toA = toB = c != kInvalid; break;
        case PICK: break;
        case REN: toA = c == kValid; break;
        default: toA = c != kInvalid; break;
      }
      const std::vector<int> once{bc.number}, none;
      // At a save's start the application object (a sink for all) stores the view's projection in
      // the drawing's storage: the database reports those writes (1, 2) before the save is heard.
      if (bc.number == 28)
        for (Recorder* r : {&forA, &forB, &forAll})
          std::erase_if(r->got, [](int n) { return n == 1 || n == 2; });
      EXPECT_EQ(forA.got, toA ? once : none);
      EXPECT_EQ(forAll.got, toA ? once : none);
      EXPECT_EQ(forB.got, toB ? once : none);
    }
  }
  // Every start of a rendering that held switching off was followed by an end that gave it back.
  EXPECT_TRUE(acDocManagerPtr()->isDocumentActivationEnabled());
}

namespace {

// Inside the lazy timer it unregisters itself, registers a newcomer and starts another broadcast.
class Meddler : public Recorder {
 public:
  Recorder* newcomer = nullptr;
  void OnLazyTimer() override {
    Recorder::OnLazyTimer();
    UnregisterEventSink();
    newcomer->RegisterEventSink(nullptr);
    g_pOV4->GetEventSinkManager()->OnPreferencesChanged();
  }
};

// Destroys itself inside its own notification.
class SelfDestroyer : public IOV4EventSink {
 public:
  explicit SelfDestroyer(int* calls) : calls_(calls) {}
  void OnLazyTimer() override {
    ++*calls_;
    delete this;
  }

 private:
  int* calls_;
};

}  // namespace

TEST_F(EventSinks, SinksComingAndGoingInsideABroadcastMissNothing) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  const int before = sinks->GetCount();  // the application's own sinks
  Recorder first, third, fourth, newcomer;
  Meddler meddler;
  meddler.newcomer = &newcomer;
  first.RegisterEventSink(a);
  meddler.RegisterEventSink(a);
  third.RegisterEventSink(nullptr);
  fourth.RegisterEventSink(a);
  int destroyed = 0;
  (new SelfDestroyer(&destroyed))->RegisterEventSink(a);

  sinks->OnLazyTimer(a);
  const std::vector<int> tickThenNested{42, 19}, nestedThenTick{19, 42};
  EXPECT_EQ(first.got, tickThenNested);
  EXPECT_EQ(meddler.got, std::vector<int>{42});  // gone before the nested broadcast
  EXPECT_EQ(third.got, nestedThenTick);
  EXPECT_EQ(fourth.got, nestedThenTick);
  EXPECT_EQ(newcomer.got, nestedThenTick);  // registered inside: served by both
  EXPECT_EQ(destroyed, 1);
  // Compact after: the meddler's and the destroyed sink's entries are gone.
  EXPECT_EQ(sinks->GetCount(), before + 4);
  sinks->OnLazyTimer(a);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(meddler.got, std::vector<int>{42});
  EXPECT_EQ(first.got.size(), 3u);
}

// The start of a rendering holds switching off once, and after each sink makes sure the view
// exists and gives the host 10 ms; the end gives switching back, also once the drawing is gone.
TEST_F(EventSinks, RenderingStartAndEnd) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  // What the application's own sinks (registered for every drawing) cost.
  uint64_t t0 = ovw::clock_now_ms();
  sinks->OnRenderingStarted(a);
  sinks->OnRenderingEnded(a);
  const uint64_t own = ovw::clock_now_ms() - t0;
  EXPECT_EQ(own % 10, 0u);

  struct ViewWatcher : IOV4EventSink {
    std::vector<bool> viewThere;
    void OnRenderingStarted(AcApDocument* doc) override {
      // The view is there when it was made sure of after the sink before; dropped again here.
      int created = 0;
      g_pOV4->GetDocumentManager()->GetViewForDocument(doc, &created);
      viewThere.push_back(created == 0);
      g_pOV4->GetDocumentManager()->DeleteView(doc);
    }
  } one, two, three;
  one.RegisterEventSink(a);
  two.RegisterEventSink(nullptr);
  three.RegisterEventSink(a);
  Recorder other;
  other.RegisterEventSink(b);  // not told: no view made, no time given

  t0 = ovw::clock_now_ms();
  sinks->OnRenderingStarted(a);
  EXPECT_EQ(ovw::clock_now_ms() - t0, own + 30);
  for (const ViewWatcher* w : {&one, &two, &three}) EXPECT_EQ(w->viewThere, std::vector<bool>{true});
  int created = 0;
  EXPECT_NE(docs->GetViewForDocument(a, &created), nullptr);
  EXPECT_EQ(created, 0);  // made sure of after the last sink too
  EXPECT_FALSE(acDocManagerPtr()->isDocumentActivationEnabled());
  acDocManagerPtr()->enableDocumentActivation();  // held off exactly once
  EXPECT_TRUE(acDocManagerPtr()->isDocumentActivationEnabled());
  acDocManagerPtr()->disableDocumentActivation();
  sinks->OnRenderingEnded(a);
  EXPECT_TRUE(acDocManagerPtr()->isDocumentActivationEnabled());

  // The drawing announced for destruction while it renders: the end tells nobody but still
  // gives switching back.
  sinks->OnRenderingStarted(a);
  docs->MarkDocumentDestroyed(a);
  sinks->OnRenderingEnded(a);
  EXPECT_TRUE(acDocManagerPtr()->isDocumentActivationEnabled());
  // A start that told nobody held nothing off, and its end gives back nothing.
  acDocManagerPtr()->disableDocumentActivation();
  sinks->OnRenderingStarted(a);
  sinks->OnRenderingEnded(a);
  EXPECT_FALSE(acDocManagerPtr()->isDocumentActivationEnabled());
  acDocManagerPtr()->enableDocumentActivation();
}

namespace {
COV4EventSinkManager* g_sinks = nullptr;
AcApDocument* g_tickDocument = nullptr;
}  // namespace

// The broadcasts that wait: the lazy timer while a command runs or the timers are off, the render
// settings while the special view is loaded, everything while the manager is disabled.
// Registration is per object and the first filter stays.
TEST_F(EventSinks, GatesAndRegistration) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder sink;
  ASSERT_EQ(sink.RegisterEventSink(a), 1);
  EXPECT_EQ(sink.RegisterEventSink(nullptr), 0);
  EXPECT_EQ(sinks->Register(&sink, b), 0);
  EXPECT_EQ(sinks->Register(nullptr, a), 0);
  sinks->OnDocumentCreated(b);  // the first filter, A, stays
  EXPECT_TRUE(sink.got.empty());
  Recorder copy(sink);
  sinks->OnDocumentCreated(a);
  EXPECT_EQ(sink.got, std::vector<int>{9});
  EXPECT_TRUE(copy.got.empty());  // a copy is not registered
  EXPECT_EQ(copy.UnregisterEventSink(), 0);
  sink.got.clear();

  g_pOV4->EnableTimers(false);
  sinks->OnLazyTimer(a);
  g_pOV4->EnableTimers(true);
  g_pOV4->SetSpecialViewLoaded(TRUE);
  sinks->OnRaytraceSettingsChanged(a);
  g_pOV4->SetSpecialViewLoaded(FALSE);
  sinks->Enable(false);
  sinks->OnPreferencesChanged();
  sinks->OnDocumentCreated(a);
  sinks->Enable(true);
  // A command of the host runs the tick while it is active.
  g_sinks = sinks;
  g_tickDocument = a;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSINKTEST", u"SINKTICK", u"SINKTICK", 0,
                                    [] { g_sinks->OnLazyTimer(g_tickDocument); }),
            Acad::eOk);
  ASSERT_EQ(acedCommand(RTSTR, u"SINKTICK", 0), RTNORM);
  acedRegCmds->removeGroup(u"OVSINKTEST");
  EXPECT_EQ(sink.got, (std::vector<int>{26, 27}));  // the command itself, but no tick inside it
  sink.got.clear();
  sinks->OnLazyTimer(a);
  sinks->OnRaytraceSettingsChanged(a);
  EXPECT_EQ(sink.got, (std::vector<int>{42, 16}));
  EXPECT_EQ(sink.UnregisterEventSink(), 1);
  EXPECT_EQ(sink.UnregisterEventSink(), 0);
}

// The host's commands reach the sinks through the application's editor reactor; the end of a
// units command has the number edits in drawing units show their values again.
TEST_F(EventSinks, TheHostsCommandsReachTheSinks) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  struct Commands : IOV4EventSink {
    std::vector<std::u16string> heard;
    void OnCommandWillStart(const WCHAR* name) override { heard.push_back(u"start " + std::u16string(name)); }
    void OnCommandEnded(const WCHAR* name) override { heard.push_back(u"end " + std::u16string(name)); }
  } forA, forB;
  forA.RegisterEventSink(a);
  forB.RegisterEventSink(b);
  struct Edit : COV4RealNumberEdit {
    int reformats = 0;
    void Format(double value, CString& text) override {
      ++reformats;
      COV4RealNumberEdit::Format(value, text);
    }
  } edit;
  ASSERT_NE(g_pOV4->GetUnitsHandler(), nullptr);
  g_pOV4->GetUnitsHandler()->Add(&edit);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSINKTEST", u"NOTHING", u"NOTHING", 0, [] {}), Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSINKTEST", u"MYUNITS", u"MYUNITS", 0, [] {}), Acad::eOk);
  ASSERT_EQ(acedCommand(RTSTR, u"NOTHING", 0), RTNORM);
  EXPECT_EQ(edit.reformats, 0);
  ASSERT_EQ(acedCommand(RTSTR, u"MYUNITS", 0), RTNORM);
  EXPECT_EQ(edit.reformats, 1);
  g_pOV4->GetUnitsHandler()->Remove(&edit);
  acedRegCmds->removeGroup(u"OVSINKTEST");
  EXPECT_EQ(forA.heard,
            (std::vector<std::u16string>{u"start NOTHING", u"end NOTHING", u"start MYUNITS", u"end MYUNITS"}));
  EXPECT_TRUE(forB.heard.empty());
}

namespace {
int g_ran = 0;
// The messages due now, as the host's main loop handles them.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
}  // namespace

// The application's one-second timer ticks the current drawing's sinks, and the command handler
// sends what it queued, one string a tick.
TEST_F(EventSinks, TheLazyTimerTicksTheCurrentDrawing) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder forA, forB;
  forA.RegisterEventSink(a);
  forB.RegisterEventSink(b);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVSINKTEST", u"QUEUED", u"QUEUED", 0, [] { ++g_ran; }), Acad::eOk);
  g_pOV4->CommandHandler()->QueueCommand(u"QUEUED ");
  g_pOV4->CommandHandler()->QueueCommand(u"QUEUED ");
  pump();
  EXPECT_TRUE(forA.got.empty());  // not due yet
  for (int tick = 1; tick <= 3; ++tick) {
    ovw::clock_advance(1000);
    pump();
    ovacad_run_pending_input();
    EXPECT_EQ(std::count(forA.got.begin(), forA.got.end(), 42), tick);
    EXPECT_EQ(g_ran, std::min(tick, 2));
  }
  // The two queued commands ran in A, and A's sinks heard them start and end.
  EXPECT_EQ(std::count(forA.got.begin(), forA.got.end(), 27), 2);
  EXPECT_TRUE(forB.got.empty());
  acedRegCmds->removeGroup(u"OVSINKTEST");
}

namespace {
// A line appended to the drawing's model space; its id.
AcDbObjectId add_line(AcApDocument* doc) {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(doc->database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  AcDbSymbolTableRecord* record = nullptr;
  EXPECT_EQ(table->getAt(AcDbBlockTableRecord::kModelSpace, record, AcDb::kForWrite), Acad::eOk);
  table->close();
  auto* line = new AcDbLine;
  line->setEndPoint(AcGePoint3d(1, 1, 0));
  AcDbObjectId id;
  EXPECT_EQ(AcDbBlockTableRecord::cast(record)->appendAcDbEntity(id, line), Acad::eOk);
  line->close();
  record->close();
  return id;
}
int count_of(const std::vector<int>& got, int number) { return int(std::count(got.begin(), got.end(), number)); }
}  // namespace

// The current drawing's database is watched: a line appended there is told as appended, its
// erasure as deleted and then changed; made current, the other drawing is watched instead and
// told as changed to; a drawing listed as destroyed made current is watched by none and told
// nothing. While a drawing renders, locks for the vetoed commands are refused in any drawing.
TEST_F(EventSinks, TheDatabaseReactorFollowsTheCurrentDrawing) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder all;
  all.RegisterEventSink(nullptr);
  const AcDbObjectId line = add_line(a);
  EXPECT_EQ(count_of(all.got, 2), 1);
  all.got.clear();
  AcDbEntity* entity = nullptr;
  ASSERT_EQ(acdbOpenObject(entity, line, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(entity->erase(), Acad::eOk);
  entity->close();
  ASSERT_GE(all.got.size(), 2u);
  EXPECT_EQ(all.got[0], 3);
  EXPECT_EQ(all.got[1], 1);

  all.got.clear();
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(b), Acad::eOk);
  EXPECT_EQ(count_of(all.got, 4), 1);
  add_line(a);
  EXPECT_EQ(count_of(all.got, 2), 0);
  add_line(b);
  EXPECT_EQ(count_of(all.got, 2), 1);

  all.got.clear();
  docs->MarkDocumentDestroyed(a);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(a), Acad::eOk);
  add_line(a);
  add_line(b);
  EXPECT_TRUE(all.got.empty());

  const struct {
    bool rendering;
    const char16_t* command;
    Acad::ErrorStatus lock;
  } locks[] = {{false, u"PLOT", Acad::eOk}, {true, u"plot", Acad::eVetoed}, {true, u"Tablet", Acad::eVetoed},
               {true, u"LINE", Acad::eOk}, {true, u"#PLOT", Acad::eOk}};
  for (const auto& l : locks) {
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    if (l.rendering) g_pOV4->SetCurrentlyRenderingDocument(b);
    const Acad::ErrorStatus es = acDocManagerPtr()->lockDocument(a, AcApDocument::kWrite, l.command);
    EXPECT_EQ(es, l.lock) << utf16_to_utf8(l.command);
    if (es == Acad::eOk) acDocManagerPtr()->unlockDocument(a);
  }
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
}

// A drawing being created holds the timers and marks the creation phase until it is created; a
// drawing that cannot be read ends the phase and leaves the timers held. (The sinks hear neither:
// the plug-in has not taken such a drawing up.) Switching the active drawing tells the one left
// and then the one taken, but a drawing on its way out is told nothing. A drawing beginning to
// close holds the timers until the next is destroyed.
TEST_F(EventSinks, CreationActivationAndClosingReachTheSinks) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  // Heard after the plug-in's reactor: what it left the application's state at.
  struct Phases : AcApDocManagerReactor {
    std::vector<std::string> log;
    void note(const char* what) {
      log.push_back(std::string(what) + (g_pOV4->AreTimersEnabled() ? " timers" : " held") +
                    (g_pOV4->IsInDocumentCreationPhase() ? " creating" : ""));
    }
    void documentCreateStarted(AcApDocument*) override { note("started"); }
    void documentCreated(AcApDocument*) override { note("created"); }
    void documentCreateCanceled(AcApDocument*) override { note("cancelled"); }
  } phases;
  acDocManagerPtr()->addReactor(&phases);
  Recorder all;
  all.RegisterEventSink(nullptr);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* c = curDoc();
  EXPECT_NE(ov4::add_render_document(false), nullptr);
  EXPECT_NE(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(acadtest::temp_path("missing.dxf")).c_str()),
            Acad::eOk);
  acDocManagerPtr()->removeReactor(&phases);
  EXPECT_EQ(phases.log, (std::vector<std::string>{"started held creating", "created timers", "started held creating",
                                                  "cancelled held"}));
  g_pOV4->EnableTimers(true);
  docs->MarkDocumentInitialized(c);

  // C was activated when it opened: activating A deactivates C first.
  all.got.clear();
  ASSERT_EQ(acDocManagerPtr()->activateDocument(a), Acad::eOk);
  ASSERT_GE(all.got.size(), 2u);
  EXPECT_EQ(std::vector<int>(all.got.begin(), all.got.begin() + 2), (std::vector<int>{7, 6}));
  all.got.clear();
  docs->MarkDocumentDestroyed(c);
  ASSERT_EQ(acDocManagerPtr()->activateDocument(c), Acad::eOk);
  EXPECT_EQ(count_of(all.got, 7), 1);  // A, left
  EXPECT_EQ(count_of(all.got, 6), 0);  // C, on its way out

  ov4_MyEditorReactor2 closing(false);
  closing.beginDocClose(c->database());
  EXPECT_FALSE(g_pOV4->AreTimersEnabled());
  ASSERT_EQ(acDocManagerPtr()->closeDocument(c), Acad::eOk);
  EXPECT_TRUE(g_pOV4->AreTimersEnabled());
}

// The pickfirst set changed, the host quitting and the frames moved reach the sinks; the main
// frame's move is told as the main frame's, then as a drawing frame's.
TEST_F(EventSinks, SelectionQuittingAndFrameMovesReachTheSinks) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder all;
  all.RegisterEventSink(nullptr);
  add_line(a);
  all.got.clear();
  ads_name set;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, set), RTNORM);
  ASSERT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
  acedSSFree(set);
  EXPECT_EQ(all.got, (std::vector<int>{32}));

  all.got.clear();
  MoveWindow(adsw_acadMainWnd(), 20, 20, 1280, 1024, TRUE);
  EXPECT_EQ(all.got, (std::vector<int>{33, 34}));
  all.got.clear();
  MoveWindow(GetParent(a->window()), 0, 10, 1024, 788, TRUE);
  EXPECT_EQ(all.got, (std::vector<int>{34}));

  all.got.clear();
  ov4_MyEditorReactor reactor(false);
  reactor.quitWillStart();
  EXPECT_EQ(all.got, (std::vector<int>{31}));
}

// Freezing, thawing or switching a layer of the current drawing off marks its model for
// reloading, whether the layer is changed through its record or through its entity list;
// renaming it or changing its colour does not. Every change is broadcast.
TEST_F(EventSinks, ALayersVisibilityChangedMarksTheModelForReloading) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  // The storage's class, as the loaded plug-in registers it.
  if (!COV4DocumentStorage::desc()) COV4DocumentStorage::rxInit();
  Recorder all;
  all.RegisterEventSink(nullptr);
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(a->database()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  AcDbLayerTableRecord* fresh = new AcDbLayerTableRecord;
  ASSERT_EQ(fresh->setName(u"WALLS"), Acad::eOk);
  ASSERT_EQ(layers->upgradeOpen(), Acad::eOk);
  AcDbObjectId id;
  ASSERT_EQ(layers->add(id, fresh), Acad::eOk);
  fresh->close();
  layers->close();

  auto reload = [&] {
    COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(a, TRUE);
    EXPECT_NE(storage, nullptr);
    if (!storage) return -1;
    const int on = storage->ForceReload() ? 1 : 0;
    if (on && storage->upgradeOpen() == Acad::eOk) storage->SetForceReload(FALSE);
    storage->close();
    return on;
  };
  ASSERT_EQ(reload(), 0);
  const struct {
    const char* what;
    std::function<void(AcDbLayerTableRecord*)> change;
    int reloads;
  } cases[] = {
      {"freeze", [](AcDbLayerTableRecord* l) { l->setIsFrozen(true); }, 1},
      {"freeze again", [](AcDbLayerTableRecord* l) { l->setIsFrozen(true); }, 0},
      {"thaw", [](AcDbLayerTableRecord* l) { l->setIsFrozen(false); }, 1},
      {"off", [](AcDbLayerTableRecord* l) { l->setIsOff(true); }, 1},
      {"on", [](AcDbLayerTableRecord* l) { l->setIsOff(false); }, 1},
      {"rename", [](AcDbLayerTableRecord* l) { l->setName(u"WALLS2"); }, 0},
      {"colour", [](AcDbLayerTableRecord* l) { l->setColorIndex(3); }, 0},
  };
  for (const auto& c : cases) {
    all.got.clear();
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForWrite), Acad::eOk);
    c.change(layer);
    layer->close();
    EXPECT_EQ(reload(), c.reloads) << c.what;
    EXPECT_GE(count_of(all.got, 1), 1) << c.what;
  }
  // Switched off through its entity list.
  ads_name name;
  ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
  resbuf* list = acdbEntGet(name);
  ASSERT_NE(list, nullptr);
  for (resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == 62) rb->resval.rint = short(-std::abs(rb->resval.rint));
  ASSERT_EQ(acdbEntMod(list), RTNORM);
  acutRelRb(list);
  EXPECT_EQ(reload(), 1);
}

// While any drawing renders, or while the walkabout view picks its render window, a save is
// refused with the string that says why and nothing is written; a database that is no drawing's
// tells the sinks nothing.
TEST_F(EventSinks, SavesAreRefusedWhileADrawingRenders) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  Recorder all;
  all.RegisterEventSink(nullptr);
  const std::string path = acadtest::temp_path("saved.dwg");
  ASSERT_EQ(ovacad_save_document(a, acadtest::wpath(path)), Acad::eOk);
  EXPECT_EQ(std::count(all.got.begin(), all.got.end(), 28), 1);
  EXPECT_EQ(std::count(all.got.begin(), all.got.end(), 29), 1);
  std::filesystem::remove(path);

  all.got.clear();
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(b));
  EXPECT_EQ(ovacad_save_document(a, acadtest::wpath(path)), Acad::eVetoed);
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NE(a->transcript().find(u"[6503]"), std::u16string::npos);
  OV4SetWalkaboutPickingQuestion([](AcApDocument*) { return true; });
  EXPECT_EQ(ovacad_save_document(a, acadtest::wpath(path)), Acad::eVetoed);
  OV4SetWalkaboutPickingQuestion(nullptr);
  EXPECT_NE(a->transcript().find(u"[6502]"), std::u16string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(all.got.empty());

  AcDbDatabase loose;
  ov4_MyEditorReactor reactor(false);
  reactor.beginSave(&loose, u"C:\\loose.dwg");
  reactor.saveComplete(&loose, u"C:\\loose.dwg");
  EXPECT_TRUE(all.got.empty());
}

// An expression naming OV3_ENVIRONMENT after its first character, in capitals, has the current
// environment captured again from the drawing when it ends; the stored HDR settings stay.
TEST_F(EventSinks, AnExpressionNamingTheEnvironmentCapturesItAgain) {
  OV_TEST_IN_FRESH_PROCESS();
  BringUp();
  if (!COV4EnvironmentStorage::desc()) COV4EnvironmentStorage::rxInit();
  acrxBuildClassHierarchy();
  ov4_MyEditorReactor probe(false);
  for (const auto& [line, pending] : std::vector<std::pair<const char16_t*, bool>>{
           {u"(ov3_environment 1)", false}, {u"OV3_ENVIRONMENT", false}, {u"(OV3_ENVIRONMENT 1)", true}}) {
    probe.lispCancelled();
    probe.lispWillStart(line);
    EXPECT_EQ(probe.IsEnvironmentCapturePending(), pending) << std::string(line, line + 5);
  }
  probe.lispCancelled();
  EXPECT_FALSE(probe.IsEnvironmentCapturePending());

  COV4Doc* drawing = g_pOV4->GetToolkitObject()->SpecificAcadDoc(a);
  ASSERT_NE(drawing, nullptr);
  drawing->Sun()->SetOn(0);
  COV4EnvironmentExtensions hdr;
  hdr.m_strFilename = u"C:\\sky.hdr";
  auto* env = new COV4EnvironmentStorage(u"Noon", u"", 1);
  ASSERT_TRUE(env->ReadFromDocument(drawing, &hdr));
  env->SetCurrent(TRUE);
  AcDbDictionary* dict = CAcadDictionaryMgr(a, u"OV4ENVIRONMENTSTORAGEDICT").GetDictionary();
  ASSERT_NE(dict, nullptr);
  AcDbObjectId id;
  ASSERT_EQ(dict->setAt(u"*", env, id), Acad::eOk);
  env->close();
  dict->close();
  EXPECT_EQ(OV4CurrentEnvironmentId(a), id);

  Recorder all;
  all.RegisterEventSink(nullptr);
  drawing->Sun()->SetOn(1);
  auto sun_stored = [&] {
    COV4EnvironmentStorage* e = nullptr;
    EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
    const bool on = e && e->Fields().sunOn;
    const std::u16string file = e ? e->Fields().hdrFilename : u"";
    if (e) e->close();
    EXPECT_EQ(file, u"C:\\sky.hdr");
    return on;
  };
  ASSERT_EQ(ovacad_run_script(u"(setq x \"ov3_environment\")\n"), RTNORM);
  EXPECT_FALSE(sun_stored());
  ASSERT_EQ(ovacad_run_script(u"(setq x \"OV3_ENVIRONMENT\")\n"), RTNORM);
  EXPECT_TRUE(sun_stored());
  EXPECT_EQ(std::count(all.got.begin(), all.got.end(), 17), 1);
}
