// The render host's AutoLISP functions as a script calls them: keyed values on entities and on the
// settings block (every key of the table, through DXF to ezdxf), the error report and its symbols,
// the render camera, tags, layer and colour materials, the switches, scheme files, and decals as
// lists.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "host_strings.h"
#include "keyed_entries.h"
#include "lisp_decals.h"
#include "lisp_functions.h"
#include "ov3/colour.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "settings_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

const double kOrigin[3] = {0, 0, 0};

struct Fn {
  const char16_t* name;
  ov4::ads_handler handler;
};
const Fn kFns[] = {
    {u"OV3_SETENT", ov4::ads_ov3_setent},
    {u"OV3_GETENT", ov4::ads_ov3_getent},
    {u"OV3_SETVAR", ov4::ads_ov3_setvar},
    {u"OV3_GETVAR", ov4::ads_ov3_getvar},
    {u"OV3_SETVIEW", ov4::ads_ov3_setview},
    {u"OV3_GETVIEW", ov4::ads_ov3_getview},
    {u"OV3_SETDECALS", ov4::ads_ov3_setdecals},
    {u"OV3_GETDECALS", ov4::ads_ov3_getdecals},
    {u"OV3_SET_LAYERMAT", ov4::ads_ov3_set_layermat},
    {u"OV3_GET_LAYERMAT", ov4::ads_ov3_get_layermat},
    {u"OV3_SETCOLOR", ov4::ads_ov3_setcolor},
    {u"OV3_GETCOLOR", ov4::ads_ov3_getcolor},
    {u"OV3_TAGLIGHT", ov4::ads_ov3_taglight},
    {u"OV3_TAGPLANT", ov4::ads_ov3_tagplant},
    {u"OV3_FORCE_RELOAD", ov4::ads_ov3_force_reload},
    {u"OV3_LOADSCHEME", ov4::ads_ov3_loadscheme},
    {u"OV3_SAVESCHEME", ov4::ads_ov3_savescheme},
    {u"OV3_LOCK_TONEOP", ov4::ads_ov3_lock_toneop},
    {u"OV3_IGNORE_CHANGES", ov4::ads_ov3_ignore_changes},
    {u"OV3_METHOD", ov4::ads_ov3_method},
    {u"OV3_GAMMA", ov4::ads_ov3_gamma},
    {u"OV3_FRAME", ov4::ads_ov3_frame},
    {u"TONEOP", ov4::ads_toneop},
    {u"OV3_OV2CONVERT", ov4::ads_ov3_ov2convert},
};
constexpr int kFirstCode = 9101;

using Rb = std::unique_ptr<resbuf, int (*)(resbuf*)>;

// A drawing with its render document and settings block, a line and an insert, the host's
// strings, and the functions defined as the render host defines them.
class LispFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ac_read_doc(doc, 0);  // makes the settings block
    for (int i = 0; i < int(std::size(kFns)); ++i) {
      ASSERT_EQ(acedDefun(kFns[i].name, kFirstCode + i), RTNORM);
      ASSERT_EQ(acedRegFunc(kFns[i].handler, kFirstCode + i), RTNORM);
    }
    const double b[3] = {1, 0, 0};
    make(acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, kOrigin, 11, b, RTNONE), line);
    make(acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, kOrigin, RTNONE), nullptr);
    make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE), nullptr);
    make(acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, b, RTNONE), insert);
    put_name(u"ln", line);
    put_name(u"ins", insert);
  }
  void TearDown() override {
    for (int i = 0; i < int(std::size(kFns)); ++i) acedRegFunc(nullptr, kFirstCode + i);
    ac_ignore_changes(0);
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
  }
  static void make(resbuf* list, int64_t* name) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    if (name) {
      ASSERT_EQ(acdbEntLast(name), RTNORM);
    }
  }
  static void put_name(const ACHAR* sym, const int64_t* name) {
    resbuf r{};
    r.restype = RTENAME;
    ads_name_set(name, r.resval.rlname);
    acedPutSym(sym, &r);
  }
  // Evaluates the expression with the error symbols cleared; the value (null for nil) and what the
  // command line printed meanwhile.
  Rb eval(const std::string& expr, std::string* printed = nullptr) {
    resbuf* r = nullptr;
    acedEvaluateLisp(u"(setq ov_errorcode nil ov_errormsg nil)", r);
    acutRelRb(r);
    r = nullptr;
    const size_t before = curDoc()->transcript().size();
    acedEvaluateLisp(utf8_to_utf16(expr).c_str(), r);
    if (printed) *printed = utf16_to_utf8(curDoc()->transcript().substr(before));
    return Rb(r, acutRelRb);
  }
  // ov_errorcode after the call, 0 when unset.
  static int error_code() {
    resbuf* v = nullptr;
    acedGetSym(u"ov_errorcode", &v);
    const int code = v && v->restype == RTSHORT ? v->resval.rint : 0;
    acutRelRb(v);
    return code;
  }
  // An integer or real answer; a value no call gives when the answer is of another kind.
  int ival(const std::string& expr) {
    Rb r = eval(expr);
    return r && r->restype == RTSHORT ? r->resval.rint : -99999;
  }
  double rval(const std::string& expr) {
    Rb r = eval(expr);
    return r && r->restype == RTREAL ? r->resval.rreal : -99999.0;
  }
  // A symbol's value (RTNIL when unset).
  static Rb sym(const ACHAR* name) {
    resbuf* v = nullptr;
    acedGetSym(name, &v);
    return Rb(v, acutRelRb);
  }
  // The call's error code, 0 when it answered without one.
  int code_of(const std::string& expr) {
    eval(expr);
    return error_code();
  }
  resbuf* data(const int64_t* ent) { return acdbEntGetX(ent, RegappRb()); }
  std::string entries(const int64_t* ent) {
    resbuf* d = data(ent);
    std::string s = ov4test::stored_entries(d);
    acutRelRb(d);
    return s;
  }

  // Every item of the entity's "Orvista3" data, groups and chunks as they stand.
  std::string raw(const int64_t* ent) {
    resbuf* d = data(ent);
    std::string s;
    bool in = false;
    for (const resbuf* r = d; r; r = r->rbnext) {
      if (r->restype == -3) in = true;
      if (!in) continue;
      s += std::to_string(r->restype) + ":";
      if (r->restype == 1004) s += std::to_string(r->resval.rbinary.clen);
      else if (r->restype >= 1000 && r->restype <= 1009) s += utf16_to_utf8(r->resval.rstring);
      else if (r->restype >= 1010 && r->restype <= 1013) s += ov4test::g9(r->resval.rpoint[0]) + "," + ov4test::g9(r->resval.rpoint[1]) + "," + ov4test::g9(r->resval.rpoint[2]);
      else if (r->restype >= 1040 && r->restype <= 1042) s += ov4test::g9(r->resval.rreal);
      else if (r->restype == 1070) s += std::to_string(r->resval.rint);
      else if (r->restype == 1071) s += std::to_string(r->resval.rlong);
      s += " ";
    }
    acutRelRb(d);
    return s;
  }

  _OV3_DOCUMENT* doc = nullptr;
  ov4test::HostStrings strings;
  ads_name line = {}, insert = {};
};

