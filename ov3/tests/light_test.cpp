// Light records: brightness, colour, render light lists ordered by power, light trees and freeing.
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// Value initialisation leaves the unlisted fields zero or null. At 5000 K CT_to_RGB yields {1, 1,
// 1}, and the colour is all ones, so the tint is neutral until a test changes one of them.
_OV3_LIGHT description(int type, int distribution) {
  _OV3_LIGHT d{};
  d.Type = type;
  d.Distribution = distribution;
  d.LampColor = 5000.0f;  // white
  d.Color[0] = d.Color[1] = d.Color[2] = 1.0f;
  return d;
}

// Builds a zeroed record without ov_create_light, so no derived quantity is filled in. It lives on
// the heap so the ov_lights_free functions can release it. Setting the parent here does not link
// the item into that parent's Child list.
_OV3_LIGHT* new_item(int type, float flux, _OV3_LIGHT* parent = nullptr) {
  auto* item = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  item->Type = type;
  item->Flux = flux;
  item->Parent = parent;
  return item;
}

// Appends children to a folder and returns the folder.
_OV3_LIGHT* with_children(_OV3_LIGHT* folder, std::vector<_OV3_LIGHT*> children) {
  // link is the slot to fill next: the folder's Child first, then the Next of the child just
  // placed, which preserves the given order. The first write replaces Child, so the folder should
  // start without children. The last child's Next is not written and must already be null.
  _OV3_LIGHT** link = &folder->Child;
  for (_OV3_LIGHT* child : children) {
    child->Parent = folder;
    *link = child;
    link = &child->Next;
  }
  return folder;
}

_OV3_LIGHT* chain(std::vector<_OV3_LIGHT*> items) {
  // The test is i + 1 < size because size() - 1 would wrap around for an empty vector. The last
  // item keeps the Next it came with, null for items from new_item.
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->Next = items[i + 1];
  return items.empty() ? nullptr : items[0];
}

// A table over vertical angles 0, 90 and 180 degrees, the same in every horizontal direction.
_OV3_GONIOMETRY* small_table(float lumens_per_max_cd) {
  // The caller owns the table and releases it with ov_free_goniometry. The lumens factor is set
  // independently of the rows, so a test can choose round numbers. The samples 1, 0.5 and 0 fall
  // evenly with the angle, which makes interpolated values easy to predict.
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  g->lumens_per_max_cd = lumens_per_max_cd;
  g->vertical_count = 3;
  g->horizontal_count = 1;
  g->symmetry = 1;
  g->vertical_angles = static_cast<float*>(ov_malloc(3 * sizeof(float)));
  g->vertical_angles[0] = 0.0f;
  g->vertical_angles[1] = static_cast<float>(kPi / 2);
  g->vertical_angles[2] = static_cast<float>(kPi);
  g->horizontal_angles = static_cast<float*>(ov_malloc(sizeof(float)));
  g->horizontal_angles[0] = 0.0f;
  g->rows = static_cast<float**>(ov_malloc(sizeof(float*)));
  g->rows[0] = static_cast<float*>(ov_malloc(3 * sizeof(float)));
  g->rows[0][0] = 1.0f, g->rows[0][1] = 0.5f, g->rows[0][2] = 0.0f;
  return g;
}

}  // namespace

TEST(LightColor, ColourTemperatures) {
  const struct {
    double kelvin;
    float rgb[3];
  } cases[] = {{5000, {1, 1, 1}}, {2700, {1, 0.9575f, 0.801f}}, {10000, {0.884f, 0.9052f, 1}}};
  for (const auto& c : cases) {
    float rgb[3];
    CT_to_RGB(c.kelvin, rgb);
    // The expected colours are rounded to three or four decimals, hence the wide tolerance.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 5e-4) << c.kelvin << " K channel " << i;
  }
}

