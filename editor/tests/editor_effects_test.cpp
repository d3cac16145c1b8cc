// The Effects bar with the framework's test effects (1 and 2, which need the distance channel).
#include <win32/keyboard.h>
#include <win32/user_script.h>

#include <cstring>
#include <thread>

#include "editor_fixture.h"
#include "editor_image.h"
#include "effects_bar.h"
#include "resource.h"
#include "test_effect.h"

namespace editor_test {
namespace {

class EffectsBar : public EditorInstallation {
 protected:
  CEffectsListCtrl& List() { return Main()->EffectsBar().Dialog()->m_list; }
  int ItemOf(int effect) {
    for (int i = 0; i < List().GetItemCount(); ++i) {
      GUID id{};
      const GUID wanted = test_effects::effect_guid(effect);
      if (List().GetItemGUID(i, id) && std::memcmp(&id, &wanted, sizeof id) == 0) return i;
    }
    return -1;
  }
  COV4_EditorDoc* OpenWithDistances(const char* name, int planes = OV3_IMAGE_DISTANCE_PLANE) {
    ImageLayout layout;
    layout.planes = planes;
    make_ovi(name, layout);
    return Open(name);
  }
  static std::vector<BYTE> setting_state(int32_t setting) {
    std::vector<BYTE> state(test_effects::kStateBytes, 0);
    std::memcpy(state.data(), &setting, 4);
    return state;
  }
};

// The first image window shows the bar with one row per effect; switching between two windows
// brings back each one's own on flags and settings.
TEST_F(EffectsBar, EachImageKeepsItsOwnEffects) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Main()->EffectsBar().IsVisible());
  COV4_EditorDoc* a = OpenWithDistances("a.ovi");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(Main()->EffectsBar().IsVisible());
  ASSERT_EQ(List().GetItemCount(), 2);
  EXPECT_EQ(std::u16string(List().GetItemText(0, 0)), u"1");
  CMDIChildWnd* frameA = Main()->MDIGetActive();
  COV4PlugInManager* manager = EditorManager();

  // In a: effect 1 on with setting 7.
  const int one = ItemOf(1);
  ASSERT_TRUE(List().IsItemEnabled(one));
  ASSERT_TRUE(List().SwitchItemOnOrOff(one, true, false));
  EXPECT_TRUE(manager->IsPlugInEnabled(test_effects::effect_guid(1)));
  const auto seven = setting_state(7);
  manager->ReadState(test_effects::effect_guid(1), seven.data(), ULONG(seven.size()));
  List().StoreStatesToDocument(a);

  auto setting_of = [&](int effect) {
    BYTE state[test_effects::kStateBytes];
    ULONG size = sizeof state;
    int32_t setting = -1;
    if (manager->WriteState(test_effects::effect_guid(effect), state, size)) std::memcpy(&setting, state, 4);
    return setting;
  };

  // b opens with every effect's settings at their defaults; there effect 1 is switched off.
  COV4_EditorDoc* b = OpenWithDistances("b.ovi");
  ASSERT_NE(b, nullptr);
  CMDIChildWnd* frameB = Main()->MDIGetActive();
  EXPECT_EQ(setting_of(1), 0);
  ASSERT_TRUE(List().SwitchItemOnOrOff(ItemOf(1), false, false));
  EXPECT_FALSE(manager->IsPlugInEnabled(test_effects::effect_guid(1)));

  // Back to a: its flag and setting return; then b's again.
  Main()->MDIActivate(frameA);
  EXPECT_TRUE(List().IsItemOn(ItemOf(1)));
  EXPECT_TRUE(manager->IsPlugInEnabled(test_effects::effect_guid(1)));
  EXPECT_EQ(setting_of(1), 7);
  Main()->MDIActivate(frameB);
  EXPECT_FALSE(List().IsItemOn(ItemOf(1)));
  EXPECT_FALSE(manager->IsPlugInEnabled(test_effects::effect_guid(1)));
  EXPECT_EQ(setting_of(1), 0);
}

