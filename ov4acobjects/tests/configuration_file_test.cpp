// A settings file read into a drawing's scene document: both header spellings, the blocks the
// sections select, values kept between reads, the colour table under the drawing's lock, the render
// settings applied only with a view, and the cursor given back.
#include "aced.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/render_view.h"
#include "ov4acad/materials.h"
#include "ov4acad/settings_store.h"
#include "ov4acobjects/view.h"
#include "scene_fixture.h"

#include <win32/text.h>

#include <string>

using namespace scenetest;

namespace {

constexpr int kAll = OV4AC_CONFIG_RENDER | OV4AC_CONFIG_MATERIALS | OV4AC_CONFIG_EXPOSURE | OV4AC_CONFIG_ENVIRONMENT |
                     OV4AC_CONFIG_SUNSKY;

// The text as the render host writes it: UTF-16LE code units, no byte-order mark.
std::u16string settings_file(const std::string& name, const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xff));
    bytes.push_back(char(c >> 8));
  }
  const std::string path = acadtest::temp_path(name);
  acadtest::write_file(path, bytes);
  return acadtest::wpath(path);
}

class ConfigurationFile : public SceneObjects {
 protected:
  int read(const std::u16string& text, int sections, COv3View* view) {
    return doc->ReadOv3ConfigurationFile(settings_file("settings.sc", text).c_str(), sections, view);
  }
  void SetUp() override {
    SceneObjects::SetUp();
    open(sample_drawing("box-on-floor.dxf"));
    start();
    doc = toolkit->CurrentAcadDoc(nullptr);
    ASSERT_NE(doc, nullptr);
    core = doc->Data();
  }
  COv4AcDoc* doc = nullptr;
  _OV3_DOCUMENT* core = nullptr;
};

// The drawing's colour table as stored in it: the material and library of one colour.
std::pair<std::u16string, std::u16string> stored_colour(int colour) {
  ac_material_assignment table[256] = {};
  host_get_color_table(table);
  std::pair<std::u16string, std::u16string> cell{table[colour].material_name ? table[colour].material_name : u"",
                                                  table[colour].library ? table[colour].library : u""};
  for (ac_material_assignment& c : table) {
    ov_free(c.material_name);
    ov_free(c.library);
  }
  return cell;
}

}  // namespace

TEST_F(ConfigurationFile, AFileThatCannotBeOpenedAnswers0AndTheCursorComesBackAfterARead) {
  EXPECT_EQ(doc->ReadOv3ConfigurationFile(u"/no/such/folder/settings.sc", kAll, nullptr), 0);
  EXPECT_EQ(doc->ReadOv3ConfigurationFile(nullptr, kAll, nullptr), 0);

  const HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
  SetCursor(cross);
  EXPECT_EQ(read(u"#OV3 ENVIRONMENT\nMODE=1\n#END", kAll, nullptr), 1);
  EXPECT_EQ(GetCursor(), cross);
}