bool is_t(const Rb& r) { return r && r->restype == RTT; }

// ---- Keyed values -------------------------------------------------------------------------------

// Every key takes a value of its kind and gives back a value of that kind; a value of another kind
// is refused. Saved as DXF, ezdxf reads on the line the very values the script stored.
TEST_F(LispFunctions, EveryKeyOfTheTableIsSetAndReadOnAnEntityAndEzdxfReadsTheSameValues) {
  int rows = 0;
  for (const ov4::ac_key_row* k = ov4::ac_key_table; k->key; ++k, ++rows) {
    const std::string key = std::to_string(k->key);
    std::string value, other;
    switch (k->kind) {
      case RTSHORT: value = "3", other = "3.0"; break;
      case RTREAL: value = "0.5", other = "1"; break;
      case RTSTR: value = "\"text " + key + "\"", other = "1"; break;
      default: value = "'(0.25 0.5 0.75)", other = "0.5"; break;
    }
    EXPECT_EQ(code_of("(OV3_SETENT ln " + key + " " + other + ")"), 2) << key;
    EXPECT_TRUE(is_t(eval("(OV3_SETENT ln " + key + " " + value + ")"))) << key;
    Rb back = eval("(OV3_GETENT ln " + key + ")");
    ASSERT_TRUE(back) << key;
    const int kind = back->restype == RTPOINT ? RT3DPOINT : back->restype;
    EXPECT_EQ(kind, k->kind) << key;
    if (k->kind == RTSTR) {
      EXPECT_EQ(utf16_to_utf8(back->resval.rstring), "text " + key);
    }
  }
  EXPECT_EQ(rows, ov4::kKeyTableRows);
  EXPECT_EQ(rows, 169);

  const std::string stored = entries(line);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, line), Acad::eOk);
  const std::string dxf = temp_path("keys.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  int status = -1;
  const std::string read = ezdxf_script("light_xdata.py", dxf + " " + handle_of(line), &status);
  EXPECT_EQ(status, 0) << read;
  EXPECT_EQ(read, "tag=\n" + stored);
}

