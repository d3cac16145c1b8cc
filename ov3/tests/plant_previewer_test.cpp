// The plant previewer on its real thread, over the core's templates: the outline's colours and
// placement, the ray-traced view's sky and shading, requests that overtake a ray trace, and waits
// that answer the statistics the previewer sends the editor meanwhile.
#include "ov3/plant_previewer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "ov3/plant.h"
#include "win32/text.h"

namespace {

struct Rgb {
  int r, g, b;
};

// A window of the test's thread with a picture of its client size, and the previewer started.
struct Preview {
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int stride = 0, depth = 0, width = 0, height = 0;
  _OV3_PLANT* plant = nullptr;

  Preview(int w, int h, _OV3_PLANT* p) : width(w), height(h), plant(p) {
    ov_build_gamma_tables();
    window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    bitmap = ov_make_dib_section(&bits, &stride, &depth, w, h);
    init_plant_previewer(nullptr);
    ov_pre_draw_plant(plant, window, bitmap, bits, stride - 3 * w, depth, 3);
  }
  ~Preview() {
    term_plant_previewer();
    ov_plant_previewer_set_plant(nullptr, nullptr);
    ov_pre_draw_plant(nullptr, nullptr, nullptr, nullptr, 0, 24, 3);
    ov_plant_previewer_set_draw_leaves(1);
    ov_plant_previewer_set_editor(nullptr);
    ov_enable_tree_rt_preview(1);
    DeleteObject(bitmap);
    DestroyWindow(window);
    free_plant(plant);
  }
  // Top-down pixel (x, y) of the bottom-up 24-bit picture.
  Rgb at(int x, int y) const {
    const BYTE* p = static_cast<const BYTE*>(bits) + size_t(height - 1 - y) * size_t(stride) + size_t(x) * 3;
    return {p[2], p[1], p[0]};
  }
  std::vector<Rgb> pixels() const {
    std::vector<Rgb> all;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) all.push_back(at(x, y));
    return all;
  }
};

bool is(const Rgb& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }
bool grey(const Rgb& c) { return is(c, 192, 192, 192); }

TEST(PlantPreviewer, TheSelectedComponentIsRedAndOnlyWhereItIsDrawn) {
  Preview t(200, 200, pl_standard_tree_template());
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
  const std::vector<Rgb> plain = t.pixels();
  size_t drawn = 0;
  for (const Rgb& c : plain) {
    EXPECT_FALSE(is(c, 255, 0, 0));
    drawn += !grey(c);
  }
  ASSERT_GT(drawn, 100u);

  ov_plant_previewer_set_plant(t.plant, t.plant->root);
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
  const std::vector<Rgb> selected = t.pixels();
  size_t red = 0;
  for (size_t i = 0; i < selected.size(); ++i)
    if (is(selected[i], 255, 0, 0)) {
      ++red;
      EXPECT_FALSE(grey(plain[i])) << i;
    }
  EXPECT_GT(red, 20u);
  EXPECT_LT(red, drawn);
}

TEST(PlantPreviewer, WithoutLeavesOnlySegmentsAreDrawn) {
  Preview t(200, 200, pl_standard_tree_template());
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
  size_t leaves = 0;
  for (const Rgb& c : t.pixels()) leaves += is(c, 0, 255, 0) || is(c, 255, 255, 0) || is(c, 255, 255, 255);
  ASSERT_GT(leaves, 0u);
  ov_plant_previewer_set_draw_leaves(0);
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
  size_t black = 0;
  for (const Rgb& c : t.pixels()) {
    EXPECT_FALSE(is(c, 0, 255, 0) || is(c, 255, 255, 0) || is(c, 255, 255, 255));
    black += is(c, 0, 0, 0);
  }
  EXPECT_GT(black, 20u);
}

TEST(PlantPreviewer, AGroundcoverStartsAtTheLeftEdgeAndATreeStandsInTheMiddle) {
  for (bool cover : {true, false}) {
    SCOPED_TRACE(cover);
    Preview t(160, 120, cover ? pl_standard_groundcover_template() : pl_standard_tree_template());
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
    int left = t.width, right = -1;
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        if (!grey(t.at(x, y))) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0);
    if (cover) {
      EXPECT_LE(left, 1);
    } else {
      EXPECT_GT(left, 5);
      EXPECT_NEAR((left + right) / 2.0, t.width / 2.0, t.width / 8.0);
    }
  }
}

TEST(PlantPreviewer, TheRayTracedViewShowsThePlantAgainstTheSky) {
  Preview t(64, 64, pl_standard_tree_template());
  ASSERT_EQ(24, t.depth);
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_RAYTRACE));
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
    const Rgb c = t.at(x, y);
    EXPECT_TRUE(is(c, 54, 227, 252)) << x << "," << y << ": " << c.r << " " << c.g << " " << c.b;
  }
  int plant = 0;
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 48; ++x) plant += !is(t.at(x, y), 54, 227, 252);
  EXPECT_GT(plant, 50);

  // Disabled, the ray trace is not drawn at all.
  std::memset(t.bits, 0, size_t(t.stride) * 64);
  ov_enable_tree_rt_preview(0);
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_RAYTRACE));
  EXPECT_TRUE(is(t.at(0, 0), 0, 0, 0));
}

// Rows of the picture, in memory order, that the ray trace has written over the marker bytes; read
// under the previewer's lock, which the ray trace holds while it copies a row in.
int rows_written(const Preview& t) {
  enter_plant_cs();
  int rows = 0;
  while (rows < t.height && static_cast<const BYTE*>(t.bits)[size_t(rows) * size_t(t.stride)] != 0xab) ++rows;
  leave_plant_cs();
  return rows;
}

