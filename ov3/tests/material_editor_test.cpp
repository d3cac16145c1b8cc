// The material editor, its pages, the bump list and the decal sheet, driven as a person would: the
// scriptable user clicks, types, picks from the menus and answers the pickers while the editor's
// preview renders on its own thread.
#include "control_dialog_support.h"

#include "bmp_bytes.h"

#include "dialogs/resource_ids.h"
#include "image/gamma.h"
#include "materials/dev_catalogues.h"
#include "materials/random_vectors.h"
#include "ov3/control_handlers.h"
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov3/material_editor.h"
#include "ov3/material_library.h"
#include "ov3/noise.h"
#include "ov3/previewer.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "win32/prsht.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using ov_test::sandbox;

// The host shows lengths with four decimals.
int format_io(int direction, double* value, WCHAR* text, int) {
  // Direction 0 prints the value and any other direction parses the text back. The printing is
  // bounded to 64 characters, so the caller's buffer must hold at least that many. Parsing reports
  // success whatever the text holds.
  if (direction == 0) return u16snprintf(text, 64, u"%.4f", *value) > 0;
  *value = u16tod(text, nullptr);
  return 1;
}

// Puts the global host hook, the tables and the script queue into a known state for one test.
// Declare it before queueing anything, since the constructor empties the queue. A test first
// queues the whole session, then calls run, which plays it. Pointers and strings used by queued
// lambdas must therefore still be valid at that point.
struct Editor {
  Editor() {
    ov_host.host_format_io = format_io;
    use_core_resources();
    ov_build_gamma_tables();
    ov_build_gamma_tables_2048();
    ov_init_noise_table();  // the blends' patterns
    ov_set_matlib_interactive_save(0);
    ovw::script_clear();
  }
  // Undoes the constructor's global settings even when an ASSERT leaves the test early, so the
  // next test doesn't inherit the hook, the save mode or leftover actions.
  ~Editor() {
    ov_host.host_format_io = nullptr;
    ov_free_noise_table();
    ov_set_matlib_interactive_save(1);
    ovw::script_clear();
  }
  // Runs the editor on *m once every action is queued; its result.
  int run(_OV3_MATERIAL** m) {
    // The root can change while editing, so the material goes in by address and the caller's
    // pointer may name another object afterwards. Leftover actions fail the test here and are then
    // dropped.
    const int r = ov_edit_material(nullptr, m, nullptr, nullptr, nullptr);
    EXPECT_EQ(0u, ovw::script_pending()) << "the editor closed before the person did all";
    ovw::script_clear();
    return r;
  }
};

// The editor's tree as (depth, text) in display order.
std::vector<std::pair<int, std::u16string>> tree_items(HWND dialog) {
  // Collects parents before their children, so an item's index in the result is its row in a fully
  // expanded tree.
  std::vector<std::pair<int, std::u16string>> out;
  HWND tree = GetDlgItem(dialog, IDC_OV_MAT_TREE);
  // A lambda can't name itself, so it receives itself as the first argument. The loop walks the
  // siblings and the recursion goes one level down; a null item ends both, which also covers an
  // empty tree.
  auto walk = [&](auto&& self, HTREEITEM item, int depth) -> void {
    for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                  reinterpret_cast<LPARAM>(item)))) {
      WCHAR text[128] = {};
      ov_get_tree_text_and_data(tree, item, text, sizeof text, nullptr);
      out.emplace_back(depth, text);
      self(self, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
           depth + 1);
    }
  };
  walk(walk, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
  return out;
}

// The person selects the tree item with this text.
void select_item(const std::u16string& text) { select_tree_item(IDC_OV_MAT_TREE, text); }

// Only queues the menu pick and the button click. The blend is inserted when Editor::run plays
// them, above the node selected at that moment.
void insert(UINT command) {
  ovw::script_menu_pick(command);
  ovw::script_click(IDC_OV_MAT_INSERT);
}

