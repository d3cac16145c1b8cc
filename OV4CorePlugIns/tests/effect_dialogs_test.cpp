// The glow's, fog's and depth of field's dialogs of the staged module, as a person uses them: a
// preview shows the dialog's values once and leaves the settings, OK stores, Cancel keeps, picks on
// the image take their values from it, and the glow's list takes typed sensitivities and colours.
#include <gtest/gtest.h>
#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include "ov_test_files.h"
#include "ov_test_window.h"
#include "png_picture.h"
#include "test_image.h"

#include <string>
#include <vector>

namespace {

using test_pep::TestHost;
using test_pep::TestImage;

// These ids select the effect in WriteState and DisplayOptions, so each has to match the one its
// effect has in the staged module.
const GUID kGlow = {0xABA92E95, 0xA35B, 0x4ADA, {0xBB, 0x39, 0xFF, 0x5B, 0x37, 0x33, 0xE9, 0x15}};
const GUID kFog = {0x9E6336E4, 0xD961, 0x48BE, {0x93, 0x35, 0x24, 0xFC, 0x1D, 0x6C, 0xB3, 0xDE}};
const GUID kDepthOfField = {0x5F824142, 0x021A, 0x452D, {0xBE, 0x37, 0x87, 0x4F, 0x80, 0x7E, 0x9D, 0x01}};
// Control ids: the glow's list, and the edit box that opens over a sensitivity cell when it is
// clicked.
constexpr int kList = 7008, kInPlaceEdit = 4660;

// Narrows each UTF-16 unit to one char, which keeps the path intact only while its characters fit
// in a byte.
std::string win_ansi(const std::string& host) {
  std::string out;
  for (char16_t c : ovw_windows_path(host)) out.push_back(char(c));
  return out;
}

// Reads at most 127 characters and narrows them, so expected texts must be short and plain. A
// control that does not exist reads as an empty string.
std::string text_of(HWND dialog, int id) {
  WCHAR buffer[128] = {};
  GetDlgItemTextW(dialog, id, buffer, 127);
  std::string out;
  for (const WCHAR* c = buffer; *c; ++c) out.push_back(char(*c));
  return out;
}

// The staged module over a 200 x 100 image with a distance channel (background in the top left
// corner), and a window to own the dialogs.
struct EffectDialogs : testing::Test {
  // The script and the message box log are shared between tests, so both are emptied first; steps
  // or boxes left by an earlier test would otherwise be counted here. A failed ASSERT in this
  // function keeps the test body from running.
  void SetUp() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    ASSERT_TRUE(COV4PlugInManager::LoadPlugInDLLs(win_ansi(OV4PEP_INSTALL_ROOT).c_str()));
    image.distance.assign(200 * 100, 7.5f);
    // A negative distance marks background. Picks at (3, 4) and (2, 2) fall in this corner, while
    // (50, 50) and (100, 50) read 7.5.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) image.distance[size_t(y) * 200 + size_t(x)] = -1.0f;
    // Red and green encode the position, so a picked colour tells which pixel was read: (51, 20)
    // gives red 51 and green 40. Both stay below 256 at this image size.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) image.set(x, y, BYTE(x), BYTE(y * 2), 90);
    ASSERT_TRUE(manager.Initialize(&image, &host));
    owner = ov_test_owner_window(u"EffectDialogsOwner", DefWindowProcW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400);
  }
  // Runs even when SetUp stopped early; owner is then still null and DestroyWindow merely fails.
  void TearDown() override { DestroyWindow(owner); }
  std::string state(const GUID& id) {
    char text[2000] = {};
    // Goes in as the buffer's capacity.
    ULONG length = sizeof text;
    EXPECT_TRUE(manager.WriteState(id, text, length));
    return text;
  }
  // The value of one item of an effect's state.
  std::string item(const GUID& id, const std::string& key) {
    // The opening bracket is part of the search, so "distance" cannot match inside
    // "starting_distance". For "<focal_distance = 12.5>" the opening is 18 characters and the
    // closing bracket is at 22, which leaves the 4 characters "12.5". A missing key gives an empty
    // string.
    const std::string s = state(id), open = "<" + key + " = ";
    const size_t at = s.find(open);
    return at == std::string::npos ? "" : s.substr(at + open.size(), s.find('>', at) - at - open.size());
  }
  // Previews recorded as the item's value the host saw during each.
  void record_previews(const GUID& id, const std::string& key) {
    // The callback runs later, while the host updates the image for a preview, so id and key are
    // captured by value. Reading the state at that moment catches the dialog's values before the
    // effect's own are put back.
    image.onUpdate = [this, id, key] {
      previewed.push_back(item(id, key));
      return true;
    };
  }
  // The manager is initialised with pointers to the image and the host, so they are declared
  // before it and destroyed after it.
  TestImage image{200, 100};
  TestHost host;
  COV4PlugInManager manager;
  HWND owner = nullptr;
  std::vector<std::string> previewed;
};

