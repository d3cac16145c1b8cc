// The zip wrapper over the zip modules, the mailslot helpers, the crash dump and the debug box.
#include <browser2/Diagnostics.h>
#include <browser2/InfoZip.h>
#include <browser2/Mailslots.h>
#include <gtest/gtest.h>
#include <win32/dbghelp.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <zip.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace ov4test;
namespace fs = std::filesystem;

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* packet);

namespace {

// The output and exit status of a command run by the shell.
int run(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::u16string> box_texts() {
  std::vector<std::u16string> out;
  for (const auto& r : ovw::msgbox_log()) out.push_back(r.text);
  return out;
}

}  // namespace

// Three calls of one file each make one archive of three entries that the unzip program accepts;
// a path longer than the platform's old limit passes whole.
TEST(InfoZip, ArchiveGrowsAcrossCalls) {
  const std::u16string deep = u"C:\\data\\" + std::u16string(120, u'd') + u"\\" + std::u16string(120, u'e');
  write_text(u"C:\\data\\wood.bmp", "BM wood");
  write_text(u"C:\\data\\tree.rpc", std::string(5000, 't'));
  write_text(deep + u"\\solution.ors", "radiosity");
  const std::u16string files[] = {u"C:\\data\\wood.bmp", u"C:\\data\\tree.rpc", deep + u"\\solution.ors"};
  ASSERT_GT(files[2].size(), 260u);
  fs::create_directories(host(u"C:\\out"));
  ovw::msgbox_clear();
  CInfoZip zip;
  ASSERT_TRUE(zip.Initialize());
  for (const std::u16string& f : files) {
    const WCHAR* one[] = {f.c_str()};
    EXPECT_TRUE(zip.AddFiles(u"C:\\out\\content.zip", one, 1));
  }
  EXPECT_TRUE(box_texts().empty());
  std::string out;
  const std::string archive = host(u"C:\\out\\content.zip");
  ASSERT_EQ(run("unzip -l '" + archive + "'", out), 0) << out;
  EXPECT_NE(out.find("wood.bmp"), std::string::npos);
  EXPECT_NE(out.find("tree.rpc"), std::string::npos);
  EXPECT_NE(out.find("solution.ors"), std::string::npos);
  EXPECT_NE(out.find("3 files"), std::string::npos) << out;
  EXPECT_EQ(run("unzip -t '" + archive + "'", out), 0) << out;
}

// A missing file adds nothing: FALSE, and the module's error reaches the box with code and text.
TEST(InfoZip, MissingFileIsReportedInTheBox) {
  fs::create_directories(host(u"C:\\out"));
  ovw::msgbox_clear();
  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeZip());
  const WCHAR* missing[] = {u"C:\\data\\missing.bmp"};
  EXPECT_FALSE(zip.AddFiles(u"C:\\out\\content.zip", missing, 1));
  const auto texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], u"Zip error 9:\nNo such file: C:\\data\\missing.bmp");
  // A code of 0 is no error and shows nothing.
  ZipCallbackRecord quiet{};
  EXPECT_EQ(DefaultZipCallback(&quiet), 0u);
  EXPECT_EQ(box_texts().size(), 1u);
}

