// Plant definitions in memory: new records with their defaults, deep copies, freeing, full material
// keys, the recursion depth and the editor's three templates.
#include <cmath>
#include <cstring>

#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/strings.h"

namespace {

// Builds, copies and releases trees of components linked through next for siblings and through
// branch and part for two separate child lists. A component owns its strings and both child lists,
// and a plant owns the chain at its root, so freeing runs from the top down and a copy must
// duplicate every string and node. Constructors start from zeroed records and layer defaults on
// them. The templates then allocate their pieces, link them from the root downward and override
// chosen defaults; a failed allocation of any record gives back null.
constexpr double kPi = 3.14159265358979323846;

// Must name the same string fields that copy_tree duplicates: a field missing here leaks, and one
// missing there would be freed twice, once through each plant.
void free_strings(_OV3_PLANT_COMPONENT* c) {
  ov_free(c->material);
  ov_free(c->second_material);
  for (int s = 0; s < 8; ++s) {
    ov_free(c->season_material[s]);
    ov_free(c->season_second_material[s]);
  }
  ov_free(c->part_bitmap);
}

// Without recursion along sibling chains; children nest only as deep as the definition's levels.
void free_tree(_OV3_PLANT_COMPONENT* c) {
  while (c) {
    // Read before c is freed, since the link lives inside the record.
    _OV3_PLANT_COMPONENT* next = c->next;
    free_tree(c->branch);
    free_tree(c->part);
    free_strings(c);
    ov_free(c);
    c = next;
  }
}

// Copies a sibling chain in order and recurses into both child lists. A failed node allocation
// clears ok, which stops the loops at every level; what was built so far stays linked and
// null-terminated, so the caller can free it as an ordinary tree.
_OV3_PLANT_COMPONENT* copy_tree(const _OV3_PLANT_COMPONENT* c, _OV3_PLANT* plant, _OV3_PLANT_COMPONENT* parent,
                                const _OV3_PLANT_COMPONENT* wanted, _OV3_PLANT_COMPONENT** found, bool* ok) {
  _OV3_PLANT_COMPONENT* first = nullptr;
  _OV3_PLANT_COMPONENT** tail = &first;
  for (; c && *ok; c = c->next) {
    auto* d = static_cast<_OV3_PLANT_COMPONENT*>(ov_malloc(sizeof(_OV3_PLANT_COMPONENT)));
    if (!d) {
      *ok = false;
      break;
    }
    // The flat copy brings over every plain value, but also pointers into the source tree. All of
    // them are replaced below before the loop can stop, otherwise freeing a partial copy would
    // release the source's strings or nodes.
    std::memcpy(d, c, sizeof *d);
    d->plant = plant;
    d->parent = parent;
    d->next = d->branch = d->part = nullptr;
    *tail = d;
    tail = &d->next;
    d->material = ov_dupestring(c->material);
    d->second_material = ov_dupestring(c->second_material);
    for (int s = 0; s < 8; ++s) {
      d->season_material[s] = ov_dupestring(c->season_material[s]);
      d->season_second_material[s] = ov_dupestring(c->season_second_material[s]);
    }
    d->part_bitmap = ov_dupestring(c->part_bitmap);
    // Matched by address, not by content, so a null wanted or one from another plant leaves found
    // as it was.
    if (c == wanted && found) *found = d;
    d->branch = copy_tree(c->branch, plant, d, wanted, found, ok);
    d->part = copy_tree(c->part, plant, d, wanted, found, ok);
  }
  return first;
}

// Frees the old string first, so text must not point into the field's current value, and the field
// must hold null or a string from this heap.
void set_key(WCHAR** field, const WCHAR* text) {
  ov_free(*field);
  *field = ov_dupestring(text);
}

// The child joins the end of one of the parent's lists (its branches or its parts).
void append_child(_OV3_PLANT_COMPONENT* parent, _OV3_PLANT_COMPONENT** list, _OV3_PLANT_COMPONENT* child) {
  child->parent = parent;
  // Only the child itself takes the plant, not anything already below it, so trees have to be
  // linked from the root downward.
  child->plant = parent->plant;
  _OV3_PLANT_COMPONENT** tail = list;
  while (*tail) tail = &(*tail)->next;
  *tail = child;
}

void add_branch(_OV3_PLANT_COMPONENT* parent, _OV3_PLANT_COMPONENT* child) {
  append_child(parent, &parent->branch, child);
}

void add_part(_OV3_PLANT_COMPONENT* parent, _OV3_PLANT_COMPONENT* child) { append_child(parent, &parent->part, child); }

double degrees(double d) { return d * kPi / 180.0; }

// Counts branch levels only; parts add nothing. A trunk with a branch that carries a twig gives 2,
// with or without leaves on the twig.
int depth_below(const _OV3_PLANT_COMPONENT* c) {
  int deepest = 0;
  for (const _OV3_PLANT_COMPONENT* b = c->branch; b; b = b->next) {
    const int d = 1 + depth_below(b);
    if (d > deepest) deepest = d;
  }
  return deepest;
}

}  // namespace

