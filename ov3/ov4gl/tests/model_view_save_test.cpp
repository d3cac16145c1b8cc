// The core's model view drawn by the real OpenGL module on its display thread, and saved from the
// render window as JPEG and BMP files that ImageMagick reads back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/core_state.h"
#include "display/gl_module.h"
#include "mesh_support.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov_test_env.h"
#include "win32/user_script.h"
#include "outside_tools.h"
#include "popup_window.h"

namespace {

// Builds a document with one lit box, draws it through the real module into a 200 by 150 window,
// and checks the files saved from that window by size, format and two sampled pixels. It then
// covers the save dialog and two ways to fail. The order of steps matters: the module is bound and
// the view filled in before the display starts, and the display ends before its window and
// document go.
constexpr WCHAR kWindowClass[] = u"OvModelSave";

TEST(ModelViewSave, ALitBoxSavesAtTheWindowsSizeInEachFormat) {
  constexpr int kWidth = 200, kHeight = 150;
  const std::string module = std::string(OV3_INSTALL_TREE) + "/common/bin/ov4gl.dll";
  ASSERT_NE(nullptr, ov_bind_gl_module(ovw_windows_path(module).c_str()));

  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_MATERIAL* material = ov_new_default_material();
  _OV3_MATERIAL_REF ref{};
  ref.material = material;
  // The box starts inside out, its low corner above its high one, so that the first point added to
  // it would replace both.
  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  const std::vector<double> corners = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                       -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
  ASSERT_EQ(1, ov_test_add_mesh(doc, corners, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}},
                                &ref));
  doc->flags |= 0x80;

  HWND window = ov_test_popup_window<kWindowClass>(kWidth, kHeight);
  _OV3_RENDER_VIEW* view = &doc->views[1];
  InitializeCriticalSection(&view->row_lock);
  view->kind = 2;
  view->projection = 2;
  view->lens = 35.0;
  view->eye[1] = -8.0;
  view->eye[2] = 3.0;
  view->across[0] = 1.0;
  view->up[2] = 1.0;
  // Looking at the origin from the front and above.
  const double len = std::sqrt(64.0 + 9.0);
  view->back[1] = -8.0 / len;
  view->back[2] = 3.0 / len;
  view->up[1] = 3.0 / len;
  view->up[2] = 8.0 / len;
  view->model_background[2] = 0.5f;
  doc->current_view = 1;
  ASSERT_NE(0, ov_init_display(doc, view, window));
  view->display_type = 2;
  ASSERT_EQ(1, send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 0x21, OV3_SEND_WAIT));

  // Without a format set up there is nothing to write with, so the save must return 0.
  _OV3_IMAGE_FILE no_writer{};
  EXPECT_EQ(0, ov_save_model_view_ex(0, 0, 0, &no_writer));
  const struct {
    int key;
    const char* name;
    const char* magick;
  } cases[] = {{OV3_FORMAT_JPEG, "/box.jpg", "JPEG"}, {OV3_FORMAT_BMP, "/box.bmp", "BMP3"}};
  for (const auto& c : cases) {
    _OV3_IMAGE_FILE file{};
    ASSERT_EQ(1, ov_init_bitmap_format(c.key, &file));
    const std::string path = std::string(ov_test_sandbox()) + c.name;
    lstrcpynW(file.path, ovw_windows_path(path).c_str(), OV3_IMAGE_PATH_CHARS);
    ASSERT_EQ(1, ov_save_model_view_ex(1, 0, 0, &file)) << c.name;
    EXPECT_EQ(5, file.jpeg_compression);
    EXPECT_EQ(std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + c.magick,
              ov_test_identify("%w %h %m", path));
    // The lit box in the middle, the blue background in the corner.
    const std::string middle = ov_test_identify("%[fx:int(255*u.p{100,75}.r)] %[fx:int(255*u.p{100,75}.b)]", path);
    // Samples near the corner, clear of the box; the other point, 100,75, is the centre of the
    // picture. The results are scaled to 0 to 255.
    const std::string corner = ov_test_identify("%[fx:int(255*u.p{2,2}.r)] %[fx:int(255*u.p{2,2}.b)]", path);
    int mr = 0, mb = 0, cr = 0, cb = 0;
    ASSERT_EQ(2, sscanf(middle.c_str(), "%d %d", &mr, &mb)) << middle;
    ASSERT_EQ(2, sscanf(corner.c_str(), "%d %d", &cr, &cb)) << corner;
    // Margins instead of exact values, since JPEG is lossy and the lit colour depends on the
    // shading.
    EXPECT_GT(mr, cr + 100) << c.name;
    EXPECT_GT(cb, cr + 40) << c.name;
  }
  // Through the save dialog: the extension picks the format; a cancelled dialog saves nothing.
  const std::string chosen = std::string(ov_test_sandbox()) + "/chosen.BMP";
  ovw::script_file_answer(ovw_windows_path(chosen));
  EXPECT_EQ(1, ov_save_model_view(0, window));
  EXPECT_EQ(std::to_string(kWidth) + " " + std::to_string(kHeight) + " BMP3", ov_test_identify("%w %h %m", chosen));
  // The one scripted answer has been used, so this dialog counts as cancelled.
  EXPECT_EQ(0, ov_save_model_view(0, window));

  // A failed write is reported as such.
  _OV3_IMAGE_FILE bad{};
  ASSERT_EQ(1, ov_init_bitmap_format(OV3_FORMAT_BMP, &bad));
  lstrcpynW(bad.path, ovw_windows_path(std::string(ov_test_sandbox()) + "/missing/folder/box.bmp").c_str(),
            OV3_IMAGE_PATH_CHARS);
  EXPECT_EQ(0, ov_save_model_view_ex(0, 0, 0, &bad));

  ov_term_display();
  DestroyWindow(window);
  ov_close_document(doc);
  // The bound functions are global, so they are cleared for tests that follow in the same process.
  ov_gl = _OV3_GL_FUNCS{};
}

}  // namespace