// The buffer starts zeroed, so a tab that doesn't exist gives an empty string and the caller's
// comparison fails plainly.
std::u16string tab_text(HWND dialog, int index) {
  WCHAR text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(GetDlgItem(dialog, IDC_OV_MAT_TAB), TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The text of a control on the open page (or the open sheet), found as a person finds it.
std::u16string shown(int id) { return window_text(ovw::user_find_window(ovw::WindowQuery{u"", id, u""})); }
// Compares by value, so "0" and "0.0000" are the same to a test. Text that doesn't start with a
// number also reads as 0.
double shown_number(int id) { return std::strtod(utf16_to_utf8(shown(id)).c_str(), nullptr); }

// Every page of the open node, each kept as a picture whose texts fit.
void look_at_pages(const std::vector<std::u16string>& tabs, const std::string& prefix) {
  // The lambda copies the name because it runs later, inside run, when this loop's string is long
  // gone.
  for (const std::u16string& tab : tabs) {
    ovw::script_choose(IDC_OV_MAT_TAB, tab);
    const std::string name = prefix + "_" + utf16_to_utf8(tab) + ".png";
    ovw::script_look([name](HWND d) { EXPECT_GT(check_dialog_look(d, sandbox(name)), 3) << name; });
  }
}

// Inserting a blend above a node makes that node the blend's first child and adds a fresh material
// as the second. Marble goes above the root, then Wood above Marble's second child, and both the
// tree and the resulting pointers are checked.
TEST(MaterialEditor, BlendsInsertedAboveNodesNestInTheTree) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  _OV3_MATERIAL* original = m;
  insert(IDM_OV_MARBLE);
  ovw::script_look([](HWND d) {
    const auto items = tree_items(d);
    // ASSERT returns only from this lambda. It protects the indexing below from a short list,
    // while the queued session goes on.
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ(u"Marble", items[0].second);
    EXPECT_EQ(u"Base Material", items[1].second);
    EXPECT_EQ(u"Vein Material", items[2].second);
    EXPECT_EQ(u"Marble", tab_text(d, 0));
    EXPECT_EQ(u"Orientation", tab_text(d, 1));
  });
  look_at_pages({u"Marble", u"Orientation"}, "marble");
  select_item(u"Vein Material");
  insert(IDM_OV_WOOD);
  ovw::script_look([](HWND d) {
    // The five rows are Marble at depth 0, the base material and Wood at depth 1, then Wood's two
    // children at depth 2. Wood's label keeps the role it fills in its parent in brackets.
    const auto items = tree_items(d);
    ASSERT_EQ(5u, items.size());
    EXPECT_EQ(u"(Vein Material) Wood", items[2].second);
    EXPECT_EQ(1, items[2].first);
    EXPECT_EQ(u"Grain Material", items[4].second);
  });
  ovw::script_look([](HWND d) { EXPECT_GT(check_dialog_look(d, sandbox("material_editor.png")), 3); });
  ok();
  EXPECT_EQ(1, editor.run(&m));
  ASSERT_TRUE(m->Flags & OV3_MATERIAL_BLENDED);
  EXPECT_EQ(OV3_BLEND_MARBLE, ov_blend_procedure_number(m->blend_procedure));
  // The original object itself must have moved down to the first child, with its parent link set.
  // A copy with equal values would fail here.
  EXPECT_EQ(original, m->Children[0]);
  EXPECT_EQ(m, original->Parent);
  for (double f : m->Frequency) EXPECT_EQ(8, f);
  const _OV3_MATERIAL* wood = m->Children[1];
  ASSERT_TRUE(wood->Flags & OV3_MATERIAL_BLENDED);
  EXPECT_EQ(OV3_BLEND_WOOD, ov_blend_procedure_number(wood->blend_procedure));
  EXPECT_EQ(64, wood->Frequency[0]);  // 32 at the second level
  EXPECT_EQ(m, wood->Parent);
  free_material(m);
}

// With the coat selected, neither Insert nor Remove may be enabled; with the finish itself
// selected, Insert is. Removing the finish must then leave the original object as a lone root.
TEST(MaterialEditor, FinishCoatTakesNothingAboveAndRemovingTheRootKeepsItsPreviewSize) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  _OV3_MATERIAL* original = m;
  insert(IDM_OV_CLEAR_FINISH);
  select_item(u"Clear Coat");
  ovw::script_look([](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OV_MAT_INSERT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_OV_MAT_REMOVE)));
  });
  select_item(u"Clear Finish");
  ovw::script_look([](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_OV_MAT_INSERT)));
    EXPECT_GT(check_dialog_look(d, sandbox("clear_finish.png")), 3);
  });
  // The size is chosen while the finish is still the root. The check on the flags at the end
  // expects it on the material that remains after the finish is removed.
  ovw::script_choose_index(IDC_OV_MAT_PREVIEW_SIZE, 1);
  ovw::script_click(IDC_OV_MAT_REMOVE);
  ovw::script_look([](HWND d) { EXPECT_EQ(1u, tree_items(d).size()); });
  ok();
  EXPECT_EQ(1, editor.run(&m));
  // The pointer must be the one passed in, and its parent must be null again, since the blend it
  // pointed to is gone.
  EXPECT_EQ(original, m);
  EXPECT_FALSE(m->Flags & OV3_MATERIAL_BLENDED);
  EXPECT_EQ(nullptr, m->Parent);
  EXPECT_EQ(0x40000u, m->Flags & OV3_MATERIAL_PREVIEW_SIZE_MASK);
  EXPECT_TRUE(m->Flags & OV3_MATERIAL_NO_BLURRY_REFLECTIONS);  // the finish's base kept it
  free_material(m);
}