OV3_API _OV3_PLANT* ov_new_plant(void) {
  // The zero fill leaves root null, so a plant can go to free_plant before anything is attached.
  return static_cast<_OV3_PLANT*>(ov_calloc(1, sizeof(_OV3_PLANT)));
}

OV3_API _OV3_PLANT_COMPONENT* ov_new_plant_component(void) {
  auto* c = static_cast<_OV3_PLANT_COMPONENT*>(ov_calloc(1, sizeof(_OV3_PLANT_COMPONENT)));
  if (!c) return nullptr;
  // Zeroed memory would leave these at 0, so full presence has to be written explicitly.
  for (int s = 0; s < 7; ++s) c->season_presence[s] = 1.0f;
  c->count = 3;
  c->length_ratio = 80.0f;
  c->length_variation = 0.1f;
  c->taper = 0.25f;
  c->segment_counts[0] = 6;
  c->segment_length_variation = 0.1f;
  c->bend_strength = 0.2f;
  c->growth_flags = 1;
  c->base_angle = static_cast<float>(kPi / 4);
  c->tip_angle = 0.65f;
  c->angle_variation = 0.1f;
  c->azimuth_step = static_cast<float>(kPi / 4);
  c->azimuth_variation = 0.25f;
  c->per_whorl = 6;
  c->spacing = 0.25;
  c->radius_ratio = 0.33333f;
  c->tip_length_scale = 1.0f;
  c->start_fraction = 0.2f;
  return c;
}

OV3_API _OV3_PLANT_COMPONENT* ov_new_leaf_component(void) {
  _OV3_PLANT_COMPONENT* c = ov_new_plant_component();
  if (!c) return nullptr;
  c->flags |= OV3_PLANT_PART;
  c->part_bitmap = ov_dupestring(u"leaf_simple_toothed.bmp");
  c->shape_size[0] = 0.05;
  c->shape_size[1] = 0.125;
  // A quarter of the general default: 0.25 becomes 0.0625.
  c->spacing /= 4.0;
  return c;
}

OV3_API _OV3_PLANT_COMPONENT* ov_new_flower_component(void) {
  _OV3_PLANT_COMPONENT* c = ov_new_leaf_component();
  if (!c) return nullptr;
  // Replaces the bitmap name the leaf constructor set, freeing that string.
  set_key(&c->part_bitmap, u"flower_simple_default.bmp");
  c->shape_size[1] = 0.05;
  c->part_kind = 1;
  c->branching = 6;
  return c;
}

OV3_API _OV3_PLANT_COMPONENT* ov_new_leaf_component_no_bitmap(void) {
  // Starts from the plain component rather than the leaf one, so part_bitmap stays null.
  _OV3_PLANT_COMPONENT* c = ov_new_plant_component();
  if (!c) return nullptr;
  c->flags |= OV3_PLANT_PART;
  c->shape_size[0] = c->shape_size[1] = 0.0125;
  c->part_kind = 2;
  c->branching = 6;
  c->spacing /= 4.0;
  return c;
}

OV3_API int ov_free_plant_component(_OV3_PLANT_COMPONENT* component) {
  // Takes the siblings after the component as well as everything below it, and does not unlink it
  // from a parent or an earlier sibling. Detach it first if the rest of the tree is to live on.
  free_tree(component);
  return 1;
}

OV3_API int free_plant(_OV3_PLANT* plant) {
  if (!plant) return 1;
  free_tree(plant->root);
  ov_free(plant);
  return 1;
}

