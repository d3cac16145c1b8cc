// The property interface by codes over a drawing of the CAD stand-in with the application
// started: document codes with their conversions, inverted flags and the scale question, entity
// codes through cached wrappers (object properties, lights), the not-applicable answers, the
// cache emptied by a pick-first change and by a drawing switch, and the library pairs.
#include <browser2/OV4API.h>
#include <browser2/OV4Exports.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4SkyDome.h>

#include <ov4acobjects/object_properties.h>

#include "lisp_test_support.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr long kOk = 0, kFalse = 1, kFail = long(int32_t(0x80004005));

class PropertyApi : public ov4lisp::PlugInDrawing {
 protected:
  // A block reference of the drawing made a light of the kind and geometry.
  AcDbObjectId light(COV4Doc* doc, int type, int geometry, const WCHAR* name) {
    if (resbuf* found = acdbTblSearch(u"BLOCK", u"LAMP", 0)) {
      acutRelRb(found);
    } else {
      const double o[3] = {0, 0, 0}, b[3] = {1, 0, 0};
      make(acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, o, RTNONE));
      make(acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, b, RTNONE));
      make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE));
    }
    const double at[3] = {2, 3, 1};
    make(acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, at, RTNONE));
    ads_name last;
    EXPECT_EQ(acdbEntLast(last), RTNORM);
    AcDbObjectId id;
    EXPECT_EQ(acdbGetObjectId(id, last), Acad::eOk);
    COV4Light l(doc);
    l.SetType(type);
    if (geometry) l.SetGeometry(geometry);
    l.SetName(name);
    EXPECT_EQ(l.Tag(&id, 1), 1);
    return id;
  }
  static void make(resbuf* list) {
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // The model's first entity.
  static AcDbObjectId first_entity() {
    ads_name e;
    EXPECT_EQ(acdbEntNext(nullptr, e), RTNORM);
    AcDbObjectId id;
    EXPECT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    return id;
  }
  static std::string entity_data(AcDbObjectId id) {
    ads_name e;
    acdbGetAdsName(e, id);
    resbuf* app = acutBuildList(RTSTR, u"*", RTNONE);
    resbuf* data = acdbEntGetX(e, app);
    acutRelRb(app);
    const std::string printed = ov4lisp::print(data);
    acutRelRb(data);
    return printed;
  }
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    if (HasFatalFailure()) return;
    owned_ = std::make_unique<COV4API>();  // a sink of the running application's events
    api = owned_.get();
  }
  void TearDown() override {
    owned_.reset();
    ov4lisp::PlugInDrawing::TearDown();
  }
  COV4API* api = nullptr;

 private:
  std::unique_ptr<COV4API> owned_;
};

}  // namespace

// Inverted raytrace flags read back what was written; heights convert between drawing units and
// metres; codes outside the table and the string overloads fail.
TEST_F(PropertyApi, DocumentCodesConvertAndInvert) {
  ASSERT_EQ(api->SetDocumentProperty(1325, 3), kOk);
  ASSERT_EQ(api->SetDocumentProperty(1300, 1), kOk);
  view->GetCurrentRaytraceSettings();
  EXPECT_EQ(view->RaytraceFlags() & 0x10, 0);
  int flag = -1;
  EXPECT_EQ(api->GetDocumentProperty(1300, flag), kOk);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(api->SetDocumentProperty(1300, 0), kOk);
  EXPECT_EQ(api->GetDocumentProperty(1300, flag), kOk);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(api->SetDocumentProperty(1325, 2), kOk);
  EXPECT_EQ(api->GetDocumentProperty(1300, flag), kFalse);

  ASSERT_EQ(api->SetDocumentProperty(1001, 1), kOk);  // millimetres
  ASSERT_EQ(api->SetDocumentProperty(1002, 1.0), kOk);
  ASSERT_EQ(api->SetDocumentProperty(1021, 2.0), kOk);
  EXPECT_NEAR(rdoc->LightInsertHeight(), 0.002, 1e-12);
  double height = 0;
  EXPECT_EQ(api->GetDocumentProperty(1021, height), kOk);
  EXPECT_NEAR(height, 2.0, 1e-9);

  int i = 7;
  double d = 7;
  WCHAR* text = nullptr;
  EXPECT_EQ(api->GetDocumentProperty(1999, i), kFail);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(api->SetDocumentProperty(1999, 1.0), kFail);
  EXPECT_EQ(api->GetDocumentProperty(1001, d), kFail);
  EXPECT_EQ(api->GetDocumentProperty(1001, text), kFail);
  EXPECT_EQ(api->SetDocumentProperty(1001, u"1"), kFail);
}