// The share of the material's pixels in the preview scene (the sphere and the floor it stands on)
// that come out clearly red.
double red_share(_OV3_MATERIAL* m) {
  _OV3_PREVIEWER p{};
  p.width = p.height = 160;
  EXPECT_EQ(160, InitializePreviewer(nullptr, &p));
  int reds = 0, n = 0;
  // The hits form a list that runs in step with the pixels of kind 2 only. For kinds 2, 0, 2 the
  // first and third pixels use the first and second hits, so the list must not advance on a
  // skipped pixel.
  const _OV3_PREVIEW_HIT* h = p.hits;
  for (int i = 0; i < p.width * p.height && h; ++i) {
    const _OV3_PREVIEW_PIXEL& px = p.pixels[i];
    if (px.kind != 2) continue;
    BYTE rgb[3];
    pr_get_pixel(&px, h, m, rgb);
    // Red must exceed 60 and lead both other channels by more than 40. A pixel of 200, 90, 80
    // counts, while 70, 40, 10 does not, because 70 is not above 80.
    reds += rgb[0] > 60 && rgb[0] > rgb[1] + 40 && rgb[0] > rgb[2] + 40;
    ++n;
    h = h->next;
  }
  ov_term_previewer(&p);
  // Without any material pixel the share is 0, so a preview that shows nothing fails the caller's
  // lower bound instead of dividing by zero.
  return n ? double(reds) / n : 0.0;
}

// A clear coat over a red base shows the red through it: the coat made by the editor passes what it
// transmits clearly, and the finish weighs the base by that.
TEST(MaterialEditor, ClearFinishOverARedBaseRendersRed) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  // Sets the three colours alike to a strong red, 0.8 against 0.05, so whichever of them the
  // renderer uses gives the same hue.
  for (float* c : {m->Color, m->TranslucentColor, m->TransparentColor}) c[0] = 0.8f, c[1] = c[2] = 0.05f;
  insert(IDM_OV_CLEAR_FINISH);
  ok();
  ASSERT_EQ(1, editor.run(&m));
  ASSERT_EQ(OV3_BLEND_CLEAR_FINISH, ov_blend_procedure_number(m->blend_procedure));
  const _OV3_MATERIAL* coat = m->Children[1];
  // The coat sends all its transmission through the specular part. Any diffuse share would scatter
  // the light that should carry the red.
  EXPECT_FLOAT_EQ(0.8f, coat->SpecularTransmission);
  EXPECT_EQ(0.0f, coat->DiffuseTransmission);
  // Only the rims, where the coat reflects most, lose the red; over black nearly nothing is red.
  EXPECT_GT(red_share(m), 0.75);
  free_material(m);
}