OV3_API int ov_free_plant(_OV3_PLANT* plant) { return free_plant(plant); }

OV3_API _OV3_PLANT* ov_dupe_plant_def(const _OV3_PLANT* plant, const _OV3_PLANT_COMPONENT* component,
                                      _OV3_PLANT_COMPONENT** copy_of_component) {
  if (!plant) return nullptr;
  auto* copy = static_cast<_OV3_PLANT*>(ov_malloc(sizeof(_OV3_PLANT)));
  if (!copy) return nullptr;
  std::memcpy(copy, plant, sizeof *copy);
  bool ok = true;
  _OV3_PLANT_COMPONENT* found = nullptr;
  // Until this assignment the copy's root still points at the source's tree; afterwards free_plant
  // on the copy touches only the copy's own nodes.
  copy->root = copy_tree(plant->root, copy, nullptr, component, &found, &ok);
  if (!ok) {
    free_plant(copy);
    return nullptr;
  }
  if (copy_of_component) *copy_of_component = found;
  return copy;
}

// Splits at the first double backslash: PLANTS\\Default\Leaf gives PLANTS and Default\Leaf, the
// later single backslash staying in the record. Either output may be null, and without a separator
// neither is written. No sizes are passed, so the buffers must have room for their parts and a
// terminator.
OV3_API int ov_split_fullkey(const WCHAR* key, WCHAR* library, WCHAR* record) {
  if (!key) return 0;
  for (const WCHAR* p = key; p[0]; ++p) {
    if (p[0] == u'\\' && p[1] == u'\\') {
      const size_t n = static_cast<size_t>(p - key);
      if (library) {
        std::memcpy(library, key, n * sizeof(WCHAR));
        library[n] = 0;
      }
      if (record) u16cpy(record, p + 2);
      return 1;
    }
  }
  return 0;
}

OV3_API int ov_pl_get_recursion_depth(const _OV3_PLANT* plant) {
  // No components at all gives -1, which keeps it apart from 0, a root without branches.
  if (!plant || !plant->root) return -1;
  int deepest = 0;
  for (const _OV3_PLANT_COMPONENT* c = plant->root; c; c = c->next) {
    const int d = depth_below(c);
    if (d > deepest) deepest = d;
  }
  return deepest;
}

// ---- Templates ------------------------------------------------------------------------------------------

namespace {

// A trunk with one branch, the branch with one twig, the twig with one leaf part, on a new plant;
// false (nothing left allocated) when any of them could not be had.
struct Stems {
  // The field order matters: new_stems fills the struct by position and the templates unpack it by
  // position.
  _OV3_PLANT* plant;
  _OV3_PLANT_COMPONENT *trunk, *branch, *twig, *leaf;
};
bool new_stems(Stems* stems) {
  _OV3_PLANT* p = ov_new_plant();
  _OV3_PLANT_COMPONENT *trunk = ov_new_plant_component(), *branch = ov_new_plant_component(),
                       *twig = ov_new_plant_component(), *leaf = ov_new_leaf_component();
  if (!p || !trunk || !branch || !twig || !leaf) {
    // Nothing is linked yet, so each piece is freed on its own, and the ones that failed are null,
    // which both calls accept.
    free_plant(p);
    for (auto* c : {trunk, branch, twig, leaf}) free_tree(c);
    return false;
  }
  p->root = trunk;
  // Set before the first add_branch, because each link hands the plant on from parent to child.
  trunk->plant = p;
  add_branch(trunk, branch);
  add_branch(branch, twig);
  add_part(twig, leaf);
  *stems = {p, trunk, branch, twig, leaf};
  return true;
}

}  // namespace

OV3_API _OV3_PLANT* pl_standard_tree_template(void) {
  Stems stems;
  if (!new_stems(&stems)) return nullptr;
  auto [p, trunk, branch, twig, leaf] = stems;
  p->min_radius = 0.0254;
  p->max_radius = 0.2286;
  trunk->base_angle = 0.0f;
  // Spacing halves from the default 0.25 to 0.125 here and to 0.0625 on the twig.
  branch->spacing = 0.125;
  twig->spacing = 0.0625;
  leaf->spacing = 0.0625;
  set_key(&leaf->material, u"PLANTS\\\\Default\\Leaf");
  return p;
}

