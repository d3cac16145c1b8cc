// The render host's table of commands and LISP functions: registration per drawing, the prompt
// running them by name, the sessions they start (recording stand-ins of the render windows), the
// refusal while a radiosity solution is in use, and the commands that write the rendering, the
// radiosity solution and a selection as a metafile.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "lisp_functions.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/raytrace.h"
#include "ov4acad/commands.h"
#include "ov4acad/lifecycle.h"

#include "ov_test_programs.h"

#include <win32/clipboard.h>
#include <win32/gdi.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::vector<int> g_sessions;
int g_save_dialog_answer = 0;

// A drawing with its render document, the table registered, and the render windows' sessions
// recorded.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ov4::reset_host_parts();
    g_sessions.clear();
    ov4::HostParts& p = ov4::host_parts();
    p.run_dialog_session = [](int n) { return g_sessions.push_back(n), 1; };
    p.run_control_session = [](int mode, int first, int second) {
      return g_sessions.push_back(mode * 100 + first * 10 + second), 1;
    };
    p.radiosity_save_dialog = [](HWND) { return g_save_dialog_answer; };
    ac_register_ads_functions();
    ov_host.host_get_current_doc = host_get_current_doc;
    ovw::script_clear();
  }
  void TearDown() override {
    ov_host.host_get_current_doc = nullptr;
    if (doc->views[1].image) ov_destroy_image_buffer(doc->views[1].image);
    doc->views[1].image = nullptr;
    ov4::reset_host_parts();
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  // The value the expression answers, as the command line prints it.
  static std::string eval(const std::u16string& expr) {
    resbuf* r = nullptr;
    acedEvaluateLisp(expr.c_str(), r);
    const std::string text = r ? lisp_text(r) : "nil";
    acutRelRb(r);
    return text;
  }
  static std::string lisp_text(const resbuf* r) {
    std::string s;
    for (; r; r = r->rbnext) {
      if (r->restype == RTLB || r->restype == RTLE) continue;
      if (!s.empty()) s += " ";
      if (r->restype == RTSHORT) s += std::to_string(r->resval.rint);
      else if (r->restype == RTSTR) s += "\"" + s8(r->resval.rstring) + "\"";
      else s += "?" + std::to_string(r->restype);
    }
    return s;
  }
  // The error code a failure left.
  static int error_code() {
    resbuf* r = nullptr;
    acedGetSym(u"ov_errorcode", &r);
    const int code = r && r->restype == RTSHORT ? r->resval.rint : 0;
    acutRelRb(r);
    return code;
  }
  _OV3_DOCUMENT* doc = nullptr;
};

TEST_F(Commands, EveryNameIsDefinedOnceWithItsCodeInEachDrawing) {
  std::set<std::string> names;
  for (const ac_ads_entry& e : ac_ads_table) {
    std::string upper = e.name;
    for (char& c : upper) c = char(std::toupper(c));
    EXPECT_TRUE(names.insert(upper).second) << e.name;
  }
  EXPECT_EQ(names.size(), 77u);
  auto handler = [](const char* name) {
    for (const ac_ads_entry& e : ac_ads_table)
      if (std::string(e.name) == name) return e.handler;
    return static_cast<int (*)()>(nullptr);
  };
  EXPECT_EQ(handler("OV3_SETLAYER"), handler("OV3_SET_LAYERMAT"));
  EXPECT_EQ(handler("OV3_GETLAYER"), handler("OV3_GET_LAYERMAT"));
  EXPECT_EQ(handler("C:OV_EMF"), handler("C:OV_WMF"));
  EXPECT_EQ(std::string(ac_ads_table[35].name), "c:ov3_save_rt");
  EXPECT_EQ(std::string(ac_ads_table[76].name), "c:anon");

  // A second drawing gets its own definitions; registering again defines nothing twice.
  AcApDocument* first = curDoc();
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* second = curDoc();
  ac_register_ads_functions();
  ac_register_ads_functions();
  for (AcApDocument* d : {second, first}) {
    ASSERT_EQ(acDocManagerPtr()->setCurDocument(d), Acad::eOk);
    for (int i = 0; i < AC_ADS_ENTRIES; ++i) {
      const std::u16string name = utf8_to_utf16(ac_ads_table[i].name);
      EXPECT_EQ(acedUndef(name.c_str(), i + 1), RTNORM) << ac_ads_table[i].name;
      EXPECT_EQ(acedUndef(name.c_str(), i + 1), RTERROR) << ac_ads_table[i].name << " was defined twice";
    }
  }
}

