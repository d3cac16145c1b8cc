// The content bridge loaded from the core's bin folder as the core loads it, over fixture content
// files read by the vendor stand-ins staged beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <thread>
#include <vector>

#include "bridge_loader.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"
#include "win32/user_script.h"

namespace {

using rpc_content::ContentFile;

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rpc.load(OV3RPC_BIN)); }

  // Writes the content into the sandbox; its Windows path as the core hands it on (8-bit text).
  static std::string write(const char* name, const ContentFile& c) {
    const std::string host = std::string(ov_test_sandbox()) + "/" + name;
    EXPECT_TRUE(rpc_content::write_file(host, c));
    const std::u16string w = ovw_windows_path(host);
    return std::string(w.begin(), w.end());
  }

  // Version 5 with three textures (the third has opacity only), eight uv vertices and the uv face
  // (3, 5, 7, texture 2) first.
  static ContentFile textured() {
    ContentFile c = rpc_content::make_fixture(5);
    rpc_content::Texture mask;
    mask.hasOpacity = true;
    mask.opacity = {3, 1, {0, 128, 255}};
    c.textures.push_back(mask);
    c.uvVertices = {0, 0, 1, 0, 1, 1, 0, 1, .1, .2, .3, .4, .5, .6, .7, .8};
    c.uvFaces = {3, 5, 7, 2, 0, 1, 2, 0};
    return c;
  }

  BridgeExports rpc;
};

TEST_F(Bridge, Version4InformationComesThroughTheFlatLibrary) {
  const std::string file = write("person.rpc", rpc_content::make_fixture(4, 8, 3, 6, 4));
  _OV3_RPCINFO info;
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_EQ(1, rpc.getInfo(file.c_str(), &info));
  EXPECT_EQ(24.0, info.width);
  EXPECT_EQ(70.0, info.height);
  EXPECT_EQ(8, info.image_count);
  EXPECT_EQ(3, info.frame_count);
  EXPECT_EQ(-2.5, info.pivot_offset);
  EXPECT_STREQ("Fixture Person", info.name);
  EXPECT_EQ(4, info.file_version);
  for (uint8_t b : info.reserved1) EXPECT_EQ(0, b);
  for (uint8_t b : info.reserved2) EXPECT_EQ(0, b);
  EXPECT_EQ(4, rpc.getFileVersion(file.c_str()));
}

TEST_F(Bridge, Version5InformationIsTheVersionOnly) {
  const std::string file = write("tree.rpc", rpc_content::make_fixture(5));
  _OV3_RPCINFO info;
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_EQ(1, rpc.getInfo(file.c_str(), &info));
  EXPECT_EQ(5, info.file_version);
  _OV3_RPCINFO expected{};
  expected.file_version = 5;
  EXPECT_EQ(0, std::memcmp(&expected, &info, sizeof info));
}

TEST_F(Bridge, AFileOfVersion0TakesTheOlderRoad) {
  // An unreadable file reports version 0: the flat library answers for it, and the record stays
  // empty with the request answered 1.
  const std::u16string w = ovw_windows_path(std::string(ov_test_sandbox()) + "/gone.rpc");
  const std::string gone(w.begin(), w.end());
  _OV3_RPCINFO info;
  ASSERT_EQ(1, rpc.getInfo(gone.c_str(), &info));
  EXPECT_EQ(0, info.file_version);
  EXPECT_EQ(0.0, info.width);
  EXPECT_EQ(0, info.image_count);
  EXPECT_EQ(0.0, info.pivot_offset);  // the vendor's 0 negated
  EXPECT_STREQ("", info.name);
  EXPECT_EQ(nullptr, rpc.getPreviewMesh(gone.c_str()));
  // The road shows in the mesh record: the flat library's mesh keeps the vendor's height and no flag,
  // the object model's is in inches with the height computed.
  struct Case {
    int version;
    int flags;
  } cases[] = {{4, 0}, {5, OV3_RPCMESH_INCHES}};
  for (const Case& k : cases) {
    ContentFile c = rpc_content::make_fixture(k.version);
    c.previewMesh.maxZ = 2;  // what the vendor claims; the vertices reach 1
    const std::string file = write("road.rpc", c);
    _OV3_RPCPREVIEWMESH* mesh = rpc.getPreviewMesh(file.c_str());
    ASSERT_NE(nullptr, mesh) << k.version;
    EXPECT_EQ(k.flags, mesh->flags);
    EXPECT_EQ(k.version > 4 ? 1.0 : 2.0, mesh->max_height);
    EXPECT_EQ(4, mesh->vertex_count);
    EXPECT_EQ(2, mesh->face_count);
    EXPECT_EQ(0, std::memcmp(c.previewMesh.faces.data(), mesh->faces, 12 * sizeof(int32_t)));
    EXPECT_EQ(1.0, mesh->vertices[3]);
    EXPECT_EQ(1, rpc.destroyPreviewMesh(mesh));
  }
}

