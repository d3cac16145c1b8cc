// The post-effect framework with effect modules built as ".pep" files: the folder walk, the chain's
// order and runs, states and their checksum, copies of a chain, and a plug-in without an image.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "OV4PostProcessPlugIn.h"
#include "effects/test_effect.h"
#include "ov_test_env.h"
#include "win32/paths.h"

namespace {

namespace fs = std::filesystem;
using test_effects::effect_guid;

// Windows path of a host path, in the ANSI code page.
std::string ansi(const std::string& host) {
  const std::u16string wide = ovw_windows_path(host);
  char buffer[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

std::vector<std::string>* g_log = nullptr;

std::string narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(char(*text));
  return out;
}

// The image records the manager's notices; the host records what the effects report as help topics.
class RecordingImage : public IOV4PostProcessImage {
 public:
  bool ChannelInformationAvailable(const GUID& channel) override { return channel == OV4PepChannelDistance; }
  bool GetMinMaxValuesFromChannel(const GUID&, float&, float&) override { return false; }
  bool GetDIBPixel(int, int, float&, float&, float&) override { return false; }
  bool GetChannelValue(const GUID&, int, int, float&) override { return false; }
  bool GetChannelValues(const GUID*, int, int, float*, int) override { return false; }
  unsigned char* Bits() override { return pixels; }
  ULONG Width() override { return 4; }
  ULONG Height() override { return 2; }
  ULONG LineLength() override { return 12; }
  ULONG BitsPerPixel() override { return 24; }
  bool Inverted() override { return true; }
  eOV4PepByteOrder ByteOrder() override { return eOV4PepBGR; }
  void OnBeginProcessImage(const WCHAR* name) override { g_log->push_back("Begin" + narrow(name)); }
  void OnEndProcessImage(const WCHAR* name) override { g_log->push_back("End" + narrow(name)); }
  void OnProcessImageProgress(const WCHAR* name, float fraction) override {
    progress.push_back(narrow(name) + "@" + std::to_string(fraction));
  }
  bool IsProcessInterrupted() override { return false; }
  // Picks note the cursor in force while the user picks.
  bool PickPointOnImage(int&, int&, HICON) override {
    pick_cursors.push_back(GetCursor());
    return true;
  }
  bool PickRectangleOnImage(RECT&, HICON) override {
    pick_cursors.push_back(GetCursor());
    return true;
  }
  bool UpdateImage() override { return true; }
  bool IsPickPointOnImageImplemented() override { return false; }
  bool IsPickRectangleOnImageImplemented() override { return false; }
  unsigned char pixels[24] = {};
  std::vector<std::string> progress;
  std::vector<HCURSOR> pick_cursors;
};

class RecordingHost : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return false; }
  bool ColorPickerUI(HWND, float*) override { return false; }
  double ParseNumber(const WCHAR*) override { return 42.0; }
  bool FormatNumber(double, WCHAR*, ULONG) override { return false; }
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override { return 1031; }
  bool ProvideHelp(const WCHAR* topic) override {
    g_log->push_back(narrow(topic));
    return true;
  }
};

struct Chain : ::testing::Test {
  std::vector<std::string> log;
  RecordingImage image;
  RecordingHost host;
  COV4PlugInManager* manager = nullptr;

  void SetUp() override {
    g_log = &log;
    ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs(ansi(OV4PP_TEST_EFFECTS).c_str()));
    manager = new COV4PlugInManager;
    ASSERT_TRUE(manager->Initialize(&image, &host));
    log.clear();
  }
  void TearDown() override {
    delete manager;
    g_log = nullptr;
  }

  std::vector<std::string> names(const COV4PlugInManager& m) {
    std::vector<std::string> out;
    m.ResetPlugInCounter();
    GUID id;
    WCHAR name[64];
    while (m.GetNextPlugIn(id, name, 63)) out.push_back(narrow(name));
    return out;
  }

  void set_state(const GUID& id, int32_t setting, BYTE flags) {
    BYTE state[5];
    std::memcpy(state, &setting, 4);
    state[4] = flags;
    ASSERT_TRUE(manager->ReadState(id, state, 5));
  }
};

}  // namespace

TEST_F(Chain, ModulesRegisterInLoadOrderAndAFailedCreateIsSkipped) {
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4"}), names(*manager));
  EXPECT_EQ(&image, manager->Image());
  EXPECT_EQ(&host, manager->Host());
  // Init went to each plug-in when the chain was made (before this test's log began).
  COV4PlugInManager other;
  log.clear();
  ASSERT_TRUE(other.Initialize(&image, &host));
  EXPECT_EQ((std::vector<std::string>{"Init1", "Init2", "Init3", "Init4"}), log);
  RecordingHost* no_host = nullptr;
  COV4PlugInManager unbound;
  EXPECT_FALSE(unbound.Initialize(&image, no_host));
  EXPECT_EQ(nullptr, unbound.Image());
  EXPECT_TRUE(unbound.ProcessImage());
  EXPECT_FALSE(unbound.RunSingleProcess(effect_guid(1)));
}