TEST_F(LispFunctions, ValuesAreClampedGammaEncodedAndRefusedByTheirCodes) {
  // Integers clamped to their limits, reals too.
  EXPECT_TRUE(is_t(eval("(OV3_SETENT ln 1304 99)")));
  EXPECT_EQ(ival("(OV3_GETENT ln 1304)"), 20);
  EXPECT_TRUE(is_t(eval("(OV3_SETENT ln 1320 -3.0)")));
  EXPECT_EQ(rval("(OV3_GETENT ln 1320)"), 0.0);
  // A colour kept linear: stored to the power 2.2 per component, read back as given.
  EXPECT_TRUE(is_t(eval("(OV3_SETENT ln 1310 '(0.5 0.5 2.0))")));
  resbuf* d = data(line);
  double p[3];
  ASSERT_TRUE(ac_xd_get_point(1310, d, p, kOrigin));
  acutRelRb(d);
  EXPECT_NEAR(p[0], std::pow(0.5, 2.2), 1e-12);
  EXPECT_EQ(p[2], 1.0);
  Rb colour = eval("(OV3_GETENT ln 1310)");
  ASSERT_EQ(colour->restype, RT3DPOINT);
  EXPECT_NEAR(colour->resval.rpoint[0], 0.5, 1e-6);
  EXPECT_NEAR(colour->resval.rpoint[2], 1.0, 1e-12);
  // A string key keeps its text as a wide-string group.
  EXPECT_TRUE(is_t(eval("(OV3_SETENT ln 8005 \"Fa\xC3\xA7" "ade\")")));
  EXPECT_NE(entries(line).find("8005=Fa\xC3\xA7" "ade\n"), std::string::npos) << entries(line);
  Rb facade = eval("(OV3_GETENT ln 8005)");
  ASSERT_TRUE(facade && facade->restype == RTSTR);
  EXPECT_EQ(utf16_to_utf8(facade->resval.rstring), "Fa\xC3\xA7" "ade");

  const std::string before = entries(line);
  const struct {
    const char* call;
    int code;
  } refused[] = {
      {"(OV3_SETENT ln 1304 2.5)", 2},   // a real for an integer key
      {"(OV3_SETENT ln 9999 1)", 4},     // no such key
      {"(OV3_SETENT ln 1304)", 1},       // no value
      {"(OV3_SETENT ln)", 1},            // no key
      {"(OV3_SETENT)", 1},
      {"(OV3_SETENT 1 1304 1)", 2},      // no entity name
      {"(OV3_SETENT ln \"1304\" 1)", 2}, // a key that is no integer
      {"(OV3_SETENT ln 1304 40000)", 2}, // beyond 16 bits
      {"(OV3_GETENT ln 9999)", 4},
      {"(OV3_GETENT ln)", 1},
      {"(OV3_GETENT \"ln\" 1304)", 2},
  };
  for (const auto& r : refused) {
    std::string printed;
    EXPECT_EQ(eval(r.call, &printed), nullptr) << r.call;
    EXPECT_EQ(error_code(), r.code) << r.call;
    EXPECT_NE(printed.find("Error " + std::to_string(r.code) + ": "), std::string::npos) << printed;
  }
  EXPECT_EQ(entries(line), before);
  // A key the entity does not hold answers nil without an error.
  EXPECT_EQ(eval("(OV3_GETENT ln 1305)"), nullptr);
  EXPECT_EQ(error_code(), 0);
  // An erased entity cannot be read.
  eval("(entdel ln)");
  EXPECT_EQ(code_of("(OV3_SETENT ln 1304 1)"), 5);
  EXPECT_EQ(code_of("(OV3_GETENT ln 1304)"), 5);
}

TEST_F(LispFunctions, TheErrorIsLeftInTheSymbolsAndPrintedUnlessSuppressed) {
  std::string printed;
  eval("(OV3_SETENT ln 9999 1)", &printed);
  EXPECT_EQ(printed, "\nError 4: The key is not known. \nnil\n");
  Rb msg = sym(u"ov_errormsg");
  ASSERT_TRUE(msg && msg->restype == RTSTR);
  EXPECT_EQ(utf16_to_utf8(msg->resval.rstring), "Error 4: The key is not known. ");

  eval("(setq ov_suppress_error 1)");
  eval("(OV3_SETENT ln 9999 1)", &printed);
  EXPECT_EQ(printed, "nil\n");
  EXPECT_EQ(error_code(), 4);
  eval("(setq ov_suppress_error 0)");

  // The message is cut to 255 characters.
  const std::u16string extra(400, u'x');
  ov4::ac_lisp_error(10, extra.c_str());
  msg = sym(u"ov_errormsg");
  EXPECT_EQ(std::u16string(msg->resval.rstring).size(), 255u);
  EXPECT_EQ(utf16_to_utf8(msg->resval.rstring).rfind("Error 10: The radiosity solution could not be written. xx", 0), 0u);
}

// The settings block: a value set there is stored, the document follows, and what the document
// holds is stored before a key is read.
TEST_F(LispFunctions, SettingsAreSetInTheBlockAndTheDocumentFollows) {
  EXPECT_TRUE(is_t(eval("(OV3_SETVAR 1325 7)")));
  resbuf* info = ac_get_info_block();
  int quality = 0;
  EXPECT_TRUE(ac_xd_get_int(1325, info, &quality, 0));
  acutRelRb(info);
  EXPECT_EQ(quality, 5);
  EXPECT_EQ(doc->quality, 5);
  EXPECT_EQ(ac_changes_ignored(), 0);

  doc->reflection_bounces = 7;  // changed in the document only
  EXPECT_EQ(ival("(OV3_GETVAR 1304)"), 7);
  EXPECT_EQ(code_of("(OV3_SETVAR)"), 1);
  EXPECT_EQ(code_of("(OV3_GETVAR)"), 1);
  EXPECT_EQ(code_of("(OV3_SETVAR 1304 1.5)"), 2);

  // Keys 1375 and 1401 in the kinds the store reads: what a script sets reaches the document.
  const struct {
    const char* call;
    int key;
    double first;
  } kept[] = {{"(OV3_SETVAR 1375 '(0.25 0.5 0.75))", 1375, 0.25}, {"(OV3_SETVAR 1401 0.625)", 1401, 0.625}};
  for (const auto& k : kept) {
    EXPECT_TRUE(is_t(eval(k.call))) << k.call;
    double v[3] = {};
    ASSERT_NE(ov4::settings_row(k.key), nullptr);
    ov4::setting_values(*ov4::settings_row(k.key), doc, v);
    EXPECT_EQ(v[0], k.first) << k.key;
  }

  // The units follow a unit kind set here, as the drawing's units dialog would make them.
  EXPECT_TRUE(is_t(eval("(OV3_SETVAR 1001 1)")));
  EXPECT_EQ(doc->units, 1);
  EXPECT_NEAR(doc->scale, 0.001 * ov4::doc_settings(doc)->unit_factor, 1e-15);
  // The control window is told to refresh after the render method changed.
  ov4::control_refresh_flag() = 0;
  EXPECT_TRUE(is_t(eval("(OV3_SETVAR 1010 9)")));
  EXPECT_EQ(doc->render_method, 2);
  EXPECT_EQ(ov4::control_refresh_flag(), 1);
}

