// Shortcut files: made, saved, read back and resolved; files that are not shortcuts, or whose parts
// run past their end, are refused.
#include "win32/paths.h"
#include "win32/shobjidl.h"
#include "win32/text.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The caller owns the one reference returned. A failed creation is recorded by EXPECT and comes
// back as null, so a caller that can't go on must check the pointer itself.
IShellLinkW* make_link() {
  IShellLinkW* link = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  return link;
}

// QueryInterface adds a reference to the same object, so the file face and the link are each
// released by the caller.
IPersistFile* file_of(IShellLinkW* link) {
  IPersistFile* file = nullptr;
  EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  return file;
}

// Reads the raw bytes through the host path, past the code under test. A file that can't be opened
// gives an empty vector.
std::vector<char> bytes_of(const std::u16string& windowsPath) {
  std::ifstream f(ovw_host_path(windowsPath), std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ShellLinks, SavedAndReadBackAndResolved) {
  std::filesystem::create_directories(ovw_host_path(u"C:\\Library\\Metals"));
  // The temporary stream closes at the end of the statement, so the target is on disk before
  // SetPath looks for it. SetPath fails for a missing one, as the refusal test shows.
  std::ofstream(ovw_host_path(u"C:\\Library\\Metals\\steel.mat")) << "x";
  IShellLinkW* link = make_link();
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(link->SetPath(u"C:\\Library\\Metals\\steel.mat"), S_OK);
  link->SetDescription(u"Brushed steel");
  link->SetArguments(u"--open \"x y\"");
  IPersistFile* file = file_of(link);
  ASSERT_EQ(file->Save(u"C:\\Library\\Steel.lnk", TRUE), S_OK);
  file->Release();
  link->Release();

  const std::vector<char> saved = bytes_of(u"C:\\Library\\Steel.lnk");
  // 78 is the 76-byte header and the two bytes after it, which hold the size of the item list.
  ASSERT_GE(saved.size(), 78u);
  EXPECT_EQ(saved[0], 0x4C);  // the header's size, then the class
  EXPECT_EQ(uint8_t(saved[4]), 0x01);
  EXPECT_EQ(uint8_t(saved[5]), 0x14);

  // A new object is used, so whatever is read below can only have come from the file.
  link = make_link();
  file = file_of(link);
  ASSERT_EQ(file->Load(u"C:\\Library\\Steel.lnk", STGM_READ), S_OK);
  EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI), S_OK);
  WCHAR text[MAX_PATH];
  ASSERT_EQ(link->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Library\\Metals\\steel.mat");
  link->GetDescription(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"Brushed steel");
  link->GetArguments(text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"--open \"x y\"");
  LPITEMIDLIST target = nullptr;
  ASSERT_EQ(link->GetIDList(&target), S_OK);
  EXPECT_TRUE(SHGetPathFromIDListW(target, text));
  ILFree(target);
  // The target gone: resolving without questions fails.
  std::filesystem::remove(ovw_host_path(u"C:\\Library\\Metals\\steel.mat"));
  EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  file->Release();
  link->Release();
}

TEST(ShellLinks, RefusedFilesAndClasses) {
  void* object = nullptr;
  const CLSID other = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The class is looked up before the interface: even IID_IUnknown gives a class error for an
  // unknown id, and the out pointer stays null.
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  IShellLinkW* link = make_link();
  // Failed HRESULTs are negative. The failure leaves the link usable, as the next call sets a path
  // that exists.
  ASSERT_EQ(link->SetPath(u"C:\\nowhere\\missing.txt") < 0, true);
  link->SetPath(u"C:\\");
  IPersistFile* file = file_of(link);
  ASSERT_EQ(file->Save(u"C:\\drive.lnk", TRUE), S_OK);
  std::vector<char> good = bytes_of(u"C:\\drive.lnk");
  // Every shorter file, and one whose list size says more than it holds.
  for (size_t n = 0; n + 4 < good.size(); ++n) {
    // Truncation matters because the same file is rewritten on each pass, and the stream must
    // close before Load opens it.
    std::ofstream(ovw_host_path(u"C:\\cut.lnk"), std::ios::binary | std::ios::trunc).write(good.data(), std::streamsize(n));
    EXPECT_EQ(file->Load(u"C:\\cut.lnk", STGM_READ), E_FAIL) << n;
  }
  std::vector<char> lying = good;
  // Offset 76 is the first byte after the header, the low byte of the list size. 0xF0 raises it to
  // at least 240, more than this short file has left.
  lying[76] = char(0xF0);
  std::ofstream(ovw_host_path(u"C:\\lying.lnk"), std::ios::binary | std::ios::trunc).write(lying.data(), std::streamsize(lying.size()));
  EXPECT_EQ(file->Load(u"C:\\lying.lnk", STGM_READ), E_FAIL);
  std::ofstream(ovw_host_path(u"C:\\text.lnk")) << "not a shortcut at all, but long enough to have a header's room....";
  EXPECT_EQ(file->Load(u"C:\\text.lnk", STGM_READ), E_FAIL);
  file->Release();
  link->Release();
}

// The ANSI face writes the same file, which a reader of the platform's link files accepts.
TEST(ShellLinks, AnsiFaceWritesAFileAnOutsideReaderReads) {
  std::filesystem::create_directories(ovw_host_path(u"C:\\Library\\Woods"));
  std::ofstream(ovw_host_path(u"C:\\Library\\Woods\\oak.mat")) << "x";
  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  ASSERT_EQ(link->SetPath("C:\\Library\\Woods\\oak.mat"), S_OK);
  // \xE9 is an e with an acute accent in the ANSI code page. The wide face must give it back as
  // U+00E9, so the text is converted and not just widened.
  ASSERT_EQ(link->SetDescription("Oak caf\xE9"), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  ASSERT_EQ(file->Save(u"C:\\Library\\Oak.lnk", TRUE), S_OK);
  char text[MAX_PATH] = {};
  // The length counts the terminator: 5 leaves room for four characters, "Oak " with its space.
  link->GetDescription(text, 5);
  EXPECT_STREQ(text, "Oak ");
  // Both faces belong to one object, so text set through the ANSI one is read back here without
  // going through the file.
  IShellLinkW* wide = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&wide)), S_OK);
  WCHAR description[MAX_PATH] = {};
  wide->GetDescription(description, MAX_PATH);
  EXPECT_EQ(std::u16string(description), u"Oak caf\u00e9");
  wide->Release();
  file->Release();
  link->Release();

  int status = -1;
  const std::string said = ov_test_exec({"lnkinfo", ovw_host_path(u"C:\\Library\\Oak.lnk")}, &status);
  EXPECT_EQ(status, 0) << said;
  // C3 A9 is the UTF-8 form of U+00E9, the accented letter set through the ANSI face.
  EXPECT_NE(said.find("Oak caf\xC3\xA9"), std::string::npos) << said;
}