// The clear glass of the developers' catalogue, read from its library, given another transparency in
// the editor and saved: it still lets its light through clear, before and after the library.
TEST(MaterialPages, ALibraryGlassEditedAndSavedKeepsItsTransmissions) {
  Editor editor;
  const std::u16string path = ovw_windows_path(sandbox("glass.mlib"));
  // CREATE_ALWAYS empties a file left by an earlier run. The same handle then serves the
  // catalogue, the edited record and both reads, so it stays open until the last read.
  HANDLE library = ov_matfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, library);
  ASSERT_GT(ov_dev_write_matlib_tree(ov_dev_material_tree, library), 0);
  _OV3_MATERIAL* m = ov_matfile_read_record(library, u"Glass\\Clear");
  ASSERT_NE(nullptr, m);
  EXPECT_FLOAT_EQ(0.9f, m->SpecularTransmission);
  EXPECT_NEAR(0.0f, m->DiffuseTransmission, 1e-7f);

  ovw::script_choose(IDC_OV_MAT_TAB, u"Transparency");
  // Lowers the transparency from the catalogue's 0.9 to 0.8. The specular transmission must follow
  // it to 0.8 while the diffuse part stays at zero.
  ovw::script_type(1041, u"0.8");
  ovw::script_choose(IDC_OV_MAT_TAB, u"Main");  // the edit loses the focus and is read
  ok();
  ASSERT_EQ(1, editor.run(&m));
  EXPECT_FLOAT_EQ(0.8f, m->Transparency);
  EXPECT_FLOAT_EQ(0.8f, m->SpecularTransmission);
  EXPECT_NEAR(0.0f, m->DiffuseTransmission, 1e-7f);

  // Stores the edited glass under the name it was read from, so the next read must find 0.8 and
  // not the catalogue's 0.9.
  ASSERT_NE(0u, ov_matfile_add_record(library, u"Glass\\Clear", m));
  // Freed before the second read, so the values checked below can come only from the library.
  free_material(m);
  m = ov_matfile_read_record(library, u"Glass\\Clear");
  CloseHandle(library);
  ASSERT_NE(nullptr, m);
  EXPECT_NEAR(0.8f, m->SpecularTransmission, 1e-6f);
  EXPECT_NEAR(0.0f, m->DiffuseTransmission, 1e-7f);
  free_material(m);
}

// The same two blends are inserted in both cases. Cancel must return 0 and a material without
// them; OK must return 1 and the variation built in the slot that was selected.
TEST(MaterialEditor, CancelGivesBackTheUntouchedCopyAndOkTheChosenSlot) {
  struct Case {
    const char* name;
    bool other_slot;
    bool confirm;
  };
  for (const Case& c : {Case{"cancel after blends", false, false}, Case{"another slot", true, true}}) {
    SCOPED_TRACE(c.name);
    Editor editor;
    _OV3_MATERIAL* m = new_simple_material();
    // A recognisable value that lets the checks find the starting material again, whether it comes
    // back alone or lies under two blends.
    m->Color[0] = 0.25f;
    // The slot buttons have consecutive ids, so adding 2 gives the third. The click comes before
    // the inserts, so the blends go into that slot.
    if (c.other_slot) ovw::script_click(IDC_OV_MAT_SLOT1 + 2);
    insert(IDM_OV_GRANITE);
    // The second insert lands above the first: Tile ends as the root, with Granite as its first
    // child and the plain material below Granite.
    insert(IDM_OV_TILE);
    c.confirm ? ok() : cancel();
    EXPECT_EQ(c.confirm ? 1 : 0, editor.run(&m));
    if (c.confirm) {
      // The third slot's variation, two blends deep; the first slot's material was freed.
      ASSERT_TRUE(m->Flags & OV3_MATERIAL_BLENDED);
      EXPECT_EQ(OV3_BLEND_TILE, ov_blend_procedure_number(m->blend_procedure));
      EXPECT_EQ(OV3_BLEND_GRANITE, ov_blend_procedure_number(m->Children[0]->blend_procedure));
      EXPECT_FLOAT_EQ(0.25f, m->Children[0]->Children[0]->Color[0]);
    } else {
      // The cancelled result is judged by its content and not by its address, so the test also
      // holds when the editor hands back a copy.
      EXPECT_FALSE(m->Flags & OV3_MATERIAL_BLENDED);
      EXPECT_EQ(nullptr, m->Parent);
      EXPECT_FLOAT_EQ(0.25f, m->Color[0]);
    }
    free_material(m);
  }
}

