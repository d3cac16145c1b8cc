// QSAVE and the command-line transmittal: the drawing saved under its own name, and a zip package
// of the drawing as saved, judged by the unzip program.
#include "acad_test_util.h"
#include "aced.h"
#include "ov_test_programs.h"
#include "transmittal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;
namespace fs = std::filesystem;

namespace {

class Transmittal : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(temp_path("transmit"));
    fs::create_directories(temp_path("transmit/out"));
    // A drawing of one line, saved and opened again so that it has its own name.
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    add_line();
    drawingFile = temp_path("transmit/houseplan.dxf");
    ASSERT_EQ(acedCommand(RTSTR, u"_.SAVEAS", RTSTR, wpath(drawingFile).c_str(), 0), RTNORM);
    acDocManagerPtr()->closeDocument(curDoc());
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(drawingFile).c_str()), Acad::eOk);
  }
  void TearDown() override {
    ovacad_refuse_saves(false);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static void add_line() {
    const double a[3] = {0, 0, 0}, b[3] = {1, 2, 0};
    resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
  }
  static size_t lines_in(const std::string& dxf) {
    const std::string text = read_file(dxf);
    size_t n = 0;
    for (size_t at = text.find("\nLINE"); at != std::string::npos; at = text.find("\nLINE", at + 1)) ++n;
    return n;
  }
  std::string said() const { return s8(curDoc()->transcript().c_str()); }
  std::string drawingFile;
};

}  // namespace

// QSAVE writes the drawing under its own name; a refused write says so and fails; a drawing
// without a name takes the one answered.
TEST_F(Transmittal, QuickSaveWritesTheDrawingUnderItsName) {
  ASSERT_EQ(lines_in(drawingFile), 1u);
  add_line();
  ASSERT_EQ(acedCommand(RTSTR, u"_.QSAVE", 0), RTNORM);
  EXPECT_EQ(lines_in(drawingFile), 2u);

  add_line();
  ovacad_refuse_saves(true);
  EXPECT_EQ(acedCommand(RTSTR, u"_.qsave", 0), RTERROR);
  ovacad_refuse_saves(false);
  EXPECT_NE(said().find("Unable to save"), std::string::npos) << said();
  EXPECT_EQ(lines_in(drawingFile), 2u);

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_EQ(acedCommand(RTSTR, u"_.QSAVE", 0), RTERROR);  // no name answered: nothing written
  const std::string named = temp_path("transmit/new.dxf");
  ASSERT_EQ(acedCommand(RTSTR, u"_.QSAVE", RTSTR, wpath(named).c_str(), 0), RTNORM);
  EXPECT_TRUE(fs::exists(named));
}

