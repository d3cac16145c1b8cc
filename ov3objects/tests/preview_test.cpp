// Material and plant previews in a window of the test: what they answer before Init, and copies of
// the picture at the screen depths the core draws previews at.
#include "ov3objects/preview.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/display_palette.h"
#include "image/gamma.h"
#include "ov3/material.h"
#include "ov3/preview_instance.h"
#include "ov3objects/material.h"
#include "ov3objects/plant.h"
#include "ov3objects/utility.h"
#include "ov_test_env.h"
#include "win32/gdi.h"

namespace {

HWND preview_window() {
  return CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 101, 77, nullptr, nullptr, nullptr, nullptr);
}

TEST(MaterialPreview, AnswersBeforeInitWithoutWaiting) {
  COv3MaterialPreview preview;
  preview.Begin();  // no instance is running: returns at once
  preview.End();
  EXPECT_EQ(nullptr, preview.PreviewDibSectionCopy());
  EXPECT_EQ(reinterpret_cast<void*>(-1), preview.PreviewDibSection());
  EXPECT_EQ(1, preview.Update(1));
  EXPECT_EQ(1, preview.SetPreviewScaleType(2));
  EXPECT_EQ(2, preview.PreviewScaleType());
  EXPECT_EQ(nullptr, preview.Material());
}

// Copies equal the picture byte for byte at both depths the core draws previews at.
void copies_equal_the_picture(int screen_bits) {
  ovw::gdi_set_screen_bits(screen_bits);
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  HWND window = preview_window();
  {
    COv3Material material;
    const float red[3] = {0.9f, 0.1f, 0.1f};
    material.SetData(ov_build_matte_material(red), 1);
    COv3MaterialPreview preview;
    EXPECT_EQ(1, preview.SetMaterial(&material));
    EXPECT_EQ(&material, preview.Material());
    ASSERT_EQ(1, preview.Init(window, nullptr));
    ASSERT_EQ(1, preview.Update(1));
    COv3DibSection* copy = preview.PreviewDibSectionCopy();
    ASSERT_NE(nullptr, copy);
    DIBSECTION dib{};
    ASSERT_EQ(int(sizeof dib), GetObjectW(static_cast<HBITMAP>(preview.PreviewDibSection()), sizeof dib, &dib));
    EXPECT_EQ(screen_bits < 15 ? 8 : 24, dib.dsBm.bmBitsPixel);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, copy->DibInfo()->header.biBitCount);
    ASSERT_EQ(dib.dsBm.bmWidthBytes, copy->Linelen());
    ASSERT_EQ(dib.dsBm.bmHeight, copy->Height());
    // The picture is drawn (not left blank) and the copy holds all of it.
    const auto* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
    const size_t bytes = size_t(copy->Linelen()) * size_t(copy->Height());
    size_t lit = 0;
    for (size_t i = 0; i < bytes; ++i) lit += bits[i] != 0;
    EXPECT_GT(lit, bytes / 4);
    EXPECT_EQ(0, std::memcmp(bits, copy->Bits(), bytes));
    delete copy;
    preview.SetMaterial(nullptr);
  }
  DestroyWindow(window);
  ovw::gdi_set_screen_bits(24);
}

TEST(MaterialPreview, CopiesTakeThePicturesDepthOnTrueColourScreens) { copies_equal_the_picture(24); }

TEST(MaterialPreview, CopiesTakeThePicturesDepthOnPaletteScreens) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_init_dither_tables();
  copies_equal_the_picture(8);
}

TEST(PlantPreview, NeedsInitAndADefinition) {
  COv3PlantPreview preview;
  EXPECT_EQ(nullptr, preview.PreviewDibSectionCopy());
  EXPECT_EQ(nullptr, preview.PreviewDibSection());
  EXPECT_EQ(2, preview.RenderMethod());
  EXPECT_EQ(1, preview.SetRenderMethod(1));
  EXPECT_EQ(1, preview.RenderMethod());
  COv3PlantDef def;
  EXPECT_EQ(1, preview.SetPlantDef(&def));
  EXPECT_EQ(&def, preview.PlantDef());
  EXPECT_EQ(0, preview.Update(0));  // not initialised
}

// Through the core's plant previewer: the ray-traced picture of the standard tree, handed out as a
// copy of its own depth.
TEST(PlantPreview, DrawsTheDefinitionThroughThePlantPreviewer) {
  ov_build_gamma_tables();
  HWND window = preview_window();
  {
    COv3PlantDef tree;
    COv3PlantPreview preview;
    ASSERT_EQ(1, preview.Init(window, nullptr));
    ASSERT_NE(nullptr, preview.PreviewDibSection());
    EXPECT_EQ(0, preview.Update(1));  // no definition yet
    preview.SetPlantDef(&tree);
    ASSERT_EQ(1, preview.Update(1));
    preview.Begin();
    COv3DibSection* copy = preview.PreviewDibSectionCopy();
    preview.End();
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(101, copy->Width());
    ASSERT_EQ(77, copy->Height());
    DIBSECTION dib{};
    ASSERT_EQ(int(sizeof dib), GetObjectW(static_cast<HBITMAP>(preview.PreviewDibSection()), sizeof dib, &dib));
    ASSERT_EQ(dib.dsBm.bmWidthBytes, copy->Linelen());
    const auto* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
    EXPECT_EQ(0, std::memcmp(bits, copy->Bits(), size_t(copy->Linelen()) * 77));
    // The sky (blue, green, red in the rows) in a corner; the tree in the middle.
    EXPECT_EQ(252, bits[0]);
    EXPECT_EQ(227, bits[1]);
    EXPECT_EQ(54, bits[2]);
    int plant = 0;
    for (int y = 20; y < 57; ++y)
      for (int x = 30; x < 70; ++x) {
        const BYTE* p = bits + size_t(y) * size_t(copy->Linelen()) + size_t(x) * 3;
        plant += !(p[0] == 252 && p[1] == 227 && p[2] == 54);
      }
    EXPECT_GT(plant, 30);
    delete copy;
  }
  DestroyWindow(window);
}

}  // namespace
