// The content save dialog as a person uses it over the namespace that the shell reaches: the place
// it answers for a typed name, a kept item and a changed name, and the thumbnail switch it holds
// while it exists.
#include "ContentSaveDialog.h"
#include "NseHelpers.h"
#include "Settings.h"
#include "nse_libraries.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

namespace {

DWORD iei_support() {
  DWORD value = 99;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"IEISupport", value);
  return value;
}

// The namespace's libraries, the extension itself answering the shell for the junction.
class ContentSaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    nse_test::write_fixture_libraries();
    nse_test::write_namespace_strings();
    ov_test::save(ov_test::host("Orvista/OV4Resources.dll"), {0});
    ov_test::save(ov_test::host("Orvista/nse_iei.ov4"), {'i'});
    CNKTRegistry().WriteString(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}\\InprocServer32", nullptr,
                               ovw_windows_path(OV4_NSE3_MODULE).c_str());
    theApp.ReadLanguageID();
    ASSERT_TRUE(theApp.LoadStringTable());
    // The shell loads the extension before any dialog shows its folders (which sets the switch).
    CPidlMgr pidls;
    pidls.Delete(pidls.GetPidlFromPath(kJunctionPath, FALSE));
    SetUserDWORDValue(u"IEISupport", 1);
    ovw::script_clear();
  }
};

const std::u16string kGranite = std::u16string(kJunctionPath) + u"\\Materials\\Stone\\Granite";

TEST_F(ContentSaveDialog, AnswersThePlaceForATypedNameAKeptItemAndAChangedName) {
  const std::u16string& folder = kGranite;
  const std::u16string grey = kGranite + u"\\Grey";
  struct Case {
    const char16_t* select;  // an item clicked in the folder shown
    const char16_t* typed;   // then a name typed
    std::u16string place;
  } cases[] = {
      {nullptr, u"Rough.mat", folder + u"\\Rough"},
      {u"Grey", nullptr, grey},
      {u"Grey", u"grey.mat", grey},  // the item kept: its own name, not the one typed
      {u"Grey", u"Blue.x", folder + u"\\Blue"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iei_support(), 1u);
    std::unique_ptr<INseContentSaveDialog> dialog = MakeNseContentSaveDialog();
    if (c.select) ovw::script_file_select(c.select);
    if (c.typed) ovw::script_type(edt1, c.typed);
    ovw::script_look([](HWND) { EXPECT_EQ(iei_support(), 0u); });
    ovw::script_click(IDOK);
    ASSERT_TRUE(dialog->Show(nullptr, kGranite.c_str(), u"New")) << utf16_to_utf8(c.place);
    EXPECT_EQ(std::u16string(dialog->GetLocation().Wide()), c.place);
    EXPECT_EQ(ovw::script_pending(), 0u);
    dialog.reset();
    EXPECT_EQ(iei_support(), 1u);
  }
}

}  // namespace
