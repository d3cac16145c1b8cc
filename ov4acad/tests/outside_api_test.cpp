// The interface other modules bind by name: operations found by their exact names, object data built
// with the caller's own list builder, the panorama defaults at their byte offsets, the raytrace
// refusal, layer materials through both text forms, and the drawing's units.
#include "acad_test_util.h"
#include "acdocman.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/outside_api.h"
#include "ov4acad/settings_store.h"
#include "ov3/memory.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Counts calls made through kCallerOps. It is a global because a plain C callback carries no
// context, so SetUp and the object data test set it back to 0 before counting.
int g_built = 0;

// The caller's operations: the module's own, with a list builder that counts its calls.
resbuf* counting_build_list(int type, ...) {
  ++g_built;
  va_list ap;
  va_start(ap, type);
  // A dummy node on the stack lets the first real node be linked like the others. Only head.rbnext
  // leaves the function, so an empty argument list returns null.
  resbuf head{};
  resbuf* tail = &head;
  // Arguments are (code, value) pairs ending at RTNONE or 0. Each value must be read with the type
  // its code implies, or the next code is read from the wrong place. Shorts are read as int
  // because variadic arguments are promoted.
  for (int t = type; t != RTNONE && t != 0; t = va_arg(ap, int)) {
    resbuf* r = nullptr;
    switch (acdbGroupCodeToType(t)) {
      case RTSHORT: r = acutBuildList(t, short(va_arg(ap, int)), RTNONE); break;
      case RTREAL: r = acutBuildList(t, va_arg(ap, double), RTNONE); break;
      case RT3DPOINT: r = acutBuildList(t, va_arg(ap, const double*), RTNONE); break;
      case RTSTR: r = acutBuildList(t, va_arg(ap, const ACHAR*), RTNONE); break;
      default: {
        const ads_binary* b = va_arg(ap, const ads_binary*);
        r = acutBuildList(t, b, RTNONE);
      }
    }
    // Each acutBuildList call above makes a single node, and adding it at the tail keeps the order
    // of the arguments.
    tail = tail->rbnext = r;
  }
  va_end(ap);
  return head.rbnext;
}
// Passed as an integer in the first argument of ovacad_api_dispatch. The counting builder still
// makes its nodes with acutBuildList, so the tests can release a result with acutRelRb.
const ac_rb_ops kCallerOps = {counting_build_list, acutNewRb, acutRelRb, acad_malloc};

// Gives each test a new drawing with one render document, in units kind 0 at scale 1.0.
class OutsideApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov4::reset_host_parts();
    // AutoCAD accepts extended data only under a registered application name.
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    // The drawing's first reading into the document is done before the test sets its fields.
    enter_ov();
    leave_ov();
    ASSERT_TRUE(ac_set_document_units(doc, 0, 1.0));
    g_built = 0;
  }
  void TearDown() override {
    // The raytrace test replaces a host callback, so the callbacks are put back before the next
    // test.
    ov4::reset_host_parts();
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // A box left in the log would break a later test that expects exactly one.
    ovw::msgbox_clear();
  }
  // The chain as (group value) lines; 1004 chunks joined into one text.
  static std::vector<std::string> lines(const resbuf* r) {
    std::vector<std::string> out;
    for (; r; r = r->rbnext) {
      std::string v;
      switch (acdbGroupCodeToType(r->restype)) {
        case RTSHORT: v = std::to_string(r->resval.rint); break;
        // std::to_string prints six decimals, which is why 0.5 is expected as "0.500000".
        case RTREAL: v = std::to_string(r->resval.rreal); break;
        case RT3DPOINT:
          v = std::to_string(r->resval.rpoint[0]) + "," + std::to_string(r->resval.rpoint[1]) + "," +
              std::to_string(r->resval.rpoint[2]);
          break;
        case RTSTR: v = s8(r->resval.rstring); break;
        default: {
          // The joined text belongs to the caller and is released with ov_free. The loop after it
          // stops on the last chunk, so a run of chunks gives one line.
          WCHAR* text = ac_xd_join_chunks(r);
          v = "chunks:" + s8(text);
          ov_free(text);
          while (r->rbnext && r->rbnext->restype == 1004) r = r->rbnext;
        }
      }
      out.push_back(std::to_string(r->restype) + " " + v);
    }
    return out;
  }
  // The stored unit factor (key 1002) of the drawing's settings.
  static double stored_factor() {
    resbuf* info = ac_get_info_block();
    // No test expects -1, so a factor that was not read cannot pass for a stored one.
    double f = -1;
    ac_xd_get_real(1002, info, &f, -1);
    acutRelRb(info);
    return f;
  }
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(OutsideApi, NamesAreMatchedExactly) {
  ac_api_version v{7, 0, 0, 0};
  // The result tells three cases apart: -1 when no operation has that name, 0 when one was found
  // but refused or did not run, 1 when it was carried out.
  for (const char* name : {"GET_VERSION", "Get_Version", "get_version ", "", "material_library"})
    EXPECT_EQ(ovacad_api_dispatch(0, name, &v), -1) << name;
  EXPECT_EQ(ovacad_api_dispatch(0, nullptr, &v), -1);
  ASSERT_EQ(ovacad_api_dispatch(0, "get_version", &v), 1);
  // The 7 put in beforehand must survive, so the call leaves this field alone.
  EXPECT_EQ(v.unused, 7);
  EXPECT_EQ(v.major, ov4::module_version()[0]);
  EXPECT_EQ(v.build, ov4::module_version()[2]);
}

