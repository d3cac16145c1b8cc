// Materials: their values at birth, plain materials from a colour, deep copies, the choice through
// the host's colour table, and clean failure when memory runs out part-way.
#include "core_end.h"
#include "ov3/material.h"

#include "host_module/test_host.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/noise.h"
#include "ov3/prim.h"
#include "ov3/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Compares float channels with double expectations. The tolerance absorbs the rounding to float.
void expect_rgb(const float* c, double r, double g, double b, const char* what) {
  EXPECT_NEAR(c[0], r, 1e-6) << what;
  EXPECT_NEAR(c[1], g, 1e-6) << what;
  EXPECT_NEAR(c[2], b, 1e-6) << what;
}

TEST(Material, NewRecordsStartAsTheHostsExpect) {
  _OV3_MATERIAL* m = new_simple_material();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Flags, 0u);
  EXPECT_EQ(m->reserved_three, 3);
  // Pairs each value with its field name, so that a failure in the loop says which field is wrong.
  const struct {
    const char* field;
    float value, expected;
  } values[] = {
      {"Opacity", m->Opacity, 1},           {"DiffuseShare", m->DiffuseShare, 1},
      {"DiffuseReflectance", m->DiffuseReflectance, 1}, {"ClearShare", m->ClearShare, 1},
      {"HighlightExponent", m->HighlightExponent, 1}, {"IOR", m->IOR, 1},
      {"HotspotSharpness", m->HotspotSharpness, 25}, {"HotspotIntensity", m->HotspotIntensity, 1},
      {"SpecularReflectance", m->SpecularReflectance, 0}, {"Transparency", m->Transparency, 0},
  };
  for (const auto& v : values) EXPECT_EQ(v.value, v.expected) << v.field;
  for (float c : m->SpecularColor) EXPECT_EQ(c, 1.0f);
  expect_rgb(m->Color, 0, 0, 0, "Color");
  expect_rgb(m->HotspotColor, 1, 1, 1, "HotspotColor");
  EXPECT_EQ(m->Surface, nullptr);
  EXPECT_EQ(m->BumpList, nullptr);
  EXPECT_EQ(m->ImageList, nullptr);
  free_material(m);

  _OV3_MATERIAL* b = new_complex_material();
  ASSERT_NE(b, nullptr);
  // A new blend has the flag but neither procedure nor children. The caller has to supply them, as
  // rich_blend does with its children.
  EXPECT_EQ(b->Flags, unsigned(OV3_MATERIAL_BLENDED));
  EXPECT_EQ(b->blend_procedure, nullptr);
  for (float p : b->ProcedureParams.p) EXPECT_EQ(p, 1.0f);
  for (double f : b->Frequency) EXPECT_EQ(f, 1.0);
  // In a 4 x 4 matrix laid out in one row, the diagonal is at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b->matrix[i], i % 5 == 0 ? 1.0 : 0.0) << i;
  EXPECT_EQ(b->Children[0], nullptr);
  EXPECT_EQ(b->Children[1], nullptr);
  free_material(b);
}

TEST(Material, PlainMaterialsFromAColour) {
  const float white[3] = {1, 1, 1};
  const float linear[3] = {0.2f, 0.4f, 0.6f};
  // The fake material takes a display colour, limits it to 0.99 and then makes it linear: 0.99 to
  // the power 2.2 is about 0.978. Full white would otherwise stay at 1.
  const double cap = std::pow(0.99, 2.2);
  // The built-in grey goes through the same conversion and ends at about 0.731.
  const double grey = std::pow(0.86704016, 2.2);
  // The materials are created while the table is being filled, and each is freed at the end of its
  // own pass. The translucent value has its own column because the matte material keeps 0.7 there
  // whatever colour it is given.
  const struct {
    const char* what;
    _OV3_MATERIAL* m;
    double color[3];
    double translucent;
  } cases[] = {
      {"default", ov_new_default_material(), {0.7, 0.7, 0.7}, 0.7},
      {"fake, white capped at 0.99", ov_build_fake_material_ex(white), {cap, cap, cap}, cap},
      {"fake grey", ov_build_fake_material(), {grey, grey, grey}, grey},
      {"matte keeps the linear colour", ov_build_matte_material(linear), {0.2, 0.4, 0.6}, 0.7},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.m, nullptr) << c.what;
    expect_rgb(c.m->Color, c.color[0], c.color[1], c.color[2], c.what);
    expect_rgb(c.m->TranslucentColor, c.translucent, c.translucent, c.translucent, c.what);
    expect_rgb(c.m->SpecularColor, 1, 1, 1, c.what);
    EXPECT_FLOAT_EQ(c.m->IOR, 1.05f) << c.what;
    // These builders set the exponent to 0, whereas a bare new_simple_material has 1.
    EXPECT_EQ(c.m->HighlightExponent, 0.0f) << c.what;
    // The average surface is made with the material.
    ASSERT_NE(c.m->Surface, nullptr) << c.what;
    // The surface points back at its material. Copies have to redirect this link to themselves,
    // which the copy test relies on.
    EXPECT_EQ(c.m->Surface->material, c.m) << c.what;
    EXPECT_EQ(c.m->Surface->DiffuseReflectance, 1.0f) << c.what;
    EXPECT_EQ(c.m->Surface->Highlight, 0.0f) << c.what;
    expect_rgb(c.m->Surface->DiffuseReflectionColor, c.color[0], c.color[1], c.color[2], c.what);
    free_material(c.m);
  }
  float display[3] = {0.5f, 1.0f, 0.0f};
  // Converts in place. 1 and 0 are fixed points of the power, so only the first channel changes,
  // from 0.5 to about 0.218.
  ov_degamma_color(display);
  expect_rgb(display, std::pow(0.5, 2.2), 1.0, 0.0, "degamma");
}

