// The handlers of content-object files over the vendor library of the installation: the thumbnail
// of the stored preview, the info tip of the metadata, what cut or lying files and a missing
// installation give, and the drag announcements.
#include "Handlers.h"

#include "ov_test_files.h"

#include <rpc_content_file.h>

#include <win32/files.h>
#include <win32/gdi.h>
#include <win32/kernel.h>
#include <win32/paths.h>
#include <win32/registry.h>
#include <win32/send_timeout.h>
#include <win32/shlobj.h>
#include <win32/text.h>
#include <win32/user.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Runs the thumbnail, info-tip and drag handlers against content files built in memory and written
// to disk. The fixture puts the library and its registry path in place before each test,
// write_content turns a serialised file into a path the handlers can load, and tip_of and
// thumbnail_of take one handler through load, query and release. The drag test needs no content
// file: it listens with a window of its own. Its record, g_heard, is shared with the window
// procedure and has to be cleared before a handler is made.
constexpr WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";

// Sets up what CRPC::LibraryPath reads, then puts the built module in the matching host folder. It
// runs before each test, so the directory, key and copied file may already exist.
void install_vendor_library() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const std::u16string root = u"C:\\Orvista4\\";
  // The size counts bytes with the terminator: 12 characters give (12 + 1) * 2 = 26. The root's
  // trailing backslash also exercises the trimming in LibraryPath.
  RegSetValueExW(key, u"ROOT", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()), DWORD((root.size() + 1) * 2));
  RegCloseKey(key);
  std::filesystem::create_directories(ov_test::host("Orvista4/RPC"));
  std::filesystem::copy_file(RPCAPI3_MODULE, ov_test::host("Orvista4/RPC/librpcapi3.so"),
                             std::filesystem::copy_options::skip_existing);
}

// A 75 x 50 preview whose every pixel differs from its neighbours in each channel, bottom row first.
rpc_content::ContentFile content_with_preview() {
  rpc_content::ContentFile c = rpc_content::make_fixture(6, 1, 1, 2, 2);
  c.name = "Birch";
  c.preview.width = 75;
  c.preview.height = 50;
  c.preview.pixels.resize(75 * 50 * 3);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 75; ++x) {
      uint8_t* p = &c.preview.pixels[size_t(y * 75 + x) * 3];
      // The largest values are 74 * 3 = 222, 49 * 5 = 245 and 74 + 98 + 1 = 173, so no channel
      // wraps around at 256. Different formulas per channel make swapped colours or rows show up.
      p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y * 2 + 1);
    }
  c.metadata = {{"author", "Halvek Studio"}, {"contentType", "Plant"}, {"creationDate", "2008-05-01"},
                {"categoryName", "Trees"}, {"contactInfo", "content@example.com"}};
  return c;
}

