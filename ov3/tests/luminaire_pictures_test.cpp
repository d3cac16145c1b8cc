// The shipped luminaires' pictures as the build stages them: each is a metafile an outside
// converter turns into well-formed SVG with every shape of its figure; played back it equals the
// figure drawn directly; and a lighting library slot shows it inside its button at its own
// proportions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "library_views.h"
#include "luminaire_figures.h"
#include "materials/dev_catalogues.h"
#include "outside_tools.h"
#include "ov3/light_library.h"
#include "ov3/lighting_library.h"
#include "ov_test_files.h"
#include "win32/paths.h"

namespace {

// Pairs a model name, which is also the name of its staged picture file, with the figure that
// picture should show.
struct Picture {
  std::string model;
  OvLuminaireFigure figure;
};

// Every luminaire of the catalogue with the figure its top-level folder gives it.
void collect(const _OV3_DEV_NODE* node, OvLuminaireFigure figure, std::vector<Picture>& out) {
  // A node array ends at the entry without a name, and a null array counts as empty.
  for (; node && node->name; ++node) {
    if (node->children) {
      // Subfolders pass on the figure they were given, so depth in the tree makes no difference.
      collect(node->children, figure, out);
      continue;
    }
    const std::string c = node->commands;
    const size_t at = c.find("model;");
    if (at == std::string::npos) continue;
    const size_t end = c.find(';', at + 6);
    // "model;" is six characters long. For "model;lamp;x" the name starts at 6, the next semicolon
    // is at 10, and the four characters between give "lamp". Without a closing semicolon the rest
    // of the string is taken.
    out.push_back({c.substr(at + 6, end == std::string::npos ? end : end - at - 6), figure});
  }
}

// Only the top-level folder's name decides the figure, and collect carries it down to each
// luminaire below.
std::vector<Picture> catalogue() {
  std::vector<Picture> all;
  for (const _OV3_DEV_NODE* top = ov_dev_luminaire_tree; top->name; ++top) {
    OvLuminaireFigure figure;
    EXPECT_TRUE(ov_luminaire_figure_of(top->name, &figure));
    collect(top->children, figure, all);
  }
  return all;
}

std::string staged(const std::string& model) {
  return std::string(OV3_INSTALL_TREE) + "/common/support/lights/" + model + ".emf";
}

// A white 32-bit picture to draw into.
struct Canvas {
  int w, h;
  uint32_t* px = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int width, int height) : w(width), h(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so px starts at the upper left
    // corner.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    px = static_cast<uint32_t*>(bits);
    // Every byte is set, the unused fourth one too, so two canvases are equal byte for byte before
    // anything is drawn.
    std::memset(px, 0xFF, size_t(w) * size_t(h) * 4);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// The drawing function returns how many shapes it drew. The small canvas only gives it something
// to draw on, and its pixels are thrown away.
int shapes_of(OvLuminaireFigure figure) {
  Canvas c(8, 8);
  return ov_draw_luminaire_figure(c.dc, figure);
}

TEST(LuminairePictures, EachStagedPictureConvertsToSvgHoldingItsShapes) {
  ov_test_require_tool("emf2svg-conv");
  ov_test_require_tool("xmllint");
  const std::vector<Picture> all = catalogue();
  ASSERT_EQ(7u, all.size()) << "the catalogue's luminaires";
  for (const Picture& p : all) {
    SCOPED_TRACE(p.model);
    const std::string emf = staged(p.model);
    ASSERT_TRUE(std::filesystem::exists(emf));
    const std::string svg = std::string(ov_test_sandbox()) + "/" + p.model + ".svg";
    int status = -1;
    const std::string said = ov_test_exec({"emf2svg-conv", "-i", emf, "-o", svg}, &status);
    ASSERT_EQ(0, status) << said;
    // With --noout xmllint prints nothing but its complaints, so the text it returns serves as the
    // failure message.
    const std::string lint = ov_test_exec({"xmllint", "--noout", svg}, &status);
    ASSERT_EQ(0, status) << lint;
    std::ifstream in(svg);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int found = 0;
    // The space after each name keeps longer element names that merely begin the same way out of
    // the count.
    for (const char* element : {"<rect ", "<ellipse ", "<path "})
      for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) ++found;
    EXPECT_EQ(shapes_of(p.figure), found) << text;
    // The colour is 60, 60, 60 in decimal.
    EXPECT_NE(std::string::npos, text.find("stroke=\"#3C3C3C\"")) << "the outline pen";
  }
}

TEST(LuminairePictures, RecordedAndPlayedEqualsTheFigureDrawnDirectly) {
  for (OvLuminaireFigure figure : {OV_FIGURE_PENDENT, OV_FIGURE_RECESSED, OV_FIGURE_WALL, OV_FIGURE_FLOOR,
                                   OV_FIGURE_TRACK}) {
    SCOPED_TRACE(int(figure));
    Canvas direct(80, 80);
    ov_draw_luminaire_figure(direct.dc, figure);
    // Without a file name the metafile stays in memory, and without a rectangle GDI works out the
    // bounds from what is drawn.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(recorder);
    ov_draw_luminaire_figure(recorder, figure);
    HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    ASSERT_TRUE(picture);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(picture, sizeof h, &h);
    Canvas played(80, 80);
    // rclBounds includes its last column and row, hence the added 1: bounds of 10 to 69 become 10
    // to 70, which is 60 pixels. At this size the picture is played back unscaled, so its pixels
    // can match exactly.
    RECT at{h.rclBounds.left, h.rclBounds.top, h.rclBounds.right + 1, h.rclBounds.bottom + 1};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, picture, &at));
    EXPECT_EQ(0, std::memcmp(direct.px, played.px, 80 * 80 * 4));
    DeleteEnhMetaFile(picture);
  }
}

