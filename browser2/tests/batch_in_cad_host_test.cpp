// A batch job run by name in a host process: the render host, the scene objects and the plug-in
// loaded by path into the headless host over a copy of the shipped drawing saved as
// C:\work\house.dwg, the batch command typed as a script types it. The registry and the drive
// folder are the test's, shared with the host.
#include "acad_test_util.h"
#include "ov4_fixture.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

using namespace acadtest;

namespace {

// The drawing's stored render settings as another program reads them: a line "key value" each.
std::string stored_settings(const std::string& dxf) {
  int st = -1;
  return run(python() + " -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\nr=d.block_records.get('OV3_INFO')\n"
                        "t=[x.value for x in r.get_xdata('Orvista3') if x.code != 1002]\n"
                        "print('\\n'.join(f'{k} {v}' for k, v in zip(t[0::2], t[1::2])))\" " + dxf,
             &st);
}

}  // namespace

// The render task writes plan.bmp beside the drawing at the render size (and plan.jp2 for the last
// image type), with the view's switches as they were; a task whose name leads out of the folder
// writes nothing and the next task runs.
TEST(BatchInCadHost, ARenderTaskSavesItsImageBesideTheDrawing) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  const std::string folder = ov4test::host(u"C:\\work");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string sized = temp_path("batch_sized.dxf"), withJob = temp_path("batch_job.dxf"),
                    drawing = folder + "/house.dwg";
  int st = -1;
  std::string out = run(python() + " " + data_dir() + "/autosave_copy.py " + OV_SAMPLE_DRAWING + " " + sized + " 6 house 96 72", &st);
  ASSERT_EQ(st, 0) << out;
  // Alpha, distance and material id asked for, and the other daylight mode.
  out = ezdxf_script("batch_jobs_dxf.py", "job " + sized + " " + withJob + " Night '4|..\\plan|1|7|2' '4|plan|1|7|2' '4|plan|7|4096|2'", &st);
  ASSERT_EQ(st, 0) << out;
  {
    // Saved as the drawing file C:\work\house.dwg.
    AcDbDatabase db(false);
    ASSERT_EQ(db.readDwgFile(wpath(withJob).c_str()), Acad::eOk);
    ASSERT_EQ(db.saveAs(u"C:\\work\\house.dwg"), Acad::eOk);
  }
  const std::string before = temp_path("batch_before.dxf"), after = temp_path("batch_after.dxf");
  const std::string script = temp_path("batch_script.scr"), transcript = temp_path("batch_transcript.txt");
  // A rendering of its own first: the drawing's settings as a rendering stores them.
  write_file(script, "_.ov4_rtm\n(ov4probe_dxfout " + ov4test::lisp_path(before) + ")\n-ov4_batch\nNight\n(ov4probe_dxfout " +
                         ov4test::lisp_path(after) + ")\n");
  const std::string args = "(LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0\" " + std::string(CADHOST) +
                           " --open " + drawing + " --load " + OV4UI_PROBE + " --load " + OV3_INSTALL_TREE_DIR +
                           "/libov4_r18.so --load " + OV3_INSTALL_TREE_DIR + "/System/libOv4AcObjects18.so --load " +
                           OV3_INSTALL_TREE_DIR + "/libov4_UI18.so --script " + script + " --transcript " + transcript +
                           " --exit)";
  out = run(args, &st);
  const std::string t = read_file(transcript) + out;
  ASSERT_EQ(st, 0) << t;
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h %m", folder + "/plan.bmp"}), "96 72 BMP3") << t;
  EXPECT_FALSE(std::filesystem::exists(ov4test::host(u"C:\\plan.bmp"))) << t;
  // The last image type (JPEG 2000) came through the drawing file whole.
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", folder + "/plan.jp2"}), "96 72") << t;
  EXPECT_NE(t.find("is not a file name of the output folder"), std::string::npos) << t;
  EXPECT_NE(t.find("C:\\work\\plan.bmp"), std::string::npos) << t;
  const std::string settingsBefore = stored_settings(before);
  EXPECT_FALSE(settingsBefore.empty());
  std::istringstream a(settingsBefore), b(stored_settings(after));
  // Numbers stored again as single precision may differ in their last digits. Key 1051 is the
  // document's copy of the last rendering's daylight mode, which the rendering itself sets.
  for (std::string x, y; std::getline(a, x) && std::getline(b, y);) {
    const size_t space = x.find(' ');
    if (x.rfind("1051 ", 0) == 0) continue;
    char* end = nullptr;
    const double before = std::strtod(x.c_str() + space + 1, &end);
    if (*end || end == x.c_str() + space + 1) EXPECT_EQ(y, x);
    else EXPECT_NEAR(std::strtod(y.c_str() + space + 1, nullptr), before, 1e-6) << x;
  }
}
