// Sun studies in the drawing: the first study makes the block, the layer and its insert; every key
// is stored with its item type, read back equal (also from a DXF another program reads and another
// CAD host files again), and a study whose insert lost its data reads the defaults, the ray-trace
// ones from the current document; the render windows reach them through host requests.
#include "light_drawing.h"
#include "ov4acad/sun_study.h"
#include "render_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace acadtest;

namespace {

class SunStudies : public ov4test::LightDrawing {
 protected:
  static ac_sun_study* new_record() { return static_cast<ac_sun_study*>(ov_calloc(1, sizeof(ac_sun_study))); }
  static void free_list(ac_sun_study* s) {
    while (s) {
      ac_sun_study* next = s->next;
      ov_free(s);
      s = next;
    }
  }
  // A study with a distinct value in every field.
  static ac_sun_study* filled(const char16_t* name, uint32_t compressor) {
    ac_sun_study* s = new_record();
    std::u16string(name).copy(s->name, 511);
    std::u16string(u"C:\\out\\frames").copy(s->base_file, 511);
    std::u16string(u"AVI").copy(s->output_kind, 511);
    std::u16string(u"JPG").copy(s->image_format, 511);
    s->flags = 6, s->kind = 2, s->sky_mode = 3, s->start = 100, s->end = 300, s->date = 45;
    s->frame_count = 24, s->time_step = 15, s->day_step = 7, s->fraction = 0.25f;
    s->frames_per_second = 25, s->compressor = compressor, s->video_quality = 7500;
    s->image_size[0] = 640, s->image_size[1] = 480, s->second_size[0] = 320, s->second_size[1] = 240;
    s->rt_flags = 0x1234, s->rt_quality = 4, s->rt_noise = 0.0625f, s->rt_focal_distance = 12.5f;
    s->rt_f_stop = 5.5f, s->rt_reflections = 6, s->rt_refractions = 9;
    s->exposure[0] = 1.25f, s->exposure[1] = 0.75f, s->exposure[2] = 0.5f;
    s->radiosity_steps = 250, s->colour_bleed = 0.375f;
    return s;
  }
  static void expect_same(const ac_sun_study* got, const ac_sun_study* want) {
    ASSERT_NE(got, nullptr);
    // Every field after the list link and the entity name.
    const size_t from = offsetof(ac_sun_study, name);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(got) + from, reinterpret_cast<const char*>(want) + from,
                          sizeof(ac_sun_study) - from),
              0)
        << s8(got->name);
    EXPECT_EQ(got->rt_f_stop, want->rt_f_stop);
    EXPECT_EQ(got->rt_focal_distance, want->rt_focal_distance);
    EXPECT_EQ(got->compressor, want->compressor);
  }
  static int count_of_inserts() {
    resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, u"OV3_SUN_STUDY", RTNONE);
    ads_name ss;
    int32_t n = 0;
    if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
      acedSSLength(ss, &n);
      acedSSFree(ss);
    }
    acutRelRb(filter);
    return n;
  }
};

