// The notifier in the CAD host beside the UI plug-in that loads it: -ETRANSMIT of a drawing whose
// decals use images and that holds a content object packs each image file name once and the content
// object's file, writes the report, and a missing image turns the report into the problem form
// while the rest is still added.
#include "acad_test_util.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <rpc_content_file.h>
#include <win32/paths.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;
namespace fs = std::filesystem;

namespace {

const WCHAR kRootKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\";
const WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";

void write_windows_file(const std::u16string& path, const std::string& bytes) {
  const fs::path host = ovw_host_path(path);
  fs::create_directories(host.parent_path());
  write_file(host.string(), bytes);
}

// The decal list of OV3_SETDECALS: one decal a file, with the same placement.
std::string decals(const std::vector<std::string>& files) {
  std::string list = "(quote (";
  for (const std::string& f : files)
    list += "(\"" + f + "\" 0 (0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0) 0.0 0.0 2.0 3.0 1.0 0.0 1 0.0 1.0 0.0 0.0 0 0"
            " (0.0 0.0 0.0) 0.1 0.0 1.0 0.0 (1.0 1.0 1.0) 1.3 0.0 0.0)";
  return list + "))";
}

std::string etransmit(const std::string& package) {
  return "(command \"_.-etransmit\" \"_z\" \"" + package + "\" \"\" \"_n\" \"\" \"_n\" \"_y\" \"_n\" \"\")";
}

std::string unzip(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"unzip"};
  all.insert(all.end(), args.begin(), args.end());
  return ov_test_exec(all);
}

}  // namespace

TEST(TransmittalNotifierInCadHost, ImagesOncePerNameAndTheReport) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, kPathsKey, u"ROOT", ovw_windows_path(OV3_INSTALL_TREE_DIR).c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, kRootKey, u"LanguageID", u"1033");
  write_windows_file(u"C:\\a\\x.bmp", "BM first");
  write_windows_file(u"C:\\b\\X.BMP", "BM second");
  // One content object whose file goes along.
  fs::create_directories(ovw_host_path(u"C:\\r"));
  ASSERT_TRUE(rpc_content::write_file(ovw_host_path(u"C:\\r\\man.rpc"), rpc_content::make_fixture(4)));
  reg.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"ZipUpRPCs", 1);
  // The drawing, opened from the drive where the report names it.
  const std::string drawing = ovw_host_path(u"C:\\work\\plan.dxf");
  fs::create_directories(fs::path(drawing).parent_path());
  fs::copy_file(OV_EMPTY_DRAWING, drawing, fs::copy_options::overwrite_existing);
  fs::create_directories(ovw_host_path(u"C:\\out"));

  const std::string x = "C:\\\\a\\\\x.bmp", upper = "C:\\\\b\\\\X.BMP", gone = "C:\\\\c\\\\gone.bmp";
  const std::vector<std::string> evals = {
      "(progn (entmake (list (cons 0 \"LINE\") (list 10 0.0 0.0 0.0) (list 11 1.0 1.0 0.0))) (setq ln (entlast)))",
      "(OV3_SETDECALS ln " + decals({x, upper, gone}) + ")",
      "-ov4_rpc",  // the file and the place from the answers
      etransmit("C:\\\\out\\\\missing"),
      "(OV3_SETDECALS ln " + decals({x, upper}) + ")",
      etransmit("C:\\\\out\\\\found"),
      "(OV3_SETDECALS ln nil)",
      etransmit("C:\\\\out\\\\objects"),
  };
  const std::string transcript = temp_path("transcript.txt"), answers = temp_path("answers.txt");
  write_file(answers, "text C:\\r\\man.rpc\npoint 2,2,0\nkeyword 1\ncancel\n");
  std::string args = std::string(CADHOST) + " --test-clock --open " + drawing + " --load " +
                     OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + OV3_INSTALL_TREE_DIR +
                     "/libov4_UI18.so --answers " + answers + " --transcript " + transcript;
  for (const std::string& e : evals) args += " --eval '" + e + "'";
  args += " --exit";
  int status = -1;
  const std::string out = run(args, &status);
  const std::string said = read_file(transcript) + out;
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(said.find("Couldn't load ov4_eTransmit18.arx"), std::string::npos) << said;
  EXPECT_EQ(said.find("***"), std::string::npos) << said;

  // With one image missing: the first x.bmp only, the problem form naming the drawing.
  const std::string missing = ovw_host_path(u"C:\\out\\missing.zip");
  const std::string listing = unzip({"-l", missing});
  EXPECT_NE(listing.find("plan.dxf"), std::string::npos) << listing << said;
  EXPECT_NE(listing.find(" x.bmp"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("X.BMP"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("gone.bmp"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" man.rpc"), std::string::npos) << listing << said;
  EXPECT_NE(listing.find("4 files"), std::string::npos) << listing;
  EXPECT_EQ(unzip({"-p", missing, "x.bmp"}), "BM first");
  const std::string problem = unzip({"-p", missing, "plan.txt"});
  EXPECT_EQ(problem,
            "\r\nOrvista content\r\n\r\nThe images and content-object files that the drawing's rendering "
            "content uses.\r\n\r\nNot every image or content-object file could be added for 'C:\\work\\plan.dxf'."
            "\r\nCheck the files the drawing's content names and add the missing ones by hand.\r\n\r\n");

  // All there: the success form, images only.
  const std::string found = ovw_host_path(u"C:\\out\\found.zip");
  EXPECT_NE(unzip({"-l", found}).find("4 files"), std::string::npos) << unzip({"-l", found});
  const std::string success = unzip({"-p", found, "plan.txt"});
  EXPECT_NE(success.find("The rendering content of 'C:\\work\\plan.dxf' was added:\r\nits images."
                         "its content-object files.\r\n\r\n"),
            std::string::npos)
      << success;

  // No images left, the content object still there: its file only, and the entry says so alone.
  const std::string objects = ovw_host_path(u"C:\\out\\objects.zip");
  const std::string objectsListing = unzip({"-l", objects});
  EXPECT_NE(objectsListing.find(" man.rpc"), std::string::npos) << objectsListing;
  EXPECT_NE(objectsListing.find("3 files"), std::string::npos) << objectsListing;
  const std::string objectsReport = unzip({"-p", objects, "plan.txt"});
  EXPECT_NE(objectsReport.find("was added:\r\nits content-object files.\r\n\r\n"), std::string::npos) << objectsReport;
  EXPECT_EQ(objectsReport.find("its images."), std::string::npos) << objectsReport;
}
