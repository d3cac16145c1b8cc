// The save dialogs: a rendering saved through the file dialog and the quality dialog, and
// luminaires and plants saved into a folder of a library, with the questions before replacing, the
// third button's other place, and a read-only library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/image_file.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/plant.h"
#include "ov3/save_dialogs.h"
#include "outside_tools.h"
#include "ov_test_files.h"
#include "win32/messagebox.h"
#include "win32/user_script.h"

namespace {

using ov_test::host;

// The host callback takes no argument, so the document it hands out has to sit in a global;
// Rendered points it at its own document before it hooks up current_document.
_OV3_DOCUMENT* g_document = nullptr;
_OV3_DOCUMENT* current_document() { return g_document; }

// A document whose view 0 holds a finished 40 x 30 display image.
struct Rendered {
  // Declared before view, because members are initialised in this order and view takes an address
  // inside this document.
  std::unique_ptr<_OV3_DOCUMENT> document = std::make_unique<_OV3_DOCUMENT>();
  _OV3_RENDER_VIEW* view = &document->views[0];
  Rendered() {
    // Fields not set below stay zero or null. The view pointer remains good, since the clearing
    // does not move the document.
    std::memset(document.get(), 0, sizeof *document);
    document->render_method = 2;
    document->raytrace_status = 0x1;
    view->image = ov_new_image_buffer(40, 30, OV3_IMAGE_DISPLAY);
    view->width = 40;
    view->height = 30;
    view->magnification = view->inverse_magnification = 1.0;
    for (int y = 0; y < 30; ++y) {
      *ov_image_buffer_signature(view->image, y) = OV3_ROW_FULL;
      // The first byte of a pixel grows by 6 per column, from 0 to 39 * 6 = 234, so it fits in a
      // BYTE without wrapping.
      for (int x = 0; x < 40; ++x) ov_image_buffer_pixel(view->image, x, y)[0] = BYTE(x * 6);
    }
    g_document = document.get();
    ov_host.host_get_current_doc = current_document;
  }
  // The body runs before the members are destroyed, so view still points into a live document
  // while its image is freed.
  ~Rendered() {
    ov_host.host_get_current_doc = nullptr;
    ov_destroy_image_buffer(view->image);
  }
};

class SaveRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    // Emptied first, so that a file left by an earlier run cannot satisfy or spoil the existence
    // checks.
    std::filesystem::remove_all(host("Renders"));
    std::filesystem::create_directories(host("Renders"));
    ovw::script_clear();
  }
};

TEST_F(SaveRendering, TheChosenFilterGivesFormatAndExtensionAndTheQualityIsAsked) {
  Rendered r;
  _OV3_IMAGE_FILE file{};
  u16cpy(file.path, u"C:\\Renders\\start.tga");
  file.key = OV3_FORMAT_TARGA;
  file.jpeg_compression = 30;  // no choice of the dialog: it opens on 5
  ovw::script_file_answer(u"C:\\Renders\\view.png", 1);
  ovw::script_look([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 1284), BST_CHECKED);
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/jpeg_quality.png"), 5);
  });
  // If Cancel closed the quality dialog, the two clicks after it would have no effect and the call
  // could not answer 1 with the new quality.
  ovw::script_click(IDCANCEL);  // only OK closes it ...
  // This choice, confirmed by OK, replaces the starting 30 with the 50 expected below.
  ovw::script_click(1286);
  ovw::script_click(IDOK);
  ASSERT_EQ(ov_save_rendering(nullptr, &file, r.view), 1);
  EXPECT_EQ(std::u16string(file.path), u"C:\\Renders\\view.jpg");
  EXPECT_EQ(file.key, OV3_FORMAT_JPEG);
  EXPECT_EQ(file.jpeg_compression, 50);
  // The extension is replaced before the write, so nothing may appear under the name as it was
  // typed.
  EXPECT_FALSE(std::filesystem::exists(host("Renders/view.png")));
  ov_test_require_tool("identify");
  // An outside tool reads the file, so format and size are not judged by the library's own code.
  EXPECT_EQ(ov_test_identify("%m %w %h", host("Renders/view.jpg")), "JPEG 40 30");
}

