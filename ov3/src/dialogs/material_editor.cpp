// The core's modal material editor: the tree of a material's blends, the tabs that edit the chosen
// node, preview slots holding variations, blends inserted above a node and removed again, and OK
// through the library's save dialog.
#include "ov3/material_editor.h"

#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/material_pages.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/library_browser.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/preview_instance.h"
#include "ov3/previewer.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "dialogs/image_panel.h"
#include "win32/commctrl.h"

namespace {

constexpr int kHelpTopic = 209;
// The host's button height against the screen's: taller than the screen at this ratio takes the
// editor with two slots.
constexpr int kEditorHeightInButtons = 550, kButtonHeightUnit = 26;

// Texts of the kinds and of their children's labels.
constexpr int kTextBase = 940;
constexpr int kTextTile = 854, kTextWood = 868, kTextMarble = 838, kTextGranite = 827, kTextMask = 922,
              kTextBlend = 805, kTextClearFinish = 7030, kTextAngular = 7040;
// Titles for the pages of a plain material, whose table entries carry a null title. build_tabs
// indexes this array by page number, so it must keep the same length and order as the table named
// simple.
constexpr int kSimpleTabs[4] = {540, 541, 542, 7037};

using PageTable = std::vector<_OV3_PROP_PAGE>;

// Returns a reference to a function-local static table, so the result can be kept as a pointer and
// two results compared by address, as slot_changed does. A node without the blended flag gets the
// four plain pages whatever its procedure.
const PageTable& page_table(const _OV3_MATERIAL* node) {
  static const PageTable simple = {
      {nullptr, ov_mat_main_page, &ov_resource_module, IDD_OV_MAT_MAIN, 0},
      {nullptr, ov_mat_transparency_page, &ov_resource_module, IDD_OV_MAT_TRANSPARENCY, 0},
      {nullptr, ov_mat_bumps_page, &ov_resource_module, IDD_OV_MAT_BUMPS_AND_MAPS, 0},
      {nullptr, ov_mat_hotspot_page, &ov_resource_module, IDD_OV_MAT_HOTSPOT, 0}};
  // Shared by several tables below, which copy it while they are initialized, so it has to stay
  // declared ahead of them.
  static const _OV3_PROP_PAGE orientation{u"^^900Orientation", ov_mat_orientation_page, &ov_resource_module,
                                          IDD_OV_MAT_ORIENTATION, 0};
  static const PageTable granite = {
      {u"^^827Granite", ov_mat_pattern_page, &ov_resource_module, IDD_OV_MAT_GRANITE, 0}, orientation};
  static const PageTable wood = {{u"^^868Wood", ov_mat_pattern_page, &ov_resource_module, IDD_OV_MAT_WOOD, 0},
                                 orientation};
  static const PageTable blend = {{u"^^805Blend", ov_mat_pattern_page, &ov_resource_module, IDD_OV_MAT_BLEND, 0}};
  static const PageTable tile = {{u"^^854Tile", ov_mat_tile_page, &ov_resource_module, IDD_OV_MAT_TILE, 0},
                                 orientation};
  static const PageTable mask = {{u"^^922Mask", ov_mat_mask_page, &ov_resource_module, IDD_OV_MAT_MASK, 0},
                                 orientation};
  static const PageTable finish = {
      {u"^^7030Clear Finish", ov_mat_clear_finish_page, &ov_resource_module, IDD_OV_MAT_CLEAR_FINISH, 0}};
  static const PageTable angular = {
      {u"^^7040Angular Blend", ov_mat_angular_page, &ov_resource_module, IDD_OV_MAT_ANGULAR, 0}};
  static const PageTable marble = {
      {u"^^838Marble", ov_mat_pattern_page, &ov_resource_module, IDD_OV_MAT_MARBLE, 0}, orientation};
  if (!(node->Flags & OV3_MATERIAL_BLENDED)) return simple;
  // Told by the blend's procedure: its kind name is only shown, and a library written under
  // another language holds that language's name.
  switch (ov_blend_procedure_number(node->blend_procedure)) {
    case OV3_BLEND_GRANITE: return granite;
    case OV3_BLEND_WOOD: return wood;
    case OV3_BLEND_BLEND: return blend;
    case OV3_BLEND_TILE: return tile;
    case OV3_BLEND_MASK: return mask;
    case OV3_BLEND_CLEAR_FINISH: return finish;
    case OV3_BLEND_ANGULAR: return angular;
    // Marble shares this branch with every procedure number not named above, so a blend of an
    // unknown kind still gets a usable set of pages.
    default: return marble;
  }
}

// ---- Editor state: one editor is open at a time --------------------------------------------------

struct Editor {
  HWND dialog = nullptr;
  _OV3_MATERIAL* root = nullptr;
  // The node chosen in the tree. build_tabs and the insert and remove steps write it together with
  // the current slot's own field, so that a switch of slots can come back to the same node.
  _OV3_MATERIAL* edited = nullptr;
  // Copy made before the dialog opens. It is freed on OK and handed to the caller in place of the
  // edited material otherwise.
  _OV3_MATERIAL* backup = nullptr;
  _OV3_DOCUMENT* document = nullptr;
  HWND page = nullptr;
  _OV3_MATERIAL* page_node = nullptr;  // what the open page edits, until it is destroyed
  int page_index = 0;
  const PageTable* table = nullptr;
  // The highlighted tree item. The handle is good only until rebuild_tree deletes the items, after
  // which it is replaced.
  HTREEITEM edited_item = nullptr;
  _OV3_SCALE_CONTROL scale{};
  _OV3_REF_PLANE plane{};
};
Editor g_editor;

// Statics that live on between openings: the slots, the save state, the menu.
_OV3_PREVIEW_SLOT g_slots[4];
_OV3_PREVIEW_INSTANCE g_preview;
_OV3_LIB_BROWSER g_save;
HMENU g_blend_menu = nullptr;
int g_interactive_save = 1;

// The upper bound comes from the slot count, so start_preview must have set a count of at least
// one before this is called.
_OV3_PREVIEW_SLOT& current_slot() { return g_slots[std::clamp(g_preview.current, 0, g_preview.count - 1)]; }

const WCHAR* text(int id) { return ov_get_message(ov_main_string_table(), id); }

// A missing text becomes an empty string, and a long one is cut to chars - 1 characters plus the
// terminator.
void copy_text(WCHAR* to, int chars, int id) {
  const WCHAR* t = text(id);
  lstrcpynW(to, t ? t : u"", chars);
}

// ---- Tree and tabs -----------------------------------------------------------------------------------

HTREEITEM insert_node(HWND tree, _OV3_MATERIAL* node, HTREEITEM parent, const WCHAR* prefix,
                      const _OV3_MATERIAL* shown, HTREEITEM* shown_item) {
  // Room for the worst case: the prefix is cut to OV3_BLEND_LABEL_CHARS + 3 characters and the
  // name adds at most a label's length, so the unchecked append below stays within the array.
  WCHAR label[2 * OV3_BLEND_LABEL_CHARS + 8];
  lstrcpynW(label, prefix, OV3_BLEND_LABEL_CHARS + 4);
  lstrcatW(label, node->procedure_name);
  HTREEITEM item = ov_insert_tree_item(tree, label, parent, reinterpret_cast<LPARAM>(node), 0, 0);
  // The out parameter is written only on a match, so the caller sets it to null first and can tell
  // afterwards whether the node is in the tree.
  if (node == shown) *shown_item = item;
  for (int i = 0; i < 2; ++i) {
    _OV3_MATERIAL* child = node->Children[i];
    if (!child) continue;
    if (child->Flags & OV3_MATERIAL_BLENDED) {
      // The brackets, the space and the terminator take four characters beyond the label, which is
      // why the array is that much larger than a label.
      WCHAR nested[OV3_BLEND_LABEL_CHARS + 4] = u"(";
      lstrcatW(nested, node->child_labels[i]);
      lstrcatW(nested, u") ");
      insert_node(tree, child, item, nested, shown, shown_item);
    } else {
      HTREEITEM leaf = ov_insert_tree_item(tree, node->child_labels[i], item, reinterpret_cast<LPARAM>(child), 0, 0);
      if (child == shown) *shown_item = leaf;
    }
  }
  // Expanding comes after the children are inserted, because a tree view item without children has
  // nothing to expand.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  return item;
}

void destroy_page() {
  if (!g_editor.page) return;
  ov_track_edit_suppress = 1;
  DestroyWindow(g_editor.page);
  ov_track_edit_suppress = 0;
  // Cleared only after DestroyWindow returns: messages the page handles while it is being
  // destroyed still find their node through ov_mat_edited_node.
  g_editor.page = nullptr;
  g_editor.page_node = nullptr;
}

// Expects the former page to be destroyed already, since it overwrites the handle without looking
// at it. The index must lie within the current table.
void create_page(int index) {
  HWND tab = GetDlgItem(g_editor.dialog, IDC_OV_MAT_TAB);
  const _OV3_PROP_PAGE& entry = (*g_editor.table)[size_t(index)];
  g_editor.page_index = index;
  g_editor.page_node = g_editor.edited;
  g_editor.page = ov_CreateDialogParam(*entry.module, int(entry.template_id), tab, entry.procedure, 0);
  // The templates serve property sheets too, which show their pages themselves.
  if (g_editor.page) ShowWindow(g_editor.page, SW_SHOW);
}

// Switches the editor to a node. The old page goes first, while the edited node and the table
// still belong to it; then the tabs are refilled from the new node's table and its first page is
// opened.
void build_tabs(_OV3_MATERIAL* node) {
  destroy_page();
  HWND tab = GetDlgItem(g_editor.dialog, IDC_OV_MAT_TAB);
  SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0);
  g_editor.edited = current_slot().edited = node;
  const bool blended = node->Flags & OV3_MATERIAL_BLENDED;
  if (blended) {
    // An axis of zero length gives no direction to orient the pattern by, so it is replaced with
    // the z axis before a page can show it.
    if (std::fabs(node->axis[0]) < 1e-10 && std::fabs(node->axis[1]) < 1e-10 && std::fabs(node->axis[2]) < 1e-10) {
      ov_mat_lock();
      node->axis[0] = node->axis[1] = 0;
      node->axis[2] = 1;
      ov_mat_unlock();
    }
    _OV3_REF_PLANE& plane = g_editor.plane;
    plane = _OV3_REF_PLANE{0, 1354, 1356, nullptr, {1209, 1012}, nullptr};  // the page points it at its copy
  }
  g_editor.table = &page_table(node);
  for (size_t i = 0; i < g_editor.table->size(); ++i) {
    WCHAR title[OV3_KEYED_TEXT_CHARS];
    const WCHAR* key = (*g_editor.table)[i].title;
    if (key)
      ov_get_string_from_table(nullptr, key, title);
    else
      copy_text(title, OV3_KEYED_TEXT_CHARS, kSimpleTabs[i]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    ov_insert_tab(tab, int(i), &item);
  }
  // Tab controls send no selection notification for changes made by the program, so the first page
  // is created by hand here.
  create_page(0);
  EnableWindow(GetDlgItem(g_editor.dialog, IDC_OV_MAT_REMOVE), blended);
}

// The finish coat of a Clear Finish is the blend's own: nothing is inserted above it.
bool is_finish_coat(const _OV3_MATERIAL* node) {
  // The root has no parent and so is never a coat. The first child of a Clear Finish, its base,
  // does not count either and may have blends inserted above it.
  const _OV3_MATERIAL* parent = node->Parent;
  return parent && parent->Children[1] == node &&
         ov_blend_procedure_number(parent->blend_procedure) == OV3_BLEND_CLEAR_FINISH;
}

// Throws away all tree items, builds them again from the current root, and then highlights the
// given node and opens its tabs. Needed after any change to the tree's shape, since items hold raw
// node pointers.
void rebuild_tree(_OV3_MATERIAL* shown) {
  HWND tree = GetDlgItem(g_editor.dialog, IDC_OV_MAT_TREE);
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  HTREEITEM shown_item = nullptr;
  _OV3_MATERIAL* root = g_editor.root;
  if (root->Flags & OV3_MATERIAL_BLENDED) {
    insert_node(tree, root, TVI_ROOT, u"", shown, &shown_item);
  } else {
    // A plain root has no label of its own, so it appears as one item with the base text, and it
    // becomes the shown node whatever was asked for.
    shown_item = ov_insert_tree_item(tree, text(kTextBase), TVI_ROOT, reinterpret_cast<LPARAM>(root), 0, 0);
    shown = root;
  }
  if (!shown_item) {  // the node is no longer in the tree: show the root
    shown = root;
    shown_item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  }
  // The previous handle died with the deleted items, so it is overwritten without removing its
  // highlight first, unlike in select_node.
  g_editor.edited_item = shown_item;
  ov_hilite_tree_item(tree, shown_item, 1);
  EnableWindow(GetDlgItem(g_editor.dialog, IDC_OV_MAT_INSERT), !is_finish_coat(shown));
  build_tabs(shown);
}

void select_node(HWND dialog, const NMTREEVIEWW* change) {
  HWND tree = GetDlgItem(dialog, IDC_OV_MAT_TREE);
  auto* node = reinterpret_cast<_OV3_MATERIAL*>(change->itemNew.lParam);
  // A selection change whose new item carries no node leaves the current tabs as they are.
  if (!node) return;
  if (g_editor.edited_item) ov_hilite_tree_item(tree, g_editor.edited_item, 0);
  g_editor.edited_item = change->itemNew.hItem;
  ov_hilite_tree_item(tree, g_editor.edited_item, 1);
  EnableWindow(GetDlgItem(dialog, IDC_OV_MAT_INSERT), !is_finish_coat(node));
  build_tabs(node);
}

// ---- Inserting and removing blends ---------------------------------------------------------------------

void set_rgb(float* c, float r, float g, float b) { c[0] = r, c[1] = g, c[2] = b; }

// The second child of a Clear Finish: a thin clear coat over the base.
void make_finish_coat(_OV3_MATERIAL* coat) {
  // Runs after ov_init_simple_material, so these values replace the defaults. Opacity 0.2 and
  // transparency 0.8 add up to 1, and the opaque part is entirely specular.
  coat->Opacity = 0.2f;
  coat->DiffuseShare = 0;
  coat->SpecularShare = 1.0f;
  coat->SpecularReflectance = 0.2f;
  coat->DiffuseReflectance = 0;
  coat->Transparency = 0.8f;
  coat->TransparentFinish = 0;
  ov_set_material_transmission(coat);  // all of it passes clear: the base shows through
  coat->IOR = 1.5f;
  coat->HighlightExponent = 301;
  set_rgb(coat->Color, 1, 1, 1);
  set_rgb(coat->TranslucentColor, 1, 1, 1);
  set_rgb(coat->TransparentColor, 1, 1, 1);
  coat->Flags |= OV3_MATERIAL_NO_BLURRY_REFLECTIONS;
}

struct Kind {
  int command;
  // Message numbers rather than texts: insert_blend looks them up and stores the resulting strings
  // in the material.
  int name, labels[2];
  int procedure;
  double frequency;  // times the depth; 0 leaves the frequencies
  // A negative turbulence, softness or octave count means that the new blend's own value is left
  // alone, while zero is a real value and is written.
  float threshold, turbulence, softness;
  int octaves;
  bool on_texture, reset_axis;
};
// One row for each entry of the menu, matched by command. A Wood row with frequency 32 gives 32 on
// a blend at the root and 64 on one directly below another blend.
constexpr Kind kKinds[] = {
    {IDM_OV_TILE, kTextTile, {kTextBase, 942}, OV3_BLEND_TILE, 8, 0.9f, 0, 0, 0, true, true},
    {IDM_OV_WOOD, kTextWood, {kTextBase, 945}, OV3_BLEND_WOOD, 32, 0.55f, 0.5f, 0, 3, false, true},
    {IDM_OV_MARBLE, kTextMarble, {kTextBase, 941}, OV3_BLEND_MARBLE, 8, 0.75f, 2.0f, 0.4f, 3, false, true},
    {IDM_OV_GRANITE, kTextGranite, {kTextBase, 946}, OV3_BLEND_GRANITE, 128, 0.6f, 2.0f, 0.4f, 3, false, true},
    {IDM_OV_MASK, kTextMask, {kTextBase, 947}, OV3_BLEND_MASK, 8, 0.75f, 2.0f, 0.4f, 3, true, true},
    {IDM_OV_BLEND, kTextBlend, {943, 944}, OV3_BLEND_BLEND, 0, 0.5f, -1, -1, -1, false, false},
    {IDM_OV_CLEAR_FINISH, kTextClearFinish, {7032, 7031}, OV3_BLEND_CLEAR_FINISH, 1.0, 0.9f, 0, 0, 0, false, true},
    {IDM_OV_ANGULAR, kTextAngular, {7041, 7042}, OV3_BLEND_ANGULAR, 0, 0, -1, -1, -1, false, false},
};

// The mask's picture, chosen before anything is inserted; null when the person cancelled.
_OV3_MAT_IMAGE* choose_mask(HWND dialog) {
  // On success the returned image carries a reference, which the caller either stores in the blend
  // or gives back with ov_release_mask_image. On cancel the image is freed here.
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  if (!image) return nullptr;
  _OV3_IMAGE_FILE file{};
  ov_mat_lock();
  const int chosen = ov_ui_select_bitmap(dialog, &file, &image->bitmap, ov_dialog_bitmap_list());
  ov_mat_unlock();
  if (!chosen) {
    ov_free_mat_image(image, ov_dialog_owns_pictures());
    return nullptr;
  }
  lstrcpynW(image->file_name, file.path, OV3_MAT_IMAGE_PATH_CHARS);
  ov_retain_mask_image(image);  // the blend holds it from now on
  return image;
}

// Puts a new blend in the place of the edited node, which becomes its first child; a fresh plain
// material becomes the second. The whole change is made under the preview lock, so the tree is not
// seen half linked.
void insert_blend(HWND dialog, const Kind& kind) {
  _OV3_MAT_IMAGE* mask = nullptr;
  // Asked before anything is allocated or linked, so that cancelling the picture leaves the
  // material exactly as it was.
  if (kind.procedure == OV3_BLEND_MASK && !(mask = choose_mask(dialog))) return;
  _OV3_MATERIAL* node = g_editor.edited;
  _OV3_MATERIAL* blend = new_complex_material();
  _OV3_MATERIAL* second = new_simple_material();
  if (!blend || !second) {
    ov_free(blend);
    ov_free(second);
    if (mask) ov_release_mask_image(mask);
    return;
  }
  ov_mat_lock();
  _OV3_MATERIAL* parent = node->Parent;
  blend->Parent = parent;
  if (parent) {
    // A node that is not the parent's first child is taken to be the second, which holds as long
    // as Parent and Children agree.
    parent->Children[parent->Children[0] == node ? 0 : 1] = blend;
  } else {
    // With no parent the blend is the new top of the material, so both the editor and the current
    // slot must point to it, or the slot would go on holding a mere child.
    g_editor.root = current_slot().root = blend;
  }
  constexpr DWORD kInherited = 0xe;
  // The preview size is read from the root's flags, so a blend that becomes the root has to take
  // it over from the node.
  blend->Flags |= (node->Flags & kInherited) | (node->Flags & OV3_MATERIAL_PREVIEW_SIZE_MASK);
  blend->Children[0] = node;
  node->Parent = blend;
  ov_init_simple_material(second);
  // Set after the initialization above, so that the inherited bits are added to whatever flags it
  // leaves.
  second->Flags |= node->Flags & kInherited;
  second->Parent = blend;
  blend->Children[1] = second;
  g_editor.edited = current_slot().edited = blend;
  // Counts the new blend and its ancestors: 1 at the root, 3 when two blends lie above it.
  int depth = 1;
  for (const _OV3_MATERIAL* a = blend->Parent; a; a = a->Parent) ++depth;

  copy_text(blend->procedure_name, OV3_BLEND_LABEL_CHARS, kind.name);
  copy_text(blend->child_labels[0], OV3_BLEND_LABEL_CHARS, kind.labels[0]);
  copy_text(blend->child_labels[1], OV3_BLEND_LABEL_CHARS, kind.labels[1]);
  blend->blend_procedure = ov_blend_procedure_of(kind.procedure, &blend->offset_procedure);
  // Only tiles keep the offset procedure that the lookup may have filled in.
  if (kind.procedure != OV3_BLEND_TILE) blend->offset_procedure = nullptr;
  _OV3_BLEND_PARAMS& p = blend->ProcedureParams;
  if (kind.frequency > 0) {
    // Deeper blends get a finer pattern: Granite at depth 3 starts at 128 * 3 = 384. Clear Finish
    // stays at 1 at any depth.
    const double f = kind.procedure == OV3_BLEND_CLEAR_FINISH ? 1.0 : kind.frequency * depth;
    std::fill_n(blend->Frequency, 3, f);
  }
  if (kind.procedure == OV3_BLEND_ANGULAR) {
    // The limits are kept as cosines, so the smaller angle gives the larger number: about 0.866
    // for 30 degrees and 0.259 for 75.
    p.p[0] = float(std::cos(30 * OV3_RADIANS_PER_DEGREE));
    p.p[1] = float(std::cos(75 * OV3_RADIANS_PER_DEGREE));
  } else {
    p.p[0] = p.p[1] = kind.threshold;
  }
  if (kind.turbulence >= 0) p.q[0] = kind.turbulence;
  if (kind.octaves >= 0) p.octaves = kind.octaves;
  if (kind.softness >= 0) {
    p.s[0] = kind.softness;
    // Softness zero clears both values; a positive one changes the first and leaves the second as
    // it was.
    if (kind.softness == 0) p.s[1] = 0;
  }
  if (kind.on_texture) blend->BlendFlags |= OV3_BLEND_ON_TEXTURE;
  if (mask) {
    p.mask_image = mask;
    const _OV3_BITMAP* bitmap = mask->bitmap;
    // Fits the mask to the picture's proportions: at depth 1 a picture of 400 by 200 raises the
    // second frequency from 8 to 16. Without a bitmap or a height the frequencies stay equal.
    if (bitmap && bitmap->height > 0) blend->Frequency[1] *= double(bitmap->width) / bitmap->height;
  }
  if (kind.procedure == OV3_BLEND_CLEAR_FINISH) {
    make_finish_coat(second);
    node->Flags |= OV3_MATERIAL_NO_BLURRY_REFLECTIONS;
  }
  if (kind.reset_axis) {
    blend->axis[0] = blend->axis[1] = 0;
    blend->axis[2] = 1;
  }
  // The matrix is derived from axis, origin and rotation, so it is built once the axis has its
  // final value.
  ov_build_matrix(blend->axis, blend->origin, -double(blend->rotation), blend->matrix);
  ov_mat_unlock();
  g_editor.scale.locked = 1;
  // Called after the unlock, since build_tabs takes the lock itself when it has to repair an axis.
  // It also closes the page still open on the former node.
  rebuild_tree(blend);
  ov_mat_redraw();
}

// Replaces the edited blend with its first child. The second child, with everything below it, is
// given up along with the blend.
void remove_blend() {
  _OV3_MATERIAL* node = g_editor.edited;
  if (!(node->Flags & OV3_MATERIAL_BLENDED)) return;
  destroy_page();  // it may show the node about to go
  ov_mat_lock();
  _OV3_MATERIAL* child = node->Children[0];
  _OV3_MATERIAL* parent = node->Parent;
  if (parent) {
    parent->Children[parent->Children[0] == node ? 0 : 1] = child;
  } else {
    // The child becomes the root and so must carry the preview size; its own size bits are cleared
    // first so that the two values do not mix.
    child->Flags = (child->Flags & ~DWORD(OV3_MATERIAL_PREVIEW_SIZE_MASK)) | (node->Flags & OV3_MATERIAL_PREVIEW_SIZE_MASK);
    g_editor.root = current_slot().root = child;
  }
  child->Parent = parent;
  // Unlinked before the blend is freed, so that free_material cannot reach the child that stays in
  // use.
  node->Children[0] = nullptr;
  free_material(node);
  g_editor.edited = current_slot().edited = g_editor.root;
  ov_mat_unlock();
  rebuild_tree(g_editor.root);
  ov_mat_redraw();
}

void show_blend_menu(HWND dialog) {
  // The menu is loaded and translated once and then kept for later openings. If loading fails the
  // button does nothing, and the next press tries again.
  if (!g_blend_menu) {
    g_blend_menu = LoadMenuW(ov_resource_module, MAKEINTRESOURCEW(IDM_OV_BLENDS));
    if (!g_blend_menu) return;
    ov_set_menu_text(GetSubMenu(g_blend_menu, 0), nullptr);
  }
  RECT rc;
  GetWindowRect(GetDlgItem(dialog, IDC_OV_MAT_INSERT), &rc);
  // TPM_RETURNCMD hands the choice back as the return value instead of posting WM_COMMAND, so it
  // is looked up in kKinds right here.
  const int command = TrackPopupMenu(GetSubMenu(g_blend_menu, 0), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_LEFTBUTTON,
                                     rc.left, rc.bottom, 0, dialog, nullptr);
  for (const Kind& kind : kKinds)
    if (kind.command == command) insert_blend(dialog, kind);
}

// ---- Slots ------------------------------------------------------------------------------------------------

int slot_changed(int slot, void*) {
  // Each slot holds its own variation, so changing slots changes the root that the tree, the tabs
  // and OK work on.
  g_editor.root = g_slots[slot].root;
  // A slot with no remembered node opens at its root.
  _OV3_MATERIAL* edited = g_slots[slot].edited ? g_slots[slot].edited : g_editor.root;
  rebuild_tree(edited);
  if (g_editor.page && g_editor.table == &page_table(g_editor.edited) && !(edited->Flags & OV3_MATERIAL_BLENDED)) {
    if (g_editor.page_index == 0) ov_mat_refresh_main_page(g_editor.page);
    if (g_editor.page_index == 1) ov_mat_refresh_transparency_page(g_editor.page);
  }
  return 1;
}

void start_preview(HWND dialog, int slots) {
  g_preview.count = slots;
  g_preview.slots = g_slots;
  // Slots beyond the count get control id 0: with two slots the ids are IDC_OV_MAT_SLOT1, the next
  // one, 0 and 0.
  for (int i = 0; i < 4; ++i) g_slots[i].control_id = i < slots ? IDC_OV_MAT_SLOT1 + i : 0;
  g_preview.current = 0;
  g_preview.slot_changed = slot_changed;
  g_preview.data = nullptr;
  g_preview.bitmaps_not_cached = 1;
  InitPreviewInstance(dialog, &g_preview, g_editor.root);
  // Publishing the preview here is what makes ov_mat_lock, ov_mat_unlock and ov_mat_redraw act on
  // it; close_preview withdraws it again.
  ov_mat_editor_link()->preview = &g_preview;
  ov_mat_editor_link()->window = dialog;
  ov_mat_redraw();
}

void close_preview() {
  ClosePreviewInstance(&g_preview);
  *ov_mat_editor_link() = _OV3_MAT_EDITOR_LINK{};
}

void preview_size_chosen(HWND dialog) {
  const int chosen = int(SendDlgItemMessageW(dialog, IDC_OV_MAT_PREVIEW_SIZE, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected, and the size is then left as it is.
  if (chosen < 0) return;
  ov_mat_lock();
  DWORD& flags = g_editor.root->Flags;
  flags &= ~DWORD(OV3_MATERIAL_PREVIEW_SIZE_MASK);
  // The first two entries each have a bit of their own, and the rest are stored as a number
  // counted from the third entry: entry 5 is stored as 3 in the shifted field.
  flags |= chosen == 0 ? 0x80000u : chosen == 1 ? 0x40000u : DWORD(chosen - 2) << OV3_MATERIAL_PREVIEW_SIZE_SHIFT;
  ov_mat_unlock();
  ov_mat_redraw();
}

// Shared end of OK and Cancel. The page is destroyed while g_editor is still filled, so it can
// reach its node to the last; ov_edit_material clears the state after the dialog returns.
INT_PTR finish(HWND dialog, INT_PTR result) {
  close_preview();
  destroy_page();
  EndDialog(dialog, result);
  return TRUE;
}

INT_PTR CALLBACK editor_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The preview gets each message first, but only once WM_INITDIALOG has recorded this window,
  // because g_preview is not set up before that.
  if (g_editor.dialog == dialog && ov_preview_slot_message_handler(&g_preview, dialog, message, wparam, lparam))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      g_editor.dialog = dialog;
      ov_center_window(dialog);
      ov_init_window_text(dialog, nullptr);
      // Must come before rebuild_tree, which reaches current_slot through build_tabs and needs the
      // slot count and the slots in place.
      start_preview(dialog, int(lparam));
      rebuild_tree(g_editor.root);
      ov_init_dropdown_button(GetDlgItem(dialog, IDC_OV_MAT_INSERT));
      ov_fill_preview_size_combo(g_editor.document, GetDlgItem(dialog, IDC_OV_MAT_PREVIEW_SIZE), &g_editor.root->Flags,
                                 &g_preview.engine);
      return FALSE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // The ANSI and Unicode notifications differ only in the type of the text pointer, so the
      // item handle and node pointer can be read through the wide structure for both.
      if (header->idFrom == IDC_OV_MAT_TREE && (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA)) {
        select_node(dialog, reinterpret_cast<const NMTREEVIEWW*>(lparam));
        return TRUE;
      }
      if (header->idFrom == IDC_OV_MAT_TAB && header->code == UINT(TCN_SELCHANGE)) {
        destroy_page();
        create_page(int(SendMessageW(header->hwndFrom, TCM_GETCURFOCUS, 0, 0)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_OV_MAT_INSERT: show_blend_menu(dialog); return TRUE;
        case IDC_OV_MAT_REMOVE: remove_blend(); return TRUE;
        case IDC_OV_MAT_PREVIEW_SIZE:
          if (HIWORD(wparam) == CBN_SELCHANGE) preview_size_chosen(dialog);
          return TRUE;
        case IDOK: {
          // With interactive saving off, OK accepts the material without opening the save dialog
          // and reports 1.
          if (!g_interactive_save) return finish(dialog, 1);
          const int saved = ov_ui_save_material(dialog, &g_save, g_editor.root);
          // A zero from the save dialog keeps the editor open with its changes intact; any other
          // value becomes the dialog's result.
          return saved ? finish(dialog, saved) : TRUE;
        }
        case IDCANCEL: return finish(dialog, 0);
        case IDC_OV_HELP_BUTTON: ov_help(kHelpTopic); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// A null source leaves the destination alone. As g_save is static, a name the caller does not pass
// keeps its value from the previous opening.
void copy_in(WCHAR* to, const WCHAR* from, int chars) {
  if (from) lstrcpynW(to, from, chars);
}

}  // namespace

// ---- What the pages share -----------------------------------------------------------------------------

void ov_mat_lock() {
  ov_preview_lock(ov_mat_editor_link()->preview);
}
void ov_mat_unlock() {
  ov_preview_unlock(ov_mat_editor_link()->preview);
}
void ov_mat_redraw() {
  // Does nothing when no preview is published, so it may be called while the editor is closed.
  if (_OV3_PREVIEW_INSTANCE* p = ov_mat_editor_link()->preview) SetPreviewEvent(p);
}
// An open page keeps its own node even when the editor has moved on: insert_blend sets the edited
// node to the new blend while the former page still exists. During a page's creation the handle is
// still null, and the edited node is then the same one.
_OV3_MATERIAL* ov_mat_edited_node() { return g_editor.page ? g_editor.page_node : g_editor.edited; }
HWND ov_mat_editor_window() { return g_editor.dialog; }
_OV3_DOCUMENT* ov_mat_units_document() { return g_editor.document; }
double ov_mat_units_scale() { return g_editor.document ? g_editor.document->inverse_scale : 1.0; }
_OV3_SCALE_CONTROL* ov_mat_scale_control() { return &g_editor.scale; }
_OV3_REF_PLANE* ov_mat_ref_plane() { return &g_editor.plane; }

// Returns the flag just set, not the former one.
OV3_API int ov_set_matlib_interactive_save(int flag) {
  g_interactive_save = flag;
  return flag;
}

// Runs the editor modally and returns a positive result on OK, otherwise 0. The pointer in
// *material may differ afterwards in both cases, so the caller must go on with the new value and
// drop the one it passed.
OV3_API int ov_edit_material(HWND parent, _OV3_MATERIAL** material, WCHAR* library_path, WCHAR* library_name,
                             WCHAR* material_name) {
  if (!material) return 0;
  copy_in(g_save.library_path, library_path, OV3_LIB_PATH_CHARS);
  copy_in(g_save.library_name, library_name, OV3_LIB_NAME_CHARS);
  copy_in(g_save.key, material_name, OV3_LIB_KEY_CHARS);

  // Without the host's button height the screen is taken as tall enough for four slots.
  const int button = ov_host_get_button_height();
  // With a button height of 40 the editor would need 40 * 550 / 26 = 846 pixels, so a screen 768
  // pixels high gets the small template with two slots.
  const bool short_screen = button > 0 && button * kEditorHeightInButtons / kButtonHeightUnit > GetSystemMetrics(SM_CYSCREEN);
  const int slots = short_screen ? 2 : 4;

  if (!*material) *material = ov_new_default_material();
  if (!*material) return 0;
  g_editor = Editor{};
  g_editor.root = g_editor.edited = *material;
  g_editor.backup = dupe_material(*material);
  if (!g_editor.backup) return 0;  // Cancel could not give the material back
  g_editor.document = ov_host_get_current_doc();
  ov_set_mat_doc(g_editor.document);
  // The slots outlive the dialog, so their pointers are cleared before each opening; the cleanup
  // below frees whatever it finds in them.
  for (_OV3_PREVIEW_SLOT& slot : g_slots) {
    slot.flags = 0;
    slot.root = slot.edited = nullptr;
  }

  const INT_PTR result = ov_DialogBoxParam(ov_resource_module,
                                           short_screen ? IDD_OV_MATERIAL_EDITOR_SMALL : IDD_OV_MATERIAL_EDITOR, parent,
                                           editor_procedure, slots);
  _OV3_MATERIAL* kept;
  if (result > 0) {
    // The root may be another node than the one passed in, after an insertion or removal at the
    // top or a change of slot.
    kept = *material = g_editor.root;
    if (library_path) lstrcpynW(library_path, g_save.library_path, OV3_LIB_PATH_CHARS);
    if (library_name) lstrcpynW(library_name, g_save.library_name, OV3_LIB_NAME_CHARS);
    if (material_name) lstrcpynW(material_name, g_save.key, OV3_LIB_KEY_CHARS);
    free_material(g_editor.backup);
  } else {
    // Reached on Cancel and also when the dialog could not be created, as both give a result that
    // is not positive.
    kept = *material = g_editor.backup;
    // The material the caller passed was edited in place; what it became goes with the slots.
    bool in_slot = false;
    for (const _OV3_PREVIEW_SLOT& slot : g_slots) in_slot |= slot.root == g_editor.root;
    // A root that sits in a slot is freed by the loop below, so freeing it here as well would
    // release it twice. This covers the case where no slot took it over.
    if (!in_slot && g_editor.root != kept) free_material(g_editor.root);
  }
  // Every variation but the one handed back is freed; the pictures the slots loaded are theirs.
  const int caching = ov_bitmap_ui_not_cached();
  // Set only while the variations are freed; the former setting is put back right after the loop.
  ov_set_bitmap_ui_not_cached(1);
  for (_OV3_PREVIEW_SLOT& slot : g_slots) {
    if (slot.root && slot.root != kept) free_material(slot.root);
    slot.root = slot.edited = nullptr;
    slot.flags = 0;
  }
  ov_set_bitmap_ui_not_cached(caching);
  g_editor = Editor{};
  // A negative result from a dialog that failed to open is reported as 0, the same as Cancel.
  return int(result > 0 ? result : 0);
}
