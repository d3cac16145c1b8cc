// The document's radiosity side: settings, a solution started, paused and continued on the solver's
// threads, a failing solution, and the solution container written and read back.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_file.h"
#include "ov3/radiosity_mesh.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"
#include "ov3objects/light.h"
#include "ov3objects/mesh.h"
#include "ov3objects/plant.h"
#include "ov3objects/radiosity_display.h"
#include "ov3objects/rpc.h"
#include "ov3objects/view.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <gtest/gtest.h>
#include "content_fixture.h"
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

namespace {

using ov3test::tree;

// A closed room 4 x 4 x 3 in model units, its faces turned inward.
const double kRoom[8][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 3}, {4, 0, 3}, {4, 4, 3}, {0, 4, 3}};
// Two triangles for each side, in the order floor, ceiling, y = 0, x = 4, y = 4, x = 0. The
// winding sets the facing: for {0, 2, 3} the right-hand rule gives +Z, from the floor into the
// room. Swapping two indices would turn that face outward.
const int kInward[12][3] = {{0, 2, 3}, {2, 0, 1}, {4, 6, 5}, {6, 4, 7}, {0, 5, 1}, {5, 0, 4},
                            {1, 6, 2}, {6, 1, 5}, {2, 7, 3}, {7, 2, 6}, {3, 4, 0}, {4, 3, 7}};

// A file that cannot be opened gives an empty vector, just as an empty file does, so callers that
// index into the bytes need to check the size first.
std::vector<BYTE> file_bytes(const WCHAR* path) {
  std::vector<BYTE> out;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  LARGE_INTEGER size{};
  GetFileSizeEx(f, &size);
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD done = 0;
  if (!out.empty()) ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
  CloseHandle(f);
  return out;
}

// Replaces whatever the path held, which lets a loop write one damaged file after another under
// the same name. The fatal assertion leaves only this helper, not the test that called it.
void put_bytes(const WCHAR* path, const std::vector<BYTE>& bytes) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD done = 0;
  if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(f);
}

int count_lights(COv3Doc& doc) {
  int n = 0;
  for (COv3Light* l = doc.LightList(); l; l = l->Next()) ++n;
  return n;
}

// Records what the solver reports and raises an event once the run has passed a step.
struct Progress {
  // The counters are atomic because the solver's threads write them while the test's thread reads
  // them.
  std::atomic<int> calls{0};
  std::atomic<int> last_code{0};
  std::atomic<int> failed{0};
  std::atomic<int> total{0};
  // Higher than any step count used here, so the event stays unset unless a test lowers it.
  int raise_at = 1 << 30;
  // A manual-reset event that starts unset. Once raised it stays raised, so a wait that begins
  // after the step has passed still returns at once.
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Progress() { CloseHandle(reached); }
  // Static, since the solver takes a plain function pointer; the object itself travels through the
  // info's user pointer.
  static int callback(_OV3_RAD_CB_INFO* info) {
    auto* p = static_cast<Progress*>(info->user);
    ++p->calls;
    p->last_code = info->code;
    p->total = info->steps_total;
    // Code -2 is how a failed run reports itself. It is counted as well as kept in last_code, so a
    // later report cannot hide it.
    if (info->code == -2) ++p->failed;
    if (info->steps_done >= p->raise_at) SetEvent(p->reached);
    return 1;
  }
};

// Each test gets a fresh toolkit and works on the toolkit's current document, which is not deleted
// separately. The helpers take a document so that they can also fill a second one.
struct Room : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  COv3Doc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    doc = toolkit->CurrentDocument();
    // Method 1 is what lets a solution start; with method 0 StartRadiosity answers 0.
    doc->SetRenderMethod(1);
    doc->Data()->daylight = 0;  // lit by its lights only
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave a run going. It is paused first, so that
    // the solver's threads are not working on a scene that is being deleted.
    if (doc->IsCalculatingRadiosity()) doc->PauseRadiosity(1);
    delete toolkit;
  }
  void build(COv3Doc& d) {
    COv3Mesh* mesh = d.NewMesh();
    ASSERT_EQ(1, mesh->Begin(8, 0));
    ASSERT_EQ(1, mesh->AddVertices(0, 8, kRoom, nullptr, nullptr, nullptr));
    ASSERT_EQ(1, mesh->AddFaces(12, kInward));
    ASSERT_EQ(1, mesh->End());
  }
  // The light is set up completely before it is handed over, and the tests do not delete it
  // afterwards.
  COv3Light* add_point(COv3Doc& d, double x, double y, double z, float lumens) {
    auto* light = new COv3PointLight(&d, 1);
    const double at[3] = {x, y, z};
    light->SetLocation(at);
    light->SetOutputInLumens(lumens);
    light->SetOn(1);
    d.AddLight(light, 1);
    return light;
  }
  // Waits for the run while still handling this thread's messages, because the solver leaves work
  // to the starting thread by message. The loop ends on the document's own state; a wake-up may
  // mean only that a message came in.
  void wait_until_idle(COv3Doc& d) {
    while (d.IsCalculatingRadiosity()) {
      HANDLE thread = d.Data()->radiosity_event;
      MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
  }
  std::u16string path(const char16_t* name) { return std::u16string(u"C:\\") + name; }
};

