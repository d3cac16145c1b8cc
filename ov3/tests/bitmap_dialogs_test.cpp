// Choosing pictures, pictures as DIB sections, the format combo box, the image panel, the bitmap
// dialog and a material's image maps with their sheet, driven as a person would.
#include "control_dialog_support.h"

#include "bmp_bytes.h"
#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "ov3/bitmap.h"
#include "ov3/bitmap_dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov_test_files.h"
#include "win32/gdi.h"
#include "win32/paths.h"
#include "win32/prsht.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using ov_test::sandbox;

// A 24-bit BMP in the sandbox whose pixel (x, y), y counted from the bottom, has the colour the
// function gives (red, green, blue); its Windows path.
std::u16string write_bmp(const std::string& name, int width, int height,
                         const std::function<COLORREF(int, int)>& colour) {
  std::vector<unsigned char> f = ov_test_bmp24(width, height);
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      unsigned char* p = &f[54 + size_t(y) * stride + size_t(x) * 3];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  const std::string path = sandbox(name);
  ov_test::save(path, f);
  return ovw_windows_path(path);
}

// The host's chooser for one test: answers with a path and a result.
struct HostChooser {
  static inline std::u16string path;
  static inline int answer = 0;
  static inline int calls = 0;
  HostChooser(int result, std::u16string chosen) {
    path = std::move(chosen);
    answer = result;
    calls = 0;
    ov_host.host_select_bitmap = [](HWND, WCHAR* buffer) {
      ++calls;
      if (answer > 0) u16cpy(buffer, path.c_str());
      return answer;
    };
    saved_switch = ov_hostfuncs_on.load();
    ov_hostfuncs_on = 1;
  }
  ~HostChooser() {
    ov_host.host_select_bitmap = nullptr;
    ov_hostfuncs_on = saved_switch;
  }
  int saved_switch = 0;
};

