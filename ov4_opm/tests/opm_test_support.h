#pragma once
// The palette's tests over the UI plug-in built into the test program: its texts named by their
// ids ("N1266" for the name 1266), a drawing the plug-in knows, the plug-in found under its module
// name, lights and lines, and the rows of a palette by name.
#include "OpmModule.h"
#include "OpmProperty.h"
#include "plugin_scene_fixture.h"

#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4Light.h>
#include <browser2/MyOv3Toolkit.h>

#include <acdocman.h>
#include <dynprops.h>
#include <win32/modules.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace opmtest {

// The category and name texts of the rows, named by their ids.
inline std::vector<std::pair<int, std::u16string>> texts() {
  std::vector<std::pair<int, std::u16string>> t{{14, u"Orvista"}};
  for (int id = 1000; id <= 1012; ++id) t.emplace_back(id, u"C" + utf8_to_utf16(std::to_string(id)));
  for (int id = 1100; id <= 1299; ++id) t.emplace_back(id, u"N" + utf8_to_utf16(std::to_string(id)));
  return t;
}
inline std::u16string N(int nameId) { return u"N" + utf8_to_utf16(std::to_string(nameId)); }

inline VARIANT i4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4, x.lVal = v;
  return x;
}
inline VARIANT r8(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8, x.dblVal = v;
  return x;
}

class PlugInPalette : public PlugInScene {
 protected:
  PlugInPalette() : PlugInScene(texts()) {}
  void SetUp() override {
    PlugInScene::SetUp();
    if (HasFatalFailure()) return;
    drawing = curDoc();
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    ASSERT_NE(g_pOV4->GetDocumentManager()->GetViewForDocument(drawing), nullptr);
    // The plug-in is this program: its module name finds it.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string exe = std::string(self, size_t(n));
    ovw::module_add_alias(u"ov4_ui18", (utf8_to_utf16(exe.substr(exe.rfind('/') + 1)) + u".exe").c_str());
    ASSERT_NE(OpmUiPlugIn(), nullptr);
  }
  void TearDown() override {
    palette.clear();
    if (g_pOV4) g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    ovw::module_add_alias(u"ov4_ui18", u"ov4_ui18.arx");
    PlugInScene::TearDown();
  }
  // A block reference of the drawing made a light of the kind and geometry.
  AcDbObjectId light(int type, int geometry) {
    const double at[3] = {2, 3, 1};
    AcDbObjectId id = block_insert(u"LAMP", at);
    COV4Light l(g_pOV4->GetToolkitObject()->SpecificAcadDoc(drawing));
    l.SetType(type);
    if (geometry) l.SetGeometry(geometry);
    l.SetName(u"Lamp");
    EXPECT_EQ(l.Tag(&id, 1), 1);
    return id;
  }
  AcDbObjectId line() {
    const double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
    make(acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, RTNONE));
    return acadtest::last_entity_id();
  }
  static void make(resbuf* list) {
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // The index of the n-th row of that name.
  size_t at(const std::u16string& name, int nth = 0) {
    for (size_t i = 0; i < palette.rows().size(); ++i)
      if (palette.rows()[i].name == name && nth-- == 0) return i;
    ADD_FAILURE() << utf16_to_utf8(name);
    return 0;
  }
  const AcOpmRow& row(const std::u16string& name, int nth = 0) { return palette.rows()[at(name, nth)]; }
  std::string printed_since(size_t before) { return utf16_to_utf8(curDoc()->transcript().substr(before)); }

  AcApDocument* drawing = nullptr;
  AcOpmPalette palette;
};

}  // namespace opmtest