// A step count of zero is refused and the default of 100 stays in force.
TEST_F(Room, SettingsAreCheckedAndKeptInCoreUnits) {
  EXPECT_EQ(0, doc->SetRadiositySteps(0));
  EXPECT_EQ(100, doc->RadiositySteps());
  // Colour bleed is held within 0 to 1, while ambient is only kept from going below zero: 1.5
  // becomes 1.0 for the first and stays 1.5 for the second.
  struct {
    double in, bleed, ambient;
  } cases[] = {{1.5, 1.0, 1.5}, {-1.0, 0.0, 0.0}, {0.5, 0.5, 0.5}};
  for (const auto& c : cases) {
    doc->SetColorBleed(c.in);
    doc->SetRadiosityAmbient(c.in);
    EXPECT_EQ(c.bleed, doc->ColorBleed()) << c.in;
    EXPECT_EQ(c.ambient, doc->RadiosityAmbient()) << c.in;
  }
  // The contrast, given last, is stored first and unscaled. The other three are stored times the
  // scale squared, as areas are: 1 * 2 * 2 = 4. The getter has to undo both the order and the
  // factor.
  ASSERT_EQ(1, doc->SetScale(2.0));
  doc->SetRadiosityMeshParams(1, 1, 1, .3);
  const double* stored = doc->Data()->mesh_params;
  EXPECT_EQ(0.3, stored[0]);
  EXPECT_EQ(4.0, stored[1]);
  EXPECT_EQ(4.0, stored[2]);
  EXPECT_EQ(4.0, stored[3]);
  double p, e, m, c;
  doc->RadiosityMeshParams(p, e, m, c);
  EXPECT_EQ(1.0, p);
  EXPECT_EQ(1.0, e);
  EXPECT_EQ(1.0, m);
  EXPECT_EQ(0.3, c);
}

// The scene is complete, so each refusal comes from the state alone: no step to continue from, the
// wrong render method, and no run to pause.
TEST_F(Room, StartsOnlyForRadiosityAndContinuesOnlyAfterAStep) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  EXPECT_EQ(0, doc->ContinueRadiosity(nullptr, nullptr, nullptr));
  doc->SetRenderMethod(0);
  EXPECT_EQ(0, doc->StartRadiosity(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(0, doc->IsCalculatingRadiosity());
  EXPECT_EQ(0, doc->PauseRadiosity(1));
}

TEST_F(Room, PausesAndContinuesFromTheStepReached) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  add_point(*doc, 1, 1, 1, 500.0f);
  Progress progress;
  // The event fires once three steps are done, which makes sure that the pause meets a run with
  // something to continue from.
  progress.raise_at = 3;
  // A million steps keep the run from finishing by itself before the pause arrives.
  ASSERT_EQ(1, doc->SetRadiositySteps(1000000));
  ASSERT_EQ(1, doc->StartRadiosity(nullptr, Progress::callback, &progress, 0));
  EXPECT_EQ(0, doc->StartRadiosity(nullptr, Progress::callback, &progress, 0));  // one at a time
  EXPECT_EQ(2, doc->Data()->light_count);
  WaitForSingleObject(progress.reached, INFINITE);
  EXPECT_EQ(1, doc->PauseRadiosity(1));
  EXPECT_EQ(0, doc->IsCalculatingRadiosity());
  const int reached = doc->Step();
  // The solver goes on between the event and the pause, so the step reached is at least 3 but not
  // known exactly.
  EXPECT_GE(reached, 3);
  EXPECT_LT(reached, 1000000);
  EXPECT_EQ(1, doc->RadiosityModelExists());
  EXPECT_EQ(1000000, progress.total.load());

  // When a run is continued, the step count is added to the step reached instead of being a new
  // total: paused at step 5, a setting of 4 makes the run end at 9.
  ASSERT_EQ(1, doc->SetRadiositySteps(4));
  ASSERT_EQ(1, doc->ContinueRadiosity(nullptr, Progress::callback, &progress));
  EXPECT_EQ(reached + 4, doc->RadiosityRun()->steps);
  wait_until_idle(*doc);
  EXPECT_EQ(reached + 4, doc->Step());
  EXPECT_EQ(0, progress.failed.load());

  // Both sets of statistics are read after the run has ended, so the solver is not changing the
  // figures meanwhile.
  _OV3_RAD_STATS stats;
  EXPECT_EQ(1, doc->RadiosityStats(&stats));
  EXPECT_EQ(reached + 4, stats.step);
  EXPECT_GT(stats.faces, 0);
  EXPECT_GT(stats.shadow_rays, 0);
  _OV3_DOC_STATS doc_stats;
  EXPECT_EQ(1, doc->DocumentStats(&doc_stats));
  EXPECT_GT(doc_stats.memory_bytes, 0);
  EXPECT_GT(doc_stats.voxel_bytes, 0);
  EXPECT_EQ(2, doc_stats.render_lights);

  // The solved room's triangles carry the light.
  struct Lit {
    int triangles = 0;
    float brightest = 0.0f;
  } lit;
  const double eye[3] = {2, 2, 1.5};
  // The lambda captures nothing so that it can pass as a plain function pointer, and its totals go
  // through the user pointer. Only the first colour channel of each corner is looked at, which is
  // enough to show that light arrived.
  EXPECT_EQ(1, doc->DisplayRadiosity(eye, [](double[3][3], float c[3][3], void* user) {
    auto* l = static_cast<Lit*>(user);
    ++l->triangles;
    for (int i = 0; i < 3; ++i) l->brightest = std::max(l->brightest, c[i][0]);
    return 1;
  }, &lit));
  // The room has 12 faces. More triangles are accepted because a face may be shown in several
  // pieces.
  EXPECT_GE(lit.triangles, 12);
  EXPECT_GT(lit.brightest, 0.0f);
}

