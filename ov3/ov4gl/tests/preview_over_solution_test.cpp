// The progressive preview over a radiosity solution that the real OpenGL module shows: only the
// pixels of the surface the stencil pass marked change; the rest keep their shown colours.
#include <gtest/gtest.h>

#include <vector>

#include "core/core_state.h"
#include "display/display_thread_state.h"
#include "display/gl_module.h"
#include "engine/progressive_preview.h"
#include "lit_scene.h"
#include "ov3/display.h"
#include "ov3/raytrace.h"
#include "ov_test_env.h"
#include "popup_window.h"

namespace {

constexpr int kWidth = 96, kHeight = 72;
constexpr WCHAR kWindowClass[] = u"OvPreviewSolution";

std::vector<COLORREF> window_pixels(HWND window) {
  std::vector<COLORREF> out;
  HDC dc = GetDC(window);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return out;
}

TEST(PreviewOverSolution, OnlyTheMarkedSurfaceChanges) {
  const std::string module = std::string(OV3_INSTALL_TREE) + "/common/bin/ov4gl.dll";
  ASSERT_NE(nullptr, ov_bind_gl_module(ovw_windows_path(module).c_str()));
  ovw::gdi_set_screen_bits(24);
  ovw::kernel_set_processor_count(8);

  ov_test::TraceScene scene(kWidth, kHeight);
  scene.doc->render_method = 1;
  // Left a mirror-like (marked 1), right a matte triangle (unmarked), both 10 units ahead.
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  _OV3_MATERIAL_REF shiny{}, matte{};
  shiny.material = ov_build_matte_material(grey);
  shiny.material->Surface->SpecularReflectance = 0.9f;
  matte.material = ov_build_matte_material(grey);
  scene.add_mesh({-6, 10, -3, -0.5, 10, -3, -3, 10, 3}, &shiny);
  scene.add_mesh({0.5, 10, -3, 6, 10, -3, 3, 10, 3}, &matte);
  ASSERT_EQ(1, ov_build_voxel_grid(scene.doc));
  // The solution shows every vertex a light grey.
  for (_OV3_RMESH* m = scene.doc->group_a.rmeshes; m; m = m->next)
    for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next)
      for (int c = 0; c < 3; ++c) v->front[c] = v->back[c] = 0.7f;
  scene.doc->flags |= 0x80;
  scene.view->kind = 2;
  scene.view->display_type = 5;
  OvDisplayState& display = ov_display_state();
  display.vertex_tone.scale = 1.0;
  display.vertex_tone.tone_param = 1.0;

  HWND window = ov_test_popup_window<kWindowClass>(kWidth, kHeight);
  ASSERT_NE(0, ov_init_display(scene.doc, scene.view, window));
  ASSERT_EQ(1, send_display_msg(OV3_DISPLAY_REDRAW_MODEL, 3, OV3_SEND_WAIT));
  const std::vector<COLORREF> shown = window_pixels(window);

  scene.args.flags = OV3_RT_PROGRESSIVE;
  EXPECT_EQ(0, ov_raytrace(&scene.args));
  ov_reap_progressive_preview();
  EXPECT_EQ(1, ov_is_preview_image_valid());
  const std::vector<COLORREF> after = window_pixels(window);

  int changed_left = 0, changed_right = 0, grey_left = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kWidth + x;
      const bool left = x < kWidth / 2;
      if (left && GetRValue(shown[i]) > 100) ++grey_left;
      if (shown[i] != after[i]) (left ? changed_left : changed_right) += 1;
    }
  EXPECT_GT(grey_left, 50);            // the solution showed the left triangle
  EXPECT_GT(changed_left, grey_left / 2);  // and the preview traced it
  EXPECT_EQ(0, changed_right);         // the matte triangle and the background kept their colours

  ov_term_display();
  DestroyWindow(window);
  free_material(shiny.material);
  free_material(matte.material);
  ov_gl = _OV3_GL_FUNCS{};
}

}  // namespace