// A simple material with every owned part filled, or a blended one over two of them.
_OV3_MATERIAL* rich_simple(float red) {
  _OV3_MATERIAL* m = new_simple_material();
  // The names are heap copies because the material owns them and frees them.
  m->Name = ov_dupestring(u"Brick");
  m->Library = ov_dupestring(u"walls");
  m->Color[0] = red;
  // Each new item goes in at the front, so the lists read in reverse order of creation: amplitudes
  // 2, 1 and strengths 0.5, 0.25. expect_whole_simple depends on exactly this order.
  for (int i = 0; i < 2; ++i) {
    auto* bump = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
    bump->amplitude = 1.0 + i;
    bump->next = m->BumpList;
    m->BumpList = bump;
    _OV3_MAT_IMAGE* image = ov_new_mat_image();
    image->strength = 0.25f * (i + 1);
    image->next = m->ImageList;
    m->ImageList = image;
  }
  // Made last, since the surface is worked out from values set above.
  ov_make_average_surface(m);
  return m;
}

// Takes the mask picture without retaining it, so the caller stays its owner and must free it
// after the blends that use it. Null is allowed and means no mask. The children are owned by the
// blend.
_OV3_MATERIAL* rich_blend(_OV3_MAT_IMAGE* shared_mask) {
  _OV3_MATERIAL* b = new_complex_material();
  b->Name = ov_dupestring(u"Checks");
  b->Children[0] = rich_simple(0.25f);
  b->Children[1] = rich_simple(0.75f);
  for (_OV3_MATERIAL* child : b->Children) child->Parent = b;
  b->ProcedureParams.mask_image = shared_mask;
  ov_make_average_surface(b);
  return b;
}

// Checks a material made by rich_simple down to its lists. A wrong parent, a name freed too early
// or a list in another order all show up here, so any change to rich_simple needs a matching
// change.
void expect_whole_simple(const _OV3_MATERIAL* m, const _OV3_MATERIAL* parent, float red) {
  EXPECT_EQ(m->Parent, parent);
  EXPECT_EQ(m->Color[0], red);
  EXPECT_EQ(0, u16cmp(m->Name, u"Brick"));
  EXPECT_EQ(0, u16cmp(m->Library, u"walls"));
  ASSERT_NE(m->Surface, nullptr);
  EXPECT_EQ(m->Surface->material, m);
  // The whole sequence is compared, so that a lost, doubled or reordered item fails as well as a
  // wrong value.
  std::vector<double> amplitudes;
  for (const _OV3_BUMP* b = m->BumpList; b; b = b->next) amplitudes.push_back(b->amplitude);
  EXPECT_EQ(amplitudes, (std::vector<double>{2.0, 1.0}));
  std::vector<float> strengths;
  for (const _OV3_MAT_IMAGE* i = m->ImageList; i; i = i->next) {
    strengths.push_back(i->strength);
    ASSERT_NE(i->mask, nullptr);
  }
  EXPECT_EQ(strengths, (std::vector<float>{0.5f, 0.25f}));
}

