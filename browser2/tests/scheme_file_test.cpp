// Scheme files of a drawing of the CAD stand-in with the application started and the render
// host's colour functions defined: every section written and read back into changed settings,
// the file's form judged by iconv and xmllint, headers that must match exactly, the short forms of
// the exposure and material lines, a file gone before it is read, and the load options dialog.
#include <browser2/OV3API.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/Utility.h>
#include <ov3objects/scene.h>

#include "lisp_functions.h"
#include "lisp_test_support.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFirstCode = 9331;

class SchemeFile : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    if (HasFatalFailure()) return;
    ac_read_doc(host_get_current_doc(), 0);
    ASSERT_EQ(acedDefun(u"ov3_getcolor", kFirstCode), RTNORM);
    ASSERT_EQ(acedRegFunc(ov4::ads_ov3_getcolor, kFirstCode), RTNORM);
    ASSERT_EQ(acedDefun(u"ov3_setcolor", kFirstCode + 1), RTNORM);
    ASSERT_EQ(acedRegFunc(ov4::ads_ov3_setcolor, kFirstCode + 1), RTNORM);
    dir = fs::temp_directory_path() / ("scheme_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    acedRegFunc(nullptr, kFirstCode);
    acedRegFunc(nullptr, kFirstCode + 1);
    fs::remove_all(dir);
    ov4lisp::PlugInDrawing::TearDown();
  }
  std::u16string path(const char* name) const {
    const std::string p = (dir / name).string();
    return std::u16string(p.begin(), p.end());
  }
  static std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }
  // A file of UTF-16 text as written, without byte-order mark.
  void write_text(const char* name, const std::u16string& text) const {
    std::ofstream out(dir / name, std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
  }
  COV4SchemeFileParsing parser() { return COV4SchemeFileParsing(rdoc, view); }
  // A block reference of the drawing tagged as a light, on, with the output in watts.
  AcDbObjectId light(float watts) {
    const double o[3] = {0, 0, 0}, b[3] = {1, 0, 0}, at[3] = {2, 3, 1};
    for (resbuf* list : {acutBuildList(RTDXF0, u"BLOCK", 2, u"LAMP", 70, 0, 10, o, RTNONE),
                         acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, b, RTNONE), acutBuildList(RTDXF0, u"ENDBLK", RTNONE),
                         acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, at, RTNONE)}) {
      EXPECT_EQ(acdbEntMake(list), RTNORM);
      acutRelRb(list);
    }
    ads_name last;
    acdbEntLast(last);
    AcDbObjectId id;
    acdbGetObjectId(id, last);
    COV4Light l(rdoc);
    l.SetType(1);
    l.SetOn(1);
    l.SetBrightnessType(1);
    l.SetOutputInWatts(watts, 1);
    EXPECT_EQ(l.Tag(&id, 1), 1);
    return id;
  }
  fs::path dir;
};

}  // namespace