TEST(LightBrightness, EachRuleCompletesTheMissingQuantity) {
  // The exponent makes cos(30°)^n equal one half: ln 0.5 / ln 0.866 = 4.819. The next line then
  // gives about 0.8765 lumens per candela for a 45° field, so 1000 lm correspond to about 1141 cd.
  const double spot_n = std::log(0.5) / std::log(std::cos(30 * kDeg));
  const double spot_lm_per_cd = 2 * kPi * (1 - std::pow(std::cos(45 * kDeg), spot_n)) / (spot_n + 1);
  struct Case {
    const char* what;
    int type, distribution, mode, lamp;
    float elec, flux, intensity;
    double expect_flux, expect_intensity;
  };
  // Mode 2 derives intensity from flux, mode 3 flux from intensity, and mode 1 first gets flux
  // from electrical power, as in 100 W * 75 lm/W = 7500 lm. The conversion factor is 4π for
  // isotropic and π for diffuse light. Distribution 1 leaves the choice to the light type: a disk
  // (6) becomes isotropic, an area (2) diffuse.
  const Case cases[] = {
      {"isotropic point, flux", 1, 5, 2, 0, 0, 1000, 0, 1000, 1000 / (4 * kPi)},
      {"isotropic point, intensity", 1, 5, 3, 0, 0, 0, 100, 400 * kPi, 100},
      {"lamp of 75 lm/W", 1, 5, 1, 2, 100, 0, 0, 7500, 7500 / (4 * kPi)},
      {"lamp kind without a row keeps its flux", 1, 5, 1, 9, 100, 50, 0, 50, 50 / (4 * kPi)},
      {"unknown brightness type changes nothing", 1, 5, 7, 0, 0, 12, 34, 12, 34},
      {"unknown distribution is isotropic", 3, 0, 2, 0, 0, 1000, 0, 1000, 1000 / (4 * kPi)},
      {"default disk is isotropic", 6, 1, 2, 0, 0, 1000, 0, 1000, 1000 / (4 * kPi)},
      {"diffuse disk", 6, 6, 2, 0, 0, 1000, 0, 1000, 1000 / kPi},
      {"default area is diffuse", 2, 1, 3, 0, 0, 0, 10, 10 * kPi, 10},
      {"isotropic area", 2, 5, 2, 0, 0, 1000, 0, 1000, 1000 / (4 * kPi)},
      {"spot", 6, 2, 2, 0, 0, 1000, 0, 1000, 1000 / spot_lm_per_cd},
      {"spot, intensity", 6, 2, 3, 0, 0, 0, 100, 100 * spot_lm_per_cd, 100},
      {"goniometric without a table", 1, 4, 2, 0, 0, 1000, 0, 1000, 1000 / (4 * kPi)},
      {"goniometric area without a table", 2, 4, 2, 0, 0, 1000, 0, 1000, 1000 / kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _OV3_LIGHT d = description(c.type, c.distribution);
    d.BrightnessType = c.mode;
    d.LampType = c.lamp;
    d.Elec = c.elec;
    d.Flux = c.flux;
    d.Intensity = c.intensity;
    // Both angles are set for every row, but only the spot rows have expected values that depend
    // on them.
    d.Beam = static_cast<float>(30 * kDeg);
    d.Field = static_cast<float>(45 * kDeg);
    _OV3_LIGHT* light = ov_create_light(&d, nullptr);
    // The tolerance is relative because expected values run from about 4 to 7500 and the record
    // stores floats. A row expecting zero would demand an exact match.
    EXPECT_NEAR(light->Flux, c.expect_flux, 1e-4 * c.expect_flux);
    EXPECT_NEAR(light->Intensity, c.expect_intensity, 1e-4 * c.expect_intensity);
    ov_light_free(light);
  }
}

TEST(LightBrightness, SpotKeepsItsShape) {
  _OV3_LIGHT d = description(6, 2);
  d.BrightnessType = 2;
  d.Flux = 500;
  d.Beam = static_cast<float>(30 * kDeg);
  d.Field = static_cast<float>(45 * kDeg);
  _OV3_LIGHT* light = ov_create_light(&d, nullptr);
  // The beam angle is where intensity has dropped to half its maximum, which fixes the exponent.
  EXPECT_NEAR(std::pow(std::cos(30 * kDeg), light->Exponent), 0.5, 1e-6);
  EXPECT_NEAR(light->CosField, std::cos(45 * kDeg), 1e-6);
  EXPECT_NEAR(light->LmPerMaxCd * light->MaxCdPerLm, 1.0, 1e-6);
  // Converting the derived intensity back must return the 500 lm that were put in.
  EXPECT_NEAR(light->Intensity * light->LmPerMaxCd, 500, 1e-3);
  ov_light_free(light);
}

TEST(LightBrightness, SpotAnglesAreBounded) {
  // Beams narrower than 2 degrees are 2 degrees wide.
  float n2, n1, n_half, cos_field;
  const double at_two = spot_light_lm_per_cd(2 * kDeg, 40 * kDeg, &n2, &cos_field);
  const double at_one = spot_light_lm_per_cd(1 * kDeg, 40 * kDeg, &n1, &cos_field);
  // Beams of 0.5 and 1 degree are both raised to the same bound, so their results must match
  // exactly, while 2 degrees is compared with a small tolerance.
  EXPECT_EQ(spot_light_lm_per_cd(0.5 * kDeg, 40 * kDeg, &n_half, &cos_field), at_one);
  EXPECT_EQ(n_half, n1);
  EXPECT_NEAR(at_one, at_two, 1e-7 * at_two);
  EXPECT_NEAR(n1, n2, 1e-6 * n2);
  // A field of 90 degrees or more cuts nothing off.
  float n;
  const double wide = spot_light_lm_per_cd(30 * kDeg, 95 * kDeg, &n, &cos_field);
  // Without a cut-off the factor reduces to 2π / (n + 1). The returned cosine still belongs to the
  // real field angle: cos 95° is about -0.087, not zero.
  EXPECT_NEAR(wide, 2 * kPi / (n + 1), 1e-6);
  EXPECT_LT(cos_field, 0.0f);
}

TEST(LightBrightness, GoniometricUsesTheTableTotal) {
  _OV3_LIGHT d = description(1, 4);
  d.Goniometry = small_table(5.0f);
  d.BrightnessType = 2;
  d.Flux = 100;
  _OV3_LIGHT* light = ov_create_light(&d, nullptr);
  // 100 lm / 5 lm per cd = 20 cd. The table's total decides this, not its individual samples.
  EXPECT_FLOAT_EQ(light->Intensity, 20.0f);
  double cd_per_lm = 0;
  ov_get_cd_per_lm(light, &cd_per_lm);
  EXPECT_DOUBLE_EQ(cd_per_lm, 1.0 / 5.0);
  // Switching the mode on the finished light and calling the rule again recomputes in place, now
  // the other way: 3 cd * 5 = 15 lm.
  light->BrightnessType = 3;
  light->Intensity = 3;
  ov_get_goniometric_brightness(light);
  EXPECT_FLOAT_EQ(light->Flux, 15.0f);
  ov_light_free(light);
  ov_free_goniometry(d.Goniometry);
}

// Description and render light each own a table of their own: both can be freed.
TEST(LightRecords, RenderLightOwnsACopyOfTheTable) {
  _OV3_LIGHT d = description(1, 4);
  d.Goniometry = small_table(5.0f);
  _OV3_LIGHT* light = ov_create_light(&d, nullptr);
  // This one is an ASSERT because the following lines dereference the pointer.
  ASSERT_NE(light->Goniometry, nullptr);
  EXPECT_NE(light->Goniometry, d.Goniometry);
  EXPECT_NE(light->Goniometry->rows, d.Goniometry->rows);
  EXPECT_NE(light->Goniometry->vertical_angles, d.Goniometry->vertical_angles);
  // The original goes first, so the lookups below would read freed memory if the light shared any
  // array with it.
  ov_free_goniometry(d.Goniometry);
  // 45° lies midway between the samples at 0° and 90°, so the result is (1 + 0.5) / 2 = 0.75. The
  // horizontal angle of 1.0 has no effect, as the table has a single horizontal row.
  EXPECT_NEAR(ov_goniometry_candela(light->Goniometry, 1.0, kPi / 4), 0.75, 1e-6);
  EXPECT_FLOAT_EQ(light->Goniometry->lumens_per_max_cd, 5.0f);
  ov_light_free(light);
}

TEST(LightRecords, FolderCarriesItsFluxAsIntensity) {
  _OV3_LIGHT d = description(999, 1);
  d.Flux = 321;
  _OV3_LIGHT* folder = ov_create_light(&d, nullptr);
  // Type 999 marks a folder. Its flux is carried over without dividing by a solid angle, and with
  // a neutral tint each colour channel holds the same number.
  EXPECT_EQ(folder->Intensity, 321.0f);
  for (float c : folder->ColorIntensity) EXPECT_EQ(c, 321.0f);
  EXPECT_EQ(folder->Sample, nullptr);
  ov_light_free(folder);
}

TEST(LightColor, FoldersTintButDoNotBrighten) {
  _OV3_LIGHT outer = description(999, 1);
  outer.LampColor = 2700;
  outer.Color[1] = 0.5f;
  outer.Flux = 9999;
  _OV3_LIGHT inner = description(999, 1);
  inner.Color[0] = 0.5f;
  // The parents are plain stack records linked upwards only. They must stay alive while
  // ov_create_light follows the Parent chain.
  inner.Parent = &outer;
  inner.Flux = 8888;
  _OV3_LIGHT d = description(1, 5);
  d.Parent = &inner;
  d.BrightnessType = 2;
  d.Flux = 1000;
  d.SimpleIntensity = 2;
  _OV3_LIGHT* light = ov_create_light(&d, nullptr);

  float warm[3];
  CT_to_RGB(2700, warm);
  // The tint is the product along the chain: red is halved by the inner folder, green by the outer
  // one, and the outer 2700 K lamp colour warms all three. The folder fluxes 9999 and 8888 must
  // not appear in any result.
  const float tint[3] = {warm[0] * 0.5f, warm[1] * 0.5f, warm[2]};
  EXPECT_NEAR(light->Intensity, 1000 / (4 * kPi), 1e-3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(light->TintedColor[i], tint[i], 1e-6);
    // SimpleColor is the tint times SimpleIntensity, here 2, and is independent of the flux.
    EXPECT_NEAR(light->SimpleColor[i], 2 * tint[i], 1e-6);
    EXPECT_NEAR(light->ColorFlux[i], 1000 * tint[i], 1e-3);
    EXPECT_NEAR(light->ColorIntensity[i], light->Intensity * tint[i], 1e-4);
  }
  ov_light_free(light);
}

TEST(LightLists, InsertionKeepsTheBrightestFirst) {
  _OV3_LIGHT* head = nullptr;
  _OV3_LIGHT* a = new_item(1, 10);
  _OV3_LIGHT* b = new_item(1, 30);
  _OV3_LIGHT* c = new_item(1, 20);
  _OV3_LIGHT* d = new_item(1, 30);
  for (_OV3_LIGHT* l : {a, b, c, d}) EXPECT_EQ(ov_insert_light_source(&head, l, nullptr), 1);
  std::vector<_OV3_LIGHT*> order;
  for (_OV3_LIGHT* l = head; l; l = l->Next) order.push_back(l);
  // b and d tie at 30: a newcomer goes behind items of equal power, so b, inserted earlier, stays
  // ahead.
  EXPECT_EQ(order, (std::vector<_OV3_LIGHT*>{b, d, c, a}));
  ov_lights_free_ex(head, 0);
}

TEST(LightLists, PortalsAndParallelLightsRankByTheirOwnPower) {
  _OV3_DOCUMENT* doc = ov_open_document();
  // The box holds the minimum corner followed by the maximum corner, so index 4 is the upper y
  // bound.
  const double box[6] = {0, 0, 0, 2, 3, 4};
  for (int i = 0; i < 6; ++i) doc->radiosity_box[i] = box[i];
  _OV3_LIGHT* head = nullptr;

  _OV3_LIGHT* portal = new_item(5, 100);
  portal->SunPower[0] = portal->SunPower[1] = portal->SunPower[2] = 1000;  // key 1100
  doc->daylight = 1;
  // A refused portal is neither linked nor freed. The caller still owns it, which is why the same
  // record can be inserted again below.
  EXPECT_EQ(ov_insert_light_source_ex(&head, portal, doc), -1);
  EXPECT_EQ(head, nullptr);
  doc->daylight = 3;
  EXPECT_EQ(ov_insert_light_source_ex(&head, portal, doc), 1);
  EXPECT_EQ(portal->SceneBox[4], 3.0);

  _OV3_LIGHT* lamp = new_item(1, 1050);
  ov_insert_light_source_ex(&head, lamp, doc);
  // The portal ranks by flux plus sun power, 100 + 1000 = 1100, and so stays ahead of the 1050
  // lamp. By flux alone it would come second.
  EXPECT_EQ(head, portal);

  // Straight down onto a 2 x 3 floor at a direct normal illuminance of 0.1^4 x 100000 = 10.
  _OV3_LIGHT d = description(4, 1);
  d.Altitude = kPi / 2;
  d.Rheostat = 0.1f;
  d.Color[2] = 0.5f;
  _OV3_LIGHT* sun = ov_create_light(&d, nullptr);
  EXPECT_EQ(sun->FalloffExponent, 0.0);
  ov_insert_light_source_ex(&head, sun, doc);
  // The flux depends on the scene box, so it is checked after insertion: 10 lux over 2 * 3 = 6
  // square units gives 60. Blue is tinted by 0.5, hence 5 below. With the smallest power of the
  // three, this light ends the list.
  EXPECT_NEAR(sun->Flux, 60.0, 1e-3);
  EXPECT_NEAR(sun->ColorIlluminance[2], 5.0, 1e-4);
  EXPECT_EQ(sun->Next, nullptr);
  ov_lights_free_ex(head, 0);

  // Before anything is built the scene box is empty: the parallel light has no power yet.
  head = nullptr;
  // Minimum above maximum marks an empty box. Using those extents directly would give an enormous
  // area instead of zero power.
  for (int a = 0; a < 3; ++a) doc->radiosity_box[a] = 1e12, doc->radiosity_box[a + 3] = -1e15;
  _OV3_LIGHT* early = ov_create_light(&d, nullptr);
  ov_insert_light_source_ex(&head, early, doc);
  EXPECT_EQ(early->Flux, 0.0f);
  for (float c : early->ColorFlux) EXPECT_EQ(c, 0.0f);
  ov_lights_free_ex(head, 0);
  ov_close_document(doc);
}

TEST(LightLists, FreeingKeepsMarkedTopLevelItems) {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_LIGHT* kept_light = new_item(1, 1);
  kept_light->Flags = OV3_LIGHT_KEEP;
  _OV3_LIGHT* sub = with_children(new_item(999, 0), {new_item(1, 1)});
  _OV3_LIGHT* kept_folder = with_children(new_item(999, 0), {new_item(1, 1), sub});
  kept_folder->Flags = OV3_LIGHT_KEEP;
  _OV3_LIGHT* dropped_folder = with_children(new_item(999, 0), {new_item(1, 1)});
  // Marked and unmarked items alternate, with an unmarked one last, so freeing must both bridge a
  // gap and terminate the list again. Only top-level items carry the mark.
  doc->lights = chain({kept_light, new_item(1, 1), kept_folder, dropped_folder});
  doc->light_count = 7;

  ov_lights_free(doc, 0);
  EXPECT_EQ(doc->lights, kept_light);
  EXPECT_EQ(kept_light->Next, kept_folder);
  EXPECT_EQ(kept_folder->Next, nullptr);
  EXPECT_EQ(doc->light_count, 4);

  // A second argument of 1 releases marked items too, so nothing survives.
  ov_lights_free(doc, 1);
  EXPECT_EQ(doc->lights, nullptr);
  EXPECT_EQ(doc->light_count, 0);
  ov_close_document(doc);
}

TEST(LightLists, DocumentReleasesItsLights) {
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->lights = chain({with_children(new_item(999, 0), {new_item(1, 1)}), new_item(1, 2)});
  doc->light_count = 3;
  doc->light_mark = 5;
  // Wiping empties the document but leaves it usable: a new list is attached afterwards for the
  // close to release.
  ov_wipe_document(doc);
  EXPECT_EQ(doc->lights, nullptr);
  EXPECT_EQ(doc->light_count, 0);
  EXPECT_EQ(doc->light_mark, 0);
  // What a close leaves behind shows up in the leak check.
  doc->lights = chain({with_children(new_item(999, 0), {new_item(1, 1)}), new_item(1, 2)});
  ov_close_document(doc);
}

TEST(LightTrees, WalkVisitsRealLightsDepthFirst) {
  _OV3_LIGHT* a = new_item(1, 0);
  _OV3_LIGHT* b = new_item(1, 0);
  _OV3_LIGHT* c = new_item(1, 0);
  _OV3_LIGHT* e = new_item(1, 0);
  _OV3_LIGHT* empty = new_item(999, 0);
  _OV3_LIGHT* inner = with_children(new_item(999, 0), {c});
  _OV3_LIGHT* nested_empty = with_children(new_item(999, 0), {new_item(999, 0)});
  _OV3_LIGHT* folder = with_children(new_item(999, 0), {b, inner, nested_empty});
  _OV3_LIGHT* head = chain({empty, a, folder, e});

  std::vector<_OV3_LIGHT*> seen;
  for (_OV3_LIGHT* l = ov_first_light(head); l; l = ov_next_light(l)) seen.push_back(l);
  // Folders are never returned, whether empty or not. After c, the last item in inner, the walk
  // has to climb through Parent, pass nested_empty and leave folder before it reaches e.
  EXPECT_EQ(seen, (std::vector<_OV3_LIGHT*>{a, b, c, e}));
  EXPECT_EQ(ov_first_light(folder), b);
  EXPECT_EQ(ov_first_light(nullptr), nullptr);
  EXPECT_EQ(ov_first_light_below(nested_empty), nullptr);

  EXPECT_EQ(ov_light_in_folder(folder, c), 1);
  EXPECT_EQ(ov_light_in_folder(folder, b), 1);
  EXPECT_EQ(ov_light_in_folder(folder, a), 0);
  // Only real lights count as being in a folder, at any depth. A nested folder gives 0, and so
  // does a light asked about itself.
  EXPECT_EQ(ov_light_in_folder(folder, inner), 0);
  EXPECT_EQ(ov_light_in_folder(a, a), 0);
  ov_lights_free_ex(head, 1);
}

TEST(LightIntegrals, SphereIntegral) {
  const struct {
    const char* what;
    OV3_SPHERE_FN f;
    double expected;
  } cases[] = {
      {"one", [](void*, double, double) { return 1.0; }, 4 * kPi},
      {"upper half", [](void*, double, double v) { return v > 0 ? 1.0 : 0.0; }, 2 * kPi},
      {"east half", [](void*, double u, double) { return u > 0 ? 1.0 : 0.0; }, 2 * kPi},
  };
  // A constant 1 integrates to the full solid angle of 4π, and each half to 2π. The half functions
  // jump at zero, so uneven sampling around that edge would break the tolerance. The callbacks
  // ignore their context pointer, so null is enough.
  for (const auto& c : cases) EXPECT_NEAR(get_distribution_factor(256, c.f, nullptr), c.expected, 1e-4) << c.what;
}