TEST_F(EffectDialogs, DepthOfFieldPreviewsOnceStoresOnOKAndKeepsOnCancel) {
  const std::string before = state(kDepthOfField);
  record_previews(kDepthOfField, "blur_amount");
  // Steps are only queued here; they play in order once DisplayOptions opens its modal dialog, so
  // a round must be queued before that call.
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 10020), "10.000");
    EXPECT_EQ(text_of(dialog, 10021), "20,00 m");  // in the host's notation
    EXPECT_EQ(text_of(dialog, 10022), "8");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 10023)));  // the host cannot pick
  });
  // Checks the preview box. The single entry expected in previewed shows that this click alone
  // starts no preview.
  ovw::script_click(7002);
  ovw::script_type(10020, u"2.5");
  // Leaves the field, which completes the typed value; the one preview must show 2.5 and no
  // half-typed number.
  ovw::script_key(VK_TAB);
  // Looks while the dialog is still open: the settings must be back as soon as the preview ends,
  // not only after Cancel.
  ovw::script_look([&](HWND) { EXPECT_EQ(state(kDepthOfField), before); });
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(manager.DisplayOptions(kDepthOfField, owner));
  EXPECT_EQ(previewed, std::vector<std::string>{"2.5"});
  EXPECT_EQ(state(kDepthOfField), before);

  // Typed with the host's decimal comma, yet the state text below stores it with a point.
  ovw::script_type(10021, u"12,5");
  ovw::script_type(10022, u"4");
  ovw::script_click(6002);
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kDepthOfField, owner));
  // Comparing the whole text also shows that the cancelled 2.5 left no trace: blur_amount is still
  // 10.
  EXPECT_EQ(state(kDepthOfField), "<blur_background = 0><focal_distance = 12.5><blur_amount = 10><max_blurring = 4>");
  EXPECT_EQ(previewed.size(), 1u);  // no preview without the box checked
}

TEST_F(EffectDialogs, AFocalPickOnBackgroundWarnsAndKeepsTheDistance) {
  // Lets the host pick, which enables the button that is disabled in the test above.
  image.pickPoint = true;
  image.pickAt = POINT{3, 4};  // background
  ovw::script_click(10023);
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 10021), "20,00 m");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(IsWindowEnabled(owner));  // the modal state is back
  });
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kDepthOfField, owner));
  EXPECT_EQ(item(kDepthOfField, "focal_distance"), "20");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The picked point has no distance. Pick a point on an object.");
  EXPECT_EQ(boxes[0].caption, u"Depth of Field");
  EXPECT_EQ(image.picks, 1);

  // A point on an object gives its distance.
  image.pickAt = POINT{50, 50};
  ovw::script_click(10023);
  ovw::script_look([&](HWND dialog) { EXPECT_EQ(text_of(dialog, 10021), "7,50 m"); });
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kDepthOfField, owner));
  EXPECT_EQ(item(kDepthOfField, "focal_distance"), "7.5");
  // The log still holds the box from the first round, so a count of 1 means the good pick raised
  // no warning.
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
}

TEST_F(EffectDialogs, FogRectanglePickCountsRowsFromTheBottom) {
  image.pickRect = true;
  // Image rows count from the top, the dialog's from the bottom: with 100 rows, top 20 becomes 80
  // and bottom 70 becomes 30. The state stores fractions, so 80 / 100 gives 0.8 and left 10 / 200
  // gives 0.05.
  image.pickedRect = RECT{10, 20, 110, 70};
  ovw::script_click(10009);
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 10007), "10");
    EXPECT_EQ(text_of(dialog, 10008), "110");
    EXPECT_EQ(text_of(dialog, 10011), "80");
    EXPECT_EQ(text_of(dialog, 10012), "30");
  });
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kFog, owner));
  // The default rectangle was handed in with its rows from the bottom.
  EXPECT_EQ(image.handedRect.left, 0);
  // The default rect_top is 0 and rect_bottom 1, so counted from the bottom they become image rows
  // 100 - 0 = 100 and 100 - 100 = 0. That is why top is larger than bottom here.
  EXPECT_EQ(image.handedRect.top, 100);
  EXPECT_EQ(image.handedRect.right, 200);
  EXPECT_EQ(image.handedRect.bottom, 0);
  EXPECT_EQ(item(kFog, "rect_left"), "0.050000");
  EXPECT_EQ(item(kFog, "rect_top"), "0.800000");
  EXPECT_EQ(item(kFog, "rect_right"), "0.550000");
  EXPECT_EQ(item(kFog, "rect_bottom"), "0.300000");
}

