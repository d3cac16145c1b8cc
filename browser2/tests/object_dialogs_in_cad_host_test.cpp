// The object dialogs in a host process. The object-properties sheet: a drawing written by ezdxf
// with two lines, one carrying "no raytrace shadows" in its render properties, both picked for the
// mapping command, whose sheet the person turns to its main tab; ezdxf reads each line's flags from
// the drawing the host saved. The floors: added in one process, saved, and found in another.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"

#include <nkt/registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Writes the drawing; the two lines' handles, as ezdxf gave them.
std::vector<std::string> write_two_lines(const std::string& dxf) {
  int status = -1;
  const std::string out = run(python() + " -c 'import ezdxf,sys\n"
                                         "doc = ezdxf.new()\n"
                                         "doc.appids.new(\"Orvista3\")\n"
                                         "msp = doc.modelspace()\n"
                                         "a = msp.add_line((0, 0), (10, 0))\n"
                                         "a.set_xdata(\"Orvista3\", [(1070, 3000), (1070, 256)])\n"
                                         "b = msp.add_line((0, 5), (10, 5))\n"
                                         "doc.saveas(sys.argv[1])\n"
                                         "print(a.dxf.handle, b.dxf.handle)' " + dxf,
                              &status);
  EXPECT_EQ(status, 0) << out;
  const size_t space = out.find(' ');
  return {out.substr(0, space), out.substr(space + 1, out.find('\n') - space - 1)};
}