// ---- The render camera --------------------------------------------------------------------------

TEST_F(LispFunctions, TheCameraSetIsTheCameraReadIncludingItsTwist) {
  const struct {
    int units;
    const char* call;
    double lens;
    int projection;
    double twist;
  } cases[] = {
      {0, "(OV3_SETVIEW '(10.0 -20.0 5.0) '(1.0 2.0 3.0))", 35.0, 2, 0.0},
      {1, "(OV3_SETVIEW '(10.0 -20.0 5.0) '(1.0 2.0 3.0) 50.0 1 0.3)", 50.0, 1, 0.3},
      {1, "(OV3_SETVIEW '(0.0 0.0 9.0) '(0.0 0.0 0.0) 24.0 2 -2.5)", 24.0, 2, -2.5},
  };
  for (const auto& c : cases) {
    ac_set_document_units(doc, c.units, 1.0);
    doc->origin[0] = 0.5;
    ov4::view_reread_mark() = 0;
    EXPECT_TRUE(is_t(eval(c.call))) << c.call;
    EXPECT_EQ(ov4::view_reread_mark(), 1);
    EXPECT_TRUE(doc->flags & 0x80);
    Rb view = eval("(OV3_GETVIEW)");
    ASSERT_TRUE(view && view->restype == RTLB) << c.call;
    const resbuf* r = view->rbnext;
    const double* camera = r->resval.rpoint;
    const double* target = r->rbnext->resval.rpoint;
    r = r->rbnext->rbnext;
    EXPECT_EQ(r->resval.rreal, c.lens);
    EXPECT_EQ(r->rbnext->resval.rint, c.projection);
    EXPECT_NEAR(r->rbnext->rbnext->resval.rreal, c.twist, 1e-9) << c.call;
    // Drawing coordinates come back as given; the view's own are render coordinates.
    const _OV3_RENDER_VIEW& v = doc->views[0];
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(camera[i], v.model_eye[i]);
      EXPECT_EQ(target[i], v.model_target[i]);
      EXPECT_NEAR(v.eye[i], v.model_eye[i] * doc->scale - doc->origin[i], 1e-12);
    }
    EXPECT_EQ(doc->views[1].projection, c.projection);
  }
  // The camera is stored in the drawing in drawing units.
  resbuf* info = ac_get_info_block();
  double eye[3];
  EXPECT_TRUE(ac_xd_get_point(1101, info, eye, kOrigin));
  acutRelRb(info);
  EXPECT_EQ(eye[2], 9.0);

  const struct {
    const char* call;
    int code;
  } refused[] = {{"(OV3_SETVIEW)", 1},
                 {"(OV3_SETVIEW '(1.0 2.0 3.0))", 1},
                 {"(OV3_SETVIEW 1 '(1.0 2.0 3.0))", 2},
                 {"(OV3_SETVIEW '(0.0 0.0 0.0) '(1.0 2.0 3.0) 35)", 2},
                 {"(OV3_SETVIEW '(0.0 0.0 0.0) '(1.0 2.0 3.0) 35.0 2.0)", 2},
                 {"(OV3_SETVIEW '(0.0 0.0 0.0) '(1.0 2.0 3.0) 35.0 2 1)", 2}};
  for (const auto& r : refused) EXPECT_EQ(code_of(r.call), r.code) << r.call;
  EXPECT_EQ(doc->views[0].model_eye[2], 9.0);
}

// ---- Tags ---------------------------------------------------------------------------------------