// Builds a Granite blend by hand with a foreign label. The tree must show the stored label, while
// the tab, and with it the page that opens, must follow the procedure pointer.
TEST(MaterialEditor, KindIsToldByProcedureNotByTheNameALibraryStored) {
  Editor editor;
  _OV3_MATERIAL* m = new_complex_material();
  OV3_BLEND_OFFSET_PROC offset = nullptr;
  m->blend_procedure = ov_blend_procedure_of(OV3_BLEND_GRANITE, &offset);
  lstrcpynW(m->procedure_name, u"Granit", OV3_BLEND_LABEL_CHARS);  // another language's table
  // Nothing here goes through the editor's insert, so the links are set by hand in both
  // directions.
  for (int i = 0; i < 2; ++i) {
    m->Children[i] = new_simple_material();
    m->Children[i]->Parent = m;
  }
  // A frequency of 4 shows as a size of 1 / 4 = 0.2500. Typing 0.5 below turns into 1 / 0.5 = 2 on
  // the first axis only.
  std::fill_n(m->Frequency, 3, 4.0);
  ovw::script_look([](HWND d) {
    EXPECT_EQ(u"Granit", tree_items(d)[0].second);  // the name only shows
    EXPECT_EQ(u"Granite", tab_text(d, 0));
    EXPECT_EQ(u"0.2500", shown(1111));  // 1 / frequency on the pattern page
  });
  ovw::script_type(1111, u"0.5");
  ok();
  EXPECT_EQ(1, editor.run(&m));
  EXPECT_DOUBLE_EQ(2, m->Frequency[0]);
  EXPECT_DOUBLE_EQ(4, m->Frequency[1]);  // the lock is off until a blend is inserted
  free_material(m);
}

// ---- Pages ------------------------------------------------------------------------------------------------

TEST(MaterialPages, MainPageSelfLuminanceAndACancelledPickerRestoringThreeColours) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  // All three colours start equal and exactly representable, so the test can demand exact equality
  // once the picker has been cancelled.
  for (float* c : {m->Color, m->TranslucentColor, m->TransparentColor}) c[0] = c[1] = c[2] = 0.5f;
  look_at_pages({u"Main", u"Transparency", u"Bumps and Maps", u"Hotspot"}, "simple");
  ovw::script_choose(IDC_OV_MAT_TAB, u"Main");
  ovw::script_type(1271, u"0.5");
  ovw::script_click(1224);  // the diffuse colour's swatch opens the picker
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Bars");
  ovw::script_type(1222, u"10");
  ovw::script_key(VK_TAB);
  // The lambda holds the pointer as it is while queueing. That works because no blend is inserted
  // here and the editor changes this very object while it is open.
  ovw::script_look([m](HWND) {
    EXPECT_NE(0.5f, m->Color[0]);  // applied at once
    EXPECT_EQ(m->Color[0], m->TransparentColor[0]);
  });
  ovw::script_click(IDCANCEL);  // the picker's
  ovw::script_look([m](HWND) {
    // Cancelling the picker takes back the colours only; the luminance typed before it opened must
    // survive. A typed 0.5 becomes 1250.
    EXPECT_TRUE(m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE);
    EXPECT_FLOAT_EQ(1250, m->SelfLuminance);
  });
  // Zero must clear the flag as well as the value, so that the material no longer counts as
  // luminous.
  ovw::script_type(1271, u"0");
  ok();
  EXPECT_EQ(1, editor.run(&m));
  for (const float* c : {m->Color, m->TranslucentColor, m->TransparentColor})
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0.5f, c[i]);
  EXPECT_FALSE(m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE);
  EXPECT_EQ(0, m->SelfLuminance);
  free_material(m);
}

// Every keystroke writes the material and asks for a pass while the last one may still be running:
// the edits wait for at most a row of the preview, and the material ends as typed (run under
// ThreadSanitizer too).
TEST(MaterialPages, TypingOnTheMainPageWhilePassesRunEndsAsTyped) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  ovw::script_choose(IDC_OV_MAT_TAB, u"Main");
  // The last value decides: 0.5 ends as 1250. A lost or reordered edit would leave the result of
  // another one.
  for (const char16_t* value : {u"0.1", u"0.9", u"0.25", u"1", u"0.5"}) ovw::script_type(1271, value);
  ok();
  EXPECT_EQ(1, editor.run(&m));
  EXPECT_TRUE(m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE);
  EXPECT_FLOAT_EQ(1250, m->SelfLuminance);
  free_material(m);
}