// Extraction unpacks into the target, skips (and reports) names that would leave it, and gives the
// current folder back.
TEST(InfoZip, ExtractionStaysInTheTargetAndRestoresTheFolder) {
  const std::string archive = host(u"C:\\in\\job.zip");
  fs::create_directories(fs::path(archive).parent_path());
  int err = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(z);
  for (const char* name : {"scene.ors", "maps/wood.bmp", "../escaped.txt", "..\\escaped2.txt"}) {
    zip_source_t* s = zip_source_buffer(z, name, std::strlen(name), 0);
    ASSERT_GE(zip_file_add(z, name, s, 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
  fs::create_directories(host(u"C:\\start"));
  fs::create_directories(host(u"C:\\jobs\\target"));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\start"));
  ovw::msgbox_clear();

  CInfoZip zip;
  ASSERT_TRUE(zip.InitializeUnzip());
  EXPECT_TRUE(zip.ExtractFiles(u"C:\\in\\job.zip", u"C:\\jobs\\target"));
  WCHAR current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(std::u16string(current), u"C:\\start");
  EXPECT_TRUE(fs::exists(host(u"C:\\jobs\\target\\scene.ors")));
  EXPECT_TRUE(fs::exists(host(u"C:\\jobs\\target\\maps\\wood.bmp")));
  EXPECT_FALSE(fs::exists(host(u"C:\\jobs\\escaped.txt")));
  EXPECT_FALSE(fs::exists(host(u"C:\\jobs\\escaped2.txt")));
  const auto texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], u"Zip error 100:\nSkipped an entry outside the target folder: ../escaped.txt");
}

// The sides load once and report why they cannot: a module that is not there (1), one without the
// entry points (2), a version asked of a side not ready (3).
TEST(InfoZip, InitialisationAndItsErrors) {
  CInfoZip zip;
  EXPECT_TRUE(zip.Finalize());
  EXPECT_EQ(zip.GetZipDllVersion(), 0u);
  EXPECT_EQ(zip.GetLastError(), 3u);
  ASSERT_TRUE(zip.InitializeZip());
  EXPECT_TRUE(zip.InitializeZip());
  EXPECT_EQ(zip.GetZipDllVersion(), 100u);
  ZipParams params;
  zip.SetDefaultValues(params);
  EXPECT_EQ(params.Version, 100u);
  EXPECT_EQ(params.Callback, &DefaultZipCallback);
  EXPECT_EQ(params.Level, 9u);
  EXPECT_EQ(params.Marker, 7u);
  EXPECT_FALSE(zip.GetInitializedUnzip());
  EXPECT_FALSE(zip.Execute(static_cast<UnzipParams*>(nullptr)));
  zip.Finalize();
  EXPECT_FALSE(zip.GetInitializedZip());

  ovw::module_add_alias(u"ZIPDLL.DLL", u"NoSuchZipModule.dll");
  CInfoZip missing;
  EXPECT_FALSE(missing.Initialize());
  EXPECT_EQ(missing.GetLastError(), 1u);
  ovw::module_add_alias(u"ZIPDLL.DLL", u"UNZDLL.DLL");  // a module, but not the one with these entries
  CInfoZip wrong;
  EXPECT_FALSE(wrong.InitializeZip());
  EXPECT_EQ(wrong.GetLastError(), 2u);
  ovw::module_add_alias(u"ZIPDLL.DLL", u"ZIPDLL.DLL");
}

// The helpers over one slot: what waits, its size, reading it, and nothing while closed.
TEST(MailslotHelpers, ServerAndClient) {
  const std::string run = std::string(ov_test_sandbox()) + "/run";
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  CMailslotServer server;
  EXPECT_EQ(server.GetNextMessageSize(), 0u);  // closed
  EXPECT_FALSE(server.SetReadTimeout(0));
  ASSERT_TRUE(server.Open(u"NodeScope\\Info", 424, 0, nullptr));
  EXPECT_EQ(server.GetMaxMessageSize(), 424u);
  EXPECT_FALSE(server.MessageWaiting());
  EXPECT_EQ(server.GetNextMessageSize(), 0u);
  CMailslotClient client;
  ASSERT_TRUE(client.Open(u".", u"NodeScope\\Info", nullptr));
  DWORD written = 0;
  ASSERT_TRUE(client.Write("node-7", 6, &written));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(server.MessageWaiting());
  EXPECT_EQ(server.GetMessageCount(), 1u);
  EXPECT_EQ(server.GetNextMessageSize(), 6u);
  char buffer[64];
  DWORD got = 0;
  ASSERT_TRUE(server.Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "node-7");
  FILETIME created{};
  EXPECT_TRUE(server.GetCreationTime(&created));
  EXPECT_NE(created.dwHighDateTime, 0u);
  EXPECT_FALSE(client.Open(u".", u"nobody", nullptr));
  EXPECT_TRUE(server.Close());
  EXPECT_FALSE(server.Read(buffer, sizeof buffer, &got));
}

// Nothing is armed before the plug-in is loaded; the host's first call into it arms the one dump.
TEST(CrashDump, LoadingThePlugInArmsIt) {
  OV_TEST_IN_FRESH_PROCESS();  // the plug-in attaches once a process
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             u"Desktop", u"C:\\Users\\me\\Desktop");
  fs::create_directories(host(u"C:\\Users\\me\\Desktop"));
  const std::string dump = host(u"C:\\Users\\me\\Desktop\\OV4Crash.dmp");
  EXPECT_EQ(WriteCrashDump(nullptr, u""), 0);
  EXPECT_FALSE(fs::exists(dump));
  acrxEntryPoint(AcRx::kNullMsg, nullptr);
  EXPECT_EQ(WriteCrashDump(nullptr, u""), 0);
  EXPECT_TRUE(fs::exists(dump));
}

