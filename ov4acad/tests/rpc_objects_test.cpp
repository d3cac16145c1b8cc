// Content objects in a drawing through the real content bridge and the vendor's stand-in: placing
// and inserting them, their symbols, their keys and parameter block, and what model loading makes
// of them; the vendor's meshes checked before they are used.
#include "core/core_state.h"
#include "light_drawing.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "ov4acad/rpc_objects.h"
#include "rpc_content_file.h"

#include <win32/user_script.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// The core's content dialog as the user answers it: what its size fields showed, and OK.
std::u16string g_shown_width, g_shown_height;
void accept_showing_size(const char16_t* typed_width = nullptr) {
  ovw::script_look([](HWND d) {
    WCHAR text[64];
    GetDlgItemTextW(d, 1545, text, 64);
    g_shown_width = text;
    GetDlgItemTextW(d, 1286, text, 64);
    g_shown_height = text;
  });
  if (typed_width) ovw::script_type(1545, typed_width);
  ovw::script_click(IDOK);
}

}  // namespace

namespace {

class ContentObjects : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE"), RTNORM);
    lstrcpynW(ov_bin_dir, (ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin") + u"\\").c_str(),
              OV3_DIR_CHARS);
    // The core's dialogs: its content editor among them.
    core_resources = ov_resource_module =
        LoadLibraryW((ovw_windows_path(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3res.dll").c_str());
    ASSERT_NE(core_resources, nullptr);
  }
  void TearDown() override {
    ovw::script_clear();
    ov_resource_module = nullptr;
    if (core_resources) FreeLibrary(core_resources);
    LightDrawing::TearDown();
  }
  HMODULE core_resources = nullptr;
  static std::u16string content(const char* name, const rpc_content::ContentFile& c) {
    const std::string host = temp_path(name);
    EXPECT_TRUE(rpc_content::write_file(host, c));
    return ovw_windows_path(host);
  }
  static void point(double x, double y) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y;
    ovw::script_cad_answer(a);
  }
  static resbuf* last_chain(ads_name e) {
    acdbEntLast(e);
    return acdbEntGetX(e, RegappRb());
  }
  // LINEs of the insert's block by colour: their count and the range of their x coordinates.
  struct Lines {
    int count = 0;
    double lo = 1e300, hi = -1e300;
  };
  static std::map<int, Lines> block_lines(const ads_name insert) {
    std::map<int, Lines> out;
    resbuf* l = acdbEntGet(insert);
    resbuf* rec = acdbTblSearch(u"BLOCK", find_rb(l, 2)->resval.rstring, 1);
    acutRelRb(l);
    ads_name e, next;
    ads_name_set(find_rb(rec, -2)->resval.rlname, e);
    acutRelRb(rec);
    for (int r = RTNORM; r == RTNORM; r = acdbEntNext(e, next), ads_name_set(next, e)) {
      resbuf* x = acdbEntGet(e);
      Lines& k = out[find_rb(x, 62) ? find_rb(x, 62)->resval.rint : 256];
      ++k.count;
      for (int code : {10, 11}) {
        const double v = find_rb(x, code)->resval.rpoint[0];
        k.lo = std::min(k.lo, v);
        k.hi = std::max(k.hi, v);
      }
      acutRelRb(x);
    }
    return out;
  }
};

TEST_F(ContentObjects, APlacedObjectTakesItsSizeFromTheFileAndStandsOnItsPivot) {
  OV_TEST_IN_FRESH_PROCESS();
  doc->scale = 0.0254;  // inches
  doc->inverse_scale = 1 / 0.0254;
  rpc_content::ContentFile c = rpc_content::make_fixture(4);
  c.width = 24;
  c.height = 72;
  c.pivotOffset = -25;  // a quarter of the width
  c.previewMesh.faces = {0, 1, 2, 1, 1, 1, 0, 2, 3, 0, 0, 0};  // the second triangle's edges are not drawn
  const std::u16string file = content("person.rpc", c);

  // A cancelled dialog places nothing.
  ovw::script_file_answer(file);
  point(0, 0);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_place_rpc(), 0);
  ads_name e;
  EXPECT_NE(acdbEntLast(e), RTNORM);

  accept_showing_size();
  ovw::script_file_answer(file);
  point(0, 0);
  ovw::CadAnswer angle;
  angle.kind = ovw::CadAnswer::Real;  // the user's turn at the end
  ovw::script_cad_answer(angle);
  ASSERT_EQ(ac_place_rpc(), 1);
  EXPECT_EQ(g_shown_width + u" " + g_shown_height, u"24.000 72.000");
  resbuf* chain = last_chain(e);
  EXPECT_EQ(p6(find_rb(chain, 10)->resval.rpoint), "6 0 0");
  ac_rpc_record r{};
  ASSERT_EQ(ac_get_rpc(chain, &r), 1);
  EXPECT_EQ(n6(r.width) + " " + n6(r.height) + " " + n6(r.pivot[0]) + " " + std::to_string(r.version), "24 72 0.25 4");
  EXPECT_EQ(std::u16string(r.file), file);
  EXPECT_EQ(p6(r.location), "0 0 0");
  EXPECT_EQ(r.length, 0);  // no parameter block for the older files
  EXPECT_EQ(r.block, nullptr);
  bool tagged = false;
  resbuf* all = acutBuildList(RTSTR, u"*", 0);
  resbuf* every = acdbEntGetX(e, all);
  for (const resbuf* x = every; x; x = x->rbnext)
    tagged = tagged || (x->restype == 1001 && s8(x->resval.rstring) == "OV3_VIEW_DEPENDENT_PLANE");
  acutRelRb(every);
  acutRelRb(all);
  EXPECT_TRUE(tagged);
  acutRelRb(chain);
  auto lines = block_lines(e);
  EXPECT_EQ(lines[0].count, 4);  // the outline
  EXPECT_EQ(n6(lines[0].lo) + " " + n6(lines[0].hi), "-18 6");
  EXPECT_EQ(lines[1].count, 1);  // the pivot
  EXPECT_EQ(lines[3].count, 1 + 3);  // the facing mark and the first triangle's edges

  // Picked and edited: the dialog's new width, a new symbol for it.
  resbuf* own = acdbEntGet(e);
  const std::u16string handle = find_rb(own, 5)->resval.rstring, block = find_rb(own, 2)->resval.rstring;
  acutRelRb(own);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = handle;
  ovw::script_cad_answer(pick);
  accept_showing_size(u"48");
  ASSERT_EQ(ac_edit_picked_rpc(), 1);
  chain = acdbEntGetX(e, RegappRb());
  ASSERT_EQ(ac_get_rpc(chain, &r), 1);
  EXPECT_EQ(r.width, 48);
  EXPECT_NE(std::u16string(find_rb(chain, 2)->resval.rstring), block);
  acutRelRb(chain);
  lines = block_lines(e);
  EXPECT_EQ(n6(lines[0].lo) + " " + n6(lines[0].hi), "-36 12");
  // A cancelled edit changes nothing.
  ovw::script_cad_answer(pick);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_edit_picked_rpc(), 0);
  chain = acdbEntGetX(e, RegappRb());
  ASSERT_EQ(ac_get_rpc(chain, &r), 1);
  EXPECT_EQ(r.width, 48);
  acutRelRb(chain);

