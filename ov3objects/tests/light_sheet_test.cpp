// The toolkit's lights edited in the core's sheets as a person uses them: Cancel leaves the light
// as it was, OK keeps what was typed, the sheet sees model units and shows the output as the core
// derives it.
#include "../../ov3/tests/dialog_test_support.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ov3/light.h"
#include "ov3objects/document.h"
#include "ov3objects/light.h"
#include "ov3objects/toolkit.h"

#include <win32/paths.h>
#include <win32/prsht.h>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// The edit controls are children of the page showing, not of the sheet's frame, so a control
// looked up on the sheet itself would not be found there.
HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// The buffer starts zeroed, so a control that is not there reads as an empty text; a longer text
// is cut at 127 characters.
std::u16string text_of(HWND page, int id) {
  WCHAR t[128] = {};
  GetWindowTextW(GetDlgItem(page, id), t, 128);
  return t;
}

// This only queues the click. It has to come before the call to Edit, which runs the sheet and
// does not return until the sheet is closed.
void ok() { ovw::script_pointer_click(ovw::at_control(IDOK, 3, 3)); }

_OV3_LIGHT* rec(COv3Light& l) { return static_cast<_OV3_LIGHT*>(l.Data()); }

// A test queues its steps first and then calls Edit, which plays them in order. The document is
// made after the toolkit is initialised and deleted before it.
struct Sheets : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  COv3Doc* doc = nullptr;
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
    doc = new COv3Doc();
    // One model unit is two core units here, so a value that skips the conversion, or gets it
    // twice, differs from the expected one.
    doc->SetScale(2.0);
    ovw::script_clear();
  }
  void TearDown() override {
    // A step still queued means that a sheet closed early or never opened, so the checks made
    // inside the sheet may not have run.
    EXPECT_EQ(0u, ovw::script_pending());
    ovw::script_clear();
    delete doc;
    delete toolkit;
  }
};

// The luminaire is not among the kinds listed in the test below, because Cancel does not restore
// it; it has its own test.
struct Kind {
  const char* name;
  std::function<COv3Light*(COv3Doc*)> make;
};

TEST_F(Sheets, CancelLeavesTheLightAsItWasAndOkKeepsTheEdits) {
  const std::vector<Kind> kinds = {
      {"point", [](COv3Doc* d) { return new COv3PointLight(d, 0); }},
      {"spot", [](COv3Doc* d) { return new COv3SpotLight(d, 0); }},
      {"linear", [](COv3Doc* d) { return new COv3LinearLight(d, 0); }},
      {"rectangular", [](COv3Doc* d) { return new COv3RectangularLight(d, 0); }},
      {"goniometric", [](COv3Doc* d) { return new COv3GoniometricLight(d, 0); }},
      {"parallel", [](COv3Doc* d) { return new COv3ParallelLight(d, 0); }},
      {"daylight", [](COv3Doc* d) { return new COv3DaylightSource(d, 0); }},
  };
  const double at[3] = {1, 2, 3};
  for (const Kind& k : kinds) {
    std::unique_ptr<COv3Light> l(k.make(doc));
    l->SetLocation(at);
    l->SetName(u"Lamp");
    // The raw bytes are copied after the location and name are set, so the comparison after Cancel
    // covers the whole record, fields without an accessor included.
    _OV3_LIGHT before;
    std::memcpy(&before, rec(*l), sizeof before);
    ovw::script_type(1018, u"Changed");
    ovw::script_click(1151);  // off
    ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
    EXPECT_EQ(0, l->Edit(nullptr)) << k.name;
    EXPECT_EQ(0, std::memcmp(&before, rec(*l), sizeof before)) << k.name;

    std::u16string shown;
    // This look runs when the sheet opens a second time, before anything is typed, so it also
    // shows that the cancelled name did not linger in the dialog.
    ovw::script_look([&](HWND sheet) { shown = text_of(page_of(sheet), 1018); });
    ovw::script_type(1018, u"Changed");
    ok();
    EXPECT_NE(0, l->Edit(nullptr)) << k.name;
    EXPECT_EQ(u"Lamp", shown) << k.name;
    EXPECT_EQ(u"Changed", std::u16string(rec(*l)->Name)) << k.name;
    EXPECT_EQ(before.Location[0], rec(*l)->Location[0]) << k.name;  // back in core units
  }
}