// Counts what the document hands it.
struct CountingDisplay : COv3RadiosityDisplay {
  // The overrides return their own counters, which are above zero from the first call on, so each
  // call also reports success to the document. Only BeginDisplay passes the call on to the base
  // class.
  int begun = 0, triangles = 0, ended = 0;
  int BeginDisplay() override {
    ++begun;
    return COv3RadiosityDisplay::BeginDisplay();
  }
  int DisplayTriangle(double[3][3], float[3][3]) override { return ++triangles; }
  int EndDisplay() override { return ++ended; }
};

TEST_F(Room, ASolutionIsShownThroughADisplayAndRecalibratedForAView) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  COv3View view(doc, u"Camera");
  const double eye[3] = {0.5, 0.5, 1.5}, direction[3] = {1, 1, 0};
  view.SetEyePoint(eye);
  view.SetViewDirection(direction);
  CountingDisplay display;
  EXPECT_EQ(0, doc->DisplayRadiosity(&display));  // no view yet
  display.SetView(&view);
  EXPECT_EQ(0, doc->DisplayRadiosity(&display));  // no callback yet
  // Both refusals come before BeginDisplay is called, so a display that is turned down never sees
  // a begin without its end.
  EXPECT_EQ(0, display.begun);

  Progress progress;
  ASSERT_EQ(1, doc->SetRadiositySteps(4));
  ASSERT_EQ(1, doc->StartRadiosity(&view, Progress::callback, &progress, 0));
  wait_until_idle(*doc);
  // The picture size given here is stored in the view, and the luminance the eye adapts to is
  // worked out from the solution. That is why the run has to be over first.
  ASSERT_EQ(1, doc->ReCalibrateRadiosityDisplay(&view, 64, 48));
  EXPECT_EQ(64, view.Data()->width);
  EXPECT_EQ(48, view.Data()->height);
  EXPECT_GT(view.Data()->adaptation_luminance, 0.0);
  EXPECT_EQ(1, doc->Data()->rad_vertices_current);  // mapped for display
  ASSERT_EQ(1, doc->DisplayRadiosity(&display));
  EXPECT_EQ(1, display.begun);
  EXPECT_EQ(1, display.ended);
  EXPECT_GE(display.triangles, 12);
}

// A solution that cannot get its memory fails on the solver's thread; the scene goes on the thread
// that started it, once that thread handles its messages.
struct NoMemory : COv3Toolkit {
  int LowMemory() override { return 0; }
};

