// The object-properties sheet in a host process: a drawing written by ezdxf with two lines, one
// carrying "no raytrace shadows" in its render properties, both picked for the mapping command,
// whose sheet the person turns to its main tab; ezdxf reads each line's flags from the drawing the
// host saved.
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
TEST(ObjectPropertiesInCadHost, TheUndecidedFlagIsWrittenOnlyWhenSettled) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1033");
  reg.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk", 1);  // the units are not asked at the load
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
    write_file(temp_path("answers.txt"), answers);
    std::vector<std::string> args{CADHOST, "--test-clock", "--open", dxf};
    for (const char* module : {"/libov4_r18.so", "/libov4_UI18.so"})
      args.insert(args.end(), {"--load", std::string(OV3_INSTALL_TREE_DIR) + module});
    args.insert(args.end(), {"--answers", temp_path("answers.txt"), "--eval", "ov4_mapping", "--save", saved, "--exit"});
    int status = -1;
    const std::string out = ov_test_exec(args, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(flags_by_ezdxf(saved), c.flags) << out;
  }
  reg.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ScaleDontAsk");
}