TEST(PlantPreviewer, ARequestStopsARunningRayTraceAtTheNextRow) {
  Preview t(480, 480, pl_standard_tree_template());
  std::memset(t.bits, 0xab, size_t(t.stride) * size_t(t.height));
  ASSERT_EQ(1, ov_SetTreePreviewEvent(0, OV3_PLANT_PREVIEW_RAYTRACE));
  int before = 0;
  for (int tries = 0; tries < 60000 && (before = rows_written(t)) == 0; ++tries) Sleep(1);
  ASSERT_GT(before, 0);
  ASSERT_LT(before, t.height) << "the ray trace ended before the test could overtake it";

  // The newer request only grows the plant: whatever the first pass draws after it, it draws alone.
  ov_SetTreePreviewEvent(0, 0);
  const int at_request = rows_written(t);
  ASSERT_EQ(1, ov_SetTreePreviewEvent(1, 0));
  EXPECT_EQ(0, ov_plant_previewer_pending());
  const int after = rows_written(t);
  EXPECT_GE(after, at_request);
  EXPECT_LE(after, at_request + 1);
  // Nothing was drawn past the row where it stopped.
  for (int row = after; row < t.height; ++row)
    ASSERT_EQ(0xab, static_cast<const BYTE*>(t.bits)[size_t(row) * size_t(t.stride) + size_t(t.width) * 3 / 2]) << row;
}

// An editor window of the test's thread: the previewer sends it each pass's statistics while the
// test waits for the pass.
std::atomic<int> g_segment_texts{0};
WCHAR g_last_pieces[32];
LRESULT CALLBACK counting_static(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT) {
    ++g_segment_texts;
    lstrcpynW(g_last_pieces, reinterpret_cast<const WCHAR*>(l), 32);
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(PlantPreviewer, WaitsAnswerTheStatisticsAndQuickRequestsCoalesce) {
  WNDCLASSW c{};
  c.lpfnWndProc = counting_static;
  c.lpszClassName = u"PieceCounter";
  RegisterClassW(&c);
  HWND editor = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExW(0, u"PieceCounter", u"", WS_CHILD, 0, 0, 10, 10, editor, reinterpret_cast<HMENU>(1368), nullptr,
                  nullptr);
  {
    Preview t(120, 120, pl_standard_tree_template());
    ov_plant_previewer_set_editor(editor);
    g_segment_texts = 0;
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, 3));
    EXPECT_EQ(1, g_segment_texts.load());
    EXPECT_TRUE(g_last_pieces[0] >= u'1' && g_last_pieces[0] <= u'9');

    // Two requests at once: the second overtakes the first; never more than two passes.
    g_segment_texts = 0;
    ov_SetTreePreviewEvent(0, 3);
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, 3));
    EXPECT_GE(g_segment_texts.load(), 1);
    EXPECT_LE(g_segment_texts.load(), 2);
  }
  DestroyWindow(editor);
}

// A tree whose branches, twigs and leaves stand four times as close as the standard tree's would take far more than a
// preview needs: its preview stops at the previewer's own limit (no host set one), keeps what it grew and the
// editor's note says so; the standard spacing shows no note.
TEST(PlantPreviewer, ALargeTreeStopsAtThePreviewLimitAndTheEditorSaysSo) {
  ASSERT_EQ(0, ov_get_max_plant_allocation());
  HWND editor =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  HWND note = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, editor, reinterpret_cast<HMENU>(1547),
                              nullptr, nullptr);
  HWND memory = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, editor, reinterpret_cast<HMENU>(1370),
                                nullptr, nullptr);
  auto kilobytes = [memory] {
    WCHAR text[32] = u"";
    GetWindowTextW(memory, text, 32);
    return std::atoi(utf16_to_utf8(text).c_str());
  };
  {
    Preview t(120, 120, pl_standard_tree_template());
    _OV3_PLANT_COMPONENT* branch = t.plant->root->branch;
    _OV3_PLANT_COMPONENT* twig = branch->branch;
    _OV3_PLANT_COMPONENT* leaf = twig->part;
    const double branches = branch->spacing, twigs = twig->spacing, leaves = leaf->spacing;
    branch->spacing = branches / 4;
    twig->spacing = twigs / 4;
    leaf->spacing = leaves / 4;
    ov_plant_previewer_set_editor(editor);
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
    EXPECT_TRUE(IsWindowVisible(note));
    EXPECT_LE(kilobytes(), OV3_PLANT_PREVIEW_ALLOCATION_LIMIT / 1024);
    EXPECT_GT(kilobytes(), OV3_PLANT_PREVIEW_ALLOCATION_LIMIT / 1024 / 2);
    EXPECT_EQ(0, ov_get_max_plant_allocation());  // the host's own limit is left alone
    // What was grown is drawn.
    const std::vector<Rgb> drawn = t.pixels();
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](const Rgb& c) { return !grey(c); }), 100);

    branch->spacing = branches;
    twig->spacing = twigs;
    leaf->spacing = leaves;
    ASSERT_EQ(1, ov_SetTreePreviewEvent(1, OV3_PLANT_PREVIEW_OUTLINE));
    EXPECT_FALSE(IsWindowVisible(note));
    EXPECT_LT(kilobytes(), OV3_PLANT_PREVIEW_ALLOCATION_LIMIT / 1024);
  }
  DestroyWindow(editor);
}

}  // namespace
