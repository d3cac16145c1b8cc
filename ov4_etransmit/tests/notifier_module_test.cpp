// The notifier module in a host without the UI plug-in: its subscription at start and end, told
// when it is asked twice, and a transmittal it hears but adds nothing to.
#include "acad_test_util.h"
#include "ov_test_programs.h"

#include <aced.h>
#include <arxapp.h>
#include <rxregsvc.h>
#include <transmittal.h>

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <windows.h>

#include <filesystem>
#include <string>

using namespace acadtest;
namespace fs = std::filesystem;

TEST(TransmittalNotifierModule, SubscribesOnceAndAddsNothingWithoutThePlugIn) {
  ovacad_register_transmittal_server(u"AcTransmittal");
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const std::u16string module = ovw_windows_path(OV4_ETRANSMIT_MODULE);
  ASSERT_TRUE(acrxLoadModule(module.c_str(), false));
  auto said = [] { return s8(curDoc()->transcript().c_str()); };
  EXPECT_EQ(said().find("***"), std::string::npos) << said();
  EXPECT_EQ(said().find("Failed to register."), std::string::npos) << said();

  // The class registered by the module's own script.
  CLSID id{};
  EXPECT_EQ(CLSIDFromProgID(u"Ov4_eTransmit.AddFileHandler", &id), S_OK);

  // A second start keeps the first subscription.
  HMODULE loaded = GetModuleHandleW(module.c_str());
  ASSERT_NE(loaded, nullptr);
  auto entry = reinterpret_cast<AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*)>(
      reinterpret_cast<void*>(GetProcAddress(loaded, "acrxEntryPoint")));
  ASSERT_NE(entry, nullptr);
  entry(AcRx::kInitAppMsg, nullptr);
  EXPECT_NE(said().find("\n*** Notifier already in place. ***"), std::string::npos) << said();

  // A saved drawing transmitted: the handler hears it, finds no plug-in and adds nothing.
  const std::string drawing = temp_path("notifier/plain.dxf");
  fs::create_directories(temp_path("notifier"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.SAVEAS", RTSTR, wpath(drawing).c_str(), 0), RTNORM);
  acDocManagerPtr()->closeDocument(curDoc());
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(drawing).c_str()), Acad::eOk);
  const std::u16string package = wpath(temp_path("notifier/out"));
  ASSERT_EQ(acedCommand(RTSTR, u"_.-ETRANSMIT", RTSTR, u"", RTSTR, package.c_str(), 0), RTNORM);
  const std::string listing = ov_test_exec({"unzip", "-l", temp_path("notifier/out.zip")});
  EXPECT_NE(listing.find("plain.dxf"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;

  // The unload cancels the subscription without a word; one more end (the code stays with COM,
  // which made the handler through it) is told that there is none.
  ASSERT_TRUE(acrxUnloadModule(module.c_str()));
  EXPECT_EQ(said().find("***"), std::string::npos) << said();
  entry(AcRx::kUnloadAppMsg, nullptr);
  EXPECT_NE(said().find("\n*** There is no eTransmit Notifier in place ***"), std::string::npos) << said();
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}