// Inserting a mask asks for a picture first. The first attempt cancels that picker and must leave
// a single tree item; the second answers it and must show the path and size on the page.
TEST(MaterialPages, MaskTakesItsPictureBeforeItIsInsertedAndShowsIt) {
  Editor editor;
  const std::string path = sandbox("mask.bmp");
  ov_test::save(path, ov_test_bmp24(4, 2));
  const std::u16string picture = ovw_windows_path(path);
  _OV3_MATERIAL* m = new_simple_material();
  insert(IDM_OV_MASK);
  ovw::script_file_cancel();  // nothing inserted
  ovw::script_look([](HWND d) { EXPECT_EQ(1u, tree_items(d).size()); });
  insert(IDM_OV_MASK);
  ovw::script_file_answer(picture);
  ovw::script_look([picture](HWND) {
    EXPECT_EQ(picture, shown(1018));
    EXPECT_EQ(u"Mask image 4 x 2", shown(1306));
  });
  look_at_pages({u"Mask", u"Orientation"}, "mask");
  ok();
  EXPECT_EQ(1, editor.run(&m));
  ASSERT_EQ(OV3_BLEND_MASK, ov_blend_procedure_number(m->blend_procedure));
  // The picture is 4 wide and 2 high, so one repeat is 1 / 8 = 0.125 wide and 1 / 16 = 0.0625
  // high, which keeps the 2 to 1 shape.
  EXPECT_EQ(8, m->Frequency[0]);
  EXPECT_EQ(16, m->Frequency[1]);  // the picture's proportions
  ASSERT_NE(nullptr, m->ProcedureParams.mask_image);
  EXPECT_EQ(picture, std::u16string(m->ProcedureParams.mask_image->file_name));
  EXPECT_TRUE(m->BlendFlags & OV3_BLEND_ON_TEXTURE);
  free_material(m);
}

// Drives the tile page to its limits. A joint wider than the tile is cut to the tile's 0.125, and
// a size of zero must still give a finite frequency.
TEST(MaterialPages, TileSizesJointsAndOffsets) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  insert(IDM_OV_TILE);
  look_at_pages({u"Tile", u"Orientation"}, "tile");
  ovw::script_choose(IDC_OV_MAT_TAB, u"Tile");
  ovw::script_type(1113, u"1");  // wider than a tile of 0.125
  // The offset is set and then put back to 0. The flag checked at the end must stay on although
  // the value has returned to zero. The Tab between them makes the first value count as a finished
  // edit.
  ovw::script_type(1117, u"0.5");
  ovw::script_key(VK_TAB);
  ovw::script_type(1117, u"0");
  ovw::script_type(1111, u"0");
  ovw::script_key(VK_TAB);
  ovw::script_look([](HWND) {
    EXPECT_EQ(0, shown_number(1111));
    EXPECT_EQ(0.125, shown_number(1113));
  });
  ok();
  EXPECT_EQ(1, editor.run(&m));
  // A size of 0 has no reciprocal, so this large frequency stands for it. Its own reciprocal,
  // about 0.000001, prints as 0.0000 and so reads back as 0. The second axis keeps its 8.
  EXPECT_EQ(1000001, m->Frequency[0]);
  EXPECT_EQ(8, m->Frequency[1]);
  EXPECT_FLOAT_EQ(0, m->ProcedureParams.p[1]);  // joint of a whole tile: 1 - 0.125 x 8
  EXPECT_TRUE(m->BlendFlags & OV3_BLEND_PARAM_FLAG1);  // offsets were set once
  EXPECT_EQ(0, m->ProcedureParams.e[3]);
  free_material(m);
}

// The blend stores the cosines of its two angles. The first may not exceed the second, and the
// second may not exceed 90 degrees.
TEST(MaterialPages, AngularAnglesNeverCrossNorPassARightAngle) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  insert(IDM_OV_ANGULAR);
  ovw::script_look([](HWND d) { EXPECT_GT(check_dialog_look(d, sandbox("angular.png")), 3); });
  ovw::script_type(1528, u"80");  // beyond the second angle of 75
  // The order matters: 80 is typed while the second angle is still 75, so it is cut to 75. Only
  // then does 95 raise the second angle, which stops at 90, whose cosine is 0.
  ovw::script_type(1530, u"95");
  ovw::script_key(VK_TAB);
  // Captured by reference, m still names the original material while the editor is open, so the
  // blend is reached through its parent. After run, m is the blend itself and its parameters are
  // read directly.
  ovw::script_look([&m](HWND) {
    const _OV3_MATERIAL* blend = m->Parent;  // the angular blend above the material
    EXPECT_NEAR(std::cos(75 * OV3_RADIANS_PER_DEGREE), blend->ProcedureParams.p[0], 1e-6);
    EXPECT_NEAR(0, blend->ProcedureParams.p[1], 1e-6);
  });
  ovw::script_type(1530, u"10");  // below the first
  ok();
  EXPECT_EQ(1, editor.run(&m));
  // Only the equality of the two angles is required here, not which value they meet at.
  EXPECT_NEAR(m->ProcedureParams.p[0], m->ProcedureParams.p[1], 1e-6);
  free_material(m);
}