TEST_F(OutsideApi, ObjectDataIsBuiltWithTheCallersBuilderFromTheFlagsAsked) {
  ac_api_object_xdata_W w{};
  ASSERT_EQ(ovacad_api_dispatch(intptr_t(&kCallerOps), "get_object_xdata_W", &w), 1);
  // With no flags set, only the application name is written.
  EXPECT_EQ(lines(w.result), (std::vector<std::string>{"1001 Orvista3"}));
  EXPECT_EQ(g_built, 1);
  acutRelRb(w.result);

  // Object flags: 8 wins over 0x10; 4 adds 0x80.
  const struct {
    int flags, object_flags;
  } cases[] = {{0x8 | 0x10, 4}, {0x10, 1}, {0x4 | 0x10, 0x81}, {0x4, 0x80}};
  for (const auto& c : cases) {
    w.flags = c.flags;
    ovacad_api_dispatch(intptr_t(&kCallerOps), "get_object_xdata_W", &w);
    // The flags are printed in decimal: 0x4 | 0x10 gives 1 + 0x80 = 0x81, so the last line is
    // "1070 129".
    EXPECT_EQ(lines(w.result), (std::vector<std::string>{"1001 Orvista3", "1070 3000", "1070 " + std::to_string(c.object_flags)}))
        << c.flags;
    acutRelRb(w.result);
  }

  // A named material of 300 characters comes back in chunks, then the mapping.
  w.flags = 0x1 | 0x2;
  w.assignment = 3;
  const std::u16string material(300, u'm');
  lstrcpyW(w.material, material.c_str());
  lstrcpyW(w.library, u"Walls");
  w.mapping_type = 2;
  w.mapping_z_axis[2] = 1;
  w.mapping_rotation = 0.5;
  w.mapping_scale[0] = w.mapping_scale[1] = w.mapping_scale[2] = 2;
  g_built = 0;
  ovacad_api_dispatch(intptr_t(&kCallerOps), "get_object_xdata_W", &w);
  // A 1070 code announces the value after it, and each name sits in its own 1002 braces. The 1011
  // point is zero because the test sets nothing for it.
  EXPECT_EQ(lines(w.result),
            (std::vector<std::string>{"1001 Orvista3", "1070 3010", "1070 3", "1002 {", "1070 3012",
                                      "1004 chunks:" + s8(material.c_str()), "1002 }", "1002 {", "1070 3011",
                                      "1004 chunks:Walls", "1002 }", "1070 3050", "1070 2", "1070 3051",
                                      "1013 0.000000,0.000000,1.000000", "1070 3052", "1011 0.000000,0.000000,0.000000",
                                      "1070 3053", "1010 2.000000,2.000000,2.000000", "1070 3054", "1040 0.500000"}));
  int chunks = 0;
  // Counted on the raw chain because lines() merges chunks. 600 bytes make four chunks of 126 and
  // one of 96, and "Walls" adds the sixth.
  for (const resbuf* r = w.result; r; r = r->rbnext) chunks += r->restype == 1004;
  EXPECT_EQ(chunks, 6) << "600 bytes of the name in 126-byte chunks, one for the library";
  EXPECT_GT(g_built, 6);
  acutRelRb(w.result);

  // The 8-bit form converts its names through the code page.
  ac_api_object_xdata_A a{};
  a.flags = 0x1;
  a.assignment = 3;
  std::strcpy(a.material, "Caf\xe9");
  std::strcpy(a.library, "Lib");
  ASSERT_EQ(ovacad_api_dispatch(intptr_t(&kCallerOps), "get_object_xdata_A", &a), 1);
  // Index 5 is the material text, after the application name, 3010, its value, the brace and 3012.
  // Byte E9 becomes U+00E9, shown here as UTF-8 C3 A9.
  EXPECT_EQ(lines(a.result)[5], "1004 chunks:Caf\xc3\xa9");
  acutRelRb(a.result);
}