// Each header spelling starts its block; a RES with one value sets the width alone; a block the
// file ends inside is applied as at its end marker.
TEST_F(ConfigurationFile, BothHeaderSpellingsReadAndAResolutionWithOneValueKeepsTheHeight) {
  COv4AcView view(doc, u"settings");
  ASSERT_EQ(read(u"#OV3_RENDER\nRES=640\t480\nQUALITY=2\n#END\n#OV3 RENDER v2\nRES=800", kAll, &view), 1);
  int width = 0, height = 0;
  doc->DefaultResolution(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 480);
  view.Resolution(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(core->quality, 2);
}

// Without a view the values are read and kept, and nothing is applied; an empty block read later
// with a view applies what was kept, each value where it belongs.
TEST_F(ConfigurationFile, RenderValuesAreKeptAndAppliedOnlyWithAView) {
  const int quality_before = core->quality;
  const int flags_before = core->raytrace_flags;
  int width_before = 0, height_before = 0;
  doc->DefaultResolution(width_before, height_before);
  ASSERT_EQ(read(u"#OV3 RENDER\nRES=320\t200\nFLAGS=8192\nPROJECTION=3\nASPECT=1.500000\nQUALITY=4\n"
                 u"REFLECTIONS=3\nREFRACTIONS=5\nNOISE=0.200000\nSHADOWS=0.850000\nFOCAL DISTANCE=12.000000\n"
                 u"FSTOP=8.000000\nACAD=1\nAUTOSAVE=3\nFILENAME=C:\\renders\\hall.tga\n#END",
                 OV4AC_CONFIG_RENDER, nullptr),
            1);
  int width = 0, height = 0;
  doc->DefaultResolution(width, height);
  EXPECT_EQ(width, width_before);
  EXPECT_EQ(height, height_before);
  EXPECT_EQ(core->quality, quality_before);
  EXPECT_EQ(core->raytrace_flags, flags_before);

  COv4AcView view(doc, u"settings");
  ASSERT_EQ(read(u"#OV3 RENDER\n#END", OV4AC_CONFIG_RENDER, &view), 1);
  doc->DefaultResolution(width, height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(core->raytrace_flags, 8192);
  EXPECT_EQ(view.RaytraceFlags(), 8192);
  EXPECT_EQ(view.Projection(), 3);
  EXPECT_EQ(view.Data()->projection, 3);
  EXPECT_DOUBLE_EQ(view.Data()->pixel_aspect, 1.5);
  EXPECT_EQ(core->quality, 4);
  EXPECT_EQ(view.QualityLevel(), 4);
  EXPECT_DOUBLE_EQ(core->sensitivity, 0.95);
  EXPECT_EQ(core->reflection_bounces, 3);
  EXPECT_EQ(view.MaxRefractionBounces(), 5);
  EXPECT_FLOAT_EQ(view.FStop(), 8.0f);
  // The document keeps the focal distance in core units, the view in the drawing's.
  EXPECT_DOUBLE_EQ(core->focal_distance, 12.0);
  EXPECT_DOUBLE_EQ(view.FocalDistance(), 12.0 / doc->Scale());
  EXPECT_FLOAT_EQ(doc->DefaultJitter(), 0.2f);
  for (double noise : ac_get_doc_settings(core)->noise) EXPECT_FLOAT_EQ(float(noise), 0.2f);
  EXPECT_EQ(doc->AutosaveMode(), 3);
  WCHAR name[260];
  doc->AutosaveName(name);
  EXPECT_EQ(std::u16string(name), u"C:\\renders\\hall.tga");
}

// The environment starts from the values the last block left, in this read and the next, and a
// block the sections leave out, or that the file ends inside, is handled as such.
TEST_F(ConfigurationFile, EnvironmentBlocksBuildOnTheValuesBefore) {
  ASSERT_EQ(read(u"#OV3 ENVIRONMENT\nMODE=2\nFOG DISTANCE=40.000000\n#END\n"
                 u"#OV3_ENVIRONMENT\nFOG DISTANCE=55.000000\n#END",
                 OV4AC_CONFIG_ENVIRONMENT, nullptr),
            1);
  EXPECT_EQ(core->environment.color_mode, 2);
  EXPECT_DOUBLE_EQ(core->fog_distance, 55.0);

  // A second call without MODE, and a file that ends inside the block: stored all the same.
  core->environment.color_mode = 0;
  ASSERT_EQ(read(u"#OV3 ENVIRONMENT\nFOG DISTANCE=70.000000", OV4AC_CONFIG_ENVIRONMENT, nullptr), 1);
  EXPECT_EQ(core->environment.color_mode, 2);
  EXPECT_DOUBLE_EQ(core->fog_distance, 70.0);

  // Not selected: passed over up to its end, and the block after it still read.
  ASSERT_EQ(read(u"#OV3 ENVIRONMENT\nFOG DISTANCE=90.000000\n#END\n#OV3 EXPOSURE\n1.5\t0.7\t0.3\n#END",
                 OV4AC_CONFIG_EXPOSURE, nullptr),
            1);
  EXPECT_DOUBLE_EQ(core->fog_distance, 70.0);
  EXPECT_DOUBLE_EQ(core->rad_ambient_factor, 0.3);
}

// Colour lines go into the drawing's colour table at the block's end; numbers outside 1-255 are
// passed over; a layer line assigns the layer's material through the document.
TEST_F(ConfigurationFile, MaterialLinesSetColoursAndLayers) {
  ASSERT_EQ(read(u"#OV3 MATERIALS\n##000\tStone\tbad.mlib\n##256\tStone\tbad.mlib\n##007\tOak\twoods.mlib\n"
                 u"##1\tBrick=Red\tmasonry.mlib\nBox\tPine\tsoft woods.mlib\n##2\tshort line\n#END",
                 OV4AC_CONFIG_MATERIALS, nullptr),
            1);
  EXPECT_EQ(stored_colour(7), std::make_pair(std::u16string(u"Oak"), std::u16string(u"WOODS.MLIB")));
  // "=" splits a field here too: "Brick" is the material, "Red" the library.
  EXPECT_EQ(stored_colour(1), std::make_pair(std::u16string(u"Brick"), std::u16string(u"RED")));
  EXPECT_EQ(stored_colour(2).first, u"");
  EXPECT_EQ(stored_colour(255).first, u"");
  WCHAR name[1024], library[256];
  ASSERT_EQ(doc->LayerMaterial("Box", name, library), 1);
  EXPECT_EQ(std::u16string(name), u"Pine");
  EXPECT_EQ(std::u16string(library), u"soft woods.mlib");
}

// The drawing refuses its lock: the colour table stays as the drawing had it, the layer's material
// is assigned all the same. A file ending inside the block still writes the table.
TEST_F(ConfigurationFile, ARefusedLockLeavesTheColourTableUnwrittenAndTheLayersAssigned) {
  ovacad_refuse_document_locks(true);
  const int read_refused = read(u"#OV3 MATERIALS\n##1\tOak\twoods.mlib\nBox\tPine\twoods.mlib\n#END", kAll, nullptr);
  ovacad_refuse_document_locks(false);
  ASSERT_EQ(read_refused, 1);
  EXPECT_EQ(stored_colour(1).first, u"");
  WCHAR name[1024], library[256];
  ASSERT_EQ(doc->LayerMaterial("Box", name, library), 1);
  EXPECT_EQ(std::u16string(name), u"Pine");

  ASSERT_EQ(read(u"#OV3_MATERIALS\n##3\tSlate\troofs.mlib", kAll, nullptr), 1);
  EXPECT_EQ(stored_colour(3).first, u"Slate");
}

// Only the sun switch of the first line is read, whatever the sections; the light lines after it
// are not (a light line starting "ON" would switch the sun back on).
TEST_F(ConfigurationFile, TheLightsBlockSwitchesTheSunOnceAndMarksTheLights) {
  core->daylight |= 0x1;
  core->flags &= ~0x40;
  const std::u16string lights = u"#OV3 LIGHTS\nOFF\nON\tON\tR\t1.0\t1.0\t1.0\n[ZONES]\n1\t0.5\n#END";
  ASSERT_EQ(read(lights, 0, nullptr), 1);
  EXPECT_EQ(core->daylight & 0x1, 0);
  EXPECT_EQ(core->flags & 0x40, 0x40);

  core->flags &= ~0x40;
  ASSERT_EQ(read(lights, 0, nullptr), 1);
  EXPECT_EQ(core->flags & 0x40, 0);

  ASSERT_EQ(read(u"#OV3_LIGHTS\nON\n#END", 0, nullptr), 1);
  EXPECT_EQ(core->daylight & 0x1, 0x1);
  EXPECT_EQ(core->flags & 0x40, 0x40);
}

// Each line goes into the document's sun and sky; a line short of its values stores nothing.
TEST_F(ConfigurationFile, SunAndSkyLinesStoreWholeValuesOnly) {
  ASSERT_NE(core->sunsky, nullptr);
  const float sun_rgb[3] = {core->sunsky->sun_rgb[0], core->sunsky->sun_rgb[1], core->sunsky->sun_rgb[2]};
  ASSERT_EQ(read(u"#OV3 SUNSKY\nNORTH=1.250000\nSUN INTENSITY\nSUN RGB=0.25\t0.5\nUNKNOWN=3\n"
                 u"SKY INTENSITY=2.500000\n#END",
                 OV4AC_CONFIG_SUNSKY, nullptr),
            1);
  EXPECT_DOUBLE_EQ(core->sunsky->north, 1.25);
  EXPECT_FLOAT_EQ(core->sunsky->sky_intensity, 2.5f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(core->sunsky->sun_rgb[c], sun_rgb[c]) << c;
}

// Exposure values go to the view's record, the ambient factor to the document; without a view only
// the ambient factor. The view's tone-operator lock is not consulted.
TEST_F(ConfigurationFile, ExposureLinesSetTheViewsToneAndTheDocumentsAmbient) {
  COv4AcView view(doc, u"settings");
  view.Data()->tone_flags |= 1;
  ASSERT_EQ(read(u"#OV3 EXPOSURE\n1.500000\t0.700000\t0.300000\t0.900000\t0.400000\t2\n#END", kAll, &view), 1);
  EXPECT_FLOAT_EQ(view.Data()->brightness, 1.5f);
  EXPECT_FLOAT_EQ(view.Data()->contrast, 0.7f);
  EXPECT_DOUBLE_EQ(core->rad_ambient_factor, 0.3);
  EXPECT_FLOAT_EQ(view.Data()->indirect, 0.4f);
  EXPECT_EQ(view.Data()->tone_operator, 2);

  ASSERT_EQ(read(u"#OV3 EXPOSURE\n2.0\t0.1\t0.6\n#END", kAll, nullptr), 1);
  EXPECT_FLOAT_EQ(view.Data()->brightness, 1.5f);
  EXPECT_DOUBLE_EQ(core->rad_ambient_factor, 0.6);
}
