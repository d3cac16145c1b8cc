// The drawing's zone and environment objects: their classes, records of every version, the reload
// offered when a zone is switched, the default zones, and an environment captured from one
// rendering document and applied to another.
#include <acdocman.h>
#include <aced.h>
#include <gtest/gtest.h>

#include "ov4_fixture.h"

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4ZoneStorage.h>
#include <ov3objects/scene.h>
#include <ov3objects/utility.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <string>

namespace {

AcDbDatabase* db() { return curDoc()->database(); }

template <class T>
std::string record_of(const T& o) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db());
  EXPECT_EQ(o.dwgOutFields(f), Acad::eOk);
  std::string bytes = acdbMemoryDwgFilerBytes(f);
  delete f;
  return bytes;
}

template <class T>
Acad::ErrorStatus read(T& o, const std::string& bytes) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db(), bytes, AcDb::kFileFiler);
  const Acad::ErrorStatus es = o.dwgInFields(f);
  delete f;
  return es;
}

// The base object's data, then the items write() puts.
template <class Write>
std::string hand_made(Write write) {
  AcDbDwgFiler* f = acdbNewMemoryDwgFiler(db());
  AcDbObject base;
  base.dwgOutFields(f);
  write(f);
  std::string bytes = acdbMemoryDwgFilerBytes(f);
  delete f;
  return bytes;
}

struct Storages : ::testing::Test {
  void SetUp() override {
    COV4EnvironmentStorage::rxInit();
    OV4RegisterZoneStorageClasses();
    acrxBuildClassHierarchy();
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::msgbox_clear();
  }
  ov4test::AppObject app{{{345, u"Main"}, {335, u"Reload the model now?"}, {16, u"Do not ask again"}}};
};

}  // namespace

// Each class is registered with its DXF name and its application description as the text of a
// _T() literal; the kinds with a value file it between the name and the flag.
TEST_F(Storages, ZoneClassesAndTheirRecords) {
  struct Row {
    AcRxClass* cls;
    const char16_t* dxf;
    const char16_t* tag;
    const char16_t* desc;
  };
  const Row rows[] = {
      {COV4LightingZoneStorage::desc(), u"OV4LIGHTINGZONESTORE", u"OV4_LightingZoneStorage", u"Orvista 4 lighting zone storage"},
      {COV4PlantZoneStorage::desc(), u"OV4PLANTZONESTORE", u"OV4_PlantZoneStorage", u"Orvista 4 plant zone storage"},
      {COV4RPCZoneStorage::desc(), u"OV4RPCZONESTORE", u"OV4_RpcZoneStorage", u"Orvista 4 RPC zone storage"},
      {COV4CameraZoneStorage::desc(), u"OV4CAMERAZONESTORE", u"OV4_CameraZoneStorage", u"Orvista 4 Camera zone storage"},
      {COV4ClippingPlaneZoneStorage::desc(), u"OV4CLIPPINGPLANEZONESTORE", u"OV4_CameraClippingPlaneStorage",
       u"Orvista 4 clipping plane zone storage"},
      {COV4EnvironmentStorage::desc(), u"OV4ENVIRONMENTSTORE", u"OV4_EnvironmentStorage", u"Orvista 4 environment storage"},
  };
  for (const Row& r : rows) {
    ASSERT_NE(r.cls, nullptr) << std::string(r.dxf, r.dxf + 4);
    EXPECT_EQ(std::u16string(r.cls->dxfName()), r.dxf);
    EXPECT_EQ(r.cls->dwgVersion(), 29);
    EXPECT_EQ(r.cls->maintenanceVersion(), 6);
    EXPECT_EQ(r.cls->proxyFlags(), 1);
    EXPECT_EQ(std::u16string(r.cls->appName()), std::u16string(u"_T(\"") + r.tag + u"|Product Desc: " + r.desc +
                                                   u"|Company: Halvek|WEB Address: www.halvek.com\")");
  }

}