OV3_API _OV3_PLANT* pl_standard_creeper_template(void) {
  Stems stems;
  if (!new_stems(&stems)) return nullptr;
  auto [p, trunk, branch, twig, leaf] = stems;
  p->flags = 0x2;
  p->min_radius = 0.00635;
  p->max_radius = 0.05;
  p->creeper_offset = 0.05;
  trunk->base_angle = static_cast<float>(kPi / 2);
  trunk->twist2 = 0.3f;
  trunk->bend_mode = 3;
  trunk->bend_strength = 0.999f;

  branch->base_angle = branch->tip_angle = static_cast<float>(degrees(85));
  branch->spacing = 0.125;
  branch->tip_length_scale = 4.0f;
  branch->twist1 = 0.4f;
  branch->azimuth_step = 0.0f;
  branch->azimuth_variation = branch->start_azimuth_variation = 0.0f;
  branch->start_fraction = 0.2f;
  branch->branching = 3;
  // Clears the 1 that the component constructor sets.
  branch->growth_flags = 0;
  branch->bend_mode = 3;
  branch->bend_strength = 0.999f;
  branch->start_azimuth = static_cast<float>(degrees(15));

  twig->flags |= OV3_PLANT_NO_GEOMETRY;
  twig->bend_mode = 3;
  twig->bend_strength = 0.999f;
  twig->spacing = 0.0625;
  twig->twist1 = 0.2f;
  twig->base_angle = static_cast<float>(degrees(120));
  twig->tip_angle = static_cast<float>(degrees(80));
  twig->start_azimuth = static_cast<float>(degrees(15));
  twig->spacing_variation = 0.1f;
  twig->branching = 3;
  twig->start_fraction = 0.0f;
  twig->tip_length_scale = 3.0f;

  set_key(&leaf->part_bitmap, u"leaf_simple_toothed_3.bmp");
  leaf->shape_size[0] = leaf->shape_size[1] = 0.125;
  leaf->spacing = 0.03125;
  leaf->start_fraction = 0.0f;
  leaf->stalk_offset = 0.002;
  leaf->base_angle = static_cast<float>(degrees(20));
  leaf->tip_angle = static_cast<float>(degrees(30));
  leaf->start_azimuth = 0.0f;
  leaf->azimuth_variation = 0.05f;
  leaf->branching = 3;
  set_key(&leaf->material, u"PLANTS\\\\Default\\Leaf");
  return p;
}

OV3_API _OV3_PLANT* pl_standard_groundcover_template(void) {
  _OV3_PLANT* p = ov_new_plant();
  _OV3_PLANT_COMPONENT* leaf = ov_new_leaf_component();
  if (!p || !leaf) {
    free_plant(p);
    free_tree(leaf);
    return nullptr;
  }
  p->flags = 0x4;
  p->min_radius = p->max_radius = 0.0254;
  // The leaf part is itself the root, with no stem above it, so the recursion depth of this plant
  // is 0.
  p->root = leaf;
  leaf->plant = p;
  leaf->base_angle = static_cast<float>(kPi / 2);
  leaf->start_azimuth = 0.0f;
  leaf->start_azimuth_variation = 0.05f;
  leaf->spacing = 0.0625;
  leaf->spacing_variation = 0.5f;
  set_key(&leaf->material, u"PLANTS\\\\Default\\Leaf");
  return p;
}

OV3_API int pl_make_seasonal(_OV3_PLANT* plant) {
  if (!plant || !plant->root) return 0;
  // Only the root component changes; those below keep their own values. Entries 2 to 4 are left
  // alone, so on a new template they stay at 1.
  float* presence = plant->root->season_presence;
  presence[0] = 0.3f;
  presence[1] = 0.8f;
  presence[5] = 0.75f;
  presence[6] = 0.0f;
  return 1;
}

OV3_API _OV3_PLANT* ov_seasonal_creeper_template(void) {
  _OV3_PLANT* p = pl_standard_creeper_template();
  // A null template passes through: pl_make_seasonal turns it away and null is returned.
  pl_make_seasonal(p);
  return p;
}

OV3_API _OV3_PLANT* ov_seasonal_groundcover_template(void) {
  _OV3_PLANT* p = pl_standard_groundcover_template();
  pl_make_seasonal(p);
  return p;
}
