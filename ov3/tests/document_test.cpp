// The render document: defaults, wiping and closing.
#include <gtest/gtest.h>

#include <cmath>

#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/strings.h"

namespace {

// Follows a render document through its life: what opening sets up, what wiping resets and what it
// leaves, and how the unit setting decides whether it counts as metric. Each test opens a document
// of its own and closes it at the end, so no state passes from one to the next. The wipe test
// first changes both scene data and settings, so that a value left alone can be told from one that
// was reset.
TEST(Document, OpensWithItsDefaults) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->render_method, 0);
  // A new document has its three lists ready but empty: no block is chained in until an object is
  // asked for.
  for (_OV3_MEMORY_LIST* list : {doc->group_a.memory, doc->group_b.memory, doc->element_memory}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->block_size, 0x40000);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->first, nullptr);
  }
  EXPECT_EQ(doc->reflection_samples, 1);
  EXPECT_EQ(doc->refraction_samples, 1);
  EXPECT_FLOAT_EQ(doc->reflection_jitter, 0.0625f);
  EXPECT_FLOAT_EQ(doc->refraction_jitter, 0.0625f);
  EXPECT_DOUBLE_EQ(doc->unshot, 1.0);
  EXPECT_DOUBLE_EQ(doc->mesh_params[0], 0.6);
  EXPECT_DOUBLE_EQ(doc->mesh_params[3], 0.01);
  EXPECT_FLOAT_EQ(doc->radiosity_file_values[0], 1.1f);
  EXPECT_FLOAT_EQ(doc->daylight_tone[1], 1.0f);
  EXPECT_FLOAT_EQ(doc->simple_ambient_color[2], 1.0f);

  // The main environment is all zero but its brightness.
  EXPECT_FLOAT_EQ(doc->environment.brightness, 1.0f);
  EXPECT_EQ(doc->environment.color_mode, 0);
  EXPECT_EQ(doc->environment.cloud_seed, 0);

  // The reflected environment is no copy of the main one: its color_mode is 1 and its cloud_seed
  // 900, where the main one has 0 for both.
  const _OV3_ENVIRONMENT& r = doc->reflected_environment;
  EXPECT_FLOAT_EQ(r.brightness, 1.0f);
  EXPECT_EQ(r.color_mode, 1);
  EXPECT_EQ(r.image_projection, 2);
  // The angles are radians held as float, so the double constants are cast first and both sides
  // carry the same rounding.
  EXPECT_FLOAT_EQ(r.cylindrical_angles[0], static_cast<float>(M_PI / 4));
  EXPECT_FLOAT_EQ(r.cylindrical_angles[1], static_cast<float>(-M_PI / 4));
  EXPECT_FLOAT_EQ(r.spherical_angles[0], static_cast<float>(M_PI / 2));
  EXPECT_FLOAT_EQ(r.spherical_angles[3], static_cast<float>(2 * M_PI));
  EXPECT_EQ(r.cloud_flags, 2);
  EXPECT_EQ(r.cloud_seed, 900);
  EXPECT_EQ(r.cu_number, 300);
  EXPECT_FLOAT_EQ(r.cu_scale_variation, 0.5f);
  EXPECT_FLOAT_EQ(r.ci_density, 0.2f);
  EXPECT_EQ(r.luminance_blur_samples, 8);
  EXPECT_EQ(ov_close_document(doc), 1);
}

TEST(Document, WipeEmptiesTheSceneAndKeepsTheSettings) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  // Without an object in the lists, the zero allocation expected after the wipe would prove
  // nothing.
  ASSERT_NE(ov_new_object(doc->group_a.memory, 64), nullptr);
  ASSERT_NE(ov_new_object(doc->element_memory, 64), nullptr);
  doc->group_a.prim_count = 3;
  doc->group_b.counters[11] = 7;
  doc->element_counters[0] = 5;
  doc->area_a = 2.5;
  doc->radiosity_step = 4;
  // The names are heap copies, not literals, because the document owns them and the wipe disposes
  // of them.
  doc->ground_material = ov_dupestring(u"Grass");
  doc->ground_library = ov_dupestring(u"Outdoor.mlib");
  doc->current_view = 1;
  doc->environment.color_mode = 3;
  doc->env_flags = 0x8;

  // The second pass wipes a document that is already empty, so null names and empty lists must be
  // accepted and give the same result.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(ov_wipe_document(doc), 1);
    EXPECT_EQ(ov_mem_get_alloc(doc->group_a.memory), 0);
    EXPECT_EQ(ov_mem_get_alloc(doc->element_memory), 0);
    EXPECT_EQ(doc->group_a.prim_count, 0);
    EXPECT_EQ(doc->group_b.counters[11], 0);
    EXPECT_EQ(doc->element_counters[0], 0);
    EXPECT_EQ(doc->area_a, 0.0);
    EXPECT_EQ(doc->radiosity_step, 0);
    EXPECT_EQ(doc->ground_material, nullptr);
    EXPECT_EQ(doc->ground_library, nullptr);
    EXPECT_EQ(doc->current_view, 1);
    EXPECT_EQ(doc->environment.color_mode, 3);
    EXPECT_EQ(doc->env_flags, 0x8);
    // This 900 was set by opening, not by the test: the wipe keeps defaults as well as changed
    // settings.
    EXPECT_EQ(doc->reflected_environment.cloud_seed, 900);
  }
  // The emptied lists still hand out objects.
  EXPECT_NE(ov_new_object(doc->group_a.memory, 8), nullptr);
  ov_close_document(doc);
}

TEST(Document, Metric) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ASSERT_NE(doc, nullptr);
  // Metric is no simple threshold: units 3 and 4 give 0, while 5 gives 1 again.
  const struct {
    int units;
    int metric;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 1}};
  for (const auto& c : cases) {
    doc->units = c.units;
    EXPECT_EQ(ov_is_doc_metric(doc), c.metric) << c.units;
  }
  ov_close_document(doc);
}

}  // namespace
