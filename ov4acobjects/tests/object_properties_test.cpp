// An entity's render properties through the drawing: what a new object holds, what a store writes
// (as ezdxf reads it from the saved drawing), radiosity mesh levels, waves in model and core units,
// names cut to their fields, a refused lock, a record missing, and the wave dialog.
#include "core/core_state.h"
#include "host_parts.h"
#include "ov4acad/model_load.h"
#include "ov3/host_callbacks.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/units.h"
#include "ov4acobjects/object_properties.h"
#include "scene_fixture.h"

#include "aced.h"
#include "dbmain.h"

#include <win32/user_script.h>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

class ObjectProperties : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    doc = new_drawing_document();
    ASSERT_NE(doc, nullptr);
  }
  // A line without properties of its own.
  AcDbObjectId line() {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    resbuf* ent = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, RTNONE);
    EXPECT_EQ(acdbEntMake(ent), RTNORM);
    acutRelRb(ent);
    return last_entity_id();
  }
  std::string saved(const char* name) {
    const std::string path = temp_path(name);
    EXPECT_EQ(curDoc()->database()->dxfOut(wpath(path).c_str()), Acad::eOk);
    return path;
  }
  COv4AcDoc* doc = nullptr;
};

// Three waves of the given wavelengths, named by number.
COv3Wave* waves(std::initializer_list<float> lengths) {
  COv3Wave* first = nullptr;
  COv3Wave* last = nullptr;
  int n = 0;
  for (float length : lengths) {
    auto* w = new COv3Wave();
    const std::u16string name = u"wave" + std::u16string(1, char16_t(u'0' + n++));
    w->SetName(name.c_str());
    const double at[3] = {1.0 * n, 2, 3};
    w->SetLocation(at);
    w->SetWavelength(length);
    w->SetAmplitude(0.25f * n);
    w->SetDamping(0.125f);
    w->SetPhase(0.5f);
    if (last) last->SetNext(w);
    else first = w;
    last = w;
  }
  return first;
}

}  // namespace