TEST_F(SaveRendering, CancelOrAFailedWriteAnswersNothingWritten) {
  Rendered r;
  _OV3_IMAGE_FILE file{};
  u16cpy(file.path, u"C:\\Renders\\view.bmp");
  file.key = OV3_FORMAT_BMP;
  ovw::script_file_cancel();
  EXPECT_EQ(ov_save_rendering(nullptr, &file, r.view), 0);
  // An existing read-only file cannot be written: the answer says so.
  std::filesystem::path locked = host("Renders/locked.bmp");
  { std::ofstream(locked) << "old"; }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ovw::script_file_answer(u"C:\\Renders\\locked.bmp", 2);
  // The same 0 as for a cancelled dialog: the caller learns that no file was written, not why.
  EXPECT_EQ(ov_save_rendering(nullptr, &file, r.view), 0);
  EXPECT_EQ(file.key, OV3_FORMAT_BMP);
  // Write access is given back so that the file does not stay locked beyond this test.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  // A TIFF chosen from a BMP start writes a TIFF.
  ovw::script_file_answer(u"C:\\Renders\\view", 4);
  EXPECT_EQ(ov_save_rendering(nullptr, &file, r.view), 1);
  // The answer had no extension, so .tif comes from filter 4 alone.
  EXPECT_EQ(std::u16string(file.path), u"C:\\Renders\\view.tif");
  EXPECT_TRUE(std::filesystem::exists(host("Renders/view.tif")));
}

// ---- Library records --------------------------------------------------------------------------------

class SaveRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    use_core_resources();
    std::filesystem::remove_all(host("SaveLibs"));
    std::filesystem::create_directories(host("SaveLibs"));
    // The dialogs find libraries by name in this folder: USER becomes C:\SaveLibs\USER.plib in the
    // tests below. The path ends with a backslash.
    u16cpy(ov_support_dir, u"C:\\SaveLibs\\");
    ovw::script_clear();
    // Both save states outlive a single test, so a place remembered by one would become the
    // starting place of the next. The list is freed before the state is overwritten, as its
    // pointer is lost then.
    for (_OV3_LIB_BROWSER* s : {ov_light_save_state(), ov_plant_save_state()}) {
      ov_libtree_free(s->libraries);
      *s = _OV3_LIB_BROWSER{};
    }
  }
  void TearDown() override {
    for (_OV3_LIB_BROWSER* s : {ov_light_save_state(), ov_plant_save_state()}) {
      ov_libtree_free(s->libraries);
      *s = _OV3_LIB_BROWSER{};
    }
    ov_support_dir[0] = 0;
  }
  // Creates a plant library with one record, or with none when key is empty. It returns void
  // because a failing ASSERT leaves the function with a plain return; that ends this helper, not
  // the calling test.
  static void make_plants(const std::u16string& path, const std::u16string& key) {
    HANDLE f = ov_plantfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // The record gets a key and no data, which is enough for tests that look at names and places.
    if (!key.empty()) ASSERT_NE(ov_file_insert_record(f, key.c_str(), nullptr, nullptr), 0u);
    CloseHandle(f);
  }
  static void make_lights(const std::u16string& path, const std::u16string& key) {
    HANDLE f = ov_lightfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    if (!key.empty()) ASSERT_NE(ov_file_insert_record(f, key.c_str(), nullptr, nullptr), 0u);
    CloseHandle(f);
  }
};

// Oak is taken, so OK raises a question; Cancel there leads back to the dialog with the typed name
// intact, and the free name Elm then closes it without another question.
TEST_F(SaveRecords, APlantNamedAsAnExistingRecordIsAskedAboutBeforeTheDialogCloses) {
  make_plants(u"C:\\SaveLibs\\USER.plib", u"Trees\\Oak");
  _OV3_LIB_BROWSER* state = ov_plant_save_state();
  // The key ends in a backslash, so it names a folder and no record; the dialog therefore proposes
  // New Plant as the name.
  u16cpy(state->key, u"Trees\\");
  u16cpy(state->library_name, u"USER");
  ovw::script_look([](HWND d) {
    EXPECT_EQ(window_text(d), u"Save Plant to Library");
    EXPECT_EQ(window_text(GetDlgItem(d, IDC_OV_SAVE_PATH)), u"USER\\Trees\\");
    EXPECT_EQ(window_text(GetDlgItem(d, IDC_OV_SAVE_NAME)), u"New Plant");
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/save_to_library.png"), 2);
  });
  ovw::script_type(IDC_OV_SAVE_NAME, u"Oak");
  ovw::script_click(IDOK);
  // The question shows the full place of the record that would be replaced: library, folder and
  // name.
  ovw::script_look([](HWND d) { EXPECT_EQ(window_text(GetDlgItem(d, 1018)), u"USER\\Trees\\Oak"); });
  ovw::script_click(IDCANCEL);  // the question: keep the dialog open
  ovw::script_look([](HWND d) { EXPECT_EQ(window_text(GetDlgItem(d, IDC_OV_SAVE_NAME)), u"Oak"); });
  ovw::script_type(IDC_OV_SAVE_NAME, u"Elm");
  ovw::script_click(IDOK);
  EXPECT_EQ(ov_ui_save_plant_as(nullptr, 0), 2);
  EXPECT_EQ(std::u16string(state->key), u"Trees\\Elm");
  EXPECT_EQ(std::u16string(state->library_name), u"USER");
  // The path was empty at the start; the dialog fills it in from the chosen library.
  EXPECT_EQ(std::u16string(state->library_path), u"C:\\SaveLibs\\USER.plib");
}