// This needs a toolkit of its own class, so it cannot use the Room fixture and sets up the same
// scene by hand.
TEST(RoomFailure, AFailedSolutionReportsThereAndLeavesTheSceneToTheStartingThread) {
  auto* toolkit = new NoMemory();
  ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  COv3Doc* doc = toolkit->CurrentDocument();
  doc->SetRenderMethod(1);
  doc->Data()->daylight = 0;
  COv3Mesh* mesh = doc->NewMesh();
  ASSERT_EQ(1, mesh->Begin(8, 0));
  ASSERT_EQ(1, mesh->AddVertices(0, 8, kRoom, nullptr, nullptr, nullptr));
  ASSERT_EQ(1, mesh->AddFaces(12, kInward));
  ASSERT_EQ(1, mesh->End());
  auto* light = new COv3PointLight(doc, 1);
  const double at[3] = {2, 2, 2};
  light->SetLocation(at);
  light->SetOn(1);
  doc->AddLight(light, 1);
  // A first step builds the grid; the continued run is the one that fails.
  ASSERT_EQ(1, doc->SetRadiositySteps(1));
  ASSERT_EQ(1, doc->StartRadiosity(nullptr, nullptr, nullptr, 0));
  // A plain wait on the run's event, without handling messages, is enough for one step.
  WaitForSingleObject(doc->Data()->radiosity_event, INFINITE);
  ASSERT_EQ(1, doc->Step());
  // The call hands back the earlier limit, which is restored at the end because the setting
  // belongs to the core and would carry over into later tests.
  const int workers = ov_set_max_rad_threads(8);
  Progress progress;
  const double threshold = ov_get_memory_threshold();
  // From here on every allocation of the core is refused.
  ov_set_memory_threshold(2.0);
  // Continuing still answers 1: the start succeeds and the failure comes later, on a solver
  // thread, where only the callback can report it.
  ASSERT_EQ(1, doc->ContinueRadiosity(nullptr, Progress::callback, &progress));
  // Messages must not be handled during this wait. wait_until_idle would dispatch the one that
  // removes the scene, and the check that the lights are still there would fail.
  WaitForSingleObject(doc->Data()->radiosity_event, INFINITE);
  // Put back before any check, so that the cleanup below and later tests can allocate again.
  ov_set_memory_threshold(threshold);
  EXPECT_EQ(-2, progress.last_code.load());
  // Reported, but nothing removed yet: that waits for this thread's messages.
  EXPECT_NE(nullptr, doc->LightList());
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The dispatched message has now removed lights, entities and the solution's meshes together.
  EXPECT_EQ(nullptr, doc->LightList());
  EXPECT_EQ(0, doc->EntityCount());
  EXPECT_EQ(nullptr, doc->Data()->group_a.rmeshes);
  ov_set_max_rad_threads(workers);
  delete toolkit;
}