std::u16string write_content(const char* name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(ov_test::host("Content"));
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before a handler opens the file. The function returns the Windows form of the same place.
  std::ofstream(ov_test::host(std::string("Content/") + name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return u"C:\\Content\\" + ansi_to_utf16(name);
}

// Loads the file into a fresh handler and copies the tip out before freeing it. On failure `text`
// stays null and `tip` becomes empty, so nothing of an earlier call remains in it.
HRESULT tip_of(const std::u16string& file, std::u16string& tip) {
  auto* info = new CRPCQueryInfo();
  EXPECT_EQ(info->Load(file.c_str(), 0), S_OK);
  LPWSTR text = nullptr;
  const HRESULT hr = info->GetInfoTip(0, &text);
  tip = text ? text : u"";
  CoTaskMemFree(text);
  info->Release();
  return hr;
}

// Hands back Extract's own result; a bitmap made on success belongs to the caller, since releasing
// the handler does not delete it.
HRESULT thumbnail_of(const std::u16string& file, HBITMAP* bitmap) {
  auto* image = new CRPCExtractImage();
  image->Load(file.c_str(), 0);
  const HRESULT hr = image->Extract(bitmap);
  image->Release();
  return hr;
}

class ContentHandlers : public ::testing::Test {
 protected:
  // Repeated for each test, which also restores the key that the test without an installation
  // deletes.
  void SetUp() override { install_vendor_library(); }
};

TEST_F(ContentHandlers, ThePreviewBecomesABottomUpBgrBitmapOfItsOwnSize) {
  const rpc_content::ContentFile content = content_with_preview();
  const std::u16string file = write_content("Birch.rpc", rpc_content::serialise(content));
  auto* image = new CRPCExtractImage();
  ASSERT_EQ(image->Load(file.c_str(), 0), S_OK);
  WCHAR path[MAX_PATH] = u"x";
  DWORD priority = 0, flags = IEIFLAG_ASYNC;
  const SIZE wanted{96, 96};
  // Asynchronous work is allowed and a priority can be returned, so the answer is E_PENDING;
  // below, the same call with no flags gives S_OK.
  EXPECT_EQ(image->GetLocation(path, MAX_PATH, &priority, &wanted, 24, &flags), E_PENDING);
  EXPECT_EQ(priority, 1u);
  EXPECT_EQ(flags, DWORD(IEIFLAG_ASYNC | IEIFLAG_CACHE));
  EXPECT_EQ(path[0], 0);
  flags = 0;
  EXPECT_EQ(image->GetLocation(path, MAX_PATH, &priority, &wanted, 24, &flags), S_OK);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(image->Extract(&bitmap), S_OK);
  // The stamp is the file's last write, in local time.
  SYSTEMTIME written{};
  written.wYear = 2007, written.wMonth = 11, written.wDay = 3, written.wHour = 9;
  FILETIME utc{}, local{}, stamp{};
  SystemTimeToFileTime(&written, &utc);
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Null for the creation and access times leaves them alone: only the last write, the one
  // GetDateStamp reports, is changed. The handle is closed before the handler looks at the file.
  SetFileTime(handle, nullptr, nullptr, &utc);
  CloseHandle(handle);
  FileTimeToLocalFileTime(&utc, &local);
  EXPECT_EQ(image->GetDateStamp(&stamp), S_OK);
  EXPECT_EQ(stamp.dwLowDateTime, local.dwLowDateTime);
  EXPECT_EQ(stamp.dwHighDateTime, local.dwHighDateTime);
  // The handler goes before the bitmap is examined, so the checks below also prove that the
  // picture does not depend on it.
  image->Release();
  DIBSECTION dib{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for a plain bitmap the returned
  // size would be smaller.
  ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), int(sizeof dib));
  EXPECT_EQ(dib.dsBmih.biWidth, 75);
  EXPECT_EQ(dib.dsBmih.biHeight, 50);  // bottom-up, not the 96 asked for
  EXPECT_EQ(dib.dsBmih.biBitCount, 24);
  // 75 * 3 = 225 bytes of pixels, rounded up to the next multiple of 4.
  EXPECT_EQ(dib.dsBm.bmWidthBytes, 228);
  const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  ASSERT_NE(bits, nullptr);
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 75; ++x) {
      const uint8_t* rgb = &content.preview.pixels[size_t(y * 75 + x) * 3];
      // Both sides store the bottom row first, so y needs no flip; only the row lengths differ.
      // Pixel (1, 1) lies at 76 * 3 = 228 in the source and at 228 + 3 = 231 in the bitmap.
      const uint8_t* bgr = bits + y * 228 + x * 3;
      // Mismatches are counted so that a wrong layout gives one failure rather than up to 3750.
      wrong += bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0];
    }
  EXPECT_EQ(wrong, 0);
  DeleteObject(bitmap);
}

// A file cut short or one whose preview claims more bytes than it holds is refused: no thumbnail
// and no tip, and nothing read past the file.
TEST_F(ContentHandlers, CutOrLyingFilesGiveNoPreview) {
  std::vector<uint8_t> whole = rpc_content::serialise(content_with_preview());
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
  rpc_content::ContentFile lying = content_with_preview();
  // The header now claims 7500 * 50 * 3 = 1125000 bytes where only 11250 are stored.
  lying.preview.width = 7500;  // the pixels stay those of 75 x 50
  rpc_content::ContentFile noPreview = content_with_preview();
  noPreview.preview = {};
  for (const auto& [name, bytes] : {std::pair{"Cut.rpc", cut}, std::pair{"Lying.rpc", rpc_content::serialise(lying)},
                                    std::pair{"Bare.rpc", rpc_content::serialise(noPreview)}}) {
    const std::u16string file = write_content(name, bytes);
    // A value that is not null shows that Extract clears the result itself before it fails.
    HBITMAP bitmap = HBITMAP(1);
    EXPECT_EQ(thumbnail_of(file, &bitmap), E_FAIL) << name;
    EXPECT_EQ(bitmap, nullptr) << name;
  }
  std::u16string tip;
  // Relies on the Cut.rpc that the loop above wrote; Missing.rpc is never written.
  EXPECT_EQ(tip_of(u"C:\\Content\\Cut.rpc", tip), E_FAIL);
  EXPECT_EQ(tip_of(u"C:\\Content\\Missing.rpc", tip), E_FAIL);
}