TEST_F(Chain, RunsSkipWhatIsOffAndStopAtAFailure) {
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(manager->EnablePlugIn(effect_guid(n), n != 2));
  set_state(effect_guid(3), 0, 1);  // effect 3's pre-processing fails
  EXPECT_FALSE(manager->ProcessImage());
  EXPECT_EQ((std::vector<std::string>{"Begin1", "Pre1", "Proc1", "Post1", "End1", "Begin3", "Pre3", "End3"}), log);
  EXPECT_EQ((std::vector<std::string>{"1@1.000000"}), image.progress);

  // One effect runs on its own even when it is off; a failing process still ends.
  log.clear();
  set_state(effect_guid(2), 0, 2);
  EXPECT_FALSE(manager->RunSingleProcess(effect_guid(2)));
  EXPECT_EQ((std::vector<std::string>{"Begin2", "Pre2", "Proc2", "End2"}), log);
  EXPECT_FALSE(manager->RunSingleProcess(effect_guid(7)));

  // All off: nothing runs, and that is success.
  for (int n = 1; n <= 4; ++n) manager->EnablePlugIn(effect_guid(n), false);
  log.clear();
  EXPECT_TRUE(manager->ProcessImage());
  EXPECT_TRUE(log.empty());
}

TEST_F(Chain, EnumerationOrderAndLookups) {
  EXPECT_FALSE(manager->MoveUp(effect_guid(1)));
  EXPECT_FALSE(manager->MoveDown(effect_guid(4)));
  EXPECT_FALSE(manager->MoveUpPossible(effect_guid(9)));
  EXPECT_TRUE(manager->MoveDownPossible(effect_guid(1)));
  EXPECT_TRUE(manager->MoveDown(effect_guid(1)));
  EXPECT_TRUE(manager->MoveUp(effect_guid(4)));
  EXPECT_EQ((std::vector<std::string>{"2", "1", "4", "3"}), names(*manager));

  EXPECT_FALSE(manager->IsPlugInEnabled(effect_guid(3)));
  EXPECT_TRUE(manager->EnablePlugIn(effect_guid(3), true));
  EXPECT_TRUE(manager->IsPlugInEnabled(effect_guid(3)));
  EXPECT_FALSE(manager->EnablePlugIn(effect_guid(9), true));
  EXPECT_TRUE(manager->PlugInEnabledForCurrentImage(effect_guid(3)));
  // The effect's options pick with the current cursor and then with a cross; the cursor from before
  // is back afterwards.
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), cross = LoadCursorW(nullptr, IDC_CROSS);
  ASSERT_NE(arrow, cross);
  SetCursor(arrow);
  EXPECT_TRUE(manager->DisplayOptions(effect_guid(3), nullptr));
  EXPECT_EQ((std::vector<HCURSOR>{arrow, cross}), image.pick_cursors);
  EXPECT_EQ(arrow, GetCursor());
  EXPECT_FALSE(manager->DisplayOptions(effect_guid(9), nullptr));

  // Setting everything to default leaves the enumeration at its end.
  manager->ResetPlugInCounter();
  manager->SetAllPlugInsToDefault();
  GUID id;
  EXPECT_FALSE(manager->GetNextPlugIn(id, nullptr, 0));
  manager->ResetPlugInCounter();
  EXPECT_TRUE(manager->GetNextPlugIn(id, nullptr, 0));
  EXPECT_TRUE(id == effect_guid(2));

  // A second Initialize doubles the chain; lookups reach the older plug-in of each GUID.
  ASSERT_TRUE(manager->Initialize(&image, &host));
  EXPECT_EQ(8u, names(*manager).size());
  EXPECT_TRUE(manager->IsPlugInEnabled(effect_guid(3)));
}

TEST_F(Chain, StateChecksumIsZlibsCrcOfStatesAndOnBytes) {
  EXPECT_EQ(0u, COV4PlugInManager().StateCRC());
  set_state(effect_guid(2), 1234, 0);
  manager->EnablePlugIn(effect_guid(4), true);
  // The layout: each effect's 5 state bytes, then its on byte, in chain order.
  std::vector<BYTE> laid_out;
  for (int n = 1; n <= 4; ++n) {
    const int32_t setting = n == 2 ? 1234 : 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(&setting);
    laid_out.insert(laid_out.end(), p, p + 4);
    laid_out.push_back(0);
    laid_out.push_back(n == 4 ? 1 : 0);
  }
  const ULONG crc = manager->StateCRC();
  EXPECT_EQ(ULONG(crc32(0L, laid_out.data(), uInt(laid_out.size()))), crc);

  ASSERT_TRUE(manager->MoveDown(effect_guid(1)));
  const ULONG swapped = manager->StateCRC();
  EXPECT_NE(crc, swapped);
  manager->EnablePlugIn(effect_guid(3), true);
  const ULONG toggled = manager->StateCRC();
  EXPECT_NE(swapped, toggled);
  set_state(effect_guid(3), 5, 0);
  EXPECT_NE(toggled, manager->StateCRC());
}