TEST(Material, CopiesAreDeepAndOutliveTheOriginal) {
  _OV3_MATERIAL* simple = rich_simple(0.5f);
  _OV3_MATERIAL* copy = dupe_material(simple);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->BumpList, simple->BumpList);
  EXPECT_NE(copy->ImageList, simple->ImageList);
  EXPECT_NE(copy->ImageList->mask, simple->ImageList->mask);
  EXPECT_NE(copy->Name, simple->Name);
  EXPECT_NE(copy->Surface, simple->Surface);
  // The original goes before the copy is examined. Anything still shared between them would now be
  // freed memory.
  free_material(simple);
  expect_whole_simple(copy, nullptr, 0.5f);
  free_material(copy);

  _OV3_MAT_IMAGE* mask = ov_new_mat_image();
  _OV3_MATERIAL* blend = rich_blend(mask);
  _OV3_MATERIAL* blend_copy = dupe_material(blend);
  ASSERT_NE(blend_copy, nullptr);
  EXPECT_EQ(blend_copy->ProcedureParams.mask_image, mask);  // copies share the Mask picture
  // The children are copied, unlike the mask, and their Parent must name the new blend and not the
  // old one.
  EXPECT_NE(blend_copy->Children[0], blend->Children[0]);
  free_material(blend);
  EXPECT_EQ(0, u16cmp(blend_copy->Name, u"Checks"));
  EXPECT_EQ(blend_copy->Surface->material, blend_copy);
  expect_whole_simple(blend_copy->Children[0], blend_copy, 0.25f);
  expect_whole_simple(blend_copy->Children[1], blend_copy, 0.75f);
  free_material(blend_copy);
  // The mask is still the test's to free, because neither blend retained it. This has to come
  // after both are gone.
  ov_free_mat_image(mask, 1);

  // Null is accepted by both calls: copying gives null, and freeing does nothing and returns 0.
  EXPECT_EQ(dupe_material(nullptr), nullptr);
  EXPECT_EQ(free_material(nullptr), 0);
}

TEST(Material, AFailedAllocationGivesNullAndLeavesTheSourceWhole) {
  _OV3_MATERIAL* source = rich_blend(nullptr);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  // The makers return different types, so each is wrapped in a lambda without captures, which
  // converts to one plain function pointer. Each uses only the argument it needs.
  const struct {
    const char* what;
    void* (*make)(_OV3_MATERIAL* source, const float* grey);
  } makers[] = {
      {"copy", [](_OV3_MATERIAL* s, const float*) -> void* { return dupe_material(s); }},
      {"bump list", [](_OV3_MATERIAL* s, const float*) -> void* { return ov_dupe_bump_list(s->Children[0]->BumpList); }},
      {"image list", [](_OV3_MATERIAL* s, const float*) -> void* { return dupe_image_list(s->Children[0]->ImageList); }},
      {"simple", [](_OV3_MATERIAL*, const float*) -> void* { return new_simple_material(); }},
      {"blended", [](_OV3_MATERIAL*, const float*) -> void* { return new_complex_material(); }},
      {"default", [](_OV3_MATERIAL*, const float*) -> void* { return ov_new_default_material(); }},
      {"matte", [](_OV3_MATERIAL*, const float* g) -> void* { return ov_build_matte_material(g); }},
      {"fake", [](_OV3_MATERIAL*, const float* g) -> void* { return ov_build_fake_material_ex(g); }},
      {"image map", [](_OV3_MATERIAL*, const float*) -> void* { return ov_new_mat_image(); }},
  };
  for (const auto& m : makers) {
    // Makes the maker's allocation fail. It is armed directly before the call and cleared directly
    // after, so it can't reach the next maker or the checks at the end. The expected result is
    // null, so there is nothing to free.
    ovw::heap_fail_next(1);
    EXPECT_EQ(m.make(source, grey), nullptr) << m.what;
    ovw::heap_fail_next(0);
  }
  // Copying only reads its source, and cleaning up a failed copy must not release anything that
  // belongs to it.
  expect_whole_simple(source->Children[0], source, 0.25f);
  expect_whole_simple(source->Children[1], source, 0.75f);
  free_material(source);
}