TEST_F(LispFunctions, TagsAreSetAndRemovedOnBlockReferencesOnly) {
  const auto tag_of = [&](const ACHAR* app) {
    resbuf* apps = acutBuildList(RTSTR, app, RTNONE);
    resbuf* d = acdbEntGetX(insert, apps);
    acutRelRb(apps);
    std::string s;
    bool in = false;
    for (const resbuf* r = d; r; r = r->rbnext) {
      if (r->restype == 1001) in = std::u16string(r->resval.rstring) == app;
      else if (in && r->restype == 1070) s += std::to_string(r->resval.rint) + " ";
    }
    acutRelRb(d);
    return s;
  };
  const auto plant_key = [&] {
    resbuf* d = data(insert);
    int v = -99;
    ac_xd_get_int(3199, d, &v, -99);
    acutRelRb(d);
    return v;
  };
  EXPECT_TRUE(is_t(eval("(OV3_TAGLIGHT ins 1)")));
  EXPECT_EQ(tag_of(u"OV3_LIGHT"), "2000 1 ");
  EXPECT_EQ(ival("(OV3_GETENT ins 2000)"), 1);
  EXPECT_TRUE(is_t(eval("(OV3_TAGLIGHT ins 0)")));
  EXPECT_EQ(tag_of(u"OV3_LIGHT"), "");
  EXPECT_EQ(ival("(OV3_GETENT ins 2000)"), -1);
  // A light kind already above 0 stays.
  eval("(OV3_SETENT ins 2000 3)");
  EXPECT_TRUE(is_t(eval("(OV3_TAGLIGHT ins 1)")));
  EXPECT_EQ(ival("(OV3_GETENT ins 2000)"), 3);

  EXPECT_TRUE(is_t(eval("(OV3_TAGPLANT ins 1)")));
  EXPECT_EQ(tag_of(u"OV3_PLANT"), "2000 1 ");
  EXPECT_EQ(plant_key(), 1);
  EXPECT_TRUE(is_t(eval("(OV3_TAGPLANT ins 0)")));
  EXPECT_EQ(tag_of(u"OV3_PLANT"), "");
  EXPECT_EQ(plant_key(), 0);
  EXPECT_EQ(tag_of(u"OV3_LIGHT"), "2000 1 ");

  const std::string before = entries(line);
  for (const auto& [call, code] : std::initializer_list<std::pair<const char*, int>>{
           {"(OV3_TAGLIGHT ln 1)", 12}, {"(OV3_TAGPLANT ln 1)", 12}, {"(OV3_TAGLIGHT ins)", 1},
           {"(OV3_TAGLIGHT ins 1.0)", 2}, {"(OV3_TAGPLANT 5 1)", 2}, {"(OV3_TAGLIGHT)", 1}})
    EXPECT_EQ(code_of(call), code) << call;
  EXPECT_EQ(entries(line), before);
}

// ---- Layer and colour materials -----------------------------------------------------------------

TEST_F(LispFunctions, LayerAndColourMaterialsAreSetAndReadAndOverlongNamesRefused) {
  make(acutBuildList(RTDXF0, u"LAYER", 2, u"Walls", 70, 0, 62, 3, 6, u"CONTINUOUS", RTNONE), nullptr);
  EXPECT_TRUE(is_t(eval("(OV3_SET_LAYERMAT \"Walls\" \"Brick\" \"Masonry\")")));
  Rb pair = eval("(OV3_GET_LAYERMAT \"Walls\")");
  ASSERT_TRUE(pair && pair->restype == RTLB);
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "Brick");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->rbnext->resval.rstring), "Masonry");
  pair = eval("(OV3_GET_LAYERMAT \"0\")");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "");

  EXPECT_TRUE(is_t(eval("(OV3_SETCOLOR 7 \"Glass\" \"Windows\")")));
  pair = eval("(OV3_GETCOLOR 7)");
  ASSERT_TRUE(pair && pair->restype == RTLB);
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "Glass");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->rbnext->resval.rstring), "Windows");
  pair = eval("(OV3_GETCOLOR 8)");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "");

  // The names must fit the host's buffers with their terminators: 1023 and 255 characters.
  const std::string layer256(256, 'L'), material1024(1023, 'M'), library256(255, 'B');
  const std::string long_material = std::string(1022, 'M');
  const struct {
    std::string call;
    int code;
  } refused[] = {
      {"(OV3_SETCOLOR 0 \"Glass\" \"Windows\")", 4},
      {"(OV3_SETCOLOR 256 \"Glass\" \"Windows\")", 4},
      {"(OV3_GETCOLOR 0)", 2},
      {"(OV3_GETCOLOR 256)", 2},
      {"(OV3_GETCOLOR \"7\")", 2},
      {"(OV3_GETCOLOR)", 1},
      {"(OV3_SETCOLOR 7 \"Glass\")", 1},
      {"(OV3_SETCOLOR 7 \"Glass\" 1)", 2},
      {"(OV3_SETCOLOR 7 \"" + material1024 + "\" \"Windows\")", 2},
      {"(OV3_SETCOLOR 7 \"Glass\" \"" + library256 + "\")", 2},
      {"(OV3_SET_LAYERMAT \"Walls\" \"Brick\")", 1},
      {"(OV3_SET_LAYERMAT \"Walls\" 1 \"Masonry\")", 2},
      {"(OV3_SET_LAYERMAT \"" + layer256 + "\" \"Brick\" \"Masonry\")", 2},
      {"(OV3_SET_LAYERMAT \"Walls\" \"" + material1024 + "\" \"Masonry\")", 2},
      {"(OV3_SET_LAYERMAT \"Walls\" \"Brick\" \"" + library256 + "\")", 2},
      {"(OV3_SET_LAYERMAT \"W\xD0\x96\" \"Brick\" \"Masonry\")", 2},  // no such character in the code page
      {"(OV3_SET_LAYERMAT \"Roof\" \"Brick\" \"Masonry\")", 5},       // no such layer
      {"(OV3_GET_LAYERMAT)", 1},
      {"(OV3_GET_LAYERMAT 3)", 2},
      {"(OV3_GET_LAYERMAT \"" + layer256 + "\")", 2},
  };
  for (const auto& r : refused) EXPECT_EQ(code_of(r.call), r.code) << r.call.substr(0, 60);
  pair = eval("(OV3_GET_LAYERMAT \"Walls\")");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "Brick");
  pair = eval("(OV3_GETCOLOR 7)");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), "Glass");
  // Names at their limits are taken whole.
  EXPECT_TRUE(is_t(eval("(OV3_SETCOLOR 9 \"" + long_material + "\" \"" + std::string(254, 'B') + "\")")));
  pair = eval("(OV3_GETCOLOR 9)");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), long_material);
  EXPECT_TRUE(is_t(eval("(OV3_SET_LAYERMAT \"Walls\" \"" + long_material + "\" \"Masonry\")")));
  pair = eval("(OV3_GET_LAYERMAT \"Walls\")");
  EXPECT_EQ(utf16_to_utf8(pair->rbnext->resval.rstring), long_material);
}

