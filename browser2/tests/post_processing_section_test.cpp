// The render manager's post-processing section over a drawing open in the CAD stand-in with the
// application started and the drawing's raytrace window made, its chain holding the two effects
// of the section's effect module: switching and options kept per drawing (through a save and a
// reopen, and across a switch to another drawing and back), moving in the chain, effects the image
// cannot take, and the change announced once a tick.
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RaytraceManagerPosProcessingSection.h>
#include <browser2/OV4RaytraceWindow.h>

#include "OV4PostProcessPlugIn.h"
#include "acad_test_util.h"
#include "started_drawing.h"
#include "tree_list_person.h"

#include <win32/paths.h>
#include <win32/user_script.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using PPS = COV4RaytraceManagerPosProcessingSection;

GUID effect(int number) { return GUID{0x5EC70000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, BYTE(number)}}; }
const GUID kTint = effect(1), kHaze = effect(2);

struct Stored {
  BOOL on = FALSE;
  std::vector<BYTE> data;
  bool operator==(const Stored& o) const { return on == o.on && data == o.data; }
};

std::vector<BYTE> strength(int value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// The drawing's record of an effect, none when it has none.
std::optional<Stored> stored(AcApDocument* doc, const GUID& id) {
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, FALSE);
  if (!storage) return std::nullopt;
  std::optional<Stored> out;
  const int index = storage->GetIndexForPlugIn(id);
  if (index >= 0) {
    const CPlugInState* state = storage->GetPlugInState(index);
    out = Stored{state->On(), std::vector<BYTE>(state->Data(), state->Data() + state->BufferSize())};
  }
  storage->close();
  return out;
}

