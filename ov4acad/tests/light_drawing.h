#pragma once
// A drawing the light code can work in: a new drawing with the applications the light keys live
// under, the byte-block class registered, the host's strings and an open core document made the
// host's own; and the small blocks and zones the light tests place and store.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/zones.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ov4test {

// What the scriptable user answers at the drawing editor's prompts.
inline void answer_point(double x, double y, double z) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Point;
  a.v[0] = x, a.v[1] = y, a.v[2] = z;
  ovw::script_cad_answer(a);
}
inline void answer_real(double v) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = v;
  ovw::script_cad_answer(a);
}

// The entities of the drawing's model space.
inline int entity_count() {
  int n = 0;
  ads_name e, next;
  if (acdbEntNext(nullptr, e) != RTNORM) return 0;
  do ++n;
  while (acdbEntNext(e, next) == RTNORM && (ads_name_set(next, e), true));
  return n;
}

// A point or vector as text, without negative zeros or the rounding noise of turned frames.
inline std::string v6(const double* v) {
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = std::fabs(v[i]) < 1e-12 ? 0.0 : v[i] + 0.0;
  return acadtest::p6(w);
}

// Bare light symbol names found in the symbols the build made (a file finder for the host).
inline int find_light_symbol(const WCHAR* name, WCHAR* path) {
  const std::string file = std::string(OV4AC_LIGHTS_DIR) + "/" + utf16_to_utf8(name);
  if (acadtest::read_file(file).empty()) return 0;
  const std::u16string w = acadtest::wpath(file);
  w.copy(path, MAX_PATH - 1);
  path[std::min<size_t>(w.size(), MAX_PATH - 1)] = 0;
  return 1;
}

class LightDrawing : public ::testing::Test {
 protected:
  // A fixture of its own calls this first and stops when it failed (HasFatalFailure).
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
    ac_register_binary_data_class();
    ASSERT_TRUE(strings.load());
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    doc->scale = doc->inverse_scale = 1;
    acad_set_ac_main_doc(doc);
  }
  // A fixture of its own undoes its own set-up first and calls this last.
  void TearDown() override {
    acad_set_ac_main_doc(nullptr);
    ov_close_document(doc);
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // The class registered here is this program's copy of it: a test that loads the module later
    // must find the name free for the module's own.
    deleteAcRxClass(COv3BinaryData::desc());
  }

  // The block `name`, a single line, made the first time it is asked for.
  static void define_block(const WCHAR* name) {
    if (ads_name rec; acdbTblObjName(u"BLOCK", name, rec) == RTNORM) return;
    static const double origin[3] = {0, 0, 0}, end[3] = {1, 0, 0};
    for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, origin, RTNONE),
                         acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, origin, 11, end, RTNONE),
                         acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
      ASSERT_EQ(acdbEntMake(part), RTNORM);
      acutRelRb(part);
    }
  }

  ov4test::HostStrings strings;
  _OV3_DOCUMENT* doc = nullptr;
};

// A zone as the zone list holds it (freed with the list), in front of `next`.
inline ac_zone* new_zone(const char16_t* name, int id, float dimmer, ac_zone* next = nullptr) {
  auto* z = static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone)));
  std::u16string(name).copy(z->name, 511);
  z->id = id;
  z->dimmer = dimmer;
  z->next = next;
  return z;
}

}  // namespace ov4test