// ---- Switches and document values ---------------------------------------------------------------

TEST_F(LispFunctions, DocumentValuesAreHeldToTheirRanges) {
  EXPECT_TRUE(is_t(eval("(OV3_FRAME -5)")));
  EXPECT_EQ(doc->frame, 0);
  EXPECT_TRUE(is_t(eval("(OV3_FRAME 12)")));
  EXPECT_EQ(ival("(OV3_FRAME)"), 12);
  EXPECT_EQ(eval("(OV3_FRAME 1.5)"), nullptr);
  EXPECT_EQ(doc->frame, 12);

  EXPECT_EQ(ival("(OV3_METHOD 7)"), 2);
  EXPECT_EQ(doc->render_method, 2);
  EXPECT_EQ(ival("(OV3_METHOD -1)"), 0);
  EXPECT_EQ(eval("(OV3_METHOD \"1\")"), nullptr);
  EXPECT_EQ(doc->render_method, 0);

  EXPECT_EQ(rval("(OV3_GAMMA 0.5)"), 1.0);
  EXPECT_EQ(ov_simple_rt_gamma(), 1.0);
  EXPECT_EQ(rval("(OV3_GAMMA 2.2)"), 2.2);
  EXPECT_EQ(eval("(OV3_GAMMA 2)"), nullptr);
  EXPECT_EQ(ov_simple_rt_gamma(), 2.2);
  ov_change_simple_rt_gamma(1.0);
  EXPECT_EQ(error_code(), 0);

  EXPECT_EQ(ival("(TONEOP 3)"), 3);
  EXPECT_EQ(doc->views[0].tone_operator, 3);
  EXPECT_EQ(eval("(TONEOP)"), nullptr);
  EXPECT_TRUE(is_t(eval("(OV3_LOCK_TONEOP 1)")));
  EXPECT_EQ(doc->views[1].tone_flags & 1, 1);
  EXPECT_TRUE(is_t(eval("(OV3_LOCK_TONEOP 2)")));
  EXPECT_EQ(doc->views[1].tone_flags & 1, 0);
  EXPECT_TRUE(is_t(eval("(OV3_IGNORE_CHANGES 5)")));
  EXPECT_EQ(ac_changes_ignored(), 1);
  EXPECT_TRUE(is_t(eval("(OV3_IGNORE_CHANGES 0)")));
  EXPECT_EQ(ac_changes_ignored(), 0);
  EXPECT_EQ(eval("(OV3_FORCE_RELOAD 4)"), nullptr);
  EXPECT_EQ(ov4::force_reload_switch(), 1);
  eval("(OV3_FORCE_RELOAD 0)");
  EXPECT_EQ(ov4::force_reload_switch(), 0);
}

TEST_F(LispFunctions, TheConversionIsRefusedWhileASolutionIsLoadedAndOtherwiseRunsItsDialog) {
  static int sessions[4];
  static int count;
  count = 0;
  ov4::host_parts().run_dialog_session = [](int s) { return sessions[count++ & 3] = s, 1; };
  doc->flags |= 0x2;
  EXPECT_EQ(code_of("(OV3_OV2CONVERT 3)"), 11);
  EXPECT_EQ(count, 0);
  doc->flags &= ~0x2;
  Rb r = eval("(OV3_OV2CONVERT 3)");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sessions[0], 12);
  EXPECT_EQ(ov4::conversion_preset(), 3);
  eval("(OV3_OV2CONVERT \"x\")");
  EXPECT_EQ(ov4::conversion_preset(), 0);
  EXPECT_EQ(error_code(), 0);
}

// The scheme files are opened for the reader and writer and closed again.
TEST_F(LispFunctions, SchemesAreReadAndWrittenOnFilesTheFunctionsOpen) {
  static int sections;
  ov4::host_parts().write_scheme = [](FILE* f) { return std::fputs("scheme", f) >= 0 ? 1 : 0; };
  ov4::host_parts().read_scheme = [](FILE* f, int s) {
    char buf[16] = {};
    sections = s;
    return std::fread(buf, 1, 15, f) == 6 && std::string(buf) == "scheme" ? 1 : 0;
  };
  const std::string file = temp_path("night.scheme");
  const std::string name = utf16_to_utf8(wpath(file));
  std::string quoted;
  for (char c : name) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_TRUE(is_t(eval("(OV3_SAVESCHEME \"" + quoted + "\")")));
  EXPECT_EQ(read_file(file), "scheme");
  EXPECT_TRUE(is_t(eval("(OV3_LOADSCHEME \"" + quoted + "\" 6)")));
  EXPECT_EQ(sections, 6);
  EXPECT_EQ(eval("(OV3_LOADSCHEME \"" + quoted + ".none\" 6)"), nullptr);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(code_of("(OV3_LOADSCHEME \"" + quoted + "\")"), 1);
  EXPECT_EQ(code_of("(OV3_LOADSCHEME \"" + quoted + "\" 1.0)"), 2);
  EXPECT_EQ(code_of("(OV3_SAVESCHEME 5)"), 2);
  EXPECT_EQ(code_of("(OV3_SAVESCHEME)"), 1);
  // Without a writer nothing is opened, so nothing is emptied.
  ov4::host_parts().write_scheme = nullptr;
  EXPECT_EQ(eval("(OV3_SAVESCHEME \"" + quoted + "\")"), nullptr);
  EXPECT_EQ(read_file(file), "scheme");
}