std::string ansi(const std::string& host) {
  const std::u16string wide = ovw_windows_path(host);
  char buffer[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

class Announcements : public IOV4EventSink {
 public:
  Announcements() { RegisterEventSink(nullptr); }
  void OnRaytraceSettingsChanged(AcApDocument*) override { ++count; }
  int count = 0;
};

class PostProcessingSection : public ov4test::StartedDrawing {
 protected:
  void SetUp() override {
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    static const bool loaded = COV4PlugInManager::LoadPlugInDLLs(ansi(SECTION_EFFECTS).c_str());
    ASSERT_TRUE(loaded);
    open_started(scenetest::sample_drawing("box-on-floor.dxf"),
                 {{41500, u"Effect"}, {20501, u"On"}, {20502, u"Options"}, {5000, u"Walkabout"}, {5001, u"Raytrace"}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    section = std::make_unique<PPS>(nullptr);
    {
      COV4ResourceOverride localized(true);
      ASSERT_TRUE(section->Create(OV4_POST_PROCESSING_SECTION_TEMPLATE, &parent));
    }
    section->SetWindowPos(nullptr, 0, 0, 300, 160, SWP_NOZORDER | SWP_SHOWWINDOW);
    heard = std::make_unique<Announcements>();
    // Making the drawing's raytrace window makes its chain, which fills the list: the program's
    // own effects first, then the module's.
    raytrace_window(drawing);
    ASSERT_GE(list().GetItemCount(), 2);
    ASSERT_EQ(item_of(kTint), list().GetItemCount() - 2);
    ASSERT_EQ(item_of(kHaze), list().GetItemCount() - 1);
  }
  void TearDown() override {
    section.reset();
    heard.reset();
    parent.DestroyWindow();
    ovw::script_clear();
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  COV4RaytraceWindow* raytrace_window(AcApDocument* doc) {
    COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(doc);
    control->EnsureRaytraceViewAvailable();
    auto* window = dynamic_cast<COV4RaytraceWindow*>(control->GetRaytraceView(TRUE));
    EXPECT_NE(window, nullptr);
    return window;
  }
  COV4PlugInManager* manager() { return COV4PostProcessListCtrl::Manager(); }
  COV4PostProcessListCtrl& list() { return section->List(); }
  int item_of(const GUID& id) { return list().FindItem(id); }
  std::vector<std::u16string> names() {
    std::vector<std::u16string> out;
    for (int i = 0; i < list().GetItemCount(); ++i) out.emplace_back(LPCWSTR(list().GetItemText(i, 0)));
    return out;
  }
  LPARAM centre(int item, int part) {
    RECT r{};
    r.left = part;
    list().SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A click on the effect's on/off image.
  void toggle(const GUID& id) {
    const LPARAM at = centre(item_of(id), LVIR_ICON);
    list().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    list().SendMessage(WM_LBUTTONUP, 0, at);
  }
  void select(const GUID& id) {
    list().SetItemState(-1, 0, LVIS_SELECTED);
    list().SetItemState(item_of(id), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  void double_click(const GUID& id) {
    select(id);
    list().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre(item_of(id), LVIR_LABEL));
  }
  void context_menu(const GUID& id, UINT_PTR command) {
    select(id);
    ovw::script_menu_pick(command);
    const LPARAM at = centre(item_of(id), LVIR_LABEL);
    list().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    list().SendMessage(WM_RBUTTONUP, 0, at);
  }
  void click(int id) {
    ovw::script_click(id);
    tree_list_person(parent.m_hWnd);
  }
  bool on(const GUID& id) { return list().IsItemOn(item_of(id)); }
  void tick() { g_pOV4->GetEventSinkManager()->OnLazyTimer(curDoc()); }

  CWnd parent;
  std::unique_ptr<PPS> section;
  std::unique_ptr<Announcements> heard;
};

}  // namespace

// A drawing without stored states shows every effect off, which the drawing then keeps; switching
// one on stores its record with its state, off again changes only the stored on flag; the record comes back from a saved and
// reopened drawing. Two switches within one tick are announced once.
TEST_F(PostProcessingSection, SwitchingStoresTheEffectsRecordAndOneTickAnnouncesIt) {
  EXPECT_EQ(names().back(), u"Haze");
  for (int item = 0; item < list().GetItemCount(); ++item) EXPECT_FALSE(list().IsItemOn(item)) << item;
  EXPECT_EQ(stored(drawing, kTint), (Stored{FALSE, strength(7)}));
  const int before = heard->count;
  toggle(kTint);
  EXPECT_TRUE(on(kTint));
  EXPECT_TRUE(manager()->IsPlugInEnabled(kTint));
  EXPECT_EQ(stored(drawing, kTint), (Stored{TRUE, strength(7)}));
  toggle(kTint);
  EXPECT_EQ(stored(drawing, kTint), (Stored{FALSE, strength(7)}));
  EXPECT_EQ(heard->count, before);
  tick();
  EXPECT_EQ(heard->count, before + 1);
  tick();
  EXPECT_EQ(heard->count, before + 1);

  toggle(kTint);
  CreateDirectoryW(u"C:\\out", nullptr);
  ASSERT_EQ(ovacad_save_document(drawing, u"C:\\out\\effects.dwg"), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(u"C:\\out\\effects.dwg"), Acad::eOk);
  AcApDocument* reopened = curDoc();
  ASSERT_NE(reopened, drawing);
  EXPECT_EQ(stored(reopened, kTint), (Stored{TRUE, strength(7)}));
}

// The effect the image cannot take (no distance channel) is dimmed: it cannot be switched, and a
// double click opens nothing. A record of an effect no module makes is kept and passed over.
TEST_F(PostProcessingSection, AnEffectTheImageCannotTakeIsDimmedAndLeftAlone) {
  EXPECT_FALSE(list().IsItemEnabled(item_of(kHaze)));
  EXPECT_TRUE(list().IsItemEnabled(item_of(kTint)));
  toggle(kHaze);
  EXPECT_FALSE(on(kHaze));
  double_click(kHaze);
  EXPECT_FALSE(list().IsDirty());
  EXPECT_EQ(stored(drawing, kHaze), (Stored{FALSE, strength(7)}));

  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
  ASSERT_EQ(storage->upgradeOpen(), Acad::eOk);
  CPlugInState foreign(effect(9));
  foreign.SetOn(TRUE);
  storage->AddOrChangePlugInRecord(&foreign);
  CPlugInState tint(kTint);
  tint.SetOn(TRUE);
  const std::vector<BYTE> bytes = strength(42);
  tint.SetData(bytes.data(), 4);
  storage->AddOrChangePlugInRecord(&tint);
  storage->close();
  list().SetPluginsToDocumentState(drawing);
  EXPECT_TRUE(on(kTint));
  EXPECT_EQ(stored(drawing, kTint), (Stored{TRUE, strength(42)}));
  EXPECT_EQ(stored(drawing, effect(9)), (Stored{TRUE, {}}));
  EXPECT_EQ(item_of(effect(9)), -1);
}

// Options confirmed by a double click or from the pop-up menu are stored with the drawing; the
// menu's first command switches the effect.
TEST_F(PostProcessingSection, ConfirmedOptionsAreStoredFromTheMenuToo) {
  double_click(kTint);
  EXPECT_TRUE(list().IsDirty());
  EXPECT_EQ(stored(drawing, kTint), (Stored{FALSE, strength(8)}));
  context_menu(kTint, COV4PostProcessListCtrl::kMenuOptions);
  EXPECT_EQ(stored(drawing, kTint), (Stored{FALSE, strength(9)}));
  context_menu(kTint, COV4PostProcessListCtrl::kMenuOnOff);
  EXPECT_TRUE(on(kTint));
  EXPECT_TRUE(manager()->IsPlugInEnabled(kTint));
  EXPECT_EQ(stored(drawing, kTint), (Stored{TRUE, strength(9)}));
}

// The first effect cannot move up; the last moved up takes the place before and is still
// selected, and the buttons follow.
TEST_F(PostProcessingSection, TheMovedEffectStaysSelected) {
  list().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  section->EnableDisableControls();
  EXPECT_FALSE(section->GetDlgItem(PPS::kMoveUp)->IsWindowEnabled());
  EXPECT_TRUE(section->GetDlgItem(PPS::kMoveDown)->IsWindowEnabled());
  select(kHaze);
  section->EnableDisableControls();
  EXPECT_TRUE(section->GetDlgItem(PPS::kMoveUp)->IsWindowEnabled());
  EXPECT_FALSE(section->GetDlgItem(PPS::kMoveDown)->IsWindowEnabled());
  EXPECT_FALSE(section->GetDlgItem(PPS::kOptions)->IsWindowEnabled());  // dimmed
  const int last = list().GetItemCount() - 1;
  click(PPS::kMoveUp);
  EXPECT_EQ(item_of(kHaze), last - 1);
  EXPECT_EQ(item_of(kTint), last);
  EXPECT_EQ(list().GetFirstSelectedItem(), last - 1);
  EXPECT_TRUE(section->GetDlgItem(PPS::kMoveDown)->IsWindowEnabled());
  select(kTint);
  section->EnableDisableControls();
  EXPECT_TRUE(section->GetDlgItem(PPS::kOptions)->IsWindowEnabled());
}

// Each drawing keeps its own switches: A's come back after B was active.
TEST_F(PostProcessingSection, EachDrawingKeepsItsOwnSwitches) {
  toggle(kTint);
  AcApDocument* a = drawing;
  AcApDocument* b = open(scenetest::sample_drawing("box-on-floor.dxf"));
  g_pOV4->GetDocumentManager()->MarkDocumentInitialized(b);
  raytrace_window(b);
  ASSERT_EQ(acDocManagerPtr()->activateDocument(b), Acad::eOk);
  list().OnDocumentActivated(b);
  EXPECT_FALSE(on(kTint));
  EXPECT_FALSE(manager()->IsPlugInEnabled(kTint));
  ASSERT_EQ(acDocManagerPtr()->activateDocument(a), Acad::eOk);
  list().OnDocumentActivated(a);
  EXPECT_TRUE(on(kTint));
  EXPECT_TRUE(manager()->IsPlugInEnabled(kTint));
  EXPECT_EQ(stored(a, kTint), (Stored{TRUE, strength(7)}));
}