TEST_F(Bridge, PicturesAreTheFilesPixels) {
  const ContentFile c = rpc_content::make_fixture(4, 8, 2, 6, 4);
  const std::string file = write("person.rpc", c);
  int w = 0, h = 0;
  uint8_t* image = rpc.getImage(file.c_str(), 0, 3, 1, &w, &h);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(6, w);
  EXPECT_EQ(4, h);
  EXPECT_EQ(0, std::memcmp(c.images[8 + 3].data(), image, 6 * 4 * 4));
  EXPECT_EQ(1, rpc.destroyImage(image));
  EXPECT_EQ(nullptr, rpc.getImage(file.c_str(), 0, 8, 0, &w, &h));  // no ninth view

  for (int version : {4, 5}) {
    const ContentFile p = rpc_content::make_fixture(version);
    const std::string pf = write("preview.rpc", p);
    uint8_t* preview = rpc.getPreviewImage(pf.c_str(), &w, &h);
    ASSERT_NE(nullptr, preview) << version;
    EXPECT_EQ(4, w);
    EXPECT_EQ(4, h);
    EXPECT_EQ(0, std::memcmp(p.preview.pixels.data(), preview, 48));
    EXPECT_EQ(1, rpc.destroyPreviewImage(preview));
  }
}

TEST_F(Bridge, AnEmptyObjectModelMeshKeepsItsStartingHeight) {
  ContentFile c = rpc_content::make_fixture(5);
  c.previewMesh = {};
  _OV3_RPCPREVIEWMESH* mesh = rpc.getPreviewMesh(write("flat.rpc", c).c_str());
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(0, mesh->vertex_count);
  EXPECT_EQ(0, mesh->face_count);
  EXPECT_EQ(-1e15, mesh->max_height);
  EXPECT_EQ(OV3_RPCMESH_INCHES, mesh->flags);
  rpc.destroyPreviewMesh(mesh);
}

TEST_F(Bridge, RenderMeshAndTexturesForAnEyePosition) {
  const ContentFile c = textured();
  const std::string file = write("textured.rpc", c);
  const double eye[3] = {100, -50, 60};
  _OV3_RPCPREVIEWMESH* mesh = nullptr;
  _OV3_RPCTEXTURES* tex = nullptr;
  ASSERT_EQ(1, rpc.getRenderMesh(file.c_str(), eye, &mesh, &tex, nullptr, 0, 0));
  ASSERT_NE(nullptr, mesh);
  ASSERT_NE(nullptr, tex);
  EXPECT_EQ(4, mesh->vertex_count);
  EXPECT_EQ(2, mesh->face_count);
  EXPECT_EQ(70.0, mesh->max_height);
  EXPECT_EQ(OV3_RPCMESH_INCHES, mesh->flags);
  EXPECT_EQ(-12.0, mesh->vertices[0]);

  ASSERT_EQ(8, tex->uv_vertex_count);
  ASSERT_EQ(2, tex->uv_face_count);
  const int32_t firstFace[4] = {2, 3, 5, 7};
  EXPECT_EQ(0, std::memcmp(firstFace, tex->uv_faces, sizeof firstFace));
  const int32_t secondFace[4] = {0, 0, 1, 2};
  EXPECT_EQ(0, std::memcmp(secondFace, tex->uv_faces + 4, sizeof secondFace));
  EXPECT_EQ(0.7, tex->uv_vertices[14]);

  ASSERT_EQ(3, tex->texture_count);
  const _OV3_RPCTEXTURE& red = tex->textures[0];
  EXPECT_EQ(2, red.width);
  EXPECT_EQ(2, red.height);
  EXPECT_EQ(0, std::memcmp(c.textures[0].colour.pixels.data(), red.colour, 12));
  EXPECT_EQ(nullptr, red.opacity);
  const _OV3_RPCTEXTURE& leaf = tex->textures[1];
  ASSERT_NE(nullptr, leaf.opacity);
  const uint8_t alpha[4] = {14, 15, 255, 0};
  EXPECT_EQ(0, std::memcmp(alpha, leaf.opacity, 4));
  // Opacity without colour: no size, no colour, the opacity bytes all the same.
  const _OV3_RPCTEXTURE& mask = tex->textures[2];
  EXPECT_EQ(0, mask.width);
  EXPECT_EQ(0, mask.height);
  EXPECT_EQ(nullptr, mask.colour);
  ASSERT_NE(nullptr, mask.opacity);
  EXPECT_EQ(128, mask.opacity[1]);
  EXPECT_EQ(1, rpc.destroyRenderMesh(mesh, tex));
}