// The floor lamp, a tall picture, in a slot: the person chooses it in the lighting library and
// the slot's button is saved as a picture.
TEST(LuminairePictures, ASlotShowsItsPictureInsideTheButtonAtItsProportions) {
  ov_test_require_tool("convert");
  use_core_resources();
  // Starts with empty slots, so the one record chosen lands in the first slot, which is the one
  // saved below.
  ov_term_lighting_library();
  const std::string folder = ov_test::host("SlotPicture");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/lights");
  // The record names its picture without folder or extension, and the dialog looks under the
  // support directory set below.
  std::filesystem::copy_file(staged("ov3_fl_trc01"), folder + "/lights/ov3_fl_trc01.emf");
  WCHAR kept_support[OV3_DIR_CHARS];
  // There is no fixture here to restore the global directory, so the test keeps a copy and puts it
  // back after the dialog.
  lstrcpynW(kept_support, ov_support_dir, OV3_DIR_CHARS);
  u16cpy(ov_support_dir, u"C:\\SlotPicture\\");
  HANDLE f = ov_lightfile_open(u"C:\\SlotPicture\\USER.llib", GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  _OV3_LUMINAIRE lamp{};
  lamp.model = lamp.image = const_cast<WCHAR*>(u"ov3_fl_trc01");
  lamp.scale = 1.0f;
  ASSERT_GE(ov_lightfile_add_record(f, u"Floor\\Torchiere", &lamp), 0);
  CloseHandle(f);

  HENHMETAFILE picture = GetEnhMetaFileW((installation_root() + u"common\\support\\lights\\ov3_fl_trc01.emf").c_str());
  ASSERT_TRUE(picture);
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(picture, sizeof h, &h);
  DeleteEnhMetaFile(picture);
  // Width over height, again with 1 added because the bounds include their last pixel.
  const double aspect = double(h.rclBounds.right - h.rclBounds.left + 1) / (h.rclBounds.bottom - h.rclBounds.top + 1);

  const std::string png = std::string(ov_test_sandbox()) + "/slot.png";
  RECT button{};
  ovw::script_clear();
  ovw::script_look([&](HWND d) {
    // The person opens USER's folder "Floor" and clicks the one record in it.
    HWND tree = GetDlgItem(d, IDC_OV_LIB_TREE);
    HTREEITEM user = libviews::child_named(tree, nullptr, u"USER");
    ASSERT_NE(nullptr, user);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(user));
    HTREEITEM folder_item = libviews::child_named(tree, user, u"Floor");
    ASSERT_NE(nullptr, folder_item);
    POINT at = libviews::label_point(tree, folder_item);
    ovw::script_pointer_click(ovw::at_control(IDC_OV_LIB_TREE, at.x, at.y));
    // Each click gets its own nested look afterwards, so the list is filled before the row is
    // clicked and the slot is set before it is saved.
    ovw::script_look([&](HWND d2) {
      POINT row = libviews::row_point(GetDlgItem(d2, IDC_OV_LIGHTLIB_LIST), 0, 40, 600);
      ovw::script_pointer_click(ovw::at_control(IDC_OV_LIGHTLIB_LIST, row.x, row.y));
      ovw::script_look([&](HWND d3) {
        HWND slot = GetDlgItem(d3, IDC_OV_LIGHTLIB_SLOT_FIRST);
        // Paints the slot at once if a repaint is still waiting, so the saved picture shows the
        // new luminaire.
        UpdateWindow(slot);
        GetClientRect(slot, &button);
        EXPECT_TRUE(ovw::save_png(slot, png));
        ovw::script_pointer_click(ovw::at_control(IDCANCEL, 3, 3));
      });
    });
  });
  ov_lighting_library(0, 0, nullptr);
  EXPECT_EQ(0u, ovw::script_pending());
  ovw::script_clear();
  lstrcpynW(ov_support_dir, kept_support, OV3_DIR_CHARS);
  ov_term_lighting_library();

  // What is drawn inside the edge (3 pixels all round) besides the button's face: the picture,
  // as high as the inside and as wide as its proportions make it, in the middle.
  int status = -1;
  // The shave cuts off the edge, and %@ gives the box of what differs from the background as width
  // x height + x + y. With no fuzz even a slight difference in colour counts.
  const std::string box =
      ov_test_exec({"convert", png, "-shave", "3x3", "-fuzz", "0%", "-format", "%@", "info:"}, &status);
  ASSERT_EQ(0, status) << box;
  int w = 0, hgt = 0, x = 0, y = 0;
  ASSERT_EQ(4, std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &hgt, &x, &y)) << box;
  // Three pixels on each side make 6. The client rectangle starts at 0, so right and bottom are
  // the button's size.
  const int inside_w = button.right - 6, inside_h = button.bottom - 6;
  EXPECT_NEAR(inside_h, hgt, 1) << box << ": the figure's last row may fall between pixels";
  EXPECT_EQ(0, y) << box;
  // For example, an inside 60 high and an aspect of 1/3 call for a picture 20 wide. If the inside
  // is also 60 wide, the picture starts at x = 20.
  EXPECT_NEAR(inside_h * aspect, w, 1.5) << box;
  EXPECT_NEAR((inside_w - w) / 2.0, x, 1.0) << box;
}

}  // namespace