// ---- The container ----------------------------------------------------------------------------------
TEST_F(Room, ContainerRestoresLightsInOrderEntitiesAndSolution) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  // Five lights go in as point, cylindrical, linear, luminaire and point. The checks after reading
  // address them by that position, so a light added here shifts the indices below.
  auto* cylinder = new COv3CylindricalLight(doc, 1);
  cylinder->SetRadius(0.05);
  cylinder->SetLength(1.0);
  const double at[3] = {1, 2, 2.5};
  cylinder->SetLocation(at);
  cylinder->SetOn(1);
  doc->AddLight(cylinder, 1);
  auto* tube = new COv3LinearLight(doc, 1);
  tube->SetRadius(0.05);
  tube->SetLength(1.0);
  tube->SetOn(1);
  doc->AddLight(tube, 1);
  auto* fixture = new COv3Luminaire(doc, 1);
  doc->AddLight(fixture, 1);
  // Its 250 lumens tell the last point light from the first, which has 1000.
  add_point(*doc, 3, 3, 1, 250.0f);
  ASSERT_EQ(1, doc->SetRadiositySteps(6));
  ASSERT_EQ(1, doc->StartRadiosity(nullptr, nullptr, nullptr, 0));
  wait_until_idle(*doc);
  ASSERT_EQ(6, doc->Step());

  // The callback's codes are collected in order: 300 to 302 for the stages of writing, 200 to 202
  // for those of reading.
  std::vector<int> codes;
  auto record = [](_OV3_RAD_CB_INFO* info) {
    static_cast<std::vector<int>*>(info->user)->push_back(info->code);
    return 1;
  };
  const char data[] = "caller's block";
  const std::u16string file = path(u"room.ovr");
  // The size includes the terminating zero, so 15 bytes go into the file and the block can be
  // compared as a string once it is read back.
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), record, &codes, (void*)data, sizeof data, 1));
  EXPECT_EQ((std::vector<int>{300, 301, 302}), codes);
  const std::vector<BYTE> bytes = file_bytes(file.c_str());
  ASSERT_GT(bytes.size(), 32u);
  // The file opens with its own total size in bytes, followed by the four-character tag.
  int32_t total;
  std::memcpy(&total, bytes.data(), 4);
  EXPECT_EQ(static_cast<int32_t>(bytes.size()), total);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "OV3_", 4));
  // The luminaire has a section of its own name.
  const std::u16string unknown = u"* UNKNOWN *";
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), (const BYTE*)unknown.data(), (const BYTE*)(unknown.data() + unknown.size())),
            bytes.end());

  COv3Doc other;
  other.SetRenderMethod(1);
  // Receives the caller's block. Its offset after the read is the number of bytes put in, which
  // has to match the size written.
  COv3WriteBuffer out;
  codes.clear();
  ASSERT_EQ(1, other.ReadRadiosityFile(file.c_str(), nullptr, record, &codes, &out, 1));
  // The solution's reset reports its own stages behind the transfer's.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ((std::vector<int>{200, 201, 202}), std::vector<int>(codes.begin(), codes.begin() + 3));
  ASSERT_EQ(static_cast<int>(sizeof data), out.Offset());
  EXPECT_STREQ(data, static_cast<const char*>(out.Buffer()));
  EXPECT_EQ(6, other.Step());
  EXPECT_EQ(1, other.EntityCount());
  ASSERT_NE(nullptr, other.Data()->group_a.rmeshes);
  // Lights in written order, each of its kind; the cylinder comes back cylindrical.
  std::vector<COv3Light*> lights;
  for (COv3Light* l = other.LightList(); l; l = l->Next()) lights.push_back(l);
  ASSERT_EQ(5u, lights.size());
  EXPECT_NE(nullptr, dynamic_cast<COv3PointLight*>(lights[0]));
  EXPECT_NE(nullptr, dynamic_cast<COv3CylindricalLight*>(lights[1]));
  EXPECT_NE(nullptr, dynamic_cast<COv3LinearLight*>(lights[2]));
  // The luminaire comes back as a plain COv3Light. typeid checks the exact class here, since a
  // cast to the base class would succeed for every light in the list.
  EXPECT_EQ(typeid(COv3Light), typeid(*lights[3]));
  EXPECT_NE(nullptr, dynamic_cast<COv3PointLight*>(lights[4]));
  EXPECT_FLOAT_EQ(250.0f, lights[4]->OutputInLumens());
  double where[3];
  lights[1]->Location(where);
  EXPECT_NEAR(2.5, where[2], 1e-9);
  // The solution's light came along: its vertices are lit.
  bool lit = false;
  for (_OV3_RMESH_VERTEX* v = other.Data()->group_a.rmeshes->vertices; v; v = v->next)
    if (v->sides && (v->sides[0].direct[0] || v->sides[0].direct[1])) lit = true;
  EXPECT_TRUE(lit);
  // Saved again, the file is the same.
  const std::u16string again = path(u"again.ovr");
  ASSERT_EQ(1, other.WriteRadiosityFile(again.c_str(), nullptr, nullptr, (void*)data, sizeof data, 1));
  // Saved again, the file is the same up to the indirect light's directions, which the mesh
  // record does not bring back (they read as zeros).
  const std::vector<BYTE> second = file_bytes(again.c_str());
  ASSERT_EQ(bytes.size(), second.size());
  const std::u16string entities = u"* ENTITIES *";
  const auto section = std::search(bytes.begin(), bytes.end(), (const BYTE*)entities.data(),
                                   (const BYTE*)(entities.data() + entities.size()));
  // Everything before the entities section has to match byte for byte. From there on a byte may
  // differ only if the second file has zero in its place.
  const size_t head = static_cast<size_t>(section - bytes.begin());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + head, second.begin()));
  size_t differing = 0;
  for (size_t i = head; i < bytes.size(); ++i)
    if (bytes[i] != second[i]) {
      ++differing;
      EXPECT_EQ(0, second[i]) << i;
    }
  // The cap of a tenth keeps the allowance for zeros from accepting a file whose meshes were
  // largely lost.
  EXPECT_LT(differing, bytes.size() / 10);
}