TEST(BitmapChooser, HostChooserAnswersOrHandsOverToTheCoreDialog) {
  use_core_resources();
  const std::u16string photo = write_bmp("photo.bmp", 2, 2, [](int, int) { return RGB(1, 2, 3); });
  struct Case {
    const char* name;
    int host;                 // the host's answer; 99: no host chooser
    std::u16string host_path;
    std::u16string dialog_path;  // the person's answer when the core's dialog opens
    int expect;
    std::u16string expect_path;
    int expect_key;
  };
  const Case cases[] = {
      {"host cancels", 0, u"", u"C:\\other.bmp", 0, u"", 0},
      {"host hands over", -1, u"", u"C:\\maps\\photo.JPEG", 1, u"C:\\maps\\photo.jpg", OV3_FORMAT_JPEG},
      {"host chooses", 1, u"D:\\a\\wall.TGA", u"", 1, u"D:\\a\\wall.tga", OV3_FORMAT_TARGA},
      {"no host", 99, u"", u"C:\\maps\\no extension", 1, u"C:\\maps\\no extension.jpg", OV3_FORMAT_JPEG},
      {"a path that would not fit", 99, u"", u"C:\\" + std::u16string(250, u'n'), 0, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ovw::script_clear();
    std::unique_ptr<HostChooser> host;
    if (c.host != 99) host = std::make_unique<HostChooser>(c.host, c.host_path);
    if (!c.dialog_path.empty()) ovw::script_file_answer(c.dialog_path);
    _OV3_IMAGE_FILE file{};
    EXPECT_EQ(c.expect, ov_ui_select_bitmap_ex(nullptr, &file, nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(c.expect_path, std::u16string(file.path));
    if (c.expect) {
      EXPECT_EQ(c.expect_key, file.key);
    }
    // The core's dialog opened exactly when it had to: it took the person's answer.
    const bool opened = c.host == -1 || c.host == 99;
    EXPECT_EQ(opened || c.dialog_path.empty() ? 0u : 1u, ovw::script_pending());
    if (host) EXPECT_EQ(1, HostChooser::calls);
  }
  ovw::script_clear();

  // The filter decides the format; the next plain call starts from the filter chosen last.
  ovw::script_file_answer(u"C:\\maps\\tiles.tga");
  _OV3_IMAGE_FILE file{};
  ASSERT_EQ(1, ov_ui_select_bitmap_ex(nullptr, &file, nullptr, nullptr, 3, nullptr));
  EXPECT_EQ(u"C:\\maps\\tiles.bmp", std::u16string(file.path));
  EXPECT_EQ(OV3_FORMAT_BMP, file.key);
  ovw::script_file_answer(photo.substr(0, photo.size() - 4));
  _OV3_BITMAP* bitmap = nullptr;
  ASSERT_EQ(1, ov_ui_select_bitmap(nullptr, &file, &bitmap, nullptr));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(2, bitmap->width);
  EXPECT_EQ(RGB(1, 2, 3), RGB(bitmap->pixels[0], bitmap->pixels[1], bitmap->pixels[2]));
  ov_free_bitmap(bitmap);
  // A file that cannot be read is no choice.
  ovw::script_file_answer(u"C:\\maps\\missing.bmp");
  bitmap = nullptr;
  EXPECT_EQ(0, ov_ui_select_bitmap_ex(nullptr, &file, &bitmap, nullptr, 1, nullptr));
  EXPECT_EQ(nullptr, bitmap);
}

TEST(BitmapDib, RowsAreBlueGreenRedPaddedToFourBytes) {
  const std::u16string path =
      write_bmp("dib.bmp", 3, 2, [](int x, int y) { return RGB(10 * x + 1, 20 * y + 2, 30 + x + y); });
  BITMAPINFO info{};
  void* bits = nullptr;
  HBITMAP dib = ov_get_dib_from_image_file(path.c_str(), &info, &bits);
  ASSERT_NE(nullptr, dib);
  const BITMAPINFOHEADER expect{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&expect, &info.bmiHeader, sizeof expect));
  const auto* b = static_cast<const BYTE*>(bits);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const BYTE* p = b + y * 12 + x * 3;  // 9 bytes of pixels, 3 of padding
      EXPECT_EQ(RGB(10 * x + 1, 20 * y + 2, 30 + x + y), RGB(p[2], p[1], p[0])) << x << "," << y;
    }
  EXPECT_EQ(1, ov_free_dib(dib));

  // The same picture for OpenGL: red, green, blue without padding, and the same whole header.
  BITMAPINFOHEADER header;
  std::memset(&header, 0xCD, sizeof header);
  auto* rgb = static_cast<BYTE*>(ov_get_glimage_from_image_file(path.c_str(), &header));
  ASSERT_NE(nullptr, rgb);
  EXPECT_EQ(0, std::memcmp(&expect, &header, sizeof expect));
  EXPECT_EQ(RGB(21, 22, 33), RGB(rgb[9 + 6], rgb[9 + 7], rgb[9 + 8]));  // (2, 1)
  ov_free(rgb);

  // Chosen by the person, the same picture.
  ovw::script_clear();
  ovw::script_file_answer(path);
  dib = ov_get_dib_from_image(nullptr, &info, &bits);
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(RGB(1, 2, 30), RGB(static_cast<const BYTE*>(bits)[2], static_cast<const BYTE*>(bits)[1],
                               static_cast<const BYTE*>(bits)[0]));
  ov_free_dib(dib);
  ovw::script_file_cancel();
  EXPECT_EQ(nullptr, ov_get_dib_from_image(nullptr, &info, &bits));
  EXPECT_EQ(nullptr, ov_get_dib_from_image_file(u"C:\\missing.bmp", &info, &bits));
  EXPECT_EQ(nullptr, ov_get_glimage_from_image_file(u"C:\\missing.bmp", &header));
}

TEST(BitmapFormat, ComboChoosesTheRowOfTheTable) {
  _OV3_IMAGE_FILE file{};
  ov_init_bitmap_format(OV3_FORMAT_JPEG, &file);
  static int changes;
  changes = 0;
  std::u16string first;
  int handled = 0;
  TestDialog d([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    const int r = ov_handle_bitmap_format(h, m, w, l, 120, [](HWND, _OV3_IMAGE_FILE*) { return ++changes; }, &file);
    handled += r;
    return r;
  });
  ovw::script_look([&](HWND h) { first = dialog_text(h, 120); });
  ovw::script_choose_index(120, 2);
  ok();
  d.run();
  EXPECT_EQ(u"JPEG", first);
  EXPECT_EQ(OV3_FORMAT_BMP, file.key);
  EXPECT_EQ(OV3_FORMAT_BMP, file.chosen_key);
  EXPECT_EQ(u"bmp", std::u16string(file.extension));
  EXPECT_EQ(1, changes);
  EXPECT_EQ(1, handled);
}

// A picture of 1000 x 300 in a preview of 200 x 200 pixels is shown by every fifth pixel: 200 x 60
// at the top left, the rest left dark.
TEST(ImagePanel, PreviewReducesByTheLargerFactorIntoTheTopLeft) {
  ov_build_gamma_tables();
  const std::u16string path = write_bmp("wide.bmp", 1000, 300, [](int x, int y) {
    return y >= 150 ? RGB(200, 40, 40) : x >= 500 ? RGB(40, 200, 40) : RGB(40, 40, 200);
  });
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  _OV3_IMAGE_PANEL panel{};
  panel.image = image;
  u16cpy(panel.file.path, path.c_str());
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 220, 220, nullptr, nullptr, nullptr,
                               nullptr);
  HWND preview = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 200, 200, owner,
                                 reinterpret_cast<HMENU>(intptr_t(1297)), nullptr, nullptr);
  EXPECT_EQ(0, bitmap_msg_handler_ex(owner, WM_INITDIALOG, 0, 0, 1297, &panel));
  ASSERT_NE(nullptr, image->bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = 1297;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = preview;
  item.hDC = GetDC(preview);
  GetClientRect(preview, &item.rcItem);
  EXPECT_EQ(1, bitmap_msg_handler_ex(owner, WM_DRAWITEM, 1297, reinterpret_cast<LPARAM>(&item), 1297, &panel));
  EXPECT_EQ(5.0, panel.factor);
  EXPECT_EQ(RGB(200, 40, 40), GetPixel(item.hDC, 10, 10));    // the picture's top half
  EXPECT_EQ(RGB(40, 40, 200), GetPixel(item.hDC, 50, 50));    // bottom left
  EXPECT_EQ(RGB(40, 200, 40), GetPixel(item.hDC, 150, 50));   // bottom right
  EXPECT_EQ(RGB(40, 200, 40), GetPixel(item.hDC, 198, 59));   // the last shown row
  EXPECT_NE(RGB(40, 200, 40), GetPixel(item.hDC, 150, 61));   // below it nothing of the picture
  EXPECT_TRUE(ovw::save_png(preview, sandbox("panel_preview.png")));
  ReleaseDC(preview, item.hDC);
  DestroyWindow(owner);
  ov_free_bitmap(image->bitmap);
  ov_free_mat_image(image, 0);
  DeleteObject(panel.preview);
}