// Switching the unit must convert the number and not just relabel it: 1000 lumens spread over a
// full sphere are 1000 / 12.566 = 79.58 candela. OK then stores the chosen unit as brightness type
// 3.
TEST_F(Sheets, PointLightShowsItsLumensAndCandela) {
  COv3PointLight l(doc, 0);
  rec(l)->BrightnessType = 2;
  rec(l)->Flux = 1000.0f;
  std::u16string lumens, candela;
  ovw::script_look([&](HWND sheet) { lumens = text_of(page_of(sheet), 1225); });
  ovw::script_choose(1171, u"Candela");
  ovw::script_look([&](HWND sheet) { candela = text_of(page_of(sheet), 1225); });
  ok();
  EXPECT_NE(0, l.Edit(nullptr));
  EXPECT_EQ(u"1000.00", lumens);
  EXPECT_EQ(u"79.58", candela);
  EXPECT_EQ(3, rec(l)->BrightnessType);
}

// The luminaire's sheet is not undone by Cancel; it sees model units and gives core units back.
TEST_F(Sheets, LuminaireSheetSeesModelUnitsAndKeepsWhatWasTypedOnCancel) {
  COv3Luminaire l(doc, 0);
  const double at[3] = {4, 2, 3};
  for (bool accept : {false, true}) {
    // Both values are set again on each pass, since the cancelled first pass leaves its typed name
    // and location in the light.
    l.SetLocation(at);
    l.SetName(u"Fixture");
    std::u16string shown;
    ovw::script_look([&](HWND sheet) { shown = text_of(page_of(sheet), 1019); });
    ovw::script_type(1018, accept ? u"Kept" : u"Typed");
    ovw::script_type(1019, u"5");
    accept ? ok() : ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
    EXPECT_EQ(accept ? 1 : 0, l.Edit(nullptr)) << accept;
    // The location 4 is held as 8 in core units, so a leading 8 here would mean the sheet was
    // given core units. Only the first character is compared, which leaves the number of decimals
    // open.
    EXPECT_EQ(u"4", shown.substr(0, 1)) << "the location in the model units it was set in";
    EXPECT_EQ(accept ? u"Kept" : u"Typed", std::u16string(rec(l)->Name)) << accept;
    EXPECT_EQ(10.0, rec(l)->Location[0]) << "typed 5 in model units";
  }
}

// The definition's editor is the core's: with saving off, OK keeps the edits and names no library.
TEST_F(Sheets, LuminaireDefinitionIsEditedInTheCoresEditor) {
  COv3LuminaireDef def;
  def.SetName(u"Downlight");
  def.SetLibrary(u"office");
  def.SetModel(u"downlight");
  def.SetLuminaireScale(0.5f);
  std::u16string model;
  ovw::script_look([&](HWND editor) { model = text_of(editor, 1509); });
  ovw::script_type(1156, u"3");
  ovw::script_click(1097);
  ok();
  EXPECT_EQ(1, def.Edit(nullptr, 0));
  EXPECT_EQ(u"downlight", model);
  EXPECT_EQ(3.0f, def.LuminaireScale());
  EXPECT_EQ(2, def.LuminaireAimedOnInsertion());
  WCHAR text[512];
  def.Name(text);
  EXPECT_EQ(u"Downlight", std::u16string(text));

  // The second run starts from the scale of 3 kept above. Typing 7 and cancelling must bring back
  // 3, not the 0.5 set at the start.
  ovw::script_type(1156, u"7");
  ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
  EXPECT_EQ(0, def.Edit(nullptr, 0));
  EXPECT_EQ(3.0f, def.LuminaireScale()) << "Cancel gives the definition back as it was";
}

}  // namespace