TEST_F(OutsideApi, PanoramaDefaultsSitAtTheirOffsets) {
  // The 0xAB fill exposes any byte the call does not write, since the gaps between fields are
  // expected to be zero.
  std::vector<uint8_t> record(AC_PANORAMA_SETTINGS_BYTES, 0xAB);
  ASSERT_EQ(ovacad_api_dispatch(0, "get_spherical_panorama_defaults", record.data()), 1);
  std::vector<uint8_t> expected(AC_PANORAMA_SETTINGS_BYTES, 0);
  // The argument's type sets how many bytes are written, so the int32_t casts and f suffixes below
  // matter: 0.1f fills four bytes, 0.5 eight.
  auto put = [&](size_t at, auto v) { std::memcpy(&expected[at], &v, sizeof v); };
  put(260, int32_t(5));
  put(288, 1.0);
  put(312, 2 * M_PI);
  put(320, M_PI);
  put(328, 30.0);
  put(336, int32_t(1400));
  put(340, int32_t(700));
  put(348, int32_t(2));
  put(352, 0.1f);
  put(356, int32_t(3));
  put(360, int32_t(3));
  put(368, 3.0);
  put(376, 3.5f);
  put(380, 1.0f);
  put(392, 0.5);
  put(400, 0.8);
  put(408, int32_t(2));
  EXPECT_EQ(record, expected);
  // Without the panorama session nothing runs.
  EXPECT_EQ(ovacad_api_dispatch(0, "get_spherical_panorama_settings", record.data()), 0);
}

TEST_F(OutsideApi, RaytraceOfTheRadiosityMethodWithoutASolutionIsRefused) {
  ov4test::HostStrings strings;
  ASSERT_TRUE(strings.load());
  static int ran;
  ran = 0;
  // The comma expression counts the run and then returns 1, which the dispatcher passes on.
  ov4::host_parts().run_raytrace_request = [](void*) { return ++ran, 1; };
  doc->render_method = 1;
  EXPECT_EQ(ovacad_api_dispatch(0, "raytrace", nullptr), 0);
  EXPECT_EQ(ran, 0);
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(2600)) + u"\n" + ac_text(2601));
  EXPECT_EQ(boxes[0].caption, ac_text(2602));
  // The mask keeps only the icon bits of the message box type.
  EXPECT_EQ(boxes[0].type & 0xF0, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes[0].owner, adsw_acadMainWnd());
  // With this flag and the step set, the same method is let through. Method 0 below runs even with
  // the flags cleared, which makes two runs in all.
  doc->flags |= 0x10;
  doc->radiosity_step = 1;
  EXPECT_EQ(ovacad_api_dispatch(0, "raytrace", nullptr), 1);
  doc->render_method = 0;
  doc->flags = 0;
  EXPECT_EQ(ovacad_api_dispatch(0, "raytrace", nullptr), 1);
  EXPECT_EQ(ran, 2);
}