TEST(BitmapDialog, BrowseMaskAndEyedropperAsAPersonWould) {
  use_core_resources();
  ov_build_gamma_tables();
  ov_build_gamma_tables_2048();
  // A tall red picture: the preview shows it narrow at the left, dark to its right.
  const std::u16string tall = write_bmp("tall.bmp", 40, 300, [](int, int) { return RGB(220, 30, 30); });
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  image->mask->key_color[0] = image->mask->key_color[1] = image->mask->key_color[2] = 1.0f;
  WCHAR path[OV3_IMAGE_PATH_CHARS] = u"C:\\not there.bmp";
  std::u16string size_before, size_after, path_after;
  BOOL mask_enabled_before = TRUE;
  BYTE picked_dark[3] = {1, 1, 1}, picked_red[3] = {};
  ovw::script_look([&](HWND d) {
    size_before = dialog_text(d, IDC_OV_PANEL_SIZE);
    mask_enabled_before = IsWindowEnabled(GetDlgItem(d, IDC_OV_PANEL_MASK_TYPE));
  });
  ovw::script_click(IDC_OV_PANEL_BROWSE);
  ovw::script_file_answer(tall);
  ovw::script_look([&](HWND d) {
    size_after = dialog_text(d, IDC_OV_PANEL_SIZE);
    path_after = dialog_text(d, IDC_OV_PANEL_PATH);
  });
  ovw::script_choose(IDC_OV_PANEL_MASK_TYPE, u"Colour key");
  ovw::script_click(IDC_OV_PANEL_EYEDROPPER);
  ovw::script_pointer_click(ovw::at_control(IDC_OV_PANEL_PREVIEW, 100, 20));
  ovw::script_look([&](HWND) { std::copy_n(image->mask->key_bytes, 3, picked_dark); });
  ovw::script_pointer_click(ovw::at_control(IDC_OV_PANEL_PREVIEW, 5, 40));
  ovw::script_look([&](HWND) { std::copy_n(image->mask->key_bytes, 3, picked_red); });
  ovw::script_look([&](HWND d) { EXPECT_GT(check_dialog_look(d, sandbox("bitmap_dialog.png")), 2); });
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_bitmap_dialog(nullptr, path, image));
  EXPECT_EQ(0u, ovw::script_pending());
  // Nothing could be read at first: no size, and no mask to choose.
  EXPECT_EQ(u"", size_before);
  EXPECT_FALSE(mask_enabled_before);
  EXPECT_EQ(u"Size: 40 x 300", size_after);
  EXPECT_EQ(tall, path_after);
  EXPECT_EQ(tall, std::u16string(path));
  EXPECT_EQ(tall, std::u16string(image->file_name));
  EXPECT_EQ(OV3_MASK_COLOR_KEY, image->mask->type);
  EXPECT_EQ(0, picked_dark[0] + picked_dark[1] + picked_dark[2]);
  EXPECT_EQ(RGB(220, 30, 30), RGB(picked_red[0], picked_red[1], picked_red[2]));
  EXPECT_FLOAT_EQ(ov_display_gamma_256[220], image->mask->key_color[0]);

  // Cancel leaves the caller's path alone.
  WCHAR kept[OV3_IMAGE_PATH_CHARS] = u"C:\\kept.bmp";
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, ov_bitmap_dialog(nullptr, kept, image));
  EXPECT_EQ(u"C:\\kept.bmp", std::u16string(kept));
  ov_free_mat_image(image, 1);
}