TEST_F(Room, PlantsGoThroughTheContainerAndGrowAgain) {
  // Stays in scope until the test ends, because the second document needs the library's folder
  // while it reads the plant.
  ov3test::PlantLibrary grove(u"Grove", u"Oak", 0);
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  auto* plant = new (doc) COv3Plant(doc);
  plant->SetName(u"Oak");
  plant->SetLibrary(u"Grove");
  const double at[3] = {1, 1, 0};
  plant->SetLocation(at);
  ASSERT_EQ(1, doc->AddPlant(plant));
  // Taken with the plant already grown, so it covers the room's triangles and the plant's own
  // geometry.
  const int prims = doc->Data()->group_a.prim_count;
  const std::u16string file = path(u"grove.ovr");
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, 0, 1));

  COv3Doc other;
  other.SetRenderMethod(1);
  ASSERT_EQ(1, other.ReadRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(2, other.EntityCount());
  COv3Plant* back = nullptr;
  // The plant is looked up by its class, so the test does not depend on the order of the entity
  // list.
  for (COv3Entity* e = other.EntityList(); e; e = e->Next())
    if (auto* p = dynamic_cast<COv3Plant*>(e)) back = p;
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(u"Oak", std::u16string(back->Name()));
  double where[3];
  back->Location(where);
  EXPECT_NEAR(1.0, where[0], 1e-9);
  // The plant grew its geometry again beside the mesh's triangles.
  EXPECT_EQ(prims, other.Data()->group_a.prim_count);
}

// A mesh, a plant and a content object: read back, each in its kind, and written again to the same
// bytes (a scene whose solution has not run, so the meshes hold no light directions).
TEST_F(Room, MeshPlantAndContentObjectComeBackToTheSameBytes) {
  ov3test::PlantLibrary grove(u"Grove", u"Oak", 0);
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  auto* plant = new (doc) COv3Plant(doc);
  plant->SetName(u"Oak");
  plant->SetLibrary(u"Grove");
  ASSERT_EQ(1, plant->GetInfo());  // the definition's facts, as choosing it from its library gives them
  const double at[3] = {1, 1, 0};
  plant->SetLocation(at);
  ASSERT_EQ(1, doc->AddPlant(plant));
  // This object lives on the stack and stays the test's own, unlike the mesh and the plant. The
  // one read back below was made by the other document, which deletes it itself.
  COv3Rpc walker(doc);
  walker.SetFileName(ov3test::content("walker.rpc", rpc_content::make_fixture(4, 8, 1, 4, 4)).c_str());
  const double there[3] = {2, 1.5, 0};
  walker.SetLocation(there);
  walker.SetFrame(2);
  ASSERT_EQ(1, doc->AddRpc(&walker));
  ASSERT_EQ(3, doc->EntityCount());
  const std::u16string file = path(u"scene.ovr");
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, 0, 1));

  COv3Doc other;
  other.SetRenderMethod(1);
  ASSERT_EQ(1, other.ReadRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, nullptr, 1));
  ASSERT_EQ(3, other.EntityCount());
  COv3Rpc* back = nullptr;
  for (COv3Entity* e = other.EntityList(); e; e = e->Next())
    if (auto* r = dynamic_cast<COv3Rpc*>(e)) back = r;
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(std::u16string(walker.FileName()), std::u16string(back->FileName()));
  EXPECT_EQ(2, back->Frame());
  double where[3];
  back->Location(where);
  EXPECT_EQ(2.0, where[0]);
  const std::u16string again = path(u"scene-again.ovr");
  ASSERT_EQ(1, other.WriteRadiosityFile(again.c_str(), nullptr, nullptr, nullptr, 0, 1));
  EXPECT_EQ(file_bytes(file.c_str()), file_bytes(again.c_str()));
  // The document deletes the content objects it made when its geometry goes.
  EXPECT_EQ(1, other.RemoveAllGeometry());
  EXPECT_EQ(0, other.EntityCount());
}

// No mesh is built and no run is started. The reading document also keeps its default render
// method, so a read does not depend on that setting.
TEST_F(Room, ALightsOnlyFileIsASolution) {
  add_point(*doc, 2, 2, 2, 1000.0f);
  const std::u16string file = path(u"lights.ovr");
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, 0, 1));
  COv3Doc other;
  EXPECT_EQ(1, other.ReadRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(1, count_lights(other));
}

