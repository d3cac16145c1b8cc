// Material previewer instances on their real thread: coalesced redraws, waiting for a pass, the
// slot pictures, choosing an empty slot, palette screens and stopping.
#include <gtest/gtest.h>

#include <windows.h>

#include "image/gamma.h"
#include "materials/preview_scene.h"
#include "ov3/material.h"
#include "ov3/preview_instance.h"
#include "win32/gdi.h"

#include <cstring>
#include <memory>

namespace {

LRESULT CALLBACK counting_owner(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

struct Instance {
  HWND owner = nullptr;
  _OV3_PREVIEW_SLOT slots[2] = {};
  _OV3_PREVIEW_INSTANCE inst{};
  Instance() {
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    static bool registered = false;
    if (!registered) {
      WNDCLASSW c{};
      c.lpfnWndProc = counting_owner;
      c.lpszClassName = u"PreviewOwner";
      RegisterClassW(&c);
      registered = true;
    }
    owner = CreateWindowExW(0, u"PreviewOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 150, nullptr, nullptr, nullptr,
                            nullptr);
    for (int i = 0; i < 2; ++i) {
      CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10 + i * 110, 10, 100, 100, owner,
                      reinterpret_cast<HMENU>(intptr_t(501 + i)), nullptr, nullptr);
      slots[i].control_id = 501 + i;
    }
    inst.count = 2;
    inst.slots = slots;
    inst.current = 0;
    inst.scale_type = 3;
  }
  ~Instance() {
    ClosePreviewInstance(&inst);
    for (auto& s : slots) {
      if (s.image) DeleteObject(s.image);
      if (s.root) free_material(s.root);
    }
    ov_term_previewer(&inst.engine);
    DestroyWindow(owner);
  }
  // The red share of the slot's picture: the mean of red over the mean of all channels.
  double red_share(int slot) const {
    const auto* bits = static_cast<const BYTE*>(slots[slot].image_bits);
    const int stride = (inst.width * 3 + 3) & ~3;
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < inst.height; ++y)
      for (int x = 0; x < inst.width; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += bits[size_t(y) * size_t(stride) + size_t(x) * 3 + size_t(2 - c)];
    return sum[0] / (sum[0] + sum[1] + sum[2]);
  }
};

TEST(PreviewInstance, RendersTheCurrentSlotOnItsThreadAndWaitingEndsAfterAPass) {
  Instance t;
  const float red[3] = {0.9f, 0.02f, 0.02f};
  ASSERT_EQ(1, InitPreviewInstance(t.owner, &t.inst, ov_build_matte_material(red)));
  ASSERT_EQ(1, t.inst.prepared);
  EXPECT_EQ(100, t.inst.width);
  EXPECT_EQ(1u, t.slots[0].flags & 1);
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
  EXPECT_EQ(0, InterlockedCompareExchange(&t.inst.redraw_pending, 0, 0));
  EXPECT_GT(t.red_share(0), 0.4);
  // The picture reached the window, covering the busy mark at the lower right.
  HDC dc = GetDC(t.slots[0].window);
  COLORREF mark = GetPixel(dc, 100 - 14, 100 - 10);
  ReleaseDC(t.slots[0].window, dc);
  EXPECT_NE(RGB(255, 0, 0), mark);

  // Requests made while one is pending coalesce: the semaphore holds one.
  SetPreviewEvent(&t.inst);
  SetPreviewEvent(&t.inst);
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));

  // Choosing the empty slot gives it a copy of the material and every byte of the picture.
  ASSERT_EQ(1, ov_select_preview_slot(&t.inst, 1));
  EXPECT_EQ(1, t.inst.current);
  ASSERT_NE(nullptr, t.slots[1].root);
  EXPECT_NE(t.slots[0].root, t.slots[1].root);
  ov_SetPreviewEvent(&t.inst, 1);
  const size_t bytes = size_t((t.inst.width * 3 + 3) & ~3) * size_t(t.inst.height);
  EXPECT_EQ(0, std::memcmp(t.slots[0].image_bits, t.slots[1].image_bits, bytes));
  EXPECT_EQ(t.slots[1].root, GetCurrentPreviewMaterial(&t.inst));

  // Stopped, a waiting request returns at once; started again, the instance renders.
  ASSERT_EQ(1, ClosePreviewInstance(&t.inst));
  EXPECT_EQ(nullptr, t.inst.thread);
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
  ASSERT_EQ(1, InitPreviewInstance(t.owner, &t.inst, nullptr));
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
}

TEST(PreviewInstance, EditsUnderTheLockDuringPassesAreSafe) {
  Instance t;
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  InitPreviewInstance(t.owner, &t.inst, ov_build_matte_material(grey));
  for (int i = 0; i < 20; ++i) {
    SetPreviewEvent(&t.inst);
    WaitForSingleObject(t.inst.lock, INFINITE);
    _OV3_MATERIAL* old = t.slots[0].root;
    const float c[3] = {float(i % 2), 0.3f, 0.3f};
    t.slots[0].root = t.slots[0].edited = ov_build_matte_material(c);
    free_material(old);
    ReleaseMutex(t.inst.lock);
  }
  ov_SetPreviewEvent(&t.inst, 1);
  ClosePreviewInstance(&t.inst);
  InitPreviewInstance(t.owner, &t.inst, nullptr);
  ov_SetPreviewEvent(&t.inst, 1);
}

}  // namespace