// The package is "<name>.zip" holding the drawing as last saved, under its file name, with the
// notes as its comment; answers that run out take the defaults. The 2000 format is told, not
// made: the drawing is packed as saved.
TEST_F(Transmittal, ThePackageHoldsTheDrawingAsSaved) {
  const std::u16string package = wpath(temp_path("transmit/out/job 1.sdf"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.-etransmit", RTSTR, u"_z", RTSTR, package.c_str(), RTSTR, u"", RTSTR, u"_n", RTSTR,
                        u"2000", RTSTR, u"_n", RTSTR, u"_y", RTSTR, u"_n", RTSTR, u"For the night run", 0),
            RTNORM);
  const std::string zip = temp_path("transmit/out/job 1.sdf.zip");
  const std::string listing = ov_test_exec({"unzip", "-l", zip});
  EXPECT_NE(listing.find("houseplan.dxf"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;
  EXPECT_NE(listing.find("For the night run"), std::string::npos) << listing;
  EXPECT_EQ(ov_test_exec({"unzip", "-p", zip, "houseplan.dxf"}), read_file(drawingFile));
  EXPECT_NE(said().find("packed in the format it was saved in"), std::string::npos) << said();

  // What the drawing gained since its save is not in the package.
  add_line();
  const std::u16string defaults = wpath(temp_path("transmit/out/defaults"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.-ETRANSMIT", RTSTR, u"", RTSTR, defaults.c_str(), 0), RTNORM);
  EXPECT_EQ(ov_test_exec({"unzip", "-p", temp_path("transmit/out/defaults.zip"), "houseplan.dxf"}),
            read_file(drawingFile));
}

// Answers it cannot honour end the command before anything is written, as does a drawing that
// was never saved.
TEST_F(Transmittal, RefusedAnswersWriteNoPackage) {
  const std::u16string package = wpath(temp_path("transmit/out/refused"));
  const std::vector<std::vector<const char16_t*>> refused = {
      {u"_f", package.c_str()},
      {u"_z", u""},
      {u"_z", package.c_str(), u"Office"},
      {u"_z", package.c_str(), u"", u"maybe"},
      {u"_z", package.c_str(), u"", u"_n", u"2004"},
      {u"_z", package.c_str(), u"", u"_n", u"", u"_n", u"_x"},
  };
  for (const auto& answers : refused) {
    resbuf* list = acutBuildList(RTSTR, u"_.-ETRANSMIT", 0);
    resbuf* tail = list;
    for (const char16_t* a : answers) tail = tail->rbnext = acutBuildList(RTSTR, a, 0);
    EXPECT_EQ(acedCmd(list), RTERROR) << s8(answers.back());
    acutRelRb(list);
  }
  EXPECT_FALSE(fs::exists(temp_path("transmit/out/refused.zip")));

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_EQ(acedCommand(RTSTR, u"_.-ETRANSMIT", RTSTR, u"_z", RTSTR, package.c_str(), 0), RTERROR);
  EXPECT_NE(said().find("must be saved before"), std::string::npos) << said();
  EXPECT_FALSE(fs::exists(temp_path("transmit/out/refused.zip")));
}

namespace {

// A module's handler: for each drawing it adds an image beside it, a missing one, the image again
// under another spelling, and two report entries.
class ImageAdder final : public IAddFileNotificationHandler {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAddFileNotificationHandler) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
  HRESULT transmittalStarting(ITransmittalOperation*) override { return ++started, S_OK; }
  HRESULT transmittalEnding(ITransmittalOperation*) override { return ++ended, S_OK; }
  HRESULT fileAdded(ITransmittalFile* file, ITransmittalOperation* operation) override {
    int type = -1;
    file->get_type(&type);
    types.push_back(type);
    for (const std::u16string& path : {image, missing, upper}) {
      BSTR p = SysAllocString(path.c_str());
      ITransmittalFile* added = nullptr;
      int result = -1;
      operation->addFile(p, 0, file, VARIANT_TRUE, &added, &result);
      SysFreeString(p);
      VARIANT_BOOL exists = VARIANT_FALSE;
      if (added) {
        added->get_fileExists(&exists);
        int addedType = -1;
        added->get_type(&addedType);
        types.push_back(addedType);
        added->Release();
      }
      found.push_back(result == 0 && exists == VARIANT_TRUE);
    }
    int top = -1, child = -1;
    BSTR heading = SysAllocString(u"Images\r\n"), line = SysAllocString(u"two found, one missing\r\n");
    operation->addToReport(heading, -1, &top);
    operation->addToReport(line, top, &child);
    SysFreeString(heading);
    SysFreeString(line);
    EXPECT_EQ(operation->addToReport(line, 7, &child), E_INVALIDARG);
    return S_OK;
  }

  std::u16string image, missing, upper;
  ULONG refs = 1;
  int started = 0, ended = 0;
  std::vector<int> types;
  std::vector<bool> found;
};

}  // namespace

// Handlers subscribed through any operation object hear every transmittal: what they add goes into
// the package beside the drawing (a missing file is held but not packed; one path, one copy), their
// report entries into "<drawing>.txt"; after the cancellation they hear nothing.
TEST_F(Transmittal, SubscribedHandlersAddFilesAndReportEntries) {
  ovacad_register_transmittal_server(u"AcTransmittal");
  ITransmittalOperation* operation = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TransmittalOperation, nullptr, 0x17, IID_ITransmittalOperation,
                             reinterpret_cast<void**>(&operation)),
            S_OK);
  fs::create_directories(temp_path("transmit/maps"));
  write_file(temp_path("transmit/maps/brick.bmp"), "BM brick");
  ImageAdder handler;
  handler.image = wpath(temp_path("transmit/maps/brick.bmp"));
  handler.missing = wpath(temp_path("transmit/maps/gone.bmp"));
  handler.upper = wpath(temp_path("transmit/MAPS/BRICK.BMP"));
  ASSERT_EQ(operation->subscribe(&handler), S_OK);

  const std::u16string package = wpath(temp_path("transmit/out/with maps"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.-ETRANSMIT", RTSTR, u"", RTSTR, package.c_str(), 0), RTNORM);
  EXPECT_EQ(handler.started, 1);
  EXPECT_EQ(handler.ended, 1);
  EXPECT_EQ(handler.types, (std::vector<int>{kTransmittalDrawing, kTransmittalOther, kTransmittalOther, kTransmittalOther}));
  EXPECT_EQ(handler.found, (std::vector<bool>{true, false, true}));
  const std::string zip = temp_path("transmit/out/with maps.zip");
  const std::string listing = ov_test_exec({"unzip", "-l", zip});
  EXPECT_NE(listing.find("houseplan.dxf"), std::string::npos) << listing;
  EXPECT_NE(listing.find("brick.bmp"), std::string::npos) << listing;
  EXPECT_NE(listing.find("houseplan.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("3 files"), std::string::npos) << listing;
  EXPECT_EQ(ov_test_exec({"unzip", "-p", zip, "houseplan.txt"}), "Images\r\ntwo found, one missing\r\n");

  ASSERT_EQ(operation->cancelSubscription(&handler), S_OK);
  EXPECT_EQ(operation->cancelSubscription(&handler), E_INVALIDARG);
  const std::u16string plain = wpath(temp_path("transmit/out/plain"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.-ETRANSMIT", RTSTR, u"", RTSTR, plain.c_str(), 0), RTNORM);
  EXPECT_EQ(handler.started, 1);
  EXPECT_NE(ov_test_exec({"unzip", "-l", temp_path("transmit/out/plain.zip")}).find("1 file"), std::string::npos);
  operation->Release();
  EXPECT_EQ(handler.refs, 1u);
}