TEST_F(ContentHandlers, TheTipListsTheMetadataWithUnknownForWhatIsMissing) {
  rpc_content::ContentFile content = content_with_preview();
  // Author is the first entry content_with_preview lists, so erasing the front removes just that
  // one.
  content.metadata.erase(content.metadata.begin());  // no author
  const std::u16string file = write_content("NoAuthor.rpc", rpc_content::serialise(content));
  auto* info = new CRPCQueryInfo();
  info->Load(file.c_str(), 0);
  const std::u16string expected =
      u"RPC Name: Birch\nAuthor: Unknown\nType: Plant\nCreation Date: 2008-05-01\nCategory: Trees\n"
      u"Contact: content@example.com";
  for (int call = 0; call < 2; ++call) {  // asked again, the same tip
    LPWSTR text = nullptr;
    ASSERT_EQ(info->GetInfoTip(0, &text), S_OK);
    EXPECT_EQ(std::u16string(text), expected);
    CoTaskMemFree(text);
  }
  DWORD flags = 0;
  EXPECT_EQ(info->GetInfoFlags(&flags), E_NOTIMPL);
  info->Release();
}

// A tip that would be 1500 characters long (63 of labels, 1437 of values) ends with the last whole
// piece within 1023 characters: no later label or value follows.
TEST_F(ContentHandlers, ALongTipEndsBeforeTheLimitWithAWholePiece) {
  rpc_content::ContentFile content = content_with_preview();
  content.name = std::string(250, 'n');
  content.metadata = {{"author", std::string(238, 'a')}, {"contentType", std::string(238, 't')},
                      {"creationDate", std::string(237, 'd')}, {"categoryName", std::string(237, 'c')},
                      {"contactInfo", std::string(237, 'i')}};
  const std::u16string file = write_content("Long.rpc", rpc_content::serialise(content));
  std::u16string tip;
  ASSERT_EQ(tip_of(file, tip), S_OK);
  // The pieces add up to 10 + 250 + 9 + 238 + 7 + 238 + 16 + 237 + 11 = 1016. The category's 237
  // characters would make 1253, so its label ends the tip without a value.
  const std::u16string expected = u"RPC Name: " + std::u16string(250, u'n') + u"\nAuthor: " + std::u16string(238, u'a') +
                                  u"\nType: " + std::u16string(238, u't') + u"\nCreation Date: " +
                                  std::u16string(237, u'd') + u"\nCategory: ";
  EXPECT_EQ(tip, expected);
  EXPECT_EQ(tip.size(), 1016u);
  // Values past 259 characters are shortened to 259 before they join.
  content.metadata[0].second.assign(300, 'a');
  ASSERT_EQ(tip_of(write_content("Longer.rpc", rpc_content::serialise(content)), tip), S_OK);
  // The 260 at the end is the 259 kept letters plus the line break that opens the next label,
  // which shows the value stops exactly there.
  EXPECT_EQ(tip.substr(0, 10 + 250 + 9 + 260), u"RPC Name: " + std::u16string(250, u'n') + u"\nAuthor: " +
                                                  std::u16string(259, u'a') + u"\n");
}

// Without the installation's paths the library is not looked for anywhere else.
TEST_F(ContentHandlers, WithoutTheInstallationNothingIsRead) {
  const std::u16string file = write_content("Birch.rpc", rpc_content::serialise(content_with_preview()));
  // The content file and the copied library both stay on disk; only the registry key goes, so the
  // failures below come from the missing path alone.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPathsKey);
  EXPECT_EQ(CRPC::LibraryPath(), "");
  std::u16string tip;
  EXPECT_EQ(tip_of(file, tip), E_FAIL);
  HBITMAP bitmap = nullptr;
  EXPECT_EQ(thumbnail_of(file, &bitmap), E_FAIL);
}

// A window that records the drag messages it hears.
std::vector<UINT> g_heard;
LRESULT CALLBACK listener(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registering the same string again gives the same number throughout the session, so these match
  // the numbers the handler broadcasts.
  static const UINT activate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Activate");
  static const UINT deactivate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Deactivate");
  if (message == activate || message == deactivate) g_heard.push_back(message);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ContentHandlers, ADragIsAnnouncedWhenItStartsAndWhenExplorerLetsGo) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = listener;
  wc.lpszClassName = u"DragListener";
  RegisterClassExW(&wc);
  // It has to be a top-level window: a broadcast does not reach child or message-only windows.
  HWND window = CreateWindowExW(0, u"DragListener", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_heard.clear();
  // The constructor sends rather than posts, and the window belongs to this thread, so the message
  // is recorded before `new` returns, with no message loop.
  auto* handler = new CRPCDataHandler();
  ASSERT_EQ(g_heard.size(), 1u);
  IDataObject* data = nullptr;
  // Takes a second reference. The Release that follows drops only the first, so the object lives
  // on and no second message may be heard yet.
  ASSERT_EQ(handler->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
  handler->Release();
  EXPECT_EQ(data->DAdvise(nullptr, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->GetData(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(g_heard.size(), 1u);
  // The last reference goes here; the destructor announces the end of the drag.
  data->Release();
  EXPECT_EQ(g_heard, (std::vector<UINT>{RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Activate"),
                                        RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Deactivate")}));
  DestroyWindow(window);
}

}  // namespace