// A new object holds what an entity without properties has; stored at once, it writes radiosity
// mesh parameters 2 and 3 (keys 3023 and 3024) as -1 all the same.
TEST_F(ObjectProperties, ANewObjectHoldsTheDefaultsAndItsFirstStoreWritesBothMeshParameters) {
  COv4AcObjectProperties props;
  EXPECT_EQ(props.MaterialAssignmentType(), 1);
  EXPECT_EQ(props.CircleResolution(), -1);
  EXPECT_EQ(props.BreakAngle(), -1.0);
  EXPECT_EQ(props.RadiosityMeshLevel(), 2);
  float scale[3];
  ASSERT_EQ(props.MappingScale(scale), 1);
  EXPECT_EQ(std::vector<float>(scale, scale + 3), (std::vector<float>{1, 1, 1}));
  double z[3], x[3];
  props.MappingZAxis(z);
  props.MappingXAxis(x);
  EXPECT_EQ(std::vector<double>(z, z + 3), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{1, 0, 0}));

  AcDbObjectId id = line();
  COv4AcObjectProperties loaded;
  EXPECT_EQ(loaded.Load(&id), 2);  // no data of the application yet
  ASSERT_EQ(props.Store(&id), 1);
  EXPECT_EQ(loaded.Load(&id), 1);
  EXPECT_EQ(loaded.CircleResolution(), -1);

  int status = -1;
  const std::string keys =
      run(python() + " " + data_dir() + "/entity_xdata.py " + saved("stored.dxf") + " Orvista3", &status);
  ASSERT_EQ(status, 0) << keys;
  EXPECT_NE(keys.find("1070 3023\n1040 -1.0\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("1070 3024\n1040 -1.0\n"), std::string::npos) << keys;
}

// The level is read from parameters 3 and 2 by exact match (none matching: 2), and each level
// survives the drawing.
TEST_F(ObjectProperties, RadiosityMeshLevelsAreExactPairsOfTwoParametersAndSurviveTheDrawing) {
  COv4AcObjectProperties props;
  auto* record = static_cast<ac_object_properties*>(props.Data());
  const struct {
    double parameter3, parameter2;
    int level;
  } reads[] = {{2.0, 0.004, 1}, {-1, -1, 2}, {0.25, 0.00049, 3}, {0.125, 0.00024, 4}, {0.25, 0.004, 2}, {2.0, -1, 2}};
  for (const auto& c : reads) {
    record->meshing[2] = c.parameter3;
    record->meshing[1] = c.parameter2;
    EXPECT_EQ(props.RadiosityMeshLevel(), c.level) << c.parameter3 << " " << c.parameter2;
  }
  AcDbObjectId id = line();
  for (int level = 1; level <= 4; ++level) {
    ASSERT_EQ(props.SetRadiosityMeshLevel(level), 1);
    ASSERT_EQ(props.Store(&id), 1);
    COv4AcObjectProperties back;
    ASSERT_EQ(back.Load(&id), 1);
    EXPECT_EQ(back.RadiosityMeshLevel(), level);
  }
  for (int refused : {0, 5, -1}) {
    EXPECT_EQ(props.SetRadiosityMeshLevel(refused), 0) << refused;
    EXPECT_EQ(props.RadiosityMeshLevel(), 4) << refused;
  }
}

// Waves keep core units in the record: at a document scale of 0.5 a wavelength of 4 is stored as 2
// and comes back as 4.
TEST_F(ObjectProperties, WavesAreStoredInCoreUnitsAndComeBackInModelUnits) {
  ASSERT_EQ(doc->SetScale(0.5), 1);
  COv4AcObjectProperties props;
  COv3Wave* given = waves({4, 1});
  ASSERT_EQ(props.SetWaveList(given, doc), 1);
  const ac_wave* record = static_cast<ac_object_properties*>(props.Data())->waves;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->wavelength, 2.0);
  EXPECT_EQ(record->location[0], 1.0);  // locations are not scaled
  ASSERT_NE(record->next, nullptr);
  EXPECT_EQ(record->next->wavelength, 0.5);
  EXPECT_EQ(record->next->next, nullptr);
  // The chain stays the caller's: changing it changes nothing stored.
  given->SetWavelength(9);
  props.FreeWaveList(given);

  AcDbObjectId id = line();
  ASSERT_EQ(props.Store(&id), 1);
  COv4AcObjectProperties back;
  ASSERT_EQ(back.Load(&id), 1);
  COv3Wave* list = back.WaveList(doc);
  std::vector<std::u16string> names;
  std::vector<double> lengths;
  std::vector<float> amplitudes;
  for (COv3Wave* w = list; w; w = w->Next()) {
    WCHAR name[256];
    w->Name(name);
    names.push_back(name);
    lengths.push_back(w->Wavelength());
    amplitudes.push_back(w->Amplitude());
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"wave0", u"wave1"}));
  EXPECT_EQ(lengths, (std::vector<double>{4, 1}));
  EXPECT_EQ(amplitudes, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(back.FreeWaveList(list), 1);

  // Loading again replaces the waves the object held (LeakSanitizer sees the first ones freed).
  ASSERT_EQ(back.Load(&id), 1);
  // No wave empties the list.
  ASSERT_EQ(back.SetWaveList(nullptr, doc), 1);
  EXPECT_EQ(static_cast<ac_object_properties*>(back.Data())->waves, nullptr);
  EXPECT_EQ(back.WaveList(doc), nullptr);
}

// Material names and wave names longer than their 256-unit fields keep their first 255 characters,
// in the object and through the drawing.
TEST_F(ObjectProperties, LongNamesAreCutToTheirFields) {
  std::u16string long_name(300, u'm');
  long_name[254] = u'k';
  COv4AcObjectProperties props;
  ASSERT_EQ(props.SetMaterialName(long_name.c_str()), 1);
  ASSERT_EQ(props.SetMaterialLibrary(long_name.c_str()), 1);
  ASSERT_EQ(props.SetMaterialAssignmentType(3), 1);
  AcDbObjectId id = line();
  ASSERT_EQ(props.Store(&id), 1);
  COv4AcObjectProperties back;
  ASSERT_EQ(back.Load(&id), 1);
  WCHAR name[256], library[256];
  ASSERT_EQ(back.MaterialName(name), 1);
  ASSERT_EQ(back.MaterialLibrary(library), 1);
  EXPECT_EQ(std::u16string(name), long_name.substr(0, 255));
  EXPECT_EQ(std::u16string(library), long_name.substr(0, 255));
  EXPECT_EQ(back.MaterialAssignmentType(), 3);

  COv4AcWave wave;
  wave.SetName(long_name.c_str());
  ASSERT_EQ(props.SetWaveList(&wave, doc), 1);
  EXPECT_EQ(std::u16string(static_cast<ac_object_properties*>(props.Data())->waves->name), long_name.substr(0, 255));
}