// For an image without distances the effects are greyed and cannot be switched on.
TEST_F(EffectsBar, EffectsThatCannotWorkAreGreyed) {
  ASSERT_TRUE(Start());
  ASSERT_NE(OpenWithDistances("plain.ovi", 0), nullptr);
  const int one = ItemOf(1);
  ASSERT_GE(one, 0);
  EXPECT_FALSE(List().IsItemEnabled(one));
  EXPECT_FALSE(List().SwitchItemOnOrOff(one, true, false));
  EXPECT_FALSE(EditorManager()->IsPlugInEnabled(test_effects::effect_guid(1)));
  // Its right-click menu does not appear.
  List().SetItemState(one, LVIS_SELECTED, LVIS_SELECTED);
  ovw::popup_menus_shown_clear();
  NMHDR header{List().m_hWnd, UINT_PTR(IDC_EFFECTS_LIST), UINT(NM_RCLICK)};
  List().GetParent()->SendMessage(WM_NOTIFY, IDC_EFFECTS_LIST, reinterpret_cast<LPARAM>(&header));
  EXPECT_TRUE(ovw::popup_menus_shown().empty());
}

// A change reaches the picture at the next tick of the list: the chain runs again over the window.
TEST_F(EffectsBar, AChangeRedrawsAtTheNextTick) {
  ASSERT_TRUE(Start());
  ASSERT_NE(OpenWithDistances("a.ovi"), nullptr);
  COV4_EditorView* view = ActiveView();
  view->BuildDisplayBitmap(0);
  ASSERT_FALSE(view->NeedsRebuild());
  ASSERT_TRUE(List().SwitchItemOnOrOff(ItemOf(2), true, false));
  EXPECT_TRUE(List().IsModified());
  List().SendMessage(WM_TIMER, 0);
  EXPECT_FALSE(List().IsModified());
  // The view was marked and repainted at once: its bitmap is new and the chain ran with effect 2 on.
  EXPECT_FALSE(view->NeedsRebuild());
  COV4_EditorDoc* doc = view->GetDocument();
  const int at = doc->FindPlugInState(test_effects::effect_guid(2));
  ASSERT_GE(at, 0);
  EXPECT_EQ(doc->GetPlugInState(at).m_bOn, 1);
}

// Hiding the bar, quitting and starting again keeps it hidden when the next image opens; closing the
// last image window hides it without changing that setting.
TEST_F(EffectsBar, HiddenStaysHiddenAcrossRuns) {
  ASSERT_TRUE(Start());
  ASSERT_NE(OpenWithDistances("a.ovi"), nullptr);
  ASSERT_TRUE(Main()->EffectsBar().IsVisible());
  Main()->SendMessage(WM_COMMAND, ID_VIEW_EFFECTS);
  EXPECT_FALSE(Main()->EffectsBar().IsVisible());
  Stop();
  CNKTRegistry registry;
  DWORD show = 9;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Editor\\Dialogs\\Effects", u"Show", show));
  EXPECT_EQ(show, 0u);

  ASSERT_TRUE(Start());
  ASSERT_NE(OpenWithDistances("a.ovi"), nullptr);
  EXPECT_FALSE(Main()->EffectsBar().IsVisible());
  Main()->SendMessage(WM_COMMAND, ID_VIEW_EFFECTS);
  EXPECT_TRUE(Main()->EffectsBar().IsVisible());
  Main()->MDIGetActive()->SendMessage(WM_CLOSE);
  EXPECT_FALSE(Main()->EffectsBar().IsVisible());
  EXPECT_TRUE(Main()->EffectsBar().m_bVisible);
}

// While an effect runs, Escape interrupts it only with the editor in front: with another program's
// window in front (a window of another thread stands for it), or the key up, the effect runs on.
TEST_F(EffectsBar, EscapeInterruptsOnlyWithTheEditorInFront) {
  ASSERT_TRUE(Start());
  ASSERT_NE(OpenWithDistances("a.ovi"), nullptr);
  COV4_EditorImage* image = app_->Image();
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(SetForegroundWindow(Main()->m_hWnd));
  EXPECT_FALSE(image->IsProcessInterrupted());
  keybd_event(VK_ESCAPE, 1, 0, 0);
  EXPECT_TRUE(image->IsProcessInterrupted());
  std::thread([] {
    HWND w = CreateWindowExW(0, u"Static", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(w);
  }).join();
  EXPECT_FALSE(image->IsProcessInterrupted());
  ASSERT_TRUE(SetForegroundWindow(Main()->m_hWnd));
  keybd_event(VK_ESCAPE, 1, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(image->IsProcessInterrupted());
}

}  // namespace
}  // namespace editor_test