// ---- Decals -------------------------------------------------------------------------------------

_OV3_DECAL* read_decals(const int64_t* ent) {
  resbuf* d = acdbEntGetX(ent, RegappRb());
  _OV3_DECAL* decals = ac_read_decal_list(d, nullptr);
  acutRelRb(d);
  return decals;
}

TEST_F(LispFunctions, ADecalGivenByFewItemsTakesTheDefaultsForTheRest) {
  EXPECT_TRUE(is_t(eval("(OV3_SETDECALS ln '((\"sign.jpg\" 0 (0.0 0.0 0.0))))")));
  _OV3_DECAL* d = read_decals(line);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(utf16_to_utf8(d->image_map->file_name), "sign.jpg");
  const double u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, n[3] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d->U[i], u[i]);
    EXPECT_EQ(d->V[i], v[i]);
    EXPECT_EQ(d->N[i], n[i]);
    EXPECT_EQ(d->width_point[i], u[i]);
    EXPECT_EQ(d->height_point[i], v[i]);
  }
  EXPECT_EQ(d->projection, 0);
  EXPECT_EQ(d->flags, 1);
  EXPECT_EQ(d->kDr, 1.0f);
  EXPECT_FLOAT_EQ(d->Ior, 1.3f);
  EXPECT_FLOAT_EQ(d->image_map->mask->range, 0.1f);
  ov_free_decal_list(d, 1);

  // Reading stops at an item of another type; the items from there keep their defaults.
  EXPECT_TRUE(is_t(eval("(OV3_SETDECALS ln '((\"a.jpg\" 0 (1.0 1.0 0.0) (2.0 0.0 0.0) \"x\" 9.0) (\"b.jpg\")))")));
  d = read_decals(line);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);  // the list ended at the element after the stop
  EXPECT_EQ(d->U[0], 2.0);
  EXPECT_EQ(d->V[1], 1.0);
  EXPECT_EQ(d->width_point[0], 3.0);
  ov_free_decal_list(d, 1);
}