// ---- Bumps ----------------------------------------------------------------------------------------------------

int bump_count(const _OV3_BUMP* b) {
  int n = 0;
  for (; b; b = b->next) ++n;
  return n;
}

// Queues a selection made by messages instead of clicks, walking the top level of the list from
// its first item. The index must be smaller than the number of bumps shown at that time.
void select_first_bump(int index) {
  ovw::script_look([index](HWND) {
    HWND tree = ovw::user_find_window(ovw::WindowQuery{u"", IDC_OV_BUMPS_TREE, u""});
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int i = 0; i < index; ++i)
      item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  });
}

// Adds a rubble bump, cancels a sandpaper one, adds a pyramid, then edits the rubble and cancels.
// Two bumps must remain, in the order they were confirmed.
TEST(BumpList, NewBumpsAndCancelledEditsKeepTheList) {
  Editor editor;
  _OV3_MATERIAL* m = new_simple_material();
  ovw::script_choose(IDC_OV_MAT_TAB, u"Bumps and Maps");
  ovw::script_menu_pick(IDM_OV_RUBBLE);
  ovw::script_click(IDC_OV_BUMPS_ADD);
  ovw::script_look([](HWND sheet) {
    // The starting size is 1 / 64 = 0.015625, which four decimals show as 0.0156.
    for (int id : {1111, 1023, 1024}) EXPECT_EQ(u"0.0156", shown(id));
    EXPECT_EQ(u"Rubble Bump", window_text(sheet));
    EXPECT_GT(check_dialog_look(sheet, sandbox("bump_main.png")), 2);
  });
  // All three frequencies must become 1 / 0.5 = 2, although only one size is typed.
  ovw::script_type(1023, u"0.5");  // locked: the other two follow
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Orientation");
  ovw::script_look([](HWND sheet) { EXPECT_GT(check_dialog_look(sheet, sandbox("bump_orientation.png")), 2); });
  ovw::script_click(IDOK);
  ovw::script_menu_pick(IDM_OV_SANDPAPER);
  ovw::script_click(IDC_OV_BUMPS_ADD);
  ovw::script_click(IDCANCEL);  // a new bump cancelled
  ovw::script_menu_pick(IDM_OV_PYRAMID);
  ovw::script_click(IDC_OV_BUMPS_ADD);
  ovw::script_click(IDOK);
  select_first_bump(0);
  ovw::script_click(IDC_OV_BUMPS_EDIT);
  ovw::script_type(1286, u"0.2");
  ovw::script_click(IDCANCEL);  // an edited bump cancelled
  ok();
  EXPECT_EQ(1, editor.run(&m));
  ASSERT_EQ(2, bump_count(m->BumpList));
  const _OV3_BUMP* rubble = m->BumpList;
  EXPECT_EQ(u"Rubble", std::u16string(rubble->name));
  EXPECT_EQ(ov_bump_rubble, rubble->procedure);
  // The cancelled edit typed 0.2 into the sheet, so this shows that the list kept the earlier
  // amplitude.
  EXPECT_EQ(0.75, rubble->amplitude);
  for (double f : rubble->Frequency) EXPECT_DOUBLE_EQ(2, f);
  EXPECT_EQ(ov_bump_pyramid, rubble->next->procedure);
  EXPECT_EQ(2, rubble->next->flags);
  free_material(m);
}

// ---- Decals -----------------------------------------------------------------------------------------------------

