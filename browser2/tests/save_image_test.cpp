// What saving a rendered image rests on: the crop rectangle of a render window, the writer an
// extension chooses, the converter run with its paths as arguments and its status, and the shell
// support library's file dialog with the filter the user chose.
#include <browser2/OV4SSBaseFileDialog.h>
#include <browser2/OV4SaveImage.h>
#include <nkt/bitmap.h>

#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string host(const std::u16string& windowsPath) { return ovw_host_path(windowsPath); }

std::string identify(const std::u16string& windowsPath) {
  return ov_test_exec({"identify", "-format", "%w %h %m", host(windowsPath)});
}

// A 24-bit picture of the size written as a Targa file.
void write_targa(const std::u16string& path, int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bm);
  fs::create_directories(fs::path(host(path)).parent_path());
  ASSERT_TRUE(CNKTBitmap::WriteToFile(bm, path.c_str(), FALSE, 24, nullptr));
  DeleteObject(bm);
}

// The installation root on the test's drive, with the staged converter in it.
std::u16string installation() {
  const std::u16string root = u"C:\\Program Files\\Orvista";
  const fs::path converter = host(root + u"\\OV4IFConvert");
  if (!fs::exists(converter)) {
    fs::create_directories(converter.parent_path());
    fs::create_symlink(std::string(OV3_INSTALL_TREE_DIR) + "/OV4IFConvert", converter);
  }
  return root;
}

}  // namespace

// Left edges on 16 pixels, right edges on 4; the rows below the top on 4 and below the bottom on
// 16; the nudge keeps a fraction from falling a pixel short.
TEST(SaveImageCrop, RenderWindowEdgesSnapToTheirSteps) {
  struct Case {
    double left, top, right, bottom;
    RECT want;
  } cases[] = {
      {37.0 / 320, 0.1, 203.0 / 320, 0.9, {32, 24, 200, 224}},   // edges at pixels 37 and 203
      {0.0, 0.0, 1.0, 1.0, {0, 0, 320, 240}},
      {0.5, 0.105, 0.51, 0.96, {160, 28, 160, 240}},            // t 25: 215 rows below -> 212
      {47.99 / 320, 0.0, 203.99 / 320, 1.0, {48, 0, 204, 240}},  // just short of 48 and 204: the nudge reaches them
      {15.9 / 320, 0.0, 3.9 / 320, 1.0, {0, 0, 0, 240}},
  };
  for (const Case& c : cases) {
    const RECT r = OV4RenderWindowCropRectangle(320, 240, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(c.want.left, r.left) << c.left;
    EXPECT_EQ(c.want.top, r.top) << c.top;
    EXPECT_EQ(c.want.right, r.right) << c.right;
    EXPECT_EQ(c.want.bottom, r.bottom) << c.bottom;
  }
}

// The text after the path's last dot, in any case; everything else is a bitmap for the converter.
TEST(SaveImageFormat, TheExtensionChoosesTheWriter) {
  struct Case {
    const WCHAR* path;
    OV4ImageFormat format;
  } cases[] = {{u"C:\\a\\x.EPX", OV4ImageFormat::EPix},       {u"x.epx", OV4ImageFormat::EPix},
               {u"C:\\a\\pic.Ovi", OV4ImageFormat::Luminance}, {u"pic.HDR", OV4ImageFormat::Radiance},
               {u"C:\\s.rad", OV4ImageFormat::Radiosity},      {u"C:\\p.jpg", OV4ImageFormat::Bitmap},
               {u"C:\\dir.ovi\\name", OV4ImageFormat::Bitmap},  {u"C:\\dir.v2\\name", OV4ImageFormat::Bitmap},
               {u"name", OV4ImageFormat::Bitmap},             {u"", OV4ImageFormat::Bitmap}};
  for (const Case& c : cases) EXPECT_EQ(c.format, OV4ImageFormatOf(c.path)) << utf16_to_utf8(c.path);
}

// Each path reaches the converter whole: blanks, quotes and a length past 260 characters do not
// matter. The status tells: an extension it does not write and a Targa it cannot read fail, also
// when the target is there from before.
TEST(SaveImageConverter, PathsGoWholeAndTheStatusTells) {
  const std::u16string targa = u"C:\\temp files\\ov4_temp.tga";
  write_targa(targa, 40, 24);
  const std::u16string quoted = u"C:\\it's \"quoted\"\\out.png";
  const std::u16string deep = u"C:\\" + std::u16string(150, u'd') + u"\\" + std::u16string(150, u'e') + u"\\out.jpg";
  for (const std::u16string& target : {quoted, deep}) {
    fs::create_directories(fs::path(host(target)).parent_path());
    EXPECT_EQ(0, OV4RunImageConverter(installation().c_str(), targa.c_str(), target.c_str()));
    EXPECT_EQ(0u, identify(target).rfind("40 24 ", 0)) << identify(target);
  }
  const std::u16string unknown = u"C:\\temp files\\out.xyz";
  EXPECT_EQ(2, OV4RunImageConverter(installation().c_str(), targa.c_str(), unknown.c_str()));
  EXPECT_FALSE(fs::exists(host(unknown)));
  // The target from before stays, and the status says nothing was written.
  EXPECT_NE(0, OV4RunImageConverter(installation().c_str(), u"C:\\temp files\\missing.tga", quoted.c_str()));
  EXPECT_TRUE(fs::exists(host(quoted)));
  EXPECT_EQ(-1, OV4RunImageConverter(u"C:\\nowhere", targa.c_str(), quoted.c_str()));
}

// The dialog reports the filter the user chose, keeps the one it starts with when he chooses none,
// puts the default extension to a bare name and answers IDCANCEL to a cancel.
TEST(SaveImageDialog, ReportsTheChosenFilterAndPath) {
  fs::create_directories(host(u"C:\\images"));
  const WCHAR* filter = u"JPEG Bitmap (*.jpg)|*.jpg|TIFF Bitmap (*.tif)|*.tif|PNG Bitmap (*.png)|*.png||";
  {
    COV4SSBaseFileDialog dialog(FALSE, u".jpg", u"house", OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter,
                                nullptr);
    dialog.m_ofn.nFilterIndex = 2;
    ovw::script_file_answer(u"C:\\images\\house.png", 3);
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(3u, dialog.m_ofn.nFilterIndex);
    EXPECT_EQ(CString(u"C:\\images\\house.png"), dialog.GetPathName());
  }
  {
    COV4SSBaseFileDialog dialog(FALSE, u".jpg", nullptr, OFN_EXPLORER, filter, nullptr);
    dialog.m_ofn.nFilterIndex = 2;
    ovw::script_file_answer(u"C:\\images\\bare");
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(2u, dialog.m_ofn.nFilterIndex);
    EXPECT_EQ(CString(u"C:\\images\\bare.jpg"), dialog.GetPathName());
  }
  {
    COV4SSBaseFileDialog dialog(FALSE, u".jpg", nullptr, OFN_EXPLORER, filter, nullptr);
    ovw::script_file_cancel();
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    // A filter the dialog does not offer is no answer either.
    ovw::script_file_answer(u"C:\\images\\x.png", 4);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
}