TEST_F(LispFunctions, DecalsComeBackAsTheyWereGiven) {
  // Item 14 is stored squared into kDr; the mask colour comes encoded, is kept linear and is read
  // back encoded as it came.
  EXPECT_TRUE(is_t(eval(
      "(OV3_SETDECALS ln '((\"a.jpg\" 0 (0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0) 0.0 0.0 2.0 3.0 0.8 0.1 3 1.0 0.3"
      " 0.2 0.1 1 2 (0.5 0.5 0.5) 0.25 0.05 0.7 12.0 (0.9 0.8 0.7) 1.5 0.01 4.0)"
      " (\"c.jpg\" 1 (1.0 2.0 3.0) (1.0 0.0 0.0) (0.0 0.0 2.0) 0.5 0.7 2.5 4.0 1.0 0.0 1 0.75)))")));
  _OV3_DECAL* d = read_decals(line);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->kDr, 0.91f);
  EXPECT_NEAR(d->image_map->mask->key_color[0], std::pow(0.5, 2.2), 1e-6);
  EXPECT_EQ(d->image_map->mask->key_bytes[0], int(0.5 * 255 + 0.5));
  EXPECT_EQ(d->width_point[0], 2.0);
  EXPECT_EQ(d->height_point[1], 3.0);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->height, 8.0);  // cylindrical: read back as the axis' length x height
  ov_free_decal_list(d, 1);

  Rb list = eval("(OV3_GETDECALS ln)");
  ASSERT_TRUE(list && list->restype == RTLB);
  std::vector<std::vector<const resbuf*>> decals;
  for (const resbuf* r = list->rbnext; r && r->restype == RTLB;) {
    decals.emplace_back();
    for (r = r->rbnext; r && r->restype != RTLE; r = r->rbnext) decals.back().push_back(r);
    r = r ? r->rbnext : nullptr;
  }
  ASSERT_EQ(decals.size(), 2u);
  ASSERT_EQ(decals[0].size(), 27u);
  const std::vector<const resbuf*>& a = decals[0];
  EXPECT_EQ(utf16_to_utf8(a[0]->resval.rstring), "a.jpg");
  EXPECT_EQ(a[7]->resval.rreal, 2.0);
  EXPECT_EQ(a[8]->resval.rreal, 3.0);
  EXPECT_NEAR(a[13]->resval.rreal, 0.3, 1e-6);
  EXPECT_NEAR(a[18]->resval.rpoint[0], 0.5, 1e-6);
  const double given[] = {0.8, 0.1, 0, 0, 0, 0.2, 0.1};
  for (int i : {9, 10, 14, 15}) EXPECT_NEAR(a[i]->resval.rreal, given[i - 9], 1e-6) << i;
  EXPECT_EQ(a[12]->resval.rreal, 0.0);  // a planar decal keeps no radius
  EXPECT_EQ(a[11]->resval.rint, 3);
  EXPECT_EQ(a[16]->resval.rint, 1);
  EXPECT_EQ(a[17]->resval.rint, 2);
  const double tail[] = {0.25, 0.05, 0.7, 12.0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[19 + i]->resval.rreal, tail[i], 1e-6) << 19 + i;
  EXPECT_NEAR(a[23]->resval.rpoint[1], 0.8, 1e-6);
  EXPECT_NEAR(a[24]->resval.rreal, 1.5, 1e-6);
  EXPECT_NEAR(a[25]->resval.rreal, 0.01, 1e-6);
  EXPECT_NEAR(a[26]->resval.rreal, 4.0, 1e-6);
  // The cylinder: its angles, no altitude, and the axis' length x height.
  const std::vector<const resbuf*>& c = decals[1];
  EXPECT_EQ(c[1]->resval.rint, 1);
  EXPECT_NEAR(c[5]->resval.rreal, 0.5, 1e-6);
  EXPECT_EQ(c[6]->resval.rreal, 0.0);
  EXPECT_NEAR(c[7]->resval.rreal, 2.5, 1e-6);
  EXPECT_EQ(c[8]->resval.rreal, 8.0);
  EXPECT_EQ(c[12]->resval.rreal, 0.75);

  // What came out goes back in unchanged (with axes of unit length, as the decal editor makes them:
  // a cylinder's height is read back as a length along its axis).
  EXPECT_TRUE(is_t(eval(
      "(OV3_SETDECALS ln '((\"a.jpg\" 0 (0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0) 0.0 0.0 2.0 3.0 0.8 0.1 3 1.0 0.3"
      " 0.2 0.1 1 2 (0.5 0.5 0.5) 0.25 0.05 0.7 12.0 (0.9 0.8 0.7) 1.5 0.01 4.0)"
      " (\"c.jpg\" 1 (1.0 2.0 3.0) (1.0 0.0 0.0) (0.0 0.0 1.0) 0.5 0.7 2.5 4.0 1.0 0.0 1 0.75)"
      " (\"s.jpg\" 2 (1.0 2.0 3.0) (0.0 1.0 0.0) (0.0 0.0 1.0) 0.5 0.7 2.5 1.0 1.0 0.0 1 2.0)))")));
  list = eval("(OV3_GETDECALS ln)");
  EXPECT_TRUE(is_t(eval("(OV3_SETDECALS ln (OV3_GETDECALS ln))")));
  Rb again = eval("(OV3_GETDECALS ln)");
  int n = 0;
  const resbuf *x = list.get(), *y = again.get();
  for (; x && y; x = x->rbnext, y = y->rbnext, ++n) {
    ASSERT_EQ(x->restype, y->restype) << n;
    if (x->restype == RTREAL) {
      EXPECT_NEAR(x->resval.rreal, y->resval.rreal, 1e-6) << n;
    }
  }
  EXPECT_EQ(x, y);
}

TEST_F(LispFunctions, DecalListsAreRefusedWithoutChangingTheEntity) {
  EXPECT_TRUE(is_t(eval("(OV3_SETDECALS ln '((\"keep.jpg\")))")));
  const std::string before = raw(line);
  const struct {
    std::string call;
    int code;
  } refused[] = {
      {"(OV3_SETDECALS)", 1},
      {"(OV3_SETDECALS ln)", 1},
      {"(OV3_SETDECALS 1 nil)", 2},
      {"(OV3_SETDECALS ln 5)", 2},
      {"(OV3_SETDECALS ln '((\"" + std::string(256, 'n') + "\")))", 2},  // image name beyond 255
      {"(OV3_GETDECALS)", 1},
      {"(OV3_GETDECALS 1)", 2},
  };
  for (const auto& r : refused) EXPECT_EQ(code_of(r.call), r.code) << r.call.substr(0, 50);
  EXPECT_EQ(raw(line), before);

  // A list that ends inside a description, as a program may hand it over, reads as nothing.
  resbuf* cut = acutBuildList(RTLB, RTLB, RTSTR, u"a.jpg", RTLE, RTLB, RTSTR, u"cut.jpg", RTSHORT, 0, RTNONE);
  ov4::ac_lisp_decal* read = nullptr;
  EXPECT_EQ(ov4::ac_read_lisp_decals(cut, &read), 0);
  EXPECT_EQ(read, nullptr);
  acutRelRb(cut);

  // nil leaves an empty decal group; the entity then answers nil.
  EXPECT_TRUE(is_t(eval("(OV3_SETDECALS ln nil)")));
  EXPECT_NE(raw(line).find("1070:3100 1002:}"), std::string::npos);
  EXPECT_EQ(read_decals(line), nullptr);
  EXPECT_EQ(eval("(OV3_GETDECALS ln)"), nullptr);
  EXPECT_EQ(error_code(), 0);
  eval("(entdel ln)");
  EXPECT_EQ(code_of("(OV3_GETDECALS ln)"), 5);
  EXPECT_EQ(code_of("(OV3_SETDECALS ln nil)"), 5);
}

}  // namespace