TEST_F(Commands, ThePromptRunsTheCommandsAndTheSettingsDialogsWaitForTheSolution) {
  ovacad_run_script(u"ov3_environment\nov3_lighting\n_ov3_plants\nov\nnosuch\n");
  EXPECT_EQ(g_sessions, (std::vector<int>{6, 1, 7, 0}));
  EXPECT_NE(s8(curDoc()->transcript().c_str()).find("Unknown command \"NOSUCH\""), std::string::npos);

  // While the solution is in use the lighting dialog is refused with code 11; the environment's
  // dialog still opens.
  g_sessions.clear();
  doc->flags |= 0x2;
  ovacad_run_script(u"ov3_lighting\nov3_environment\nov3_materials\nov3_raytrace_settings\n");
  EXPECT_EQ(g_sessions, (std::vector<int>{6, 9}));
  EXPECT_EQ(error_code(), 11);

  // The developer series takes its two choices; the browsers answer what was chosen.
  g_sessions.clear();
  eval(u"(ov3_test 1 2)");
  eval(u"(ov3_test_ed)");
  EXPECT_EQ(g_sessions, (std::vector<int>{112, 10000}));
  static WCHAR* chosen[2];
  ov4::host_parts().set_browser_buffers = [](HWND, WCHAR* name, WCHAR* library) { chosen[0] = name, chosen[1] = library; };
  ov4::host_parts().run_dialog_session = [](int n) {
    if (n == 2) lstrcpyW(chosen[0], u"Brick"), lstrcpyW(chosen[1], u"Walls");
    return 1;
  };
  EXPECT_EQ(eval(u"(c:ov3_matlib)"), "\"Brick\" \"Walls\"");
  EXPECT_EQ(eval(u"(c:ov3_plantlib)"), "\"\" \"\"");
}

TEST_F(Commands, FilterTablesOfTheDeveloperTools) {
  // Both weights fall to zero at the kernel's edge and are largest at its centre.
  EXPECT_NEAR(ov4::mitchell_weight(0), 16.0 / 18, 1e-12);
  EXPECT_NEAR(ov4::mitchell_weight(1), 0, 1e-12);
  EXPECT_NEAR(ov4::mitchell_weight(0.5), 1.0 / 18, 1e-12);
  EXPECT_NEAR(ov4::gauss_weight(0), 1 - std::exp(-2.0), 1e-12);
  EXPECT_EQ(ov4::gauss_weight(1), 0);
  eval(u"(g2)");
  const std::string t = s8(curDoc()->transcript().c_str());
  const int corner = int((1 - std::exp(-2.0)) * (1 - std::exp(-2.0)) * 256);
  EXPECT_NE(t.find("\n" + std::to_string(corner) + " "), std::string::npos) << t;
}