TEST_F(OutsideApi, LayerMaterialsThroughBothTextForms) {
  resbuf* layer = acutBuildList(RTDXF0, u"LAYER", 2, u"Caf\u00e9", 70, 0, 62, 7, 6, u"Continuous", RTNONE);
  ASSERT_EQ(acdbEntMake(layer), RTNORM);
  acutRelRb(layer);
  ac_api_layer_material_W w{};
  lstrcpyW(w.layer, u"Caf\u00e9");
  lstrcpyW(w.material, u"Brick \u00e9");
  lstrcpyW(w.library, u"Walls");
  ASSERT_EQ(ovacad_api_dispatch(0, "set_layer_material_W", &w), 1);
  ac_api_layer_material_A a{};
  std::strcpy(a.layer, "Caf\xe9");
  ASSERT_EQ(ovacad_api_dispatch(0, "get_layer_material_A", &a), 1);
  EXPECT_STREQ(a.material, "Brick \xe9");
  EXPECT_STREQ(a.library, "Walls");
  std::strcpy(a.material, "Plaster");
  // The struct still holds the layer and library from the call before, so only the material
  // changes.
  ASSERT_EQ(ovacad_api_dispatch(0, "set_layer_material_A", &a), 1);
  ac_api_layer_material_W back{};
  lstrcpyW(back.layer, u"Caf\u00e9");
  ASSERT_EQ(ovacad_api_dispatch(0, "get_layer_material_W", &back), 1);
  EXPECT_EQ(std::u16string(back.material), u"Plaster");
  // An unknown layer gives empty names, still 1.
  lstrcpyW(back.layer, u"None");
  ASSERT_EQ(ovacad_api_dispatch(0, "get_layer_material_W", &back), 1);
  // The struct held "Plaster" before this call, so the empty name shows that the old text was
  // cleared.
  EXPECT_EQ(back.material[0], 0);
}

TEST_F(OutsideApi, ScaleStoresOnlyKnownUnitKinds) {
  ASSERT_EQ(ac_store_doc(doc), 1);
  ASSERT_EQ(stored_factor(), 1.0);
  // -1 keeps the units and stores what the document holds.
  ov4::doc_settings(doc)->unit_factor = 3.0;
  EXPECT_EQ(ovacad_api_set_scale(-1, 2.0), 1);
  EXPECT_EQ(doc->units, 0);
  // The 3.0 comes from the document; the 2.0 passed with -1 is ignored.
  EXPECT_EQ(stored_factor(), 3.0);
  // A kind outside the table changes and stores nothing.
  ov4::doc_settings(doc)->unit_factor = 4.0;
  // -2 shows that -1 is the only negative kind accepted. The 4.0 set above must not reach the
  // drawing, which keeps 3.0.
  for (int kind : {5, 7, -2}) {
    EXPECT_EQ(ovacad_api_set_scale(kind, 1.0), 0) << kind;
    EXPECT_EQ(doc->units, 0);
    EXPECT_EQ(stored_factor(), 3.0);
  }
  // Millimetres at a user scale of 2.
  EXPECT_EQ(ovacad_api_set_scale(1, 2.0), 1);
  EXPECT_EQ(doc->units, 1);
  // A millimetre is 0.001 m, times 2 gives 0.002, and its inverse is 500. The drawing stores the
  // user scale 2.0 itself, not the product.
  EXPECT_DOUBLE_EQ(doc->scale, 0.002);
  EXPECT_DOUBLE_EQ(doc->inverse_scale, 500);
  EXPECT_EQ(stored_factor(), 2.0);
}

}  // namespace