TEST_F(EffectDialogs, FogPreviewsOnceStoresOnOKAndKeepsOnCancel) {
  const std::string before = state(kFog);
  record_previews(kFog, "strength");
  ovw::script_look([&](HWND dialog) {
    EXPECT_EQ(text_of(dialog, 10000), "0.500");
    EXPECT_EQ(text_of(dialog, 10001), "10,00 m");
    EXPECT_EQ(text_of(dialog, 10013), "20");  // feathering 0.1 of 200 pixels
  });
  ovw::script_click(7002);
  ovw::script_type(10000, u"0.8");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND) { EXPECT_EQ(state(kFog), before); });
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(manager.DisplayOptions(kFog, owner));
  EXPECT_EQ(previewed, std::vector<std::string>{"0.8"});
  EXPECT_EQ(state(kFog), before);

  // A distance picked on the image, then OK.
  image.pickPoint = true;
  image.pickAt = POINT{100, 50};
  ovw::script_click(10005);
  // Feathering is typed in pixels and stored as a fraction of the width: 40 / 200 = 0.2.
  ovw::script_type(10013, u"40");
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kFog, owner));
  EXPECT_EQ(item(kFog, "distance"), "7.5");
  EXPECT_EQ(item(kFog, "feathering"), "0.200000");
  // Still the default, so the 0.8 from the cancelled round was not kept.
  EXPECT_EQ(item(kFog, "strength"), "0.5");
}

TEST_F(EffectDialogs, FogColourComesFromTheHostsPickerOrThePickedPixel) {
  host.chosenColour = {1.0f, 0.5f, 0.0f};
  COLORREF shown = 0;
  ovw::script_click(10003);
  ovw::script_look([&](HWND dialog) {
    const std::string path = ov_test::sandbox("fog_colour.png");
    // ASSERT leaves only this lambda; shown then stays 0 and the colour check after the dialog
    // fails too.
    ASSERT_TRUE(ovw::save_png(GetDlgItem(dialog, 10003), path));
    const Picture pic = read_png(path);
    shown = pic.at(pic.w / 2, pic.h / 2);
  });
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kFog, owner));
  // The swatch has whole bytes, so 0.5 x 255 = 127.5 is cut to 127, while the state keeps the
  // fraction.
  EXPECT_EQ(shown, RGB(255, 127, 0));
  EXPECT_EQ(item(kFog, "fog_color_red"), "255.000000");
  EXPECT_EQ(item(kFog, "fog_color_green"), "127.500000");
  EXPECT_EQ(item(kFog, "fog_color_blue"), "0.000000");

  // A pixel of the image, then a distance pick on background: warned, the distance kept.
  image.pickPoint = true;
  image.pickAt = POINT{51, 20};  // RGB(51, 40, 90)
  ovw::script_click(10014);
  // Moves the pick point between the two clicks. It has to be a scripted step, because an
  // assignment before DisplayOptions would apply to both picks.
  ovw::script_look([&](HWND) { image.pickAt = POINT{2, 2}; });
  ovw::script_click(10004);
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kFog, owner));
  EXPECT_EQ(item(kFog, "fog_color_red"), "51.000000");
  EXPECT_EQ(item(kFog, "fog_color_blue"), "90.000000");
  EXPECT_EQ(item(kFog, "starting_distance"), "0");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Fog");
}

