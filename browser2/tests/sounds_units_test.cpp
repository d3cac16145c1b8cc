// The plug-in's sounds by kind and their settings, and the number edits that follow the drawing's
// units.
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Sound.h>
#include <browser2/OV4UnitsHandler.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/mmsystem.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"

using namespace ov4test;

namespace {

std::u16string stored(const WCHAR* name) {
  CNKTString value;
  CNKTRegistry().ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, value);
  return value.Wide();
}

std::vector<std::u16string> played() {
  std::vector<std::u16string> out;
  for (const ovw::SoundRequest& r : ovw::sound_requests()) {
    EXPECT_EQ(r.flags, DWORD(SND_FILENAME | SND_ASYNC));
    out.push_back(r.sound);
  }
  ovw::sound_requests_clear();
  return out;
}

// An edit in drawing units as the units handler sees it: it counts the times it formats its text,
// and lists itself with the handler while it lives.
class ListedEdit : public COV4RealNumberEdit {
 public:
  explicit ListedEdit(COV4UnitsHandler* handler) : m_handler(handler) { handler->Add(this); }
  ~ListedEdit() override { m_handler->Remove(this); }
  void Format(double value, CString& text) override {
    ++reformats;
    COV4RealNumberEdit::Format(value, text);
  }
  int reformats = 0;

 private:
  COV4UnitsHandler* m_handler;
};

}  // namespace

TEST(OV4Sound, KindsSwitchesAndDefaultFiles) {
  AppObject app({});
  ovw::sound_requests_clear();
  const std::u16string sounds = root_path(u"support\\sounds\\");
  COV4Sound sound;
  // Missing values: every kind plays its default file, which is stored, and its switch is made on.
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DropSound", u"");
  for (int kind : {0, 1, 2, 3}) sound.PlayOV4Sound(kind);
  EXPECT_EQ(played(), (std::vector<std::u16string>{sounds + u"ding.wav", sounds + u"stapler.wav", sounds + u"plonk.wav",
                                                   sounds + u"stapler.wav"}));
  EXPECT_EQ(stored(u"DropSound"), sounds + u"plonk.wav");
  EXPECT_EQ(stored(u"AttachSound"), sounds + u"stapler.wav");
  EXPECT_EQ(GetUserDWORDValue(u"UseDroppingSounds", 7), 1u);
  // Dropping sounds off: kinds 1 to 3 are silent, kind 0 still plays; other kinds never play.
  SetUserDWORDValue(u"UseDroppingSounds", 0);
  sound.SetSoundFile(0, u"C:\\Sounds\\gong.wav");
  for (int kind : {0, 1, 2, 3, 4, -1}) sound.PlayOV4Sound(kind);
  EXPECT_EQ(played(), (std::vector<std::u16string>{u"C:\\Sounds\\gong.wav"}));
  CString name;
  sound.GetRegistryKeyName(name, 4);
  EXPECT_TRUE(name.IsEmpty());
  // Without user interface nothing plays at all.
  g_pOV4->SetLoadWithoutUI(TRUE);
  sound.PlayOV4Sound(0);
  EXPECT_TRUE(played().empty());
}

TEST(OV4UnitsHandler, UnitCommandsRedisplayListedEdits) {
  COV4UnitsHandler handler;
  ListedEdit a(&handler), b(&handler);
  handler.Add(&a);  // listed once
  EXPECT_EQ(handler.GetCount(), 2u);
  {
    ListedEdit gone(&handler);
    EXPECT_EQ(handler.GetCount(), 3u);
  }
  EXPECT_EQ(handler.GetCount(), 2u);
  ListedEdit stranger(&handler);
  handler.Remove(&stranger);
  handler.Remove(&stranger);  // not listed: nothing changes
  EXPECT_EQ(handler.GetCount(), 2u);

  for (const WCHAR* command : {u"units", u"-UNITS", u"DdUnItS"}) handler.OnCommandEnded(command);
  EXPECT_EQ(a.reformats, 3);
  EXPECT_EQ(b.reformats, 3);
  EXPECT_EQ(stranger.reformats, 0);
  for (const WCHAR* command : {u"LINE", u"UNI", u"ov4_Render"}) handler.OnCommandEnded(command);
  EXPECT_EQ(a.reformats, 3);
}

TEST(OV4UnitsHandler, TheStartMakesOneAndTheEndLetsItGo) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  AppObject app({});
  EXPECT_EQ(g_pOV4->GetUnitsHandler(), nullptr);
  g_pOV4->SetLoadWithoutUI(TRUE);
  g_pOV4->Start();
  COV4UnitsHandler* handler = g_pOV4->GetUnitsHandler();
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(g_pOV4->GetEventSinkManager()->IsRegistered(handler));
  delete g_pOV4;  // the handler with it: a leak would be reported
  g_pOV4 = nullptr;
}