// With the model loaded a new scale is asked for: No keeps it (and still answers S_OK), Yes
// stores it; without a loaded model nobody is asked.
TEST_F(PropertyApi, ScaleChangesAskWhileTheModelIsLoaded) {
  ASSERT_EQ(api->SetDocumentProperty(1002, 1.0), kOk);
  view->m_modelLoaded = 1;
  g_pOV4->SetLoadWithoutUI(FALSE);  // the question is a message box, not a line
  ovw::script_message_box(IDNO);
  EXPECT_EQ(api->SetDocumentProperty(1002, 2.5), kOk);
  EXPECT_EQ(rdoc->ScaleMultiplier(), 1.0);
  ovw::script_message_box(IDYES);
  EXPECT_EQ(api->SetDocumentProperty(1002, 2.5), kOk);
  EXPECT_EQ(rdoc->ScaleMultiplier(), 2.5);
  view->m_modelLoaded = 0;
  ovw::script_message_box(IDNO);  // would keep the value if anybody asked
  EXPECT_EQ(api->SetDocumentProperty(1002, 4.0), kOk);
  EXPECT_EQ(rdoc->ScaleMultiplier(), 4.0);
}

// The break angle's mode and angle, the three-way flag and a code the interface does not serve,
// which changes nothing in the entity.
TEST_F(PropertyApi, ObjectPropertiesCodes) {
  const AcDbObjectId id = first_entity();
  ASSERT_EQ(api->SetObjectProperty(id, 3022, 2), kOk);
  COv4AcObjectProperties stored;
  AcDbObjectId copy = id;
  ASSERT_GE(stored.Load(&copy), 1);
  EXPECT_DOUBLE_EQ(stored.BreakAngle(), 0.707106781);
  int mode = -1;
  EXPECT_EQ(api->GetObjectProperty(id, 3022, mode), kOk);
  EXPECT_EQ(mode, 2);
  double angle = 0;
  EXPECT_EQ(api->GetObjectProperty(id, 3021, angle), kOk);
  EXPECT_NEAR(angle, std::numbers::pi / 4, 1e-8);
  ASSERT_EQ(api->SetObjectProperty(id, 3022, 1), kOk);
  EXPECT_EQ(api->GetObjectProperty(id, 3021, angle), kFalse);

  int three = -1;
  ASSERT_EQ(api->SetObjectProperty(id, 3043, 1), kOk);
  EXPECT_EQ(api->GetObjectProperty(id, 3043, three), kOk);
  EXPECT_EQ(three, 1);
  ASSERT_EQ(api->SetObjectProperty(id, 3043, 0), kOk);
  EXPECT_EQ(api->GetObjectProperty(id, 3043, three), kOk);
  EXPECT_EQ(three, 0);

  const std::string before = entity_data(id);
  EXPECT_EQ(api->SetObjectProperty(id, 3099, 1), kFail);
  EXPECT_EQ(entity_data(id), before);
  WCHAR* text = nullptr;
  EXPECT_EQ(api->GetObjectProperty(id, 4130, text), kFail);
  EXPECT_EQ(text, nullptr);
}

// Sizes that the light's geometry lacks do not apply; dome codes leave any other light as it is;
// an entity that is no light fails, and keeps failing from the cache.
TEST_F(PropertyApi, LightCodesFollowTypeAndGeometry) {
  const AcDbObjectId area = light(rdoc, 1, 2, u"Panel");
  double radius = 9;
  EXPECT_EQ(api->GetObjectProperty(area, 2004, radius), kFalse);
  EXPECT_EQ(radius, 0.0);
  int horizontal = 9;
  EXPECT_EQ(api->GetObjectProperty(area, 2040, horizontal), kFalse);
  EXPECT_EQ(api->SetObjectProperty(area, 2040, 12), kFail);
  COV4Light back(rdoc);
  AcDbObjectId copy = area;
  ASSERT_EQ(back.Load(&copy), 1);
  EXPECT_EQ(back.SkyDome(), nullptr);

  WCHAR* name = nullptr;
  ASSERT_EQ(api->GetObjectProperty(area, 2001, name), kOk);
  EXPECT_EQ(std::u16string(name), u"Panel");
  acutDelString(name);
  ASSERT_EQ(api->SetObjectProperty(area, 2001, u"Ceiling"), kOk);
  COV4Light renamed(rdoc);
  ASSERT_EQ(renamed.Load(&copy), 1);
  WCHAR text[256] = {};
  renamed.Name(text);
  EXPECT_EQ(std::u16string(text), u"Ceiling");

  const AcDbObjectId line = first_entity();
  int on = 0;
  EXPECT_EQ(api->GetObjectProperty(line, 2002, on), kFail);
  EXPECT_EQ(api->GetObjectProperty(line, 2002, on), kFail);
}