// A plant zone gives back name, value and flag; a new RPC zone's record is version, name and flag
// (a lighting zone, which expects its value there, refuses it and keeps what it had); version 0
// holds nothing more, version 2 is refused.
TEST_F(Storages, ZoneRecordsOfEveryVersion) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", 0);
  COV4PlantZoneStorage plant(u"Trees");
  EXPECT_TRUE(plant.IsOn());
  EXPECT_EQ(plant.GetValue(), 1.0);
  plant.SetValue(0.25);
  plant.SetOn(FALSE);
  COV4PlantZoneStorage back;
  ASSERT_EQ(read(back, record_of(plant)), Acad::eOk);
  EXPECT_EQ(std::u16string(back.GetName()), u"Trees");
  EXPECT_EQ(back.GetValue(), 0.25);
  EXPECT_FALSE(back.IsOn());

  const std::string rpc = record_of(COV4RPCZoneStorage(u"Cars"));
  EXPECT_EQ(rpc, hand_made([](AcDbDwgFiler* f) {
              f->writeInt16(1);
              f->writeString(u"Cars");
              f->writeBoolean(1);
            }));
  COV4LightingZoneStorage lighting(u"Hall");
  EXPECT_NE(read(lighting, rpc), Acad::eOk);
  EXPECT_EQ(std::u16string(lighting.GetName()), u"Hall");
  EXPECT_EQ(lighting.GetValue(), 1.0);

  EXPECT_EQ(read(lighting, hand_made([](AcDbDwgFiler* f) { f->writeInt16(0); })), Acad::eOk);
  EXPECT_EQ(std::u16string(lighting.GetName()), u"Hall");
  EXPECT_EQ(read(lighting, hand_made([](AcDbDwgFiler* f) {
              f->writeInt16(2);
              f->writeString(u"Later");
            })),
            Acad::ErrorStatus(301));
  EXPECT_EQ(std::u16string(lighting.GetName()), u"Hall");
}