// A cell of the glow's list: its centre (or a point of its image) in the list's client area.
POINT cell_point(HWND dialog, int row, int column, bool icon = false) {
  HWND list = GetDlgItem(dialog, kList);
  RECT r{};
  // The message takes its arguments in the rectangle it fills: top carries the column and left the
  // part of the cell wanted. Both are overwritten by the result.
  r.top = column;
  r.left = icon ? LVIR_ICON : LVIR_LABEL;
  SendMessageW(list, LVM_GETSUBITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(EffectDialogs, GlowSensitivitiesRevertUnlessTheyAreNumbersInRange) {
  std::vector<std::string> cells;
  auto type_into_row0 = [&](const std::u16string& text) {
    // The cell's position can only be asked for once the dialog exists, so the click is worked out
    // inside a look. The text is copied because this runs after type_into_row0 has returned.
    ovw::script_look([&, text](HWND dialog) {
      const POINT at = cell_point(dialog, 0, 1);
      ovw::script_pointer_click(ovw::at_control(kList, int(at.x), int(at.y)));
      ovw::script_type(kInPlaceEdit, text);
      ovw::script_key(VK_RETURN);
      ovw::script_look([&](HWND d) {
        WCHAR buffer[32] = {};
        LVITEMW item{};
        item.iSubItem = 1;
        item.pszText = buffer;
        // One less than the buffer, so the text stays zero-terminated.
        item.cchTextMax = 31;
        SendMessageW(GetDlgItem(d, kList), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        std::string ansi;
        for (WCHAR* c = buffer; *c; ++c) ansi.push_back(char(*c));
        cells.push_back(ansi);
      });
    });
  };
  type_into_row0(u"0.5");
  // Each further entry is queued from inside a look, so its steps join the script only after those
  // of the entry before it. Queued side by side, the entries and the OK click could overtake the
  // typing.
  ovw::script_look([&](HWND) {
    type_into_row0(u"-");
    ovw::script_look([&](HWND) {
      type_into_row0(u"0.05");
      ovw::script_look([&](HWND) { ovw::script_click(IDOK); });
    });
  });
  EXPECT_TRUE(manager.DisplayOptions(kGlow, owner));
  // 0.5 is out of range and "-" is no number, so both fall back to 0.010; 0.05 is accepted and
  // shown with three decimals.
  EXPECT_EQ(cells, (std::vector<std::string>{"0.010", "0.010", "0.050"}));
  EXPECT_EQ(item(kGlow, "sensitivity_0"), "0.05");
  // The second row keeps its default, so the edits reached row 0 alone.
  EXPECT_EQ(item(kGlow, "sensitivity_1"), "0.01");
}

TEST_F(EffectDialogs, AGlowColourPickedOnARowsImageBecomesItsSwatch) {
  image.pickPoint = true;
  image.pickAt = POINT{10, 30};  // RGB(10, 60, 90)
  std::string path = ov_test::sandbox("glow_list.png");
  COLORREF swatch = 0;
  ovw::script_look([&](HWND dialog) {
    // Asks for the centre of the row's image instead of its label. The same point is clicked and
    // later sampled in the saved picture, both in the list's client coordinates.
    const POINT at = cell_point(dialog, 0, 0, true);
    ovw::script_pointer_click(ovw::at_control(kList, int(at.x), int(at.y)));
    // The point is copied, since the enclosing lambda has ended by the time this one runs.
    ovw::script_look([&, at](HWND d) {
      ASSERT_TRUE(ovw::save_png(GetDlgItem(d, kList), path));
      const Picture pic = read_png(path);
      swatch = pic.at(int(at.x), int(at.y));
      ovw::script_click(IDOK);
    });
  });
  EXPECT_TRUE(manager.DisplayOptions(kGlow, owner));
  EXPECT_EQ(image.picks, 1);
  EXPECT_EQ(swatch, RGB(10, 60, 90));
  EXPECT_EQ(item(kGlow, "red_color_0"), "10");
  EXPECT_EQ(item(kGlow, "green_color_0"), "60");
  EXPECT_EQ(item(kGlow, "blue_color_0"), "90");
  EXPECT_EQ(item(kGlow, "red_color_1"), "255");
}

TEST_F(EffectDialogs, GlowPreviewsOnceStoresOnOKAndKeepsOnCancel) {
  const std::string before = state(kGlow);
  record_previews(kGlow, "area_value");
  ovw::script_click(7002);
  ovw::script_type(7001, u"2");
  ovw::script_key(VK_TAB);
  ovw::script_look([&](HWND) { EXPECT_EQ(state(kGlow), before); });
  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(manager.DisplayOptions(kGlow, owner));
  EXPECT_EQ(previewed, std::vector<std::string>{"2.000000"});
  EXPECT_EQ(state(kGlow), before);
  // The preview box is left unchecked in this round, and only OK carries the gain into the state.
  ovw::script_type(7005, u"3");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDOK);
  EXPECT_TRUE(manager.DisplayOptions(kGlow, owner));
  EXPECT_EQ(item(kGlow, "gain"), "3.000000");
  // Without an owner window the call must return false without opening a dialog; no steps are
  // queued that could close one.
  EXPECT_FALSE(manager.DisplayOptions(kGlow, nullptr));
}

}  // namespace