TEST_F(ObjectProperties, ARefusedLockStoresNothing) {
  AcDbObjectId id = line();
  const std::string before = read_file(saved("before.dxf"));
  COv4AcObjectProperties props;
  props.SetCircleResolution(12);
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(props.Store(&id), 0);
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(read_file(saved("after.dxf")), before);
}

// The mapping's x axis turns with its rotation about the z axis.
TEST_F(ObjectProperties, TheMappingXAxisFollowsTheRotation) {
  COv4AcObjectProperties props;
  ASSERT_EQ(props.SetMappingRotation(float(M_PI / 2)), 1);
  EXPECT_FLOAT_EQ(props.MappingRotation(), float(M_PI / 2));
  double x[3];
  props.MappingXAxis(x);
  EXPECT_NEAR(std::fabs(x[1]), 1.0, 1e-6);
  EXPECT_NEAR(x[0], 0.0, 1e-6);
  EXPECT_NEAR(x[2], 0.0, 1e-6);
}

// A subclass supplies the record for every operation; without one each answers its no-record value
// and nothing reaches the drawing.
TEST_F(ObjectProperties, WithoutARecordEveryOperationAnswersItsNoRecordValue) {
  struct NoRecord : COv4AcObjectProperties {
    void* Data() override { return nullptr; }
  } props;
  AcDbObjectId id = line();
  EXPECT_EQ(props.Load(&id), 0);
  EXPECT_EQ(props.Store(&id), 0);
  EXPECT_EQ(props.MaterialAssignmentType(), 1);
  EXPECT_EQ(props.CircleResolution(), -1);
  EXPECT_EQ(props.BreakAngle(), 0.0);
  EXPECT_EQ(props.Flags(), 0);
  EXPECT_EQ(props.RadiosityMeshLevel(), 0);
  WCHAR name[256] = u"kept";
  EXPECT_EQ(props.MaterialName(name), 0);
  EXPECT_EQ(std::u16string(name), u"kept");
  float rgb[3] = {7, 7, 7};
  EXPECT_EQ(props.SelfLuminanceColor(rgb), 0);
  EXPECT_EQ(rgb[0], 7);
  EXPECT_EQ(props.SetMaterialName(u"Oak"), 0);
  EXPECT_EQ(props.SetMappingRotation(1.0f), 0);
  EXPECT_EQ(props.SetRadiosityMeshLevel(3), 0);
  EXPECT_EQ(props.WaveList(doc), nullptr);
  EXPECT_EQ(props.SetWaveList(nullptr, doc), 0);
}

// The wave dialog works on a copy in core units inside the toolkit-request mode, and opens without
// its pick button: a cancelled dialog leaves the wave as it was, a confirmed one brings back what
// the user typed (in drawing units).
TEST_F(ObjectProperties, TheWaveDialogEditsACopyAndOnlyAConfirmedOneComesBack) {
  HMODULE resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
  ASSERT_NE(resources, nullptr);
  ov4::set_resource_module(resources);
  ov_host.host_format_io = host_format_io;  // lengths in the drawing's own form
  ASSERT_EQ(doc->SetScale(0.5), 1);
  COv4AcWave wave;
  wave.SetName(u"ripple");
  wave.SetWavelength(4);
  for (int button : {IDCANCEL, IDOK}) {
    int mode = -1;
    bool pick_shown = true;
    std::u16string shown;
    ovw::script_look([&](HWND dialog) {
      mode = ac_toolkit_request();
      pick_shown = IsWindowVisible(GetDlgItem(dialog, 1148));
      WCHAR text[64] = {};
      GetDlgItemTextW(dialog, 1562, text, 64);
      shown = text;
    });
    ovw::script_type(1562, u"8");
    ovw::script_type(1018, u"edited");
    ovw::script_click(button);
    EXPECT_EQ(wave.Edit(nullptr, doc), button == IDOK ? 1 : 0);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(mode, 1);
    EXPECT_FALSE(pick_shown);
    EXPECT_EQ(shown, u"4.0000");
    EXPECT_EQ(ac_toolkit_request(), 0);
    if (button == IDCANCEL) {
      EXPECT_EQ(wave.Wavelength(), 4);
    }
  }
  ovw::script_clear();
  ov_host.host_format_io = nullptr;
  ov4::set_resource_module(nullptr);
  FreeLibrary(resources);
  EXPECT_EQ(wave.Wavelength(), 8);
  WCHAR name[256];
  wave.Name(name);
  EXPECT_EQ(std::u16string(name), u"edited");
}