TEST_F(SunStudies, StudiesAreKeptWithEveryKeyAndItsItemType) {
  EXPECT_EQ(ac_list_sun_studies(), nullptr);
  ads_name rec;
  EXPECT_NE(acdbTblObjName(u"BLOCK", u"OV3_SUN_STUDY", rec), RTNORM);

  ac_sun_study* first = filled(u"Winter day", 0x32337669);
  ac_sun_study* second = filled(u"A year", 0xC1D2E3F4);  // a code no 16-bit item could carry
  second->kind = 1, second->start = 420;
  ASSERT_EQ(ac_new_sun_study(first), 1);
  ASSERT_EQ(ac_new_sun_study(second), 1);
  EXPECT_EQ(acdbTblObjName(u"BLOCK", u"OV3_SUN_STUDY", rec), RTNORM);
  EXPECT_EQ(acdbTblObjName(u"LAYER", u"OV3_UTIL", rec), RTNORM);
  EXPECT_EQ(count_of_inserts(), 2);

  // The list runs from the last insert selected to the first.
  ac_sun_study* list = ac_list_sun_studies();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->next, nullptr);
  expect_same(list, second);
  expect_same(list->next, first);

  // An update rewrites the keys of that study's insert alone.
  list->frame_count = 48;
  std::u16string(u"A longer year").copy(list->name, 511);
  EXPECT_EQ(ac_update_sun_study(list), 1);
  ac_sun_study* again = ac_list_sun_studies();
  expect_same(again, list);
  expect_same(again->next, first);
  EXPECT_EQ(count_of_inserts(), 2);

  // Another program reads the block, the layer and each key with its item type.
  const std::string dxf = temp_path("sun_study.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string out = ezdxf_script("sun_study.py", dxf, &status);
  ASSERT_EQ(status, 0) << out;
  const std::string tail =
      "6005:1070=2 6006:1070=3 6007:1070=100 6008:1070=300 6009:1070=45 6010:1070=24 6011:1070=15 "
      "6012:1070=7 6013:1040=0.25 6020:1070=25 6021:1071=0x32337669 6022:1070=7500 6030:1010=640,480,0 "
      "6031:1010=320,240,0 6032:1070=4660 6033:1070=4 6034:1070=6 6035:1070=9 6036:1040=0.0625 6037:1040=5.5 "
      "6038:1040=12.5 6040:1040=1.25 6041:1040=0.75 6042:1040=0.5 6050:1070=250 6051:1040=0.375";
  EXPECT_NE(out.find("block True 1070=1000 1070=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("insert OV3_UTIL 6000:1070=6 6001:C:\\out\\frames 6002:JPG 6003:AVI 6004:Winter day " + tail + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("6021:1071=0xc1d2e3f4"), std::string::npos) << out;

  // Another CAD host opens that file with the render host loaded and files it again; the drawing
  // it wrote gives the same studies.
  const std::string dwg = temp_path("sun_study.dwg");
  const std::string said = run(std::string(CADHOST) + " --open " + dxf + " --load " + OV4_MODULE + " --save " + dwg, &status);
  ASSERT_EQ(status, 0) << said;
  {
    AcDbDatabase back(false, true);
    ASSERT_EQ(back.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(back.lastErrorMessage());
    AcDbDatabase* was = acdbHostApplicationServices()->workingDatabase();
    acdbHostApplicationServices()->setWorkingDatabase(&back);
    ac_sun_study* reread = ac_list_sun_studies();
    acdbHostApplicationServices()->setWorkingDatabase(was);
    ASSERT_NE(reread, nullptr);
    int seen = 0;
    for (ac_sun_study* s = reread; s; s = s->next, ++seen)
      expect_same(s, s->name == std::u16string(u"Winter day") ? first : again);
    EXPECT_EQ(seen, 2);
    free_list(reread);
  }
  free_list(again);
  free_list(list);
  ov_free(first);
  ov_free(second);
}

// The sun-study dialog reaches the drawing through host requests run on the CAD thread: 1101 stores
// a new study, 1102 rewrites it, 1100 answers the list head (a pointer, whole).
TEST_F(SunStudies, TheRequestsStoreRewriteAndListStudies) {
  ac_sun_study* spring = filled(u"Spring", 0x32337669);
  EXPECT_EQ(ac_host_request(1101, spring), 1);
  spring->frame_count = 12;
  EXPECT_EQ(ac_host_request(1102, spring), 1);
  ac_host_request(1100, nullptr);
  auto* listed = reinterpret_cast<ac_sun_study*>(ac_host_request_value());
  ASSERT_NE(listed, nullptr);
  expect_same(listed, spring);
  EXPECT_EQ(listed->next, nullptr);
  free_list(listed);
  ov_free(spring);
}

TEST_F(SunStudies, AStudyWithoutItsDataReadsTheDefaultsAndCannotBeUpdated) {
  const struct {
    int key;
    double value;
  } doc_values[] = {{1300, 10241}, {1325, 3},   {1304, 7},    {1305, 5},     {1320, 0.125}, {1326, 8},
                    {1327, 12.5},  {1060, 1.5}, {1061, 0.75}, {1308, 0.375}, {1206, 0.5}};
  for (const auto& v : doc_values) ov4::host_parts().set_doc_real(v.key, v.value);

  ads_name en;
  ASSERT_EQ(ac_make_sun_study_insert(en), 1);
  ac_sun_study* read = ac_list_sun_studies();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(ads_name_equal(read->entity, en));
  ac_sun_study want{};
  want.flags = 4, want.kind = 1, want.sky_mode = 1, want.start = 420, want.end = 840, want.date = 180;
  want.frame_count = 12, want.time_step = 60, want.day_step = 30, want.fraction = 0;
  want.frames_per_second = 15, want.compressor = 0x32337669, want.video_quality = 10000;
  want.image_size[0] = want.image_size[1] = want.second_size[0] = want.second_size[1] = -1;
  want.rt_flags = 10241, want.rt_quality = 3, want.rt_reflections = 7, want.rt_refractions = 5;
  want.rt_noise = 0.125f, want.rt_f_stop = 8, want.rt_focal_distance = 12.5f;
  want.exposure[0] = 1.5f, want.exposure[1] = 0.75f, want.exposure[2] = 0.375f;
  want.radiosity_steps = 100, want.colour_bleed = 0.5f;
  expect_same(read, &want);

  // Its insert erased: the update writes nothing and says so.
  ASSERT_EQ(acdbEntDel(en), RTNORM);
  EXPECT_EQ(ac_update_sun_study(read), 0);
  EXPECT_EQ(ac_list_sun_studies(), nullptr);
  free_list(read);
}

}  // namespace