TEST_F(Commands, SavingTheRenderingNeedsAFinishedOneAndAKnownFormat) {
  const std::string folder = ovw_host_path(u"C:\\renders");
  std::filesystem::create_directories(folder);
  EXPECT_EQ(eval(u"(c:ov3_save_rt \"C:\\\\renders\\\\early.tga\")"), "0");
  EXPECT_EQ(error_code(), 6);
  EXPECT_FALSE(std::filesystem::exists(folder + "/early.tga"));

  // A finished rendering of 64 x 48 in the second view.
  _OV3_RENDER_VIEW* view = &doc->views[1];
  view->image = ov_new_image_buffer(64, 48, OV3_IMAGE_DISPLAY);
  view->width = 64;
  view->height = 48;
  view->magnification = view->inverse_magnification = 1.0;
  for (int y = 0; y < 48; ++y) *ov_image_buffer_signature(view->image, y) = OV3_ROW_FULL;
  doc->raytrace_status |= OV3_RT_STATUS_FINISHED;

  EXPECT_EQ(eval(u"(c:ov3_save_rt \"C:\\\\renders\\\\x.xyz\")"), "0");
  EXPECT_EQ(error_code(), 8);
  EXPECT_FALSE(std::filesystem::exists(folder + "/x.xyz"));
  EXPECT_EQ(eval(u"(c:ov3_save_rt \"C:\\\\renders\\\\x.tga\")"), "1");
  int status = -1;
  const std::string said = ov_test_exec({"identify", "-format", "%m %wx%h", folder + "/x.tga"}, &status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(said, "TGA 64x48");
}

TEST_F(Commands, OnlyAWholeSolutionFileCountsAsSaved) {
  EXPECT_EQ(eval(u"(c:ov3_save_rad)"), "0");
  EXPECT_EQ(error_code(), 9);
  doc->flags |= 0x10;
  doc->radiosity_step = 3;
  // What the solution writer (through the save dialog) answers, and the command's answer: 0 is a
  // write that was refused or stopped, other values the platform's errors.
  const struct {
    int written, answer;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {-5, 0}};
  for (const auto& c : cases) {
    g_save_dialog_answer = c.written;
    EXPECT_EQ(eval(u"(c:ov3_save_rad)"), std::to_string(c.answer)) << c.written;
    if (c.answer == 0) {
      EXPECT_EQ(error_code(), 10);
    }
  }
  // A file that cannot be made.
  EXPECT_EQ(eval(u"(c:ov3_save_rad \"C:\\\\no folder\\\\here\\\\s.rad\")"), "0");
}

TEST_F(Commands, TwoLinesBecomeAMetafileThatAnOutsideConverterReads) {
  ads_name lines[2];
  const double ends[2][2][3] = {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 5, 0}}};
  for (int i = 0; i < 2; ++i) {
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, ends[i][0], 11, ends[i][1], RTNONE);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(lines[i]);
  }
  // The clipboard holds some text before.
  auto put_text = [] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), u"a", 4);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  };
  put_text();
  // An empty selection: nothing changes.
  ovw::CadAnswer enter;
  enter.kind = ovw::CadAnswer::Text;
  ovw::script_cad_answer(enter);
  ovacad_run_script(u"ov_emf\n");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));

  for (const ads_name& e : lines) {
    resbuf* l = acdbEntGet(e);
    ovw::CadAnswer pick;
    pick.kind = ovw::CadAnswer::Pick;
    for (const resbuf* r = l; r; r = r->rbnext)
      if (r->restype == 5) pick.text = r->resval.rstring;
    acutRelRb(l);
    ovw::script_cad_answer(pick);
  }
  ovw::script_cad_answer(enter);
  const std::string folder = ovw_host_path(u"C:\\pictures");
  std::filesystem::create_directories(folder);
  ovw::script_file_answer(u"C:\\pictures\\two lines.emf");
  ovacad_run_script(u"ov_wmf\n");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE)) << "COPYCLIP put the picture there";
  const std::string emf = folder + "/two lines.emf", svg = folder + "/two lines.svg";
  ASSERT_TRUE(std::filesystem::exists(emf));
  int status = -1;
  const std::string said = ov_test_exec({"emf2svg-conv", "-i", emf, "-o", svg}, &status);
  ASSERT_EQ(status, 0) << said;
  ASSERT_EQ((ov_test_exec({"xmllint", "--noout", svg}, &status), status), 0);
  std::ifstream in(svg);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int paths = 0;
  for (size_t at = text.find("<path"); at != std::string::npos; at = text.find("<path", at + 1)) ++paths;
  EXPECT_EQ(paths, 2) << text;
  // The longer line spans the picture; the shorter one rises half as far from the same corner.
  EXPECT_NE(text.find("M 0.0000,500.0000 L 1000.0000,500.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("M 0.0000,500.0000 L 0.0000,0.0000"), std::string::npos) << text;
}

}  // namespace