struct Decal {
  // Zeroed first, so whatever the constructor doesn't set is 0 or null. The image map belongs to
  // this struct and is freed with it.
  _OV3_DECAL d{};
  Decal() {
    use_core_resources();
    ov_build_gamma_tables();
    d.image_map = ov_new_mat_image();
    d.projection = OV3_DECAL_CYLINDRICAL;
    d.kDr = 0.75f;
    d.Luminance = 20000;
    d.Strength = 1;
    ovw::script_clear();
  }
  ~Decal() { ov_free_mat_image(d.image_map, 1); }
  // As with Editor, the whole session must be queued before this call, and an action left over
  // means that the sheet closed too early.
  INT_PTR run() {
    const INT_PTR r = ov_edit_decal(nullptr, &d);
    EXPECT_EQ(0u, ovw::script_pending());
    ovw::script_clear();
    return r;
  }
};

TEST(DecalEditor, FinishShowsItsScalesAndOkNeverTheProjection) {
  Decal decal;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Finish");
  ovw::script_look([](HWND sheet) {
    // The finish scales are not linear. A kDr of 0.75 shows as 0.500, which fits 1 - 0.5 x 0.5. A
    // luminance of 20000 shows as 1.000, and 1250 as 0.500 in the next test, which fits a fourth
    // power.
    EXPECT_EQ(u"0.500", shown(1038));
    EXPECT_EQ(u"1.000", shown(1271));
    HWND bar = ovw::user_find_window(ovw::WindowQuery{u"", 1037, u""});
    // Sends the parent what a trackbar sends when its thumb is dropped: the code in the low word,
    // position 0 in the high word and the bar as the sender. The result is the kDr of 1 checked
    // after OK.
    SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_GT(check_dialog_look(sheet, sandbox("decal_finish.png")), 3);
  });
  ovw::script_type(1271, u"0");
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings");
  ovw::script_look([](HWND sheet) {
    // No adjust hook is installed in this test, and the button must be hidden. The next test
    // installs one and expects to see it.
    EXPECT_FALSE(IsWindowVisible(ovw::user_find_window(ovw::WindowQuery{u"", IDC_OV_DECAL_ADJUST, u""})));
    EXPECT_GT(check_dialog_look(sheet, sandbox("decal_settings.png")), 1);
  });
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Map");
  ovw::script_look([](HWND sheet) { EXPECT_GT(check_dialog_look(sheet, sandbox("decal_map.png")), 3); });
  ovw::script_click(IDOK);
  EXPECT_EQ(1, decal.run());
  EXPECT_EQ(1.0f, decal.d.kDr);
  EXPECT_EQ(0, decal.d.Luminance);
  EXPECT_EQ(OV3_DECAL_CYLINDRICAL, decal.d.projection);
  // The sheet's preview must not leave its pointer behind in a decal that outlives it.
  EXPECT_EQ(nullptr, decal.d.panel.preview);
}

TEST(DecalEditor, CancelChangesNothingAndTheHostDecidesTheAdjustButton) {
  Decal decal;
  decal.d.Luminance = 1250;
  // A plain copy, so both structs share one image map. The comparison at the end checks that the
  // pointer was not exchanged.
  const _OV3_DECAL before = decal.d;
  // Static because the hook takes a plain function pointer: the lambda can't capture, but it can
  // reach a static variable.
  static int adjusted = 0;
  ov_host.host_adjust_decal = [](_OV3_DECAL*) { return ++adjusted; };
  ov_no_decal_adjust_button(0);
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Finish");
  ovw::script_look([](HWND) { EXPECT_EQ(u"0.500", shown(1271)); });
  ovw::script_type(1542, u"1.5");
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Settings");
  ovw::script_look([](HWND) {
    EXPECT_TRUE(IsWindowVisible(ovw::user_find_window(ovw::WindowQuery{u"", IDC_OV_DECAL_ADJUST, u""})));
    EXPECT_EQ(u"Cylindrical projection", shown(IDC_OV_DECAL_PROJECTION));
  });
  ovw::script_type(1318, u"0.25");
  ovw::script_click(IDC_OV_DECAL_ADJUST);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, decal.run());
  // Cancel takes back the typed values, but not the call already made to the host, which must have
  // happened exactly once.
  EXPECT_EQ(1, adjusted);
  EXPECT_EQ(before.Strength, decal.d.Strength);
  EXPECT_EQ(before.kSh, decal.d.kSh);
  EXPECT_EQ(before.Luminance, decal.d.Luminance);
  EXPECT_EQ(before.image_map, decal.d.image_map);
  // The hook lives in a global that outlasts this test, so it is removed to keep later decal
  // sheets from showing the button.
  ov_host.host_adjust_decal = nullptr;
}

}  // namespace