// A wrapper stays cached until the pick-first set changes: a change made behind the interface's
// back shows after that, not before.
TEST_F(PropertyApi, APickFirstChangeReloadsTheWrapper) {
  const AcDbObjectId id = light(rdoc, 1, 1, u"Lamp");
  int on = -1;
  ASSERT_EQ(api->GetObjectProperty(id, 2002, on), kOk);
  const int was = on;
  {
    COV4Light other(rdoc);
    AcDbObjectId copy = id;
    ASSERT_EQ(other.Load(&copy), 1);
    other.SetOn(!was);
    ASSERT_EQ(other.Store(&copy), 1);
  }
  api->OnPickfirstModified();
  EXPECT_EQ(api->GetObjectProperty(id, 2002, on), kOk);
  EXPECT_EQ(on, !was);
}

// Two drawings whose lights share a handle: each drawing's value stays its own, whichever drawing
// was current when the wrapper was first loaded.
TEST_F(PropertyApi, LightsOfTwoDrawingsWithOneHandleStayApart) {
  const AcDbObjectId a = light(rdoc, 1, 1, u"A");
  AcApDocument* first = drawing;
  AcApDocument* second = open(scenetest::sample_drawing("box-on-floor.dxf"));
  g_pOV4->GetDocumentManager()->MarkDocumentInitialized(second);
  COV4Doc* secondDoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(second);
  ASSERT_NE(secondDoc, nullptr);
  const AcDbObjectId b = light(secondDoc, 1, 1, u"B");
  ASSERT_EQ(GetHandleString(a), GetHandleString(b));

  WCHAR* name = nullptr;
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(first), Acad::eOk);
  ASSERT_EQ(api->GetObjectProperty(a, 2001, name), kOk);
  acutDelString(name);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(second), Acad::eOk);
  ASSERT_EQ(api->SetObjectProperty(b, 2001, u"B2"), kOk);
  ASSERT_EQ(acDocManagerPtr()->setCurDocument(first), Acad::eOk);
  ASSERT_EQ(api->GetObjectProperty(a, 2001, name), kOk);
  EXPECT_EQ(std::u16string(name), u"A");
  acutDelString(name);
  WCHAR library[OV4API_PAIR_CHARS] = {}, fixture[OV4API_PAIR_CHARS] = {};
  EXPECT_FALSE(api->GetLightingData(second, b, library, fixture));  // no luminaire
  ASSERT_EQ(api->GetObjectProperty(a, 2001, name), kOk);
  EXPECT_EQ(std::u16string(name), u"A");
  acutDelString(name);
}

// The palette module binds the twelve functions by their decorated names and calls them on the
// shared object, the object as the first argument.
TEST_F(PropertyApi, TheTwelveFunctionsBindByTheirDecoratedNames) {
  for (const char* name :
       {"_ZN7COV4API19GetDocumentPropertyEiRi", "_ZN7COV4API19GetDocumentPropertyEiRd", "_ZN7COV4API19GetDocumentPropertyEiRPDs",
        "_ZN7COV4API19SetDocumentPropertyEii", "_ZN7COV4API19SetDocumentPropertyEid", "_ZN7COV4API19SetDocumentPropertyEiPKDs",
        "_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRi", "_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRd",
        "_ZN7COV4API17GetObjectPropertyE12AcDbObjectIdiRPDs", "_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdii",
        "_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdid", "_ZN7COV4API17SetObjectPropertyE12AcDbObjectIdiPKDs"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  using SetInt = long (*)(COV4API*, int, int);
  using GetInt = long (*)(COV4API*, int, int&);
  auto set = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "_ZN7COV4API19SetDocumentPropertyEii"));
  auto get = reinterpret_cast<GetInt>(dlsym(RTLD_DEFAULT, "_ZN7COV4API19GetDocumentPropertyEiRi"));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  ASSERT_NE(GetOV4API(), nullptr);
  EXPECT_EQ(set(GetOV4API(), 1304, 7), kOk);
  int bounces = 0;
  EXPECT_EQ(get(GetOV4API(), 1304, bounces), kOk);
  EXPECT_EQ(bounces, 7);
}