// ---- A material's image maps --------------------------------------------------------------------------

struct MapsPage {
  _OV3_MATERIAL* material = new_simple_material();
  MapsPage() {
    use_core_resources();
    ov_init_simple_material(material);
    _OV3_MAT_IMAGE* first = ov_new_mat_image();
    u16cpy(first->file_name, u"C:\\first.bmp");
    material->ImageList = first;
  }
  ~MapsPage() { free_material(material); }
  // Made before the person's actions are queued: a new test dialog starts with none.
  TestDialog dialog() {
    return TestDialog(
        [this](HWND h, UINT m, WPARAM w, LPARAM l) { return ov_image_map_list_msg_handler(h, m, w, l, material); },
        9002);
  }
  int count() const {
    int n = 0;
    for (const _OV3_MAT_IMAGE* i = material->ImageList; i; i = i->next) ++n;
    return n;
  }
};

// The person selects the first image map of the tree.
void select_first_map() {
  ovw::script_look([](HWND d) {
    HWND tree = GetDlgItem(d, IDC_OV_MAPS_TREE);
    auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  });
}

TEST(ImageMaps, AddThenCancelLeavesTheListAsItWas) {
  MapsPage page;
  const std::u16string picture = write_bmp("map.bmp", 4, 2, [](int, int) { return RGB(9, 9, 9); });
  TestDialog d = page.dialog();
  // The chooser cancelled, then the sheet cancelled, then the sheet confirmed.
  ovw::script_click(IDC_OV_MAPS_ADD);
  ovw::script_click(IDC_OV_MAPS_ADD);
  ovw::script_file_cancel();
  ovw::script_file_answer(picture);
  ovw::script_click(IDCANCEL);  // the sheet's
  ovw::script_look([&](HWND) { EXPECT_EQ(1, page.count()); });
  ovw::script_click(IDC_OV_MAPS_ADD);
  ovw::script_file_answer(picture);
  ovw::script_click(IDOK);  // the sheet's
  ok();
  d.run();
  ASSERT_EQ(2, page.count());
  EXPECT_EQ(u"C:\\first.bmp", std::u16string(page.material->ImageList->file_name));
  const _OV3_MAT_IMAGE* added = page.material->ImageList->next;
  EXPECT_EQ(picture, std::u16string(added->file_name));
  EXPECT_DOUBLE_EQ(added->tile_width / 2, added->tile_height);  // the picture's proportions
  EXPECT_DOUBLE_EQ(1 / added->tile_height, added->inverse_tile_height);
  EXPECT_EQ(25, added->mask->range_byte);
  EXPECT_FLOAT_EQ(0.1f, added->mask->range);
  // The map owns its picture here (no list holds it): freeing the material frees it.
  ov_set_bitmap_ui_not_cached(1);
  free_material(page.material);
  page.material = nullptr;
  ov_set_bitmap_ui_not_cached(0);
}

