// Saving the picture of an image window.
#include <win32/user_script.h>

#include <cstdio>
#include <memory>

#include "editor_fixture.h"

namespace editor_test {
namespace {

// What a command prints; empty when it cannot run.
std::string output_of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  return out;
}

class Saving : public EditorInstallation {
 protected:
  COV4_EditorDoc* OpenImage(int planes) {
    ImageLayout layout;
    layout.width = 48;
    layout.height = 32;
    layout.planes = planes;
    make_ovi("hall.ovi", layout);
    return Open("hall.ovi");
  }
};

// Save As offers the bitmap formats and the luminance image; the radiance and radiosity files only
// with a radiosity solution, which these images lack.
TEST_F(Saving, TheFormatsOffered) {
  ASSERT_TRUE(Start());
  COV4_EditorDoc* doc = OpenImage(OV3_IMAGE_MATERIAL_PLANE | OV3_IMAGE_DISTANCE_PLANE);
  ASSERT_NE(doc, nullptr);
  const std::u16string filter = doc->SaveAsFilter().GetString();
  for (const char16_t* ext : {u"*.jpg", u"*.jp2", u"*.bmp", u"*.tif", u"*.tga", u"*.png", u"*.ovi"})
    EXPECT_NE(filter.find(ext), std::u16string::npos) << std::string(ext, ext + 5);
  for (const char16_t* ext : {u"*.hdr", u"*.rad", u"*.epx"}) EXPECT_EQ(filter.find(ext), std::u16string::npos);
  EXPECT_EQ(filter.substr(filter.size() - 2), u"||");
}

// Every bitmap format is written at the image's size and read back by an outside reader; the
// luminance image is written from the image buffer and read back by the toolkit.
TEST_F(Saving, EachFormatIsWrittenAtTheImagesSize) {
  ASSERT_TRUE(Start());
  COV4_EditorDoc* doc = OpenImage(0);
  ASSERT_NE(doc, nullptr);
  for (const char* name : {"out.jpg", "out.bmp", "out.tif", "out.tga", "out.png"}) {
    ASSERT_TRUE(doc->WriteImage(ov_test::win(name).c_str())) << name;
    const std::string size = output_of("identify -format '%w %h' '" + ov_test::host(name) + "' 2>/dev/null");
    EXPECT_EQ(size, "48 32") << name;
  }
  EXPECT_NE(output_of("identify -format '%[type]' '" + ov_test::host("out.jpg") + "'").find("TrueColor"), std::string::npos);
  ASSERT_TRUE(doc->WriteImage(ov_test::win("copy.ovi").c_str()));
  COv3Doc other;
  COv3View reader(&other, u"Reader");
  ASSERT_EQ(1, reader.ReadLumFile(ov_test::win("copy.ovi").c_str(), 1, 0, nullptr, nullptr));
  int w = 0, h = 0;
  reader.Resolution(w, h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(doc->WriteImage(ov_test::win("out.epx").c_str()));
}

// An image with alpha saved as ".TIFF" is written with 32 bits, the fourth byte of each pixel its
// alpha times 255 cut to an integer; as ".png" with 24.
TEST_F(Saving, AlphaGoesIntoTiffs) {
  ASSERT_TRUE(Start());
  COV4_EditorDoc* doc = OpenImage(OV3_IMAGE_ALPHA_PLANE);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->WriteImage(ov_test::win("alpha.TIFF").c_str()));
  const std::string info = output_of("tiffinfo '" + ov_test::host("alpha.TIFF") + "' 2>/dev/null");
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
  // The pixel (5, 7) of the image buffer is the picture's row 32 - 1 - 7 from the top.
  float alpha = 0;
  ASSERT_TRUE(doc->ToolkitView()->GetImagePixel(5, 7, nullptr, &alpha, nullptr, nullptr, nullptr, nullptr));
  const std::string a = output_of("convert '" + ov_test::host("alpha.TIFF") + "' -format '%[fx:int(255*p{5,24}.a+0.5)]' info: 2>/dev/null");
  EXPECT_EQ(a, std::to_string(int(alpha * 255.0f)));
  ASSERT_TRUE(doc->WriteImage(ov_test::win("alpha.png").c_str()));
  EXPECT_EQ(output_of("identify -format '%[channels]' '" + ov_test::host("alpha.png") + "'").find("a"), std::string::npos);
}

// After Save As, Save writes the same file again without asking.
TEST_F(Saving, SaveAfterSaveAsKeepsThePath) {
  ASSERT_TRUE(Start());
  COV4_EditorDoc* doc = OpenImage(0);
  ASSERT_NE(doc, nullptr);
  ovw::script_file_answer(u"C:\\kept.bmp");
  Main()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
  ASSERT_TRUE(doc->IsSaved());
  EXPECT_EQ(std::u16string(doc->SavedPath()), u"C:\\kept.bmp");
  std::remove(ov_test::host("kept.bmp").c_str());
  Main()->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(ov_test::load(ov_test::host("kept.bmp")).size() > 0, true);
}

// Without the image-support library only Windows bitmaps and Targa files can be written.
TEST_F(Saving, WithoutTheSupportLibraryOnlyBmpAndTga) {
  fs::remove(root_ + "/support/libNKTImageSupport_mcl4.so");
  ASSERT_TRUE(Start());
  COV4_EditorDoc* doc = OpenImage(0);
  ASSERT_NE(doc, nullptr);
  for (const char* name : {"plain.bmp", "plain.tga"}) EXPECT_TRUE(doc->WriteImage(ov_test::win(name).c_str())) << name;
  for (const char* name : {"plain.jpg", "plain.png", "plain.tif"}) EXPECT_FALSE(doc->WriteImage(ov_test::win(name).c_str())) << name;
}

}  // namespace
}  // namespace editor_test
