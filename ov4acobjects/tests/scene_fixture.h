#pragma once
// Drawings open in the CAD stand-in, each with the render document the render host gives every
// drawing it loads, and the scene-object toolkit started over them, as the UI plug-in starts it.
#include "acad_test_util.h"
#include "acdocman.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acobjects/document.h"
#include "ov4acobjects/toolkit.h"

#include <win32/clock.h>

#include <gtest/gtest.h>

#include <string>

namespace scenetest {

inline std::string sample_drawing(const char* name) { return std::string(OV_SAMPLE_DRAWINGS) + "/" + name; }
inline intptr_t key_of(AcApDocument* drawing) { return reinterpret_cast<intptr_t>(drawing); }

class SceneObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ov4::reset_host_parts();
    // The load's one-second pause advances the stand-in's clock rather than waiting.
    ovw::clock_set_test_mode(true);
    ASSERT_TRUE(strings_.load());
  }
  void TearDown() override {
    delete toolkit;
    toolkit = nullptr;
    ov4::clear_documents();
    ov4::reset_host_parts();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // Opens the drawing (a new one for an empty path) and gives it its render document.
  AcApDocument* open(const std::string& dxf = "") {
    const Acad::ErrorStatus es = dxf.empty() ? acDocManagerPtr()->appContextNewDocument(nullptr)
                                             : acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(dxf).c_str());
    EXPECT_EQ(es, Acad::eOk) << dxf;
    EXPECT_NE(ov4::add_render_document(first_), nullptr);
    first_ = false;
    return curDoc();
  }
  // Starts the toolkit (the given one, else a plain one).
  COv4AcToolkit* start(COv4AcToolkit* t = nullptr) {
    toolkit = t ? t : new COv4AcToolkit();
    toolkit->AcInit();
    return toolkit;
  }
  // A new drawing, open, with its scene document (the toolkit started when it was not).
  COv4AcDoc* new_drawing_document() {
    open();
    if (!toolkit) start();
    COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
    EXPECT_NE(doc, nullptr);
    return doc;
  }
  // A new insert of the block (made on first use: one line from the origin along x) at the point,
  // its extrusion the given direction (null: up); its id.
  static AcDbObjectId block_insert(const WCHAR* block, const double at[3], const double* extrusion = nullptr) {
    ads_name rec;
    if (acdbTblObjName(u"BLOCK", block, rec) != RTNORM) {
      const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
      for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, block, 70, 0, 10, o, RTNONE),
                           acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, x, RTNONE),
                           acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
        EXPECT_EQ(acdbEntMake(part), RTNORM);
        acutRelRb(part);
      }
    }
    const double up[3] = {0, 0, 1};
    resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, block, 10, at, 210, extrusion ? extrusion : up, RTNONE);
    EXPECT_EQ(acdbEntMake(ins), RTNORM);
    acutRelRb(ins);
    return acadtest::last_entity_id();
  }
  // The shipped drawing, open, with its scene document and its model loaded.
  COv4AcDoc* loaded_box() {
    open(sample_drawing("box-on-floor.dxf"));
    if (!toolkit) start();
    COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
    EXPECT_NE(doc, nullptr);
    if (doc) EXPECT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
    return doc;
  }

  COv4AcToolkit* toolkit = nullptr;

 private:
  ov4test::HostStrings strings_;
  bool first_ = true;
};

}  // namespace scenetest