TEST(ImageMaps, EditShowsDrawingUnitsKeepsTheNormalAndRemoveDrops) {
  struct Case {
    const char* name;
    double axis[3];
    double inverse_scale;  // 0: no current document
    std::u16string width_shown;
    double expect_axis[3];
  };
  const Case cases[] = {
      {"no document", {1, 0, 0}, 0, u"0.2500", {1, 0, 0}},
      {"a document in inches", {0, 0, 0}, 4, u"1.0000", {0, 0, 1}},
  };
  static _OV3_DOCUMENT* current;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapsPage page;
    _OV3_MAT_IMAGE* image = page.material->ImageList;
    std::copy_n(c.axis, 3, image->axis);
    _OV3_DOCUMENT document{};
    document.inverse_scale = c.inverse_scale;
    document.scale = c.inverse_scale ? 1 / c.inverse_scale : 1;
    current = c.inverse_scale ? &document : nullptr;
    ov_host.host_get_current_doc = [] { return current; };
    std::u16string shown;
    TestDialog edit = page.dialog();
    select_first_map();
    ovw::script_click(IDC_OV_MAPS_EDIT);
    ovw::script_look([&](HWND) { shown = window_text(ovw::user_find_window(ovw::WindowQuery{u"", 1111, u""})); });
    if (!c.inverse_scale)
      for (const char16_t* tab : {u"Main", u"Map", u"Orientation", u"Advanced"}) {
        ovw::script_choose(IDC_PROPSHEET_TAB, tab);
        const std::string name = "image_map_" + utf16_to_utf8(tab) + ".png";
        ovw::script_look([name](HWND sheet) { EXPECT_GT(check_dialog_look(sheet, sandbox(name)), 2) << name; });
      }
    ovw::script_click(IDOK);
    ok();
    edit.run();
    EXPECT_EQ(c.width_shown, shown);
    EXPECT_EQ(c.expect_axis[0], image->axis[0]);
    EXPECT_EQ(c.expect_axis[1], image->axis[1]);
    EXPECT_EQ(c.expect_axis[2], image->axis[2]);
    // Removing the selected map empties the list.
    TestDialog remove = page.dialog();
    select_first_map();
    ovw::script_click(IDC_OV_MAPS_REMOVE);
    ok();
    remove.run();
    EXPECT_EQ(0, page.count());
  }
  ov_host.host_get_current_doc = nullptr;
}

}  // namespace