TEST_F(Bridge, RenderMeshRequestsThatStoreNothing) {
  const std::string v5 = write("tree.rpc", rpc_content::make_fixture(5));
  const std::string v4 = write("man.rpc", rpc_content::make_fixture(4));
  const double eye[3] = {0, -100, 50};
  const std::vector<uint8_t> block = rpc_content::serialise_parameters({{"Height", 50}});
  // Nothing wanted: the file opens, the frame and block are taken, and the answer is 1.
  EXPECT_EQ(1, rpc.getRenderMesh(v5.c_str(), eye, nullptr, nullptr, block.data(), int(block.size()), 3));
  // An older file has no render mesh: a failure that stores no textures either.
  _OV3_RPCPREVIEWMESH* mesh = nullptr;
  _OV3_RPCTEXTURES* tex = nullptr;
  EXPECT_EQ(0, rpc.getRenderMesh(v4.c_str(), eye, &mesh, &tex, nullptr, 0, 0));
  EXPECT_EQ(nullptr, mesh);
  EXPECT_EQ(nullptr, tex);
  EXPECT_EQ(0, rpc.getRenderMesh("C:\\nowhere\\none.rpc", eye, &mesh, &tex, nullptr, 0, 0));
  EXPECT_EQ(1, rpc.destroyRenderMesh(nullptr, nullptr));
}

TEST_F(Bridge, TheVendorsObjectModelComesFromTheBinFolder) {
  // The same library is built beside the test program too; the bridge must take the one in its own
  // folder, and a bare name in the vendor's folder list (the user's temporary folder) opens there.
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string tempFolder = temp;
  ASSERT_TRUE(rpc_content::write_file(ovw_host_path(tempFolder + u"bare.rpc"), rpc_content::make_fixture(5)));
  const double eye[3] = {0, -10, 0};
  EXPECT_EQ(0, rpc.getRenderMesh("elsewhere.rpc", eye, nullptr, nullptr, nullptr, 0, 0));
  ASSERT_EQ(1, rpc.getRenderMesh("bare.rpc", eye, nullptr, nullptr, nullptr, 0, 0));
  HMODULE vendor = GetModuleHandleW(u"rpcapi3.dll");
  ASSERT_NE(nullptr, vendor);
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(vendor, path, MAX_PATH), 0u);
  EXPECT_EQ(ovw_windows_path(std::string(OV3RPC_BIN) + "/librpcapi3.so"), std::u16string(path));
}

TEST_F(Bridge, RequestsFromManyThreadsNeverOverlap) {
  // The first requests race to start the client; the lock makes them take turns.
  const std::string file = write("tree.rpc", textured());
  std::vector<std::thread> threads;
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      const double eye[3] = {double(t), 10, 0};
      for (int i = 0; i < 10; ++i) {
        _OV3_RPCTEXTURES* tex = nullptr;
        _OV3_RPCINFO info;
        if (rpc.getInfo(file.c_str(), &info) == 1 && rpc.getRenderMesh(file.c_str(), eye, nullptr, &tex, nullptr, 0, i) == 1 &&
            tex && tex->texture_count == 3)
          ++ok[size_t(t)];
        rpc.destroyRenderMesh(nullptr, tex);
      }
    });
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(10, n);
}

// ---- The parameter editor ------------------------------------------------------------------------

double height_in(const void* block, int length) {
  std::vector<rpc_content::Parameter> ps;
  if (!block || !rpc_content::parse_parameters(static_cast<const uint8_t*>(block), size_t(length), ps)) return -1;
  for (const auto& p : ps)
    if (p.name == "Height") return p.value;
  return -1;
}