// Everything written from one state reads back over changed settings; the file is UTF-16 with
// its mark, no CR, every section closed by "#END", and the extensions body is well-formed XML.
TEST_F(SchemeFile, AllSectionsRoundTrip) {
  ASSERT_TRUE(rdoc->SetLayerMaterialAssignment(CNKTString(u"0"), CNKTString(u"Walls"), CNKTString(u"Brick")));
  ASSERT_TRUE(COV3API(drawing).SetACIMaterialAssignment(7, CNKTString(u"Metals"), CNKTString(u"Steel")));
  view->SetBrightness(0.625f);
  view->SetToneOperator(2);
  view->SetBackground(0.25f);
  rdoc->SetRadiosityAmbient(0.125);
  view->SetResolution(640, 480);
  view->SetQualityLevel(3);
  view->SetFocalDistance(12.5);
  view->SetReflectionSamples(6);
  rdoc->SetStep(9);
  rdoc->SetAutosaveName(u"C:\\out\\hall.png");
  COV4EnvironmentExtensions record;
  record.m_bOn = 1;
  record.m_dRotation = 33.5;
  record.m_strFilename = u"C:\\hdr\\sky.hdr";

  COV4SchemeFileParsing writer(rdoc, view);
  writer.SetEnvironmentExtensions(&record);
  ASSERT_EQ(writer.Write(path("all.sc").c_str(), nullptr, OV4_SCHEME_ALL), 1);

  const std::string file = bytes(dir / "all.sc");
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  const std::string text = run("iconv -f UTF-16LE -t UTF-8 '" + (dir / "all.sc").string() + "' | tail -c +4");
  // No CR in what this writer forms; the toolkit's environment, sun and reflected-environment
  // bodies are its own texts, copied as they come.
  std::string own = text;
  for (const char* header : {"#OV4 ENVIRONMENT\n", "#OV4 SUN\n", "#OV4 REFLECTED_ENVIRONMENT\n"}) {
    const size_t at = own.find(header);
    ASSERT_NE(at, std::string::npos) << header;
    own.erase(at, own.find("#END", at) - at);
  }
  EXPECT_EQ(own.find('\r'), std::string::npos) << own;
  for (const char* header : {"#OV3 MATERIALS\n", "#OV4 ENVIRONMENT\n", "#OV4 SUN\n", "#OV4 REFLECTED_ENVIRONMENT\n",
                             "#OV4 ENVIRONMENT_EXTENSIONS\n", "#OV3 EXPOSURE\n", "#OV3 RENDER\n", "#OV3 LIGHTS\n",
                             "#OV3 PLANTS\n"})
    EXPECT_NE(text.find(header), std::string::npos) << header;
  EXPECT_NE(text.find("0\tBrick\tWalls\n##007\tSteel\tMetals\n#END#OV4 ENVIRONMENT\n"), std::string::npos) << text;
  EXPECT_NE(text.find("#OV3 EXPOSURE\n"), std::string::npos);
  EXPECT_NE(text.find("RES=640\t480\nFLAGS="), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "#END");
  const size_t xml = text.find("#OV4 ENVIRONMENT_EXTENSIONS\n") + 28;
  std::ofstream(dir / "extensions.xml") << text.substr(xml, text.find("#END", xml) - xml);
  EXPECT_EQ(run("xmllint --noout '" + (dir / "extensions.xml").string() + "' 2>&1; echo $?"), "0\n");

  // Changed, then read back.
  rdoc->SetLayerMaterialAssignment(CNKTString(u"0"), CNKTString(u"X"), CNKTString(u"Y"));
  COV3API(drawing).SetACIMaterialAssignment(7, CNKTString(u"X"), CNKTString(u"Y"));
  view->SetBrightness(0.1f);
  view->SetToneOperator(0);
  view->SetBackground(0.9f);
  rdoc->SetRadiosityAmbient(0.5);
  view->SetResolution(10, 10);
  view->SetQualityLevel(1);
  view->SetFocalDistance(1.0);
  view->SetReflectionSamples(1);
  rdoc->SetStep(1);
  rdoc->SetAutosaveName(u"");
  COV4EnvironmentExtensions readBack;
  COV4SchemeFileParsing reader(rdoc, view);
  reader.SetEnvironmentExtensions(&readBack);
  ASSERT_EQ(reader.Read(path("all.sc").c_str(), nullptr, OV4_SCHEME_ALL), 1);

  CNKTString library, material;
  ASSERT_TRUE(rdoc->GetLayerMaterialAssignment(CNKTString(u"0"), library, material));
  EXPECT_EQ(std::u16string(material.Wide()), u"Brick");
  ASSERT_EQ(COV3API(drawing).GetACIMaterialAssignment(7, library, material), 1);
  EXPECT_EQ(std::u16string(library.Wide()), u"Metals");
  EXPECT_FLOAT_EQ(view->Brightness(), 0.625f);
  EXPECT_EQ(view->ToneOperator(), 2);
  EXPECT_FLOAT_EQ(view->Background(), 0.25f);
  EXPECT_DOUBLE_EQ(rdoc->RadiosityAmbient(), 0.125);
  int width = 0, height = 0;
  view->Resolution(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(view->QualityLevel(), 3);
  EXPECT_DOUBLE_EQ(view->FocalDistance(), 12.5);
  EXPECT_EQ(view->ReflectionSamples(), 6);
  EXPECT_EQ(rdoc->Step(), 9);
  WCHAR name[260] = {};
  rdoc->AutosaveName(name);
  EXPECT_EQ(std::u16string(name), u"C:\\out\\hall.png");
  EXPECT_EQ(readBack.m_bOn, 1);
  EXPECT_DOUBLE_EQ(readBack.m_dRotation, 33.5);
  EXPECT_EQ(std::u16string(readBack.m_strFilename.Wide()), u"C:\\hdr\\sky.hdr");
}

// The lights and plants the managers list are written by handle; a copy of the drawing, saved and
// opened again with its lights and plants changed, takes every value back from the file, and with
// it the other sections' settings.
TEST_F(SchemeFile, LightsAndPlantsOfADrawingApplyToItsCopy) {
  const AcDbObjectId lamp = light(5.0f);
  OV4AddToManager(OV4ManagerKind::Lighting, lamp);  // as the lighting panel's scan lists it
  const double at[3] = {4, 4, 0};
  const AcDbObjectId tree = block_insert(u"TREE", at);
  {
    COV4PlantInstance plant(rdoc);
    ASSERT_EQ(plant.Tag(const_cast<AcDbObjectId*>(&tree), 0), 1);  // the planting manager lists it
    ASSERT_EQ(plant.Load(const_cast<AcDbObjectId*>(&tree)), 1);
    plant.SetOn(FALSE);
    plant.SetLOD(2);
    ASSERT_EQ(plant.Store(const_cast<AcDbObjectId*>(&tree), 0), 1);
  }
  rdoc->Sun()->SetOn(1);
  view->SetBrightness(0.625f);
  view->SetResolution(800, 600);
  float watts = 0, lumens = 0, candelas = 0;
  {
    COV4Light l(rdoc);
    ASSERT_EQ(l.Load(const_cast<AcDbObjectId*>(&lamp)), 1);
    watts = l.OutputInWatts(l.LampType());
    lumens = l.OutputInLumens();
    candelas = l.OutputInMaxCandelas();
  }
  ASSERT_EQ(parser().Write(path("a.sc").c_str(), nullptr, OV4_SCHEME_ALL), 1);
  const std::string text = run("iconv -f UTF-16LE -t UTF-8 '" + (dir / "a.sc").string() + "'");
  const std::string lampHandle(CNKTString(GetHandleString(lamp).GetString()).AnsiArray());
  const std::string treeHandle(CNKTString(GetHandleString(tree).GetString()).AnsiArray());
  // The sun's switch, then each light of the drawing (the shipped drawing has one of its own).
  EXPECT_NE(text.find("#OV3 LIGHTS\nON\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n" + lampHandle + "\t\tON\tD\t5.000000\t"), std::string::npos) << text;
  EXPECT_NE(text.find("#OV3 PLANTS\n" + treeHandle + "\tOFF\tM\n#END"), std::string::npos) << text;

  // The copy: saved, opened as another drawing, everything changed.
  const std::string copy = (dir / "copy.dxf").string();
  ASSERT_EQ(drawing->database()->dxfOut(ovw_windows_path(copy).c_str()), Acad::eOk);
  AcApDocument* b = open(copy);
  ASSERT_NE(b, drawing);
  g_pOV4->GetDocumentManager()->MarkDocumentInitialized(b);
  COV4Doc* bdoc = g_pOV4->GetToolkitObject()->SpecificAcadDoc(b);
  COV4View* bview = g_pOV4->GetDocumentManager()->GetViewForDocument(b);
  ASSERT_TRUE(bdoc && bview);
  const AcDbObjectId bLamp = GetObjectIdFromHandle(CNKTString(lampHandle.c_str()).Wide());
  const AcDbObjectId bTree = GetObjectIdFromHandle(CNKTString(treeHandle.c_str()).Wide());
  ASSERT_FALSE(bLamp.isNull() || bTree.isNull());
  ASSERT_NE(bLamp, lamp);
  {
    COV4Light l(bdoc);
    ASSERT_EQ(l.Load(const_cast<AcDbObjectId*>(&bLamp)), 1);
    l.SetOn(0);
    l.SetOutputInWatts(1.0f, 1);
    ASSERT_EQ(l.Store(const_cast<AcDbObjectId*>(&bLamp)), 1);
    COV4PlantInstance plant(bdoc);
    ASSERT_EQ(plant.Load(const_cast<AcDbObjectId*>(&bTree)), 1);
    EXPECT_FALSE(plant.IsOn());  // the copy carries A's plant
    plant.SetOn(TRUE);
    plant.SetLOD(3);
    ASSERT_EQ(plant.Store(const_cast<AcDbObjectId*>(&bTree), 0), 1);
  }
  bdoc->Sun()->SetOn(0);
  bview->SetBrightness(0.1f);
  bview->SetResolution(10, 10);

  ASSERT_EQ(COV4SchemeFileParsing(bdoc, bview).Read(path("a.sc").c_str(), nullptr, OV4_SCHEME_ALL), 1);
  COV4Light l(bdoc);
  ASSERT_EQ(l.Load(const_cast<AcDbObjectId*>(&bLamp)), 1);
  EXPECT_EQ(l.On(), 1);
  EXPECT_NEAR(l.OutputInWatts(l.LampType()), watts, 1e-3);
  EXPECT_NEAR(l.OutputInLumens(), lumens, 1e-2);
  EXPECT_NEAR(l.OutputInMaxCandelas(), candelas, 1e-3);
  COV4PlantInstance plant(bdoc);
  ASSERT_EQ(plant.Load(const_cast<AcDbObjectId*>(&bTree)), 1);
  EXPECT_FALSE(plant.IsOn());
  EXPECT_EQ(plant.LOD(), 2);
  EXPECT_EQ(bdoc->Sun()->On(), 1);
  EXPECT_FLOAT_EQ(bview->Brightness(), 0.625f);
  int width = 0, height = 0;
  bview->Resolution(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
}

// Headers match with their single LF only; exposure needs six fields; a colour key of 000 is no
// colour; a file gone by the time it is read applies nothing.
TEST_F(SchemeFile, ShortAndForeignFormsApplyNothing) {
  view->SetBrightness(0.5f);
  write_text("crlf.ex", u"#OV3 EXPOSURE\r\n0.9\t0.9\t0.9\t0.8\t0.9\t1\t0.9\n#END");
  EXPECT_EQ(parser().Read(path("crlf.ex").c_str(), nullptr, OV4_SCHEME_EXPOSURE), 1);
  EXPECT_FLOAT_EQ(view->Brightness(), 0.5f);
  write_text("five.ex", u"#OV3 EXPOSURE\n0.9\t0.9\t0.9\t0.8\t0.9\n#END");
  parser().Read(path("five.ex").c_str(), nullptr, OV4_SCHEME_EXPOSURE);
  EXPECT_FLOAT_EQ(view->Brightness(), 0.5f);
  view->SetBackground(0.75f);
  write_text("six.ex", u"#OV3 EXPOSURE\n0.9\t0.9\t0.9\t0.8\t0.9\t1\n#END");
  parser().Read(path("six.ex").c_str(), nullptr, OV4_SCHEME_EXPOSURE);
  EXPECT_FLOAT_EQ(view->Brightness(), 0.9f);
  EXPECT_FLOAT_EQ(view->Background(), 0.75f);

  write_text("colours.ma", u"#OV3 MATERIALS\n##000\tNone\tLib\n##007\tSteel\tMetals\n#END");
  parser().Read(path("colours.ma").c_str(), nullptr, OV4_SCHEME_MATERIALS);
  CNKTString library, material;
  EXPECT_EQ(COV3API(drawing).GetACIMaterialAssignment(0, library, material), 0);
  ASSERT_EQ(COV3API(drawing).GetACIMaterialAssignment(7, library, material), 1);
  EXPECT_EQ(std::u16string(material.Wide()), u"Steel");

  EXPECT_EQ(parser().Read(path("missing.sc").c_str(), nullptr, OV4_SCHEME_ALL), 0);
  EXPECT_EQ(parser().Write(u"Q:\\no\\such\\folder\\x.sc", nullptr, OV4_SCHEME_ALL), 0);
}

// A light line as written (handle, two TABs, ON, D, watts, lumens, candelas) switches and sets
// the light of that handle; lines whose handle is no light, or no entity, are skipped; the first
// line switches the sun.
TEST_F(SchemeFile, LightLinesMatchByHandle) {
  AcDbObjectId lamp = light(5.0f);
  {
    COV4Light l(rdoc);
    ASSERT_EQ(l.Load(&lamp), 1);
    l.SetOn(0);
    ASSERT_EQ(l.Store(&lamp), 1);
  }
  ads_name first;
  ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
  AcDbObjectId line;
  acdbGetObjectId(line, first);
  const auto data = [&] {
    resbuf* list = acdbEntGet(first);
    const std::string printed = ov4lisp::print(list);
    acutRelRb(list);
    return printed;
  };
  const std::string before = data();
  const std::u16string lampHandle = LPCWSTR(GetHandleString(lamp)), lineHandle = LPCWSTR(GetHandleString(line));
  write_text("lights.li", u"#OV3 LIGHTS\nON\n" + lineHandle + u"\t\tON\tD\t1.0\t2.0\t3.0\nFFFFF\t\tON\tD\t1\t2\t3\n" +
                              lampHandle + u"\t\tON\tD\t60.000000\t700.000000\t80.000000\n#END");
  ASSERT_EQ(parser().Read(path("lights.li").c_str(), nullptr, OV4_SCHEME_LIGHTS), 1);
  COV4Light lit(rdoc);
  ASSERT_EQ(lit.Load(&lamp), 1);
  EXPECT_EQ(lit.On(), 1);
  EXPECT_NEAR(lit.OutputInMaxCandelas(), 80.0, 1e-3);
  EXPECT_EQ(rdoc->Sun()->On(), 1);
  EXPECT_EQ(data(), before);
}

// The options dialog starts with every part checked; unchecking materials leaves them out of the
// mask.
TEST_F(SchemeFile, LoadOptionsBuildTheMask) {
  COV4ResourceOverride localized(true);
  COV4LoadSchemeOptionsDlg dialog;
  ovw::script_click(4335);
  ovw::script_click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(dialog.GetMaterials());
  EXPECT_EQ(dialog.GetSectionMask(), OV4_SCHEME_RENDER | OV4_SCHEME_EXPOSURE | OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_LIGHTS |
                                         OV4_SCHEME_PLANTS);
}