TEST_F(Room, DamagedContainersLeaveTheDocumentEmpty) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 1000.0f);
  const std::u16string file = path(u"good.ovr");
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), nullptr, nullptr, nullptr, 0, 1));
  const std::vector<BYTE> good = file_bytes(file.c_str());
  // Where the light section's size word lies: after the header, the settings and the section name.
  int32_t m;
  // The header takes 16 bytes: total size, tag, version and the caller block's size. The size of
  // the settings lies another 16 bytes on, at offset 32.
  std::memcpy(&m, good.data() + 16 + 4 + 12, 4);
  // sizeof counts each name's terminator, as the file does: 22 bytes for the section name and 20
  // for the light's. With the 36 bytes up to the end of the settings' size word, this gives 78 +
  // m.
  const size_t light_size_at = 16 + 4 + 12 + 4 + m + sizeof(u"* LIGHTS *") + sizeof(u"* POINT *");
  const size_t entity_count_at = [&] {
    const std::u16string name = u"* ENTITIES *";
    // The search includes the terminator, so the position plus sizeof of the same name lands
    // exactly on the entity count.
    auto it = std::search(good.begin(), good.end(), (const BYTE*)name.data(), (const BYTE*)(name.data() + name.size() + 1));
    return static_cast<size_t>(it - good.begin()) + sizeof(u"* ENTITIES *");
  }();
  const size_t mesh_size_at = entity_count_at + 4 + sizeof(u"* MESH *");
  // A case either overwrites four bytes at one offset or cuts the file short. The result tells how
  // far the reader got: -101 for the tag, -100 for the version, 0 for damage in the header,
  // settings or lights, and -1 for damage in a mesh.
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    size_t cut;  // 0: whole
    int result;
  } cases[] = {
      {"wrong magic", 4, 0x5F335658, 0, -101},
      {"version 1", 8, 1, 0, -100},
      {"caller block past the end", 12, 0x7fffff00, 0, 0},
      {"settings past the end", 32, 0x7ffffff0, 0, 0},
      {"light past the end", light_size_at, 0x7ffffff0, 0, 0},
      {"negative light size", light_size_at, -8, 0, 0},
      {"mesh past the end", mesh_size_at, 0x7ffffff0, 0, -1},
      {"cut inside the mesh", 0, 0, mesh_size_at + 40, -1},
      {"cut inside the header", 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    if (c.cut) bad.resize(c.cut);
    else std::memcpy(bad.data() + c.at, &c.value, 4);
    const std::u16string damaged = path(u"bad.ovr");
    put_bytes(damaged.c_str(), bad);
    COv3Doc other;
    // The document starts with a light of its own, so the checks below show that a failed read
    // also clears what was there before.
    add_point(other, 1, 1, 1, 10.0f);
    EXPECT_EQ(c.result, other.ReadRadiosityFile(damaged.c_str(), nullptr, nullptr, nullptr, nullptr, 1)) << c.what;
    EXPECT_EQ(nullptr, other.LightList()) << c.what;
    EXPECT_EQ(0, other.EntityCount()) << c.what;
    EXPECT_EQ(nullptr, other.Data()->group_a.rmeshes) << c.what;
  }
  COv3Doc other;
  EXPECT_EQ(-1, other.ReadRadiosityFile(u"C:\\missing.ovr", nullptr, nullptr, nullptr, nullptr, 1));
}

TEST_F(Room, ACallbackStopsATransfer) {
  build(*doc);
  const std::u16string file = path(u"stop.ovr");
  // Refuses at the one code that the user pointer leads to and accepts all the others, so changing
  // the variable between calls picks the stage to stop at.
  auto refuse_at = [](_OV3_RAD_CB_INFO* info) { return info->code == *static_cast<int*>(info->user) ? 0 : 1; };
  int at = 300;
  EXPECT_EQ(-1, doc->WriteRadiosityFile(file.c_str(), refuse_at, &at, nullptr, 0, 1));
  at = 301;
  EXPECT_EQ(-2, doc->WriteRadiosityFile(file.c_str(), refuse_at, &at, nullptr, 0, 1));
  // No stage has code 0, so this write runs to its end and leaves a complete file for the reads
  // below.
  at = 0;
  ASSERT_EQ(1, doc->WriteRadiosityFile(file.c_str(), refuse_at, &at, nullptr, 0, 1));
  COv3Doc other;
  at = 200;
  EXPECT_EQ(-1, other.ReadRadiosityFile(file.c_str(), nullptr, refuse_at, &at, nullptr, 1));
  at = 201;
  EXPECT_EQ(-1, other.ReadRadiosityFile(file.c_str(), nullptr, refuse_at, &at, nullptr, 1));
  EXPECT_EQ(0, other.EntityCount());
}

// ---- The core's solution file of a toolkit scene ----------------------------------------------------
int accept_progress(_OV3_DOCUMENT*, int, float, int, int) { return 1; }