// The host over the drawing with the render host and the plug-in (the probe module before them),
// the person's answers, the expressions, and the drawing saved; its output.
std::string run_host(const std::string& drawing, const std::string& answers, const std::vector<std::string>& evals,
                     const std::string& save) {
  write_file(temp_path("answers.txt"), answers);
  std::vector<std::string> args{CADHOST, "--test-clock", "--open", drawing, "--load", OV4UI_PROBE};
  for (const char* module : {"/libov4_r18.so", "/libov4_UI18.so"})
    args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
  args.insert(args.end(), {"--answers", temp_path("answers.txt")});
  for (const std::string& e : evals) args.insert(args.end(), {"--eval", e});
  args.insert(args.end(), {"--save", save, "--exit"});
  int status = -1;
  const std::string out = ov_test_exec(args, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The installation staged by the build; the units are not asked when a drawing loads.
void install() {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 1);
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DefaultUnitsType", 0);
}

// Each line's render flags in the drawing as ezdxf reads them ("-" for a line without any).
std::string flags_by_ezdxf(const std::string& dxf) {
  int status = -1;
  const std::string out = run(python() + " -c 'import ezdxf,sys\n"
                                         "for e in ezdxf.readfile(sys.argv[1]).modelspace().query(\"LINE\"):\n"
                                         "    tags = [v for c, v in e.get_xdata(\"Orvista3\")] if e.has_xdata(\"Orvista3\") else []\n"
                                         "    pairs = dict(zip(tags[0::2], tags[1::2]))\n"
                                         "    print(pairs.get(3000, \"-\"))' " + dxf,
                              &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

// Untouched, the undecided box leaves each line's flag as it was; checked sets it on both,
// unchecked clears it on both.
TEST(ObjectDialogsInCadHost, TheUndecidedFlagIsWrittenOnlyWhenSettled) {
  install();
  struct Case {
    int clicks;  // the undecided box goes to unchecked, then to checked
    const char* flags;
  };
  for (const Case c : {Case{0, "256\n0\n"}, Case{2, "256\n256\n"}, Case{1, "0\n0\n"}}) {
    SCOPED_TRACE(c.clicks);
    const std::string dxf = temp_path("two_lines.dxf"), saved = temp_path("two_lines_saved.dxf");
    const std::vector<std::string> handles = write_two_lines(dxf);
    std::string answers = "pick " + handles[0] + "\npick " + handles[1] + "\ncancel\nchoose 0x3020 Main\n";
    for (int i = 0; i < c.clicks; ++i) answers += "click 8298\n";
    answers += "click 1\n";
    const std::string out = run_host(dxf, answers, {"ov4_mapping"}, saved);
    EXPECT_EQ(flags_by_ezdxf(saved), c.flags) << out;
  }
}

// A floor added in the floors dialog is kept with the drawing: saved as our drawing file by one
// host process and opened by another once the plug-in's classes are there, which saves it as DXF,
// where ezdxf finds the floors.
TEST(ObjectDialogsInCadHost, FloorsSurviveSaveAndReopenInAnotherProcess) {
  install();
  const std::string fresh = temp_path("floors.dxf"), dwg = temp_path("floors.dwg"), again = temp_path("floors_again.dxf");
  int status = -1;
  run(python() + " -c 'import ezdxf,sys\nezdxf.new().saveas(sys.argv[1])' " + fresh, &status);
  ASSERT_EQ(status, 0);
  const std::string added = run_host(fresh, "click 2121\nclick 1\n", {"ov4_floorelevations"}, dwg);
  std::string path;
  for (char16_t ch : ovw_windows_path(dwg)) path += ch == u'\\' ? std::string("\\\\") : std::string(1, char(ch));
  const std::string opened = run_host(fresh, "", {"(ov4probe_open \"" + path + "\")"}, again);
  ASSERT_NE(opened.find("probe: opened with status 0"), std::string::npos) << opened;
  const std::string py = run(python() + " -c 'import ezdxf,sys\n"
                                        "doc = ezdxf.readfile(sys.argv[1])\n"
                                        "objs = [o for o in doc.objects if o.dxftype() == \"OV4DOCUMENTSTORE\"]\n"
                                        "t = [x.value for x in objs[0].xtags.get_subclass(\"COV4DocumentStorage\")]\n"
                                        "up, low, cur, gap = t[22:26]\n"
                                        "print(up, low, cur, gap, t[26:26 + up], t[26 + up:26 + up + low])' " + again,
                             &status);
  EXPECT_EQ(status, 0) << py;
  EXPECT_EQ(py, "4 1 1 3.0 [0.0, 3.0, 6.0, 9.0] [-3.0]\n") << added;
  CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk");
}

// A line's two decals on the decal tab: the second moved up and stored by OK, then opened and
// stored again, through the render host loaded in the host; the moved decal comes first and its
// mask colour comes back as it was given.
TEST(ObjectDialogsInCadHost, TheDecalTabKeepsTheMaskColour) {
  install();
  const std::string dxf = temp_path("decal_line.dxf"), saved = temp_path("decal_line_saved.dxf");
  const std::string h = write_two_lines(dxf)[1];
  const std::string line = "(handent \"" + h + "\")";
  const std::string items = " (0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0) 0.0 0.0 2.0 3.0 1.0 0.0 1 0.0 1.0 0.0 0.0 0 0";
  const std::string set = "(OV3_SETDECALS " + line + " '((\"a.bmp\" 0" + items + " (0.0 0.0 0.0) 0.1 0.0 1.0 0.0" +
                          " (1.0 1.0 1.0) 1.3 0.0 0.0) (\"b.bmp\" 0" + items +
                          " (0.5 0.25 0.75) 0.1 0.0 1.0 0.0 (1.0 1.0 1.0) 1.3 0.0 0.0)))";
  // The answer is put together when it prints, so that the echoed expression does not hold it.
  const std::string check = "(progn (setq r (car (OV3_GETDECALS " + line + "))) (setq c (nth 18 r))"
                            " (setq x (- (car c) 0.5)) (setq y (- (cadr c) 0.25)) (setq z (- (caddr c) 0.75))"
                            " (princ (strcat \"decal \" (car r) \" mask \""
                            " (if (< (+ (* x x) (* y y) (* z z)) 0.000000000001) \"kept\" \"changed\"))))";
  const std::string answers = "pick " + h + "\nchoose 8165 b.bmp\nclick 8168\nclick 1\npick " + h + "\nclick 1\n";
  const std::string out = run_host(dxf, answers, {set, "ov4_decalsandwaves", "ov4_decalsandwaves", check}, saved);
  EXPECT_NE(out.find("decal b.bmp mask kept"), std::string::npos) << out;
}