TEST_F(Bridge, ACancelledEditStillGivesTheCurrentBlock) {
  const std::string file = write("tree.rpc", rpc_content::make_fixture(5));
  const std::vector<uint8_t> block = rpc_content::serialise_parameters({{"Height", 50}});
  void* out = nullptr;
  int length = -1;
  // No script: the dialog is cancelled at once, as a non-interactive run answers.
  EXPECT_EQ(0, rpc.edit(nullptr, 0, file.c_str(), 0.0254, block.data(), int(block.size()), &out, &length));
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(int(block.size()), length);
  EXPECT_EQ(50.0, height_in(out, length));
  EXPECT_EQ(1, rpc.freeGoo(out));
}

TEST_F(Bridge, AnEditConfirmedWithOkGivesTheChangedBlock) {
  const std::string file = write("tree.rpc", rpc_content::make_fixture(5));
  const std::vector<uint8_t> block = rpc_content::serialise_parameters({{"Height", 50}});
  // The panel shows the height in model units (metres here): 50 inches are 1.27; the user types 2.
  ovw::script_type(1002, u"2");
  ovw::script_click(IDOK);
  void* out = nullptr;
  int length = 0;
  EXPECT_EQ(1, rpc.edit(nullptr, 0, file.c_str(), 0.0254, block.data(), int(block.size()), &out, &length));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_NEAR(2 / 0.0254, height_in(out, length), 1e-9);
  rpc.freeGoo(out);
  EXPECT_EQ(nullptr, FindWindowW(nullptr, u"RPC Properties"));
}

TEST_F(Bridge, EditsThatGiveNoBlock) {
  ContentFile c = rpc_content::make_fixture(5);
  c.parameters.clear();
  const std::string file = write("bare.rpc", c);
  void* out = reinterpret_cast<void*>(1);
  int length = -1;
  EXPECT_EQ(0, rpc.edit(nullptr, 0, file.c_str(), 1.0, nullptr, 0, &out, &length));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, length);
  // A file that does not open shows no dialog and answers 0.
  out = nullptr;
  EXPECT_EQ(0, rpc.edit(nullptr, 0, "C:\\nowhere\\none.rpc", 1.0, nullptr, 0, &out, &length));
  EXPECT_EQ(nullptr, out);
}

}  // namespace

namespace fit {
// The dialog's and the vendor panel's rectangles when OK is pressed, caught by subclassing the dialog
// as it is created.
WNDPROC g_original = nullptr;
RECT g_dialog{}, g_dialogClient{}, g_panel{};
bool g_seen = false;

LRESULT CALLBACK watch(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    GetWindowRect(h, &g_dialog);
    GetClientRect(h, &g_dialogClient);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgCtrlID(c) == 1000) GetWindowRect(c, &g_panel), g_seen = true;
  }
  return CallWindowProcW(g_original, h, msg, wp, lp);
}

LRESULT hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto* cw = reinterpret_cast<CBT_CREATEWNDW*>(lp);
    if (cw->lpcs->lpszName && std::u16string(cw->lpcs->lpszName) == u"RPC Properties")
      g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(HWND(wp), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch)));
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
}  // namespace fit

TEST_F(Bridge, TheDialogIsFittedToTheVendorsPanel) {
  const std::string file = write("tree.rpc", rpc_content::make_fixture(5));
  HHOOK h = SetWindowsHookExW(WH_CBT, &fit::hook, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, h);
  ovw::script_click(IDOK);
  EXPECT_EQ(1, rpc.edit(nullptr, 0, file.c_str(), 1.0, nullptr, 0, nullptr, nullptr));
  UnhookWindowsHookEx(h);
  ASSERT_TRUE(fit::g_seen);
  // The panel (240 x 48 pixels) fits inside; the dialog is as tall as the panel
  // with its margin, a bordered popup's frame with a menu bar, and 16 pixels.
  RECT expected = fit::g_panel;
  expected.right += 4;
  expected.bottom += 4;
  AdjustWindowRect(&expected, WS_POPUP | WS_BORDER | WS_SYSMENU, TRUE);
  EXPECT_EQ(expected.bottom - expected.top + 16, fit::g_dialog.bottom - fit::g_dialog.top);
  EXPECT_GT(expected.bottom - expected.top, 48 + 4);
  EXPECT_GE(fit::g_dialog.bottom, fit::g_panel.bottom);
  EXPECT_EQ(240, fit::g_panel.right - fit::g_panel.left);
}