// The file does not keep the indirect light's directions: cleared so that a reloaded solution
// writes the same bytes.
void clear_indirect_directions(_OV3_DOCUMENT* doc) {
  // A solid mesh has one side record for each vertex and other meshes have two, so the count must
  // follow the flag or the loop would run past the array. The side records are used without a null
  // check: call this only once a solution has made them.
  for (_OV3_RMESH* m = doc->group_a.rmeshes; m; m = m->next) {
    const int sides = (m->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2;
    for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next)
      for (int s = 0; s < sides; ++s) std::memset(v->sides[s].indirect_direction, 0, 3);
  }
}

TEST_F(Room, ALuminaireWithMembersSurvivesTheSolutionFile) {
  build(*doc);
  add_point(*doc, 2, 2, 2, 800.0f);
  // A fixture of two lamps: the members belong to whoever made them; the fixture's core record
  // carries them as its children.
  auto* fixture = new COv3Luminaire(doc, 1);
  fixture->SetOn(1);
  std::unique_ptr<COv3PointLight> lamps[2] = {std::make_unique<COv3PointLight>(doc, 0),
                                              std::make_unique<COv3PointLight>(doc, 0)};
  for (int i = 0; i < 2; ++i) {
    // The lamps differ in place and output, x = 1 with 300 lumens and x = 3 with 400, so that a
    // mix-up would show in the saved bytes.
    const double at[3] = {1.0 + 2 * i, 1, 2.5};
    lamps[i]->SetLocation(at);
    lamps[i]->SetOutputInLumens(300.0f + 100 * i);
    lamps[i]->SetOn(1);
    fixture->AddLight(lamps[i].get());
  }
  // The core records are linked by hand: the first member becomes the folder's child, the second
  // follows it, and a null ends the chain. Both lamps must already be members, since the links are
  // taken from the member list.
  auto* folder = static_cast<_OV3_LIGHT*>(fixture->Data());
  folder->Child = static_cast<_OV3_LIGHT*>(fixture->Members()->Data());
  folder->Child->Next = static_cast<_OV3_LIGHT*>(fixture->Members()->Next()->Data());
  folder->Child->Next->Next = nullptr;
  doc->AddLight(fixture, 1);
  ASSERT_EQ(1, doc->SetRadiositySteps(6));
  ASSERT_EQ(1, doc->StartRadiosity(nullptr, nullptr, nullptr, 0));
  wait_until_idle(*doc);
  ASSERT_EQ(6, doc->Step());

  // The callback is global to the solution file code, so it is taken out again after the last
  // save.
  radfile_set_progress(accept_progress);
  // Cleared before the first save, so that both files hold zeros there and can be compared as a
  // whole.
  clear_indirect_directions(doc->Data());
  const std::u16string first = path(u"fixture.rad"), second = path(u"fixture2.rad");
  ASSERT_EQ(1, radfile_save(first.c_str(), doc->Data()));
  // Loaded into an empty document of this program, marked as starting as its own reader does (the
  // scene index reports its progress through the document).
  COv3Doc empty;
  _OV3_DOCUMENT* loaded = empty.Data();
  loaded->radiosity_thread = -1;
  // The result is kept and checked only after the starting mark is reset, because a failed
  // assertion would leave the test with the document still marked as running.
  const int read = radfile_load(first.c_str(), loaded);
  loaded->radiosity_thread = 0;
  ASSERT_EQ(1, read);
  // The fixture comes back a folder with both lamps below it.
  int folders = 0, children = 0;
  for (_OV3_LIGHT* l = loaded->lights; l; l = l->Next)
    if (l->Type == OV3_LIGHT_FOLDER) {
      ++folders;
      for (_OV3_LIGHT* c = l->Child; c; c = c->Next) ++children;
    }
  EXPECT_EQ(1, folders);
  EXPECT_EQ(2, children);
  EXPECT_EQ(doc->Step(), loaded->radiosity_step);
  ASSERT_EQ(1, radfile_save(second.c_str(), loaded));
  radfile_set_progress(nullptr);
  // The records the file made are the core's, not of any toolkit light.
  ov_lights_free_ex(loaded->lights, 1);
  // The records were just freed, so the list is emptied before the document's destructor can reach
  // them.
  loaded->lights = nullptr;
  const std::vector<BYTE> a = file_bytes(first.c_str()), b = file_bytes(second.c_str());
  ASSERT_GT(a.size(), 1464u);
  EXPECT_EQ(a, b);
  // The lamps are destroyed when this test returns, before TearDown deletes the document.
  // Unhooking them keeps the fixture's record from pointing at freed memory.
  folder->Child = nullptr;
}

}  // namespace