// Switching a zone asks, while the user wants it, whether to reload: OK queues the reload command
// and an unticked box keeps asking; a ticked one stops the question for good. The stored value
// asks nothing.
TEST_F(Storages, SwitchingAZoneOffersTheReload) {
  CNKTRegistry reg;
  reg.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage");
  COV4CameraZoneStorage zone(u"Views");
  COV4CommandHandler* handler = g_pOV4->CommandHandler();
  ASSERT_NE(handler, nullptr);
  int asked = 0;
  auto look = [&] {
    ovw::script_look([&](HWND box) {
      WCHAR text[64] = {};
      GetDlgItemTextW(box, 8278, text, 64);
      EXPECT_EQ(std::u16string(text), u"Reload the model now?");
      GetDlgItemTextW(box, 4334, text, 64);
      EXPECT_EQ(std::u16string(text), u"Do not ask again");
      ++asked;
    });
  };
  zone.SetOn(TRUE);
  EXPECT_EQ(handler->QueuedCount(), 0u);
  DWORD show = 7;
  EXPECT_FALSE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", show));

  look();
  ovw::script_click(IDOK);
  zone.SetOn(FALSE);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(handler->QueuedCount(), 1u);
  handler->OnLazyTimer();
  ovacad_run_pending_input();
  EXPECT_NE(curDoc()->transcript().find(u"_ov4_loadmodel"), std::u16string::npos);
  ASSERT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", show));
  EXPECT_EQ(show, 1u);

  look();
  ovw::script_click(4334);
  ovw::script_click(IDCANCEL);
  zone.SetOn(TRUE);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(handler->QueuedCount(), 0u);
  ASSERT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", show));
  EXPECT_EQ(show, 0u);
  zone.SetOn(FALSE);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

// The default zone goes only into an empty dictionary; the current zone is the one a panel set
// while it exists, else the default.
TEST_F(Storages, DefaultAndCurrentZones) {
  g_pOV4->AddMainLightingZone();
  g_pOV4->AddMainLightingZone();
  EXPECT_EQ(OV4ZoneNames(nullptr, OV4ZoneKind::Lighting), std::vector<std::u16string>{u"Main"});
  AcDbObject* main = OV4OpenZone(nullptr, OV4ZoneKind::Lighting, u"MAIN", AcDb::kForRead);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(COV4LightingZoneStorage::cast(main)->IsOn());
  EXPECT_EQ(COV4LightingZoneStorage::cast(main)->GetValue(), 1.0);
  main->close();

  AcDbDictionary* plants = CAcadDictionaryMgr(nullptr, OV4ZoneDictionary(OV4ZoneKind::Plant)).GetDictionary();
  ASSERT_NE(plants, nullptr);
  AcDbObjectId id;
  auto* trees = new COV4PlantZoneStorage(u"Trees");
  ASSERT_EQ(plants->setAt(u"*", trees, id), Acad::eOk);
  trees->close();
  plants->close();
  g_pOV4->AddMainPlantZone();
  EXPECT_EQ(OV4ZoneNames(nullptr, OV4ZoneKind::Plant), std::vector<std::u16string>{u"Trees"});

  EXPECT_EQ(std::u16string(OV4GetCurrentZoneName(nullptr, OV4ZoneKind::Plant).Wide()), u"Main");
  OV4SetCurrentZoneName(nullptr, OV4ZoneKind::Plant, u"trees");
  EXPECT_EQ(std::u16string(OV4GetCurrentZoneName(nullptr, OV4ZoneKind::Plant).Wide()), u"Trees");
  OV4SetCurrentZoneName(nullptr, OV4ZoneKind::Plant, u"Gone");
  EXPECT_EQ(std::u16string(OV4GetCurrentZoneName(nullptr, OV4ZoneKind::Plant).Wide()), u"Main");
}

namespace {

// A rendering document whose environment, reflected environment and sun are away from their
// defaults in the given way.
void vary(COV4Doc& doc, float shade, int sunOn, int reflectedOn, int alpha) {
  const float rgb[3] = {shade, shade / 2, shade / 4};
  doc.Environment()->SetBackgroundColorMode(2);
  doc.Environment()->SetBackgroundColor(rgb);
  doc.Environment()->SetAlphaChannelOn(alpha);
  doc.ReflectedEnvironment()->SetBackgroundBrightness(shade);
  doc.ReflectedEnvironment()->SetOn(reflectedOn);
  doc.Sun()->SetSunIntensity(shade * 3);
  doc.Sun()->SetOn(sunOn);
}

template <class Block>
std::string bytes_of(Block* block) {
  COv3WriteBuffer buffer;
  const int n = block->Write(&buffer);
  return n > 0 ? std::string(static_cast<const char*>(buffer.Buffer()), size_t(n)) : std::string();
}

COV4EnvironmentExtensions hdr_settings() {
  COV4EnvironmentExtensions x;
  x.m_bOn = 1;
  x.m_strFilename = u"C:\\Skies\\noon.hdr";
  x.m_dRotation = 12.5;
  x.m_dTransparency = 0.3;
  x.m_dBrightness = 1.7;
  x.m_dContrast = 0.6;
  x.m_iToneOperator = 3;
  x.m_iBlurSamples = 16;
  x.m_dBlurAmount = 0.05;
  x.m_strDomeLightHandle = u"1F";
  x.m_iLuminosityIndex = 4;
  x.m_iProjection = 2;
  return x;
}

}  // namespace

// Captured from one document and applied to another, the settings arrive byte for byte with their
// on flags, the other document keeps its alpha channel, and the HDR record comes back whole. A
// new object has nothing to apply and leaves the document as it was.
TEST_F(Storages, AnEnvironmentTravelsBetweenDocuments) {
  COV4Doc a, b;
  vary(a, 0.8f, 1, 1, 0);
  vary(b, 0.2f, 0, 0, 1);
  const std::string before = bytes_of(b.Environment());
  COV4EnvironmentExtensions out;
  COV4EnvironmentStorage empty;
  EXPECT_FALSE(empty.WriteToDocument(&b, &out));
  EXPECT_EQ(bytes_of(b.Environment()), before);

  COV4EnvironmentStorage env(u"Noon", u"Bright", 3);
  const COV4EnvironmentExtensions hdr = hdr_settings();
  ASSERT_TRUE(env.ReadFromDocument(&a, &hdr));
  ASSERT_TRUE(env.WriteToDocument(&b, &out));
  EXPECT_EQ(bytes_of(b.Sun()), bytes_of(a.Sun()));
  EXPECT_EQ(bytes_of(b.ReflectedEnvironment()), bytes_of(a.ReflectedEnvironment()));
  EXPECT_EQ(b.Sun()->On(), 1);
  EXPECT_EQ(b.ReflectedEnvironment()->On(), 1);
  EXPECT_EQ(b.Environment()->AlphaChannelOn(), 1);
  b.Environment()->SetAlphaChannelOn(0);
  EXPECT_EQ(bytes_of(b.Environment()), bytes_of(a.Environment()));
  EXPECT_TRUE(out == hdr);
  EXPECT_EQ(out.m_iProjection, 2);
  EXPECT_EQ(out.m_iBlurSamples, 16);
}

// Every field comes back from the record; version 2 leaves the later HDR fields at their defaults;
// version 3 takes the projection only after a version-13 document storage; version 6 is refused,
// and so is a data size past the cap or past its bytes, leaving the object as it was.
TEST_F(Storages, EnvironmentRecordsOfEveryVersion) {
  COV4Doc a;
  vary(a, 0.5f, 1, 0, 0);
  COV4EnvironmentStorage env(u"Dusk", u"Low sun", 9);
  const COV4EnvironmentExtensions hdr = hdr_settings();
  ASSERT_TRUE(env.ReadFromDocument(&a, &hdr));
  env.SetCurrent(TRUE);
  const std::string record = record_of(env);
  COV4EnvironmentStorage back;
  ASSERT_EQ(read(back, record), Acad::eOk);
  const OV4EnvironmentFields& f = back.Fields();
  EXPECT_EQ(f.name, u"Dusk");
  EXPECT_EQ(f.description, u"Low sun");
  EXPECT_TRUE(f.current);
  EXPECT_EQ(f.code, 9);
  EXPECT_TRUE(f.sunOn);
  EXPECT_FALSE(f.reflectedOn);
  EXPECT_EQ(f.environment, env.Fields().environment);
  EXPECT_EQ(f.sun, env.Fields().sun);
  EXPECT_EQ(f.reflected, env.Fields().reflected);
  EXPECT_FALSE(f.environment.empty());
  COV4EnvironmentExtensions out;
  COV4Doc b;
  ASSERT_TRUE(back.WriteToDocument(&b, &out));
  EXPECT_TRUE(out == hdr);

  // The items of versions 1 and 2, then those of version 3, with or without the projection.
  auto early = [](AcDbDwgFiler* f, int16_t version, bool projection) {
    f->writeInt16(version);
    f->writeString(u"Old");
    f->writeString(u"");
    f->writeBoolean(0);
    f->writeBoolean(1);
    f->writeBoolean(1);
    for (int i = 0; i < 3; ++i) f->writeUInt32(2);
    for (int i = 0; i < 3; ++i) f->writeBytes("ab", 2);
    f->writeInt16(4);
    f->writeBoolean(1);
    f->writeString(u"old.hdr");
    f->writeDouble(90);
    f->writeDouble(0.5);
    if (version < 3) return;
    f->writeDouble(2.0);
    f->writeDouble(0.9);
    f->writeInt16(2);
    f->writeString(u"2B");
    f->writeInt16(1);
    if (projection) f->writeInt16(3);
  };
  COV4EnvironmentStorage v2;
  ASSERT_EQ(read(v2, hand_made([&](AcDbDwgFiler* f) { early(f, 2, false); })), Acad::eOk);
  EXPECT_EQ(v2.Fields().hdrFilename, u"old.hdr");
  EXPECT_EQ(v2.Fields().hdrBrightness, 1.0);
  EXPECT_EQ(v2.Fields().hdrContrast, 0.5);
  EXPECT_EQ(v2.Fields().hdrToneOperator, 1);
  EXPECT_EQ(v2.Fields().hdrLuminosityIndex, 2);
  EXPECT_EQ(v2.Fields().hdrProjection, 6);
  EXPECT_EQ(v2.Fields().hdrBlurSamples, 8);
  EXPECT_EQ(v2.Fields().hdrBlurAmount, 0.0);

  g_pOV4->SetLastDocumentStorageVersion(13);
  COV4EnvironmentStorage with;
  ASSERT_EQ(read(with, hand_made([&](AcDbDwgFiler* f) { early(f, 3, true); })), Acad::eOk);
  EXPECT_EQ(with.Fields().hdrProjection, 3);
  EXPECT_EQ(with.Fields().hdrBrightness, 2.0);
  g_pOV4->SetLastDocumentStorageVersion(12);
  COV4EnvironmentStorage without;
  ASSERT_EQ(read(without, hand_made([&](AcDbDwgFiler* f) { early(f, 3, false); })), Acad::eOk);
  EXPECT_EQ(without.Fields().hdrProjection, 6);
  EXPECT_EQ(without.Fields().hdrDomeHandle, u"2B");

  const std::string before = record_of(back);
  for (const std::string& r : {hand_made([](AcDbDwgFiler* f) { f->writeInt16(6); }),
                               hand_made([](AcDbDwgFiler* f) {
                                 f->writeInt16(1);
                                 f->writeString(u"Huge");
                                 f->writeString(u"");
                                 for (int i = 0; i < 3; ++i) f->writeBoolean(0);
                                 f->writeUInt32(COV4EnvironmentStorage::kMaxDataSize + 1);
                                 f->writeUInt32(0);
                                 f->writeUInt32(0);
                               }),
                               hand_made([](AcDbDwgFiler* f) {
                                 f->writeInt16(1);
                                 f->writeString(u"Short");
                                 f->writeString(u"");
                                 for (int i = 0; i < 3; ++i) f->writeBoolean(0);
                                 for (uint32_t n : {5u, 0u, 0u}) f->writeUInt32(n);
                                 f->writeBytes("ab", 2);
                               })}) {
    EXPECT_NE(read(back, r), Acad::eOk);
    EXPECT_EQ(record_of(back), before);
  }
  EXPECT_EQ(read(back, hand_made([](AcDbDwgFiler* f) { f->writeInt16(6); })), Acad::ErrorStatus(301));
}