// With the dump and its first variant on the desktop, two threads crashing at once write one dump,
// to the second variant, that reads back the exception's code and thread; one box tells the user.
// A later crash writes nothing and shows nothing.
TEST(CrashDump, OneDumpForTwoRacingThreads) {
  AppObject app({{14, u"Orvista"}, {90, u"Orvista has crashed. A crash report was written to your desktop."}});
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             u"Desktop", u"C:\\Users\\me\\Desktop\\");
  write_text(u"C:\\Users\\me\\Desktop\\OV4Crash.dmp", "old");
  write_text(u"C:\\Users\\me\\Desktop\\OV4Crash (1).dmp", "older");
  ArmCrashDump();
  ovw::msgbox_clear();

  std::atomic<int> ready{0};
  DWORD ids[2] = {};
  EXCEPTION_RECORD records[2] = {};
  EXCEPTION_POINTERS pointers[2] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    records[i].ExceptionCode = 0xC0000005u;
    pointers[i].ExceptionRecord = &records[i];
    threads.emplace_back([&, i] {
      ids[i] = GetCurrentThreadId();
      ++ready;
      while (ready.load() < 2) {
      }
      EXPECT_EQ(WriteCrashDump(&pointers[i], u"unused"), 0);
    });
  }
  for (auto& t : threads) t.join();

  const std::string dump = host(u"C:\\Users\\me\\Desktop\\OV4Crash (2).dmp");
  ASSERT_TRUE(fs::exists(dump));
  EXPECT_FALSE(fs::exists(host(u"C:\\Users\\me\\Desktop\\OV4Crash (3).dmp")));
  std::ifstream in(dump, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes.substr(0, 4), "MDMP");
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  bool found = false;
  for (uint32_t i = 0; i < u32(8); ++i) {
    const size_t entry = u32(12) + i * 12;
    if (u32(entry) != ExceptionStream) continue;
    found = true;
    const size_t at = u32(entry + 8);
    EXPECT_TRUE(u32(at) == ids[0] || u32(at) == ids[1]);
    EXPECT_EQ(u32(at + 8), 0xC0000005u);
  }
  EXPECT_TRUE(found);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u) << CString(boxes.back().text).GetNarrow();
  EXPECT_EQ(boxes[0].text, u"Orvista has crashed. A crash report was written to your desktop.");
  EXPECT_EQ(boxes[0].caption, u"Orvista");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));

  EXPECT_EQ(WriteCrashDump(nullptr, nullptr), 0);
  EXPECT_FALSE(fs::exists(host(u"C:\\Users\\me\\Desktop\\OV4Crash (3).dmp")));
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
}

// Without exception pointers the dump carries a breakpoint of this thread.
TEST(CrashDump, WithoutPointersABreakpointIsDumped) {
  HANDLE f = CreateFileW(u"C:\\bp.dmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  ovw::debug_output_clear();
  EXPECT_TRUE(WriteMiniDump(f, nullptr));
  CloseHandle(f);
  const auto said = ovw::debug_output();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], u"raising exception\r\n");
  EXPECT_EQ(said[1], u"writing minidump\r\n");
  std::ifstream in(host(u"C:\\bp.dmp"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 32u);
  uint32_t streams = 0;
  std::memcpy(&streams, bytes.data() + 8, 4);
  EXPECT_EQ(streams, 3u);
  EXPECT_NE(bytes.find(std::string("\x03\x00\x00\x80", 4)), std::string::npos);
}

TEST(Diagnostics, DebugBoxOnlyWithTheSwitch) {
  ovw::msgbox_clear();
  DebugMessageBox(u"hidden");
  EXPECT_TRUE(box_texts().empty());
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", 1);
  DebugMessageBox(u"shown");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"shown");
  EXPECT_EQ(boxes[0].caption, u"Orvista 4");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
}
