// The library browser's images (folder, record, library), its two drag cursors and the overwrite
// questions of the library dialogs.
#include "resource_parts.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Adds the images, drag cursors and two overwrite questions of the library dialogs to a resource
// module. Pictures are kept as rows of characters that picture turns into pixels, while
// drag_cursor draws its shapes by arithmetic. ov3res_add_library_dialogs is the entry point: it
// builds the parts one after another and appends them to the module it is given, keeping no state
// of its own.
constexpr uint32_t kClear = 0x00FFFFFFu;  // the window colour shows through as the tree's background

// A 16 x 16 picture from rows of characters: '.' background, other characters a colour each.
ovw::res::Bitmap picture(UINT id, const char* const rows[16], uint32_t background) {
  // The whole square starts as background, so a row string shorter than 16 characters leaves its
  // remaining pixels in that colour.
  ovw::res::Bitmap b{id, 16, 16, std::vector<uint32_t>(256, background)};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16 && rows[y][x]; ++x) {
      uint32_t c = background;
      // A character without a case, the dot included, keeps the background colour set above, so a
      // mistyped letter shows as a hole instead of failing.
      switch (rows[y][x]) {
        case 'k': c = 0x000000u; break;
        case 'y': c = 0xF0C848u; break;  // folder
        case 'o': c = 0xC89020u; break;
        case 'b': c = 0x3060C0u; break;  // library binding
        case 'l': c = 0x90B0E8u; break;
        case 'w': c = 0xFFFFFFu; break;
        case 'g': c = 0x808080u; break;
        case 'r': c = 0xC04030u; break;  // record: a shaded ball
        case 'p': c = 0xE89080u; break;
      }
      b.pixels[size_t(y) * 16 + size_t(x)] = c;
    }
  return b;
}

const char* const kFolder[16] = {
    "................", "................", "..kkkkk.........", ".koooook........", ".kyyyyykkkkkkkk.",
    ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.",
    ".kyyyyyyyyyyyyk.", ".kyyyyyyyyyyyyk.", ".kkkkkkkkkkkkkk.", "................", "................",
    "................"};
const char* const kRecord[16] = {
    "................", ".....kkkkkk.....", "...kkrrrrrrkk...", "..krppprrrrrrk..", "..krpprrrrrrrk..",
    ".krpprrrrrrrrrk.", ".krrrrrrrrrrrrk.", ".krrrrrrrrrrrrk.", ".krrrrrrrrrrrgk.", ".krrrrrrrrrrrgk.",
    "..krrrrrrrrrgk..", "..krrrrrrrrggk..", "...kkrrrgggkk...", ".....kkkkkk.....", "................",
    "................"};
const char* const kLibrary[16] = {
    "................", "..kkkkkkkkkkk...", "..kbbbbbbbbbkk..", "..kbllllllllbk..", "..kbllllllllbk..",
    "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
    "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................",
    "................"};

// A drag cursor: the arrow with one record, or with a stack of them.
ovw::res::Icon drag_cursor(UINT id, int records) {
  // The top byte of a pixel is its alpha: the zero fill is transparent, and black and white need
  // the FF in front to show.
  ovw::res::Icon c{id, 32, 32, std::vector<uint32_t>(32 * 32, 0u)};
  auto put = [&](int x, int y, uint32_t argb) {
    if (x >= 0 && x < 32 && y >= 0 && y < 32) c.pixels[size_t(y) * 32 + size_t(x)] = argb;
  };
  // The arrow's head widens by two pixels every second row, up to x 10 on rows 10 and 11, then row
  // 12 drops back to x 6 for the tail. The first and last pixel of a row and the whole of row 15
  // are black, the rest white.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2 + (y < 12 ? y / 2 : 0) && x < 12; ++x)
      put(x, y, (x == 0 || x == y / 2 + (y < 12 ? y / 2 : 0) || y == 15) ? 0xFF000000u : 0xFFFFFFFFu);
  // The rearmost record is drawn first so that the nearer ones cover it. With three records the
  // rearmost starts at x 18, y 20 and ends at x 27, y 31, which just fits the 32 pixel square; a
  // fourth would be cut off by put.
  for (int r = records - 1; r >= 0; --r) {
    int left = 12 + 3 * r, top = 14 + 3 * r;
    for (int y = top; y < top + 12; ++y)
      for (int x = left; x < left + 10; ++x)
        put(x, y, (y == top || y == top + 11 || x == left || x == left + 9) ? 0xFF000000u : 0xFFFFFFFFu);
  }
  return c;
}

}  // namespace

void ov3res_add_library_dialogs(ovw::res::Module& m) {
  m.bitmaps.push_back(picture(IDB_OV_LIB_FOLDER, kFolder, kClear));
  m.bitmaps.push_back(picture(IDB_OV_LIB_RECORD, kRecord, kClear));
  m.bitmaps.push_back(picture(IDB_OV_LIB_LIBRARY, kLibrary, kClear));
  m.cursors.push_back(drag_cursor(IDC_OV_LIB_DRAG_ONE, 1));
  m.cursors.push_back(drag_cursor(IDC_OV_LIB_DRAG_MANY, 3));

  // The record exists: overwrite, cancel, or (when offered) save under another name.
  Dialog overwrite{.id = IDD_OV_LIB_OVERWRITE, .caption = u"^^3180Record Exists",
                   .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                   .font = u"MS Sans Serif", .pointSize = 8, .cx = 260, .cy = 86};
  // The texts created empty have IDs so that they can be filled at run time. SS_NOPREFIX keeps an
  // ampersand in a record's name from being taken as a mnemonic mark.
  overwrite.controls = {
      Control{IDC_OV_LIB_MESSAGE1, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 7, 246, 10},
      Control{IDC_OV_LIB_ITEM_TEXT, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 20, 246, 20},
      Control{IDC_OV_LIB_MESSAGE2, u"Static", u"", WS_VISIBLE | SS_LEFT, 0, 7, 43, 246, 10},
      Control{IDOK, u"Button", u"^^3181Overwrite", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 41, 65, 66, 14},
      Control{IDC_OV_LIB_THIRD, u"Button", u"^^3182Save As...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 113, 65, 66, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 185, 65, 66, 14},
  };
  m.dialogs.push_back(overwrite);

  // A copied record meets one of the same name: overwrite, skip, or overwrite every such one.
  Dialog copy{.id = IDD_OV_LIB_COPY_OVERWRITE, .caption = u"^^3183Copy Records",
              .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
              .pointSize = 8, .cx = 260, .cy = 76};
  // Skip carries IDCANCEL, so Esc and the close box give the same answer as Skip and do not
  // overwrite the record.
  copy.controls = {
      Control{0, u"Static", u"^^3184The target folder already holds this record:", WS_VISIBLE | SS_LEFT, 0, 7, 7, 246, 10},
      Control{IDC_OV_LIB_ITEM_TEXT, u"Static", u"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 20, 246, 20},
      Control{IDOK, u"Button", u"^^3181Overwrite", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 41, 55, 66, 14},
      Control{IDC_OV_LIB_OVERWRITE_ALL, u"Button", u"^^3185Overwrite All", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 113,
              55, 66, 14},
      Control{IDCANCEL, u"Button", u"^^3186Skip", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 185, 55, 66, 14},
  };
  m.dialogs.push_back(copy);
}
