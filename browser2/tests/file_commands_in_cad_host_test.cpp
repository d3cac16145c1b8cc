// The file commands in a host process over the shipped drawing: the render host, the scene objects
// and the plug-in loaded by path into the headless host, the command-line forms typed. The
// registry and the drive folder are the test's, shared with the host.
#include "acad_test_util.h"
#include "ov4_fixture.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

using namespace acadtest;

namespace {

// The staged installation is the plug-in's root.
void install_staged() {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
}

// The host over the drawing, typing the script's lines: what it printed.
std::string run_script_in_host(const std::string& script, int* status) {
  const std::string transcript = temp_path("files_transcript.txt"), scriptFile = temp_path("files_script.scr");
  write_file(scriptFile, script);
  const std::string args = "(LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0\" " + std::string(CADHOST) +
                           " --open " + OV_SAMPLE_DRAWING + " --load " + OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " +
                           OV3_INSTALL_TREE_DIR + "/System/libOv4AcObjects18.so --load " + OV3_INSTALL_TREE_DIR +
                           "/libov4_UI18.so --script " + scriptFile + " --transcript " + transcript + " --exit)";
  const std::string out = run(args, status);
  return read_file(transcript) + out;
}

}  // namespace

// The first option writes VRML 1.0, the second VRML 2.0, both read by the converter; a solution
// saved loads back without a word, a missing one is said with its path, and the AutoLISP load
// refuses a number.
TEST(FileCommandsInCadHost, VrmlAndRadiositySolutionsByTheCommandLine) {
  install_staged();
  const std::string dir = temp_path("files");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  int status = -1;
  const std::string t = run_script_in_host("-ov4_writevrmlfile\n" + dir + "/one.wrl\nOne\n" +
                                     "-ov4_writevrmlfile\n" + dir + "/two.wrl\nTwo\n" +
                                     "-ov4_saveradiosity\n" + dir + "/hall.rad\n" +
                                     "-ov4_loadradiosity\n" + dir + "/missing.rad\n" +
                                     "-ov4_loadradiosity\n" + dir + "/hall.rad\n" +
                                     "(internal_ov4_loadradiosity 5)\n",
                                 &status);
  ASSERT_EQ(status, 0) << t;
  for (const auto& [file, header] : {std::pair{"/one.wrl", "#VRML V1.0"}, std::pair{"/two.wrl", "#VRML V2.0"}}) {
    std::istringstream lines(read_file(dir + file));
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first.rfind(header, 0), 0u) << file << ": " << first << "\n" << t;
    std::istringstream errors(ov_test_vrml_reader_errors(dir + file));
    for (std::string line; std::getline(errors, line);) EXPECT_EQ(line.rfind("tovrmlx3d: Warning: ", 0), 0u) << line;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/hall.rad")) << t;
  EXPECT_NE(t.find("The radiosity solution " + dir + "/missing.rad cannot be found."), std::string::npos) << t;
  EXPECT_EQ(t.find("hall.rad cannot be found"), std::string::npos) << t;
  EXPECT_NE(t.find("\nOrvista: String argument expected\n"), std::string::npos) << t;
}
