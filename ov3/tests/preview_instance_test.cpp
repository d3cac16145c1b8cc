// Material previewer instances on their real thread: coalesced redraws, waiting for a pass, the
// slot pictures, choosing an empty slot, palette screens and stopping.
#include <gtest/gtest.h>

#include <windows.h>

#include "image/display_palette.h"
#include "ov_test_env.h"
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
  // The red share of the slot's picture: the mean of red over the mean of all channels. Read under
  // the lock, as the window reads it: a request that coalesced may still be running its pass.
  double red_share(int slot) {
    ov_preview_lock(&inst);
    const double share = red_share_unlocked(slot);
    ov_preview_unlock(&inst);
    return share;
  }
  double red_share_unlocked(int slot) const {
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
  ov_preview_lock(&t.inst);
  EXPECT_EQ(0, std::memcmp(t.slots[0].image_bits, t.slots[1].image_bits, bytes));
  ov_preview_unlock(&t.inst);
  EXPECT_EQ(t.slots[1].root, GetCurrentPreviewMaterial(&t.inst));

  // Stopped, a waiting request returns at once; started again, the instance renders.
  ASSERT_EQ(1, ClosePreviewInstance(&t.inst));
  EXPECT_EQ(nullptr, t.inst.thread);
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
  ASSERT_EQ(1, InitPreviewInstance(t.owner, &t.inst, nullptr));
  EXPECT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
}

// Edits take the lock while passes run; a pass an edit stopped runs again, so a waiting request
// ends on a picture of the last material.
TEST(PreviewInstance, EditsUnderTheLockDuringPassesAreSafeAndTheLastOneIsShown) {
  Instance t;
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  InitPreviewInstance(t.owner, &t.inst, ov_build_matte_material(grey));
  for (int i = 0; i < 20; ++i) {
    SetPreviewEvent(&t.inst);
    ov_preview_lock(&t.inst);
    _OV3_MATERIAL* old = t.slots[0].root;
    const float c[3] = {float(i % 2), 0.02f, 0.02f};
    t.slots[0].root = t.slots[0].edited = ov_build_matte_material(c);
    free_material(old);
    ov_preview_unlock(&t.inst);
  }
  ov_SetPreviewEvent(&t.inst, 1);
  EXPECT_GT(t.red_share(0), 0.4);
  EXPECT_EQ(0, InterlockedCompareExchange(&t.inst.edits_waiting, 0, 0));
  ClosePreviewInstance(&t.inst);
  InitPreviewInstance(t.owner, &t.inst, nullptr);
  ov_SetPreviewEvent(&t.inst, 1);
}

// On a screen of fewer than 15 bits a slot holds palette indices of the 216-colour cube: the window
// shows only cube colours, and a red material stays red through the dither.
TEST(PreviewInstance, PaletteScreensGiveEightBitSlotsOfTheCube) {
  // The dither tables a palette screen's start-up builds stay for the process.
  OV_TEST_IN_FRESH_PROCESS();
  ov_init_dither_tables();
  ovw::gdi_set_screen_bits(8);
  {
    Instance t;
    const float red[3] = {0.9f, 0.02f, 0.02f};
    ASSERT_EQ(1, InitPreviewInstance(t.owner, &t.inst, ov_build_matte_material(red)));
    ASSERT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
    DIBSECTION section{};
    ASSERT_EQ(int(sizeof section), GetObjectW(t.slots[0].image, sizeof section, &section));
    EXPECT_EQ(8, section.dsBmih.biBitCount);
    EXPECT_EQ(216u, section.dsBmih.biClrUsed);
    EXPECT_EQ(216u, section.dsBmih.biClrImportant);
    const auto* bits = static_cast<const BYTE*>(t.slots[0].image_bits);
    const int stride = (t.inst.width + 3) & ~3;
    // The red material shows red through the dither, far more than anything bluish of the scene.
    int reddish = 0, bluish = 0;
    for (int y = 0; y < t.inst.height; ++y)
      for (int x = 0; x < t.inst.width; ++x) {
        const int index = bits[size_t(y) * size_t(stride) + size_t(x)];
        ASSERT_LT(index, 216);
        reddish += index % 6 >= index / 36 + 2;
        bluish += index / 36 >= index % 6 + 2;
      }
    EXPECT_GT(reddish, t.inst.width * t.inst.height / 10);
    EXPECT_GT(reddish, 4 * bluish);
    HDC dc = GetDC(t.slots[0].window);
    for (int x = 10; x < 90; x += 9) {
      const COLORREF c = GetPixel(dc, x, 50);
      EXPECT_EQ(0, GetRValue(c) % 51 + GetGValue(c) % 51 + GetBValue(c) % 51) << x;
    }
    ReleaseDC(t.slots[0].window, dc);
  }
  ovw::gdi_set_screen_bits(24);
}

// An instance that loads its materials with bitmap caching off frees them so too (their pictures
// are theirs), and leaves the caller's caching state as it was.
TEST(PreviewInstance, FreesItsMaterialsUnderItsCachingSwitch) {
  static int seen;
  for (int not_cached : {1, 0}) {
    SCOPED_TRACE(not_cached);
    _OV3_PREVIEW_INSTANCE inst{};
    inst.bitmaps_not_cached = not_cached;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    _OV3_MATERIAL* material = ov_build_matte_material(grey);
    _OV3_MAT_IMAGE* image = ov_new_mat_image();
    image->owner_free = [](INT_PTR) { return seen = ov_bitmap_ui_not_cached(), 1; };
    material->ImageList = image;
    seen = -1;
    EXPECT_EQ(1, free_preview_material(&inst, material));
    EXPECT_EQ(not_cached, seen);
    EXPECT_EQ(0, ov_bitmap_ui_not_cached());
  }
}

// Without a document and with scale type 3 a rendered picture carries no size label; a repaint of
// the slot draws it.
TEST(PreviewInstance, LabelOnlyOnRepaintWithoutADocumentAtScaleType3) {
  Instance t;
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(1, InitPreviewInstance(t.owner, &t.inst, ov_build_matte_material(white)));
  ASSERT_EQ(1, ov_SetPreviewEvent(&t.inst, 1));
  auto dark_pixels = [&] {
    HDC dc = GetDC(t.slots[0].window);
    int n = 0;
    for (int y = 3; y < 14; ++y)
      for (int x = 3; x < 40; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 60;
      }
    ReleaseDC(t.slots[0].window, dc);
    return n;
  };
  EXPECT_EQ(0, dark_pixels());
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = 501;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = t.slots[0].window;
  item.hDC = GetDC(t.slots[0].window);
  GetClientRect(t.slots[0].window, &item.rcItem);
  EXPECT_EQ(1, ov_preview_slot_message_handler(&t.inst, t.owner, WM_DRAWITEM, 501, reinterpret_cast<LPARAM>(&item)));
  ReleaseDC(t.slots[0].window, item.hDC);
  EXPECT_GT(dark_pixels(), 5);
}

}  // namespace