// A mesh face stand-in: its attribute bytes (colour number last) and flags.
struct FakeFace {
  // Must remain the first member. The callbacks receive a pointer to this head and cast it back to
  // the whole FakeFace.
  _OV3_PRIM head;
  BYTE bytes[4];
  int flags;
};
int fake_attr_bytes(_OV3_PRIM* prim, BYTE* out4) {
  for (int i = 0; i < 4; ++i) out4[i] = reinterpret_cast<FakeFace*>(prim)->bytes[i];
  return 1;
}
int fake_flags(_OV3_PRIM* prim) { return reinterpret_cast<FakeFace*>(prim)->flags; }

TEST(ColorMaterial, TheHostsTableAndTheOwnEntryChooseByFlags) {
  TestHost host;
  const WCHAR* home = u"C:\\Orvista\\";
  ASSERT_EQ(ov_init_ex(home, home, nullptr, host.module, nullptr, nullptr, nullptr, OV3_INIT_TOOLKIT), 1);

  // Only two entries are filled and the rest are null, so the choice of material may call nothing
  // else on the face.
  _OV3_PRIM_VFT vft{};
  vft.get_attr_bytes = fake_attr_bytes;
  vft.get_flags = fake_flags;
  _OV3_MATERIAL_REF own{};
  FakeFace face{{nullptr, &vft}, {0, 0, 0, 7}, 0};

  // Without a table the face's own entry answers, and an entry without a material gets the default.
  _OV3_MATERIAL* first = ov_get_color_material(&face.head, &own);
  ASSERT_NE(first, nullptr);
  // The default material is stored in the entry and not just returned. The second call below
  // therefore gives the same pointer, and the test must free it at the end.
  EXPECT_EQ(first, own.material);
  EXPECT_FLOAT_EQ(first->Color[0], 0.7f);
  EXPECT_EQ(ov_get_color_material(&face.head, &own), first);

  // One entry for each value a byte can hold, because the colour number is a byte.
  std::vector<_OV3_MATERIAL_REF> table(256);
  // Lives on the stack and serves only as an address to compare, so it must not be passed to
  // free_material.
  _OV3_MATERIAL table_material{};
  table[7].material = &table_material;
  // From here on the host supplies a table. The checks above had to run before this.
  host.set_pointer_answer("host_get_color_material_table", table.data());

  // The face's flag picks the preferred entry, its own or the table's. A preferred entry marked
  // DEFERS gives way to the other, unless that one defers too. In the fourth case the face prefers
  // its own entry, this defers, the table's does not, and so the table wins.
  const struct {
    const char* what;
    BYTE number;
    int prim_flags;
    int own_flags, table_flags;
    bool table_wins;
  } cases[] = {
      {"colour 0 keeps the own entry", 0, OV3_PROP_COLOR_TABLE, 0, 0, false},
      {"own entry preferred", 7, 0, 0, 0, false},
      {"table preferred by the flag", 7, OV3_PROP_COLOR_TABLE, 0, 0, true},
      {"preferred own entry defers", 7, 0, OV3_MATERIAL_REF_DEFERS, 0, true},
      {"the other defers too: preferred stays", 7, 0, OV3_MATERIAL_REF_DEFERS, OV3_MATERIAL_REF_DEFERS, false},
      {"preferred table entry defers", 7, OV3_PROP_COLOR_TABLE, 0, OV3_MATERIAL_REF_DEFERS, false},
  };
  // The same face and entries are reused, so each pass sets all four inputs and nothing carries
  // over from the case before.
  for (const auto& c : cases) {
    face.bytes[3] = c.number;
    face.flags = c.prim_flags;
    own.flags = c.own_flags;
    table[7].flags = c.table_flags;
    EXPECT_EQ(ov_get_color_material(&face.head, &own), c.table_wins ? &table_material : first) << c.what;
  }
  free_material(own.material);
  ov_test_end_core();
}

TEST(MaterialList, FreeingEmptiesTheDocumentsList) {
  _OV3_DOCUMENT* doc = ov_open_document();
  // The entry with a material is added second and so comes first in the list. The one without
  // follows it, which shows that freeing copes with an empty entry.
  for (int i = 0; i < 2; ++i) {
    auto* ref = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));
    ref->name = ov_dupestring(u"Oak");
    ref->library = ov_dupestring(u"woods");
    ref->material = i ? rich_simple(0.1f) : nullptr;  // a failed load keeps its entry without material
    ref->next = doc->materials;
    doc->materials = ref;
  }
  EXPECT_EQ(ov_free_material_list(doc), 1);
  // The head must be null afterwards, since closing the document next would otherwise meet freed
  // entries.
  EXPECT_EQ(doc->materials, nullptr);
  ov_close_document(doc);
}

}  // namespace