TEST_F(SaveRecords, TheThirdButtonForAnOrvistaRecordProposesUserAndCancelRestoresThePlace) {
  make_lights(u"C:\\SaveLibs\\ORVISTA.llib", u"Spots\\Halogen");
  // The empty key leaves this library without records. It gives the dialog a USER library to
  // propose.
  make_lights(u"C:\\SaveLibs\\USER.llib", u"");
  _OV3_LIB_BROWSER* state = ov_light_save_state();
  u16cpy(state->key, u"Spots\\Halogen");
  u16cpy(state->library_name, u"ORVISTA");
  u16cpy(state->library_path, u"C:\\SaveLibs\\ORVISTA.llib");
  _OV3_LUMINAIRE* luminaire = nullptr;  // nothing is written in this test
  ovw::script_look([](HWND d) { EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 3))); });
  ovw::script_click(3);
  // This look meets the second dialog, opened by button 3. It starts at the top of USER, not in
  // the Spots folder of the current record.
  ovw::script_look([](HWND d) {
    EXPECT_EQ(window_text(d), u"Save Luminaire to Library");
    EXPECT_EQ(window_text(GetDlgItem(d, IDC_OV_SAVE_PATH)), u"USER\\");
  });
  ovw::script_click(IDCANCEL);
  // Cancel in the second dialog makes the whole save answer 0, so the null luminaire is not
  // written.
  EXPECT_EQ(ov_ui_save_light(nullptr, luminaire), 0);
  // Name, key and path are all back at the old record, although the dialog had moved to USER.
  EXPECT_EQ(std::u16string(state->library_name), u"ORVISTA");
  EXPECT_EQ(std::u16string(state->key), u"Spots\\Halogen");
  EXPECT_EQ(std::u16string(state->library_path), u"C:\\SaveLibs\\ORVISTA.llib");
  EXPECT_NE(state->libraries, nullptr) << "the library list of the dialog is kept";
}

TEST_F(SaveRecords, AReadOnlyPlantLibraryIsReportedAndTheNextSaveAsksForAPlace) {
  make_plants(u"C:\\SaveLibs\\USER.plib", u"Trees\\");
  // The state below already holds a complete place, so the save goes straight to this library and
  // meets the missing write permission.
  std::filesystem::permissions(host("SaveLibs/USER.plib"), std::filesystem::perms::owner_read);
  _OV3_LIB_BROWSER* state = ov_plant_save_state();
  u16cpy(state->key, u"Trees\\Birch");
  u16cpy(state->library_name, u"USER");
  u16cpy(state->library_path, u"C:\\SaveLibs\\USER.plib");
  _OV3_PLANT plant{};
  ovw::msgbox_clear();
  EXPECT_EQ(ov_ui_save_plant(nullptr, &plant), 0);
  // The path is emptied after the refusal; that is what makes the next save open the dialog.
  EXPECT_EQ(state->library_path[0], 0);
  auto boxes = ovw::msgbox_log();
  // Fatal on purpose, since the lines below index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The library is read-only. Choose another library to save into.");
  EXPECT_EQ(boxes[0].caption, u"Read-Only Library");
  EXPECT_TRUE(boxes[0].type & MB_TASKMODAL);
  std::filesystem::permissions(host("SaveLibs/USER.plib"), std::filesystem::perms::owner_all);
  // No path now: the save-as dialog opens (and is cancelled here).
  bool opened = false;
  // A refused save and a cancelled dialog both answer 0, so this flag is what tells the two apart.
  ovw::script_look([&](HWND) { opened = true; });
  EXPECT_EQ(ov_ui_save_plant(nullptr, &plant), 0);
  EXPECT_TRUE(opened);
}

}  // namespace