TEST_F(Chain, CopiesRecreateEffectsThroughTheirFactories) {
  set_state(effect_guid(1), 77, 0);
  set_state(effect_guid(4), 0, 4);  // now answers a GUID no loaded module makes
  manager->EnablePlugIn(effect_guid(1), true);
  manager->MoveUp(effect_guid(3));
  COV4PlugInManager copy;
  log.clear();
  copy = *manager;
  const COV4PlugInManager& same = copy;
  copy = same;  // assigning a manager to itself changes nothing
  EXPECT_EQ((std::vector<std::string>{"1", "3", "2"}), names(copy));
  EXPECT_TRUE(copy.IsPlugInEnabled(effect_guid(1)));
  EXPECT_FALSE(copy.IsPlugInEnabled(effect_guid(2)));
  ULONG length = 0;
  ASSERT_TRUE(copy.WriteState(effect_guid(1), nullptr, length));
  BYTE state[5] = {};
  ASSERT_TRUE(copy.WriteState(effect_guid(1), state, length));
  int32_t setting = 0;
  std::memcpy(&setting, state, 4);
  EXPECT_EQ(77, setting);
  // Copies are not initialised; they are bound to the copy, which has no image of its own.
  EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "Init1"));
  EXPECT_FALSE(copy.RunSingleProcess(effect_guid(1)));
}

TEST_F(Chain, APlugInWithoutImageOrHostAnswersNeutrally) {
  // Bound to nothing: every service answers its neutral value.
  struct Probe : test_effects::TestEffect {
    using TestEffect::TestEffect;
    using COV4PostEffectPlugIn::IsProcessInterrupted;
  };
  Probe* probe = new Probe(6);
  probe->SetManager(nullptr);
  EXPECT_EQ(0u, probe->Width());
  EXPECT_EQ(0u, probe->Height());
  EXPECT_EQ(nullptr, probe->Bits());
  EXPECT_FALSE(probe->ChannelInformationAvailable(OV4PepChannelRed));
  float value = 0;
  EXPECT_FALSE(probe->GetChannelValue(OV4PepChannelDistance, 0, 0, value));
  EXPECT_EQ(eOV4PepByteOrder(0), probe->ByteOrder());
  EXPECT_FALSE(probe->IsProcessInterrupted());
  int x = 0, y = 0;
  EXPECT_FALSE(probe->PickPointOnImage(x, y, nullptr));
  EXPECT_EQ(1033, probe->GetHostLocale());
  EXPECT_EQ(0.0, probe->ParseNumber(u"3.5"));
  EXPECT_FALSE(probe->ProvideHelp(u"x"));
  delete probe;  // through the framework's heap, as the manager deletes plug-ins
}

TEST_F(Chain, FolderTreesLoadOnlyPepFilesOutsideBackupAndLinks) {
  // x.pep is module B and sub/v.pep module A: the walk meets "sub" before "x.pep".
  const fs::path effects = OV4PP_TEST_EFFECTS;
  for (const char* tree : {"tree", "tree2"}) {
    const fs::path root = fs::path(ov_test_sandbox()) / tree;
    fs::create_directories(root / "Backup");
    fs::create_directories(root / "sub");
    fs::copy_file(effects / "EffectsB.pep", root / "x.pep");
    for (const char* other : {"y.PEP", "z.pep.bak", "noext", "Backup/w.pep"}) fs::copy_file(effects / "EffectsB.pep", root / other);
    fs::copy_file(effects / "EffectsA.pep", root / "sub" / "v.pep");
    // A link back up the tree would make a walk that follows it endless.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    // A module whose path is longer than the platform's paths is passed over.
    const fs::path deep = root / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    fs::copy_file(effects / "EffectsA.pep", deep / "deep.pep");
  }
  const size_t before = names(*manager).size();
  ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs(ansi(std::string(ov_test_sandbox()) + "/tree").c_str()));
  // Named with a trailing backslash, the second tree is walked as well.
  ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs((ansi(std::string(ov_test_sandbox()) + "/tree2") + "\\").c_str()));
  COV4PlugInManager fresh;
  ASSERT_TRUE(fresh.Initialize(&image, &host));
  std::vector<std::string> all = names(fresh);
  ASSERT_EQ(before + 8, all.size());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "1", "2", "3", "4"}),
            std::vector<std::string>(all.end() - 8, all.end()));

  EXPECT_FALSE(COV4PlugInManager::LoadPlugInDLLs(ansi(std::string(ov_test_sandbox()) + "/absent").c_str()));
  EXPECT_FALSE(COV4PlugInManager::LoadPlugInDLLs((ansi(std::string(ov_test_sandbox()) + "/tree/x.pep")).c_str()));
}
