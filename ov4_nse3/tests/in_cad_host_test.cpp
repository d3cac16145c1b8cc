// The context menu inside the headless CAD host: the insert item for one material outside a file
// dialog, the entry handed to the frame while the message lasts, and a favourite an outside reader
// reads.
#include "Settings.h"
#include "nse_libraries.h"
#include "ov_test_programs.h"

#include <ov3objects/material.h>

#include <nkt/file_utils.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#if defined(CADHOST) && defined(NSE_CAD_MENU)

TEST(NamespaceInCadHost, OneMaterialIsInsertedThroughTheFrameAndAddedToTheFavourites) {
  nse_test::write_fixture_libraries();
  nse_test::write_library(u"C:\\Listed\\Rock.mlib", {u"Granite\\Grey", u"Granite\\Red"});
  nse_test::write_strings(1033, {{0, u"Materials"}, {19, u"Shortcut to"}, {60, u"Material"}, {42794, u"Insert Material"},
                                 {42795, u"Insert"}, {70000, u"Orvista"}});
  SetUserDWORDValue(u"IEISupport", 0);
  const std::u16string favourites = nse_test::favorites_folder();

  const std::string transcript = std::string(ov_test_sandbox()) + "/nse_transcript.txt";
  int status = -1;
  const std::string out = ov_test_exec(
      {CADHOST, "--test-clock", "--load", NSE_CAD_MENU, "--eval", "NSEMENU", "--transcript", transcript}, &status);
  ASSERT_EQ(status, 0) << out;
  std::ifstream in(transcript);
  const std::string t{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* line : {"nse: one: Insert Material\n", "nse: two: none\n", "nse: dialog: none\n",
                           "nse: inserted Materials\\Rock\\Granite\\Grey\nnse: insert 0\n", "nse: favourite 0\n"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "in\n" << t;

  const std::string link = ovw_host_path(favourites + u"\\Shortcut to Grey.lnk");
  ASSERT_TRUE(std::filesystem::exists(link)) << t;
  const std::string said = ov_test_exec({"lnkinfo", link}, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("Material"), std::string::npos) << said;  // the description: the entry's type
}

#endif