  // A plain insert is no content object.
  define_block(u"PLAIN");
  const double o[3] = {0, 0, 0};
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"PLAIN", 10, o, 0);
  ASSERT_EQ(acdbEntMake(ins), RTNORM);
  acutRelRb(ins);
  chain = last_chain(e);
  EXPECT_EQ(ac_get_rpc(chain, &r), 0);
  acutRelRb(chain);
}

TEST_F(ContentObjects, ObjectsBecomeRenderMeshesOrBillboardsAndKeepTheirParameterBlock) {
  OV_TEST_IN_FRESH_PROCESS();
  const std::u16string newer = content("car.rpc", rpc_content::make_fixture(5));
  const std::u16string older = content("tree.rpc", rpc_content::make_fixture(4));
  const double at[3] = {1, 2, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  ASSERT_EQ(ac_insert_rpc(newer.c_str(), at, 0, 0, z, x), 1);
  ads_name car;
  resbuf* chain = last_chain(car);
  ac_rpc_record r{};
  ASSERT_EQ(ac_get_rpc(chain, &r), 1);
  EXPECT_EQ(r.version, 5);
  const BYTE first[5] = {1, 2, 3, 4, 5}, second[3] = {0, 255, 128};
  r.block = const_cast<BYTE*>(first);
  r.length = 5;
  ASSERT_EQ(ac_store_rpc(chain, &r), 1);
  acutRelRb(chain);
  chain = acdbEntGetX(car, RegappRb());
  ac_rpc_record back{};
  ASSERT_EQ(ac_get_rpc(chain, &back), 1);
  ASSERT_EQ(back.length, 5);
  EXPECT_EQ(std::memcmp(back.block, first, 5), 0);
  ov_free(back.block);
  r.block = const_cast<BYTE*>(second);
  r.length = 3;
  ac_store_rpc(chain, &r);  // a rewrite replaces the block
  acutRelRb(chain);
  chain = acdbEntGetX(car, RegappRb());
  ASSERT_EQ(ac_get_rpc(chain, &back), 1);
  ASSERT_EQ(back.length, 3);
  EXPECT_EQ(std::memcmp(back.block, second, 3), 0);
  ov_free(back.block);
  // The block is the drawing file's: it comes back byte for byte when the file is opened again.
  resbuf* own_list = acdbEntGet(car);
  const std::u16string handle = find_rb(own_list, 5)->resval.rstring;
  acutRelRb(own_list);
  const std::string dwg = temp_path("car.dwg");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(acdbHandEnt(handle.c_str(), car), RTNORM);
  acutRelRb(chain);
  chain = acdbEntGetX(car, RegappRb());
  ASSERT_EQ(ac_get_rpc(chain, &back), 1);
  ASSERT_EQ(back.length, 3);
  EXPECT_EQ(std::memcmp(back.block, second, 3), 0);
  ov_free(back.block);
  // Another process, with the render host loaded before it opens the file, reads the same bytes.
  const std::string t = temp_path("block.txt");
  int status = -1;
  const std::string out = run(std::string(CADHOST) + " --load " + OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " +
                                  OV4_PROBE + " --transcript " + t + " --eval '(ovp_block \"" + dwg + "\" \"" +
                                  s8(handle.c_str()) + "\" \"OV3_RPC3_INFO\")'",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(read_file(t).find("\n(0 255 128)\n"), std::string::npos) << read_file(t);

  // Loading: the newer object is the vendor's mesh, a render mesh even in a radiosity document,
  // placed by its insert; the plain plane is a billboard without a file.
  doc->render_method = 1;
  ac_translate_ctx top{};
  ac_init_translate_context(&top, doc);
  ac_init_translate_matrices(&top);
  ac_use_object_group(&top, 0);
  top.mesh_callback = ac_mesh_to_render;
  ac_translate_ctx own = top;
  own.parent = &top;
  for (int k = 0; k < 3; ++k) own.transform[4 * k + 3] += at[k];
  doc->views[1].eye[1] = -10;
  const int before = *top.group_prim_count;
  ASSERT_EQ(ac_rpc_to_render(chain, &top, &own), 1);
  acutRelRb(chain);
  EXPECT_EQ(*top.group_prim_count - before, 2);
  ASSERT_NE(doc->rpc_meshes, nullptr);
  EXPECT_EQ(std::u16string(doc->rpc_meshes->content_file), newer);
  EXPECT_EQ(doc->rpc_meshes->length, 3);
  // The fixture's mesh reaches 12 inches across and 70 up.
  EXPECT_EQ(n6(top.group_box[3]) + " " + n6(top.group_box[5]), n6(1 + 12 * 0.0254) + " " + n6(70 * 0.0254));

  ASSERT_EQ(ac_insert_rpc(older.c_str(), at, 2, 3, z, x), 1);
  ads_name plane;
  chain = last_chain(plane);
  ac_xd_set(8001, chain, acutBuildList(1070, short(2), RTNONE));
  _OV3_RPC_MESH* listed = doc->rpc_meshes;
  const int meshed = *top.group_prim_count;
  ASSERT_EQ(ac_rpc_to_render(chain, &top, &own), 1);
  acutRelRb(chain);
  EXPECT_EQ(*top.group_prim_count - meshed, 1);
  EXPECT_EQ(doc->rpc_meshes, listed);
  const auto* billboard = reinterpret_cast<const _OV3_VDPLANE*>(*top.group_prims);
  EXPECT_EQ(billboard->kind, 2);
  EXPECT_EQ(billboard->content_file[0], 0);
}

TEST_F(ContentObjects, TheVendorsMeshesAreUsedOnlyAsFarAsTheirVerticesReach) {
  double vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Faces: three indices and three edge flags.
  int32_t faces[] = {0, 1, 2, 1, 0, 1, 0, 3, 1, 1, 1, 1, 2, -1, 0, 1, 1, 1, 2, 1, 0, 1, 1, 1};
  _OV3_RPCPREVIEWMESH mesh{};
  mesh.vertex_count = 3;
  mesh.face_count = 4;
  mesh.vertices = vertices;
  mesh.faces = faces;
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ac_face_mesh* m = ac_rpc_face_mesh(&mesh, 2.0, identity);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->extra_value, 2);  // the first and the last triangle
  EXPECT_EQ(m->extra_flags, 0x3u);
  EXPECT_EQ(p6(m->vertices + 3), "2 0 0");
  ac_mesh_free(m);
  // The symbol's preview stops at the first face naming a missing vertex.
  const double o[3] = {0, 0, 0};
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"*U", 70, 1, 10, o, 0);
  acdbEntMake(b);
  acutRelRb(b);
  EXPECT_EQ(ac_draw_rpc_preview(&mesh), 2);
  resbuf* end = acutBuildList(RTDXF0, u"ENDBLK", 0);
  EXPECT_EQ(acdbEntMake(end), RTKWORD);
  acutRelRb(end);
}

}  // namespace
