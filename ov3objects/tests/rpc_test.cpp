// Content objects of the toolkit over the real content bridge and the vendor's libraries in the
// installation tree's bin folder: the file's information, the record with its parameter block, the
// billboard in any drawing unit, the edit dialogs, and renders through the toolkit view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"
#include "ov3objects/document.h"
#include "ov3objects/rpc.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "content_fixture.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"
#include "win32/gdi.h"
#include "win32/text.h"
#include "win32/user_script.h"

namespace {

using ov3test::content;
using ov3test::tree;

struct RpcObject : ov3test::ToolkitOnTheTree {};

}  // namespace

TEST_F(RpcObject, InitReadsTheInformationAndKeepsAWidthSetBefore) {
  COv3Doc doc;
  const std::u16string file = content("walker.rpc", rpc_content::make_fixture(3));
  COv3Rpc fresh(&doc), sized(&doc);
  const double at[3] = {1, 2, 0};
  for (COv3Rpc* r : {&fresh, &sized}) {
    r->SetFileName(file.c_str());
    r->SetLocation(at);
  }
  sized.SetWidth(5.0);
  EXPECT_EQ(1, fresh.Init());
  EXPECT_EQ(1, sized.Init());
  EXPECT_NEAR(24 * 0.0254, fresh.Width(), 1e-12);  // the fixture is 24 inches wide
  EXPECT_NEAR(70 * 0.0254, fresh.Height(), 1e-12);
  EXPECT_EQ(5.0, sized.Width());
  EXPECT_NEAR(70 * 0.0254, sized.Height(), 1e-12);
  EXPECT_EQ(3, fresh.FileVersion());
  EXPECT_EQ(std::u16string(u"Fixture Person"), fresh.ObjectName());
  double offset[3], origin[3];
  fresh.Offset(offset);
  EXPECT_EQ(-2.5, offset[0]);
  // The plane turns about base + offset x width along the across vector: that is the location.
  fresh.Origin(origin);
  EXPECT_NEAR(1.0, origin[0] + offset[0] * fresh.Width(), 1e-12);
  EXPECT_EQ(2.0, origin[1]);
  EXPECT_EQ(1, fresh.RaytraceOnly());

  // The previews: the vendor's preview mesh fitted to the billboard (its unit-high square made as
  // high as the billboard), kept until released; the raw preview picture.
  const _OV3_RPCPREVIEWMESH* preview = fresh.GetPreviewMesh();
  ASSERT_NE(nullptr, preview);
  EXPECT_EQ(4, preview->vertex_count);
  EXPECT_NEAR(70 * 0.0254, preview->vertices[3 * 2 + 2], 1e-12);
  EXPECT_EQ(1, fresh.ReleasePreviewMesh());
  int w = 0, h = 0;
  unsigned char* picture = fresh.GetRawPreviewImage(&w, &h);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(4, w);
  EXPECT_EQ(4, h);
  EXPECT_EQ(1, fresh.ReleaseRawPreviewImage(picture));
  fresh.GetPreviewMesh();  // released with the object

  // 48 inches at scale 1 is 1.2192 wide.
  rpc_content::ContentFile wide = rpc_content::make_fixture(3);
  wide.width = 48;
  COv3Rpc wider(&doc);
  wider.SetFileName(content("wide.rpc", wide).c_str());
  ASSERT_EQ(1, wider.Init());
  EXPECT_NEAR(1.2192, wider.Width(), 1e-12);
}

TEST_F(RpcObject, InitFailuresStillLeaveTheObjectRaytraceOnly) {
  COv3Doc doc;
  // Found, but its name has a character the client's 8-bit text lacks: the client cannot read it.
  const std::u16string file = content("\xe4\xba\xba.rpc", rpc_content::make_fixture(4));
  COv3Rpc unreadable(&doc);
  unreadable.SetFileName(file.c_str());
  EXPECT_EQ(-100, unreadable.Init());
  EXPECT_EQ(1, unreadable.RaytraceOnly());
  EXPECT_EQ(0.0, unreadable.Width());
  EXPECT_EQ(-100, unreadable.Attach());
  EXPECT_EQ(0, doc.EntityCount());

  COv3Rpc missing(&doc);
  missing.SetFileName(u"C:\\nowhere\\gone.rpc");
  EXPECT_EQ(0, missing.Init());
  EXPECT_EQ(0, missing.Attach());
  EXPECT_EQ(nullptr, missing.GetPreviewMesh());
}

TEST_F(RpcObject, TheRecordKeepsItsParameterBlockAndTheNextRecordBehindIt) {
  COv3Doc doc;
  COv3Rpc a(&doc);
  const double at[3] = {1.5, -2, 0.25}, up[3] = {0, 0, 2};
  a.SetLocation(at);
  a.SetUpVector(up);
  a.SetWidth(1.25);
  a.SetFrame(3);
  // A parameter block as the vendor's editor gives it.
  const std::u16string file = content("tree.rpc", rpc_content::make_fixture(5));
  a.SetFileName(file.c_str());
  ASSERT_EQ(1, a.Init());
  ovw::script_type(1002, u"2");
  ovw::script_click(IDOK);
  ASSERT_EQ(1, a.Edit(nullptr, 0));
  ASSERT_NE(nullptr, a.Parameters());
  const int n = a.ParameterLength();
  ASSERT_GT(n, 0);

  COv3WriteBuffer buffer;
  const int first = a.Write(&buffer);
  ASSERT_GT(first, 8 + n);
  EXPECT_EQ(first, buffer.Offset());  // the next record starts behind the block
  COv3Rpc plain(&doc);
  plain.SetFileName(u"C:\\content\\man.rpc");
  const int second = plain.Write(&buffer);
  ASSERT_GT(second, 0);

  const auto* bytes = static_cast<const BYTE*>(buffer.Buffer());
  COv3Rpc b(&doc), c(&doc);
  ASSERT_EQ(first, b.Read(bytes, first));
  ASSERT_EQ(n, b.ParameterLength());
  EXPECT_EQ(0, std::memcmp(a.Parameters(), b.Parameters(), n));
  EXPECT_EQ(std::u16string(a.FileName()), b.FileName());
  EXPECT_EQ(1.25, b.Width());
  EXPECT_EQ(3, b.Frame());
  double v[3];
  b.UpVector(v);
  EXPECT_EQ(1.0, v[2]);
  b.Location(v);
  EXPECT_EQ(-2.0, v[1]);
  // The record behind it is intact: its lines and the "STOP" line, no block.
  ASSERT_EQ(second, c.Read(bytes + first, second));
  EXPECT_EQ(std::u16string(u"C:\\content\\man.rpc"), c.FileName());
  EXPECT_EQ(nullptr, c.Parameters());

  // Written again, the read object gives the same bytes.
  COv3WriteBuffer again;
  ASSERT_EQ(first, b.Write(&again));
  EXPECT_EQ(0, std::memcmp(bytes, again.Buffer(), first));

  // Cut-short and lying blocks are refused; a block of length 0 reads as none.
  const int lines = second;  // plain's record: the lines and the "STOP" line only
  std::vector<BYTE> record(bytes + first, bytes + first + lines);
  const BYTE tag[4] = {'G', 'O', 'O', 0};
  auto with_block = [&](int32_t length, int carried) {
    std::vector<BYTE> r = record;
    r.insert(r.end(), tag, tag + 4);
    const BYTE* l = reinterpret_cast<const BYTE*>(&length);
    r.insert(r.end(), l, l + 4);
    r.insert(r.end(), carried, 7);
    return r;
  };
  const struct {
    int32_t length;
    int carried;
    int expected;
  } cases[] = {{0, 0, lines}, {-5, 0, lines}, {4, 4, lines + 12}, {5, 4, 0}, {0x7fffffff, 16, 0}};
  for (const auto& k : cases) {
    const std::vector<BYTE> r = with_block(k.length, k.carried);
    EXPECT_EQ(k.expected, c.Read(r.data(), static_cast<int>(r.size()))) << k.length;
  }
  std::vector<BYTE> tag_only = record;
  tag_only.insert(tag_only.end(), tag, tag + 4);
  tag_only.insert(tag_only.end(), 2, 0);
  EXPECT_EQ(0, c.Read(tag_only.data(), static_cast<int>(tag_only.size())));
  // Every cut of the record is refused: the "STOP" line's last characters included.
  for (int cut = 0; cut < lines; ++cut) EXPECT_EQ(0, c.Read(record.data(), cut)) << cut;
}

TEST_F(RpcObject, EditRunsTheOlderDialogBelowVersion5AndTheVendorsEditorFromIt) {
  COv3Doc doc;
  COv3Rpc old(&doc);
  old.SetFileName(content("man.rpc", rpc_content::make_fixture(4)).c_str());
  old.SetWidth(1.0);
  // The core's dialog shows the file by its base name and the width the object has; Cancel keeps
  // the size, OK takes the typed one.
  std::u16string shown, width;
  ovw::script_look([&](HWND d) {
    WCHAR text[256];
    GetDlgItemTextW(d, 1296, text, 256);
    shown = text;
    GetDlgItemTextW(d, 1545, text, 256);
    width = text;
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, old.Edit(nullptr, 1));
  EXPECT_EQ(u"man", shown);
  EXPECT_EQ(u"1.000", width);
  EXPECT_EQ(1.0, old.Width());
  ovw::script_type(1545, u"2");
  ovw::script_click(IDOK);
  EXPECT_EQ(1, old.Edit(nullptr, 1));
  EXPECT_EQ(2.0, old.Width());
  // A newer file browsed to in the dialog goes on to the vendor's editor, which a user cancels; the
  // object takes the new file.
  const std::u16string newer = content("tree5.rpc", rpc_content::make_fixture(5));
  ovw::script_file_answer(newer);
  ovw::script_click(1264);
  EXPECT_EQ(0, old.Edit(nullptr, 0));
  EXPECT_EQ(nullptr, old.Parameters());
  EXPECT_EQ(newer, std::u16string(old.FileName()));

  // Version 5: the vendor's editor alone; Cancel keeps the parameters, OK replaces them.
  COv3Rpc tree(&doc);
  tree.SetFileName(content("tree.rpc", rpc_content::make_fixture(5)).c_str());
  EXPECT_EQ(0, tree.Edit(nullptr, 0));
  EXPECT_EQ(nullptr, tree.Parameters());
  ovw::script_type(1002, u"2");
  ovw::script_click(IDOK);
  ASSERT_EQ(1, tree.Edit(nullptr, 0));
  ASSERT_NE(nullptr, tree.Parameters());
  std::vector<rpc_content::Parameter> p;
  ASSERT_TRUE(rpc_content::parse_parameters(static_cast<const uint8_t*>(tree.Parameters()), tree.ParameterLength(), p));
  ASSERT_EQ(1u, p.size());
  const void* kept = tree.Parameters();
  EXPECT_EQ(0, tree.Edit(nullptr, 0));
  EXPECT_EQ(kept, tree.Parameters());
}

// The core's dialog on its own: a width typed as 0 is the smallest the field takes; a file browsed
// to brings its size (its inches over the document's scale) only while the size-from-file box is
// checked; a newer file ends the dialog with its version and the new path.
TEST_F(RpcObject, TheOlderDialogTakesSizesFromAFileOnlyWithItsBoxAndStopsAtNewerFiles) {
  _OV3_DOCUMENT d{};
  d.scale = 2;
  d.inverse_scale = 0.5;
  const std::u16string man = content("man.rpc", rpc_content::make_fixture(4));  // 24 x 70 inches
  rpc_content::ContentFile wide = rpc_content::make_fixture(3);
  wide.width = 48;
  const std::u16string wider = content("wide.rpc", wide);
  const std::u16string newer = content("tree.rpc", rpc_content::make_fixture(5));
  WCHAR path[256];
  lstrcpynW(path, man.c_str(), 256);
  double w = 3, h = 4;
  std::u16string shown;
  ovw::script_look([&](HWND dialog) {
    WCHAR text[256];
    GetDlgItemTextW(dialog, 1296, text, 256);
    shown = text;
    EXPECT_TRUE(ovw::save_png(dialog, std::string(ov_test_sandbox()) + "/content_object_dialog.png"));
  });
  ovw::script_type(1545, u"0");
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_edit_rpc_ex(nullptr, &d, path, &w, &h, 0));
  EXPECT_EQ(man, shown) << "the full path without the name-only flag";
  EXPECT_EQ(0.000001, w);
  EXPECT_EQ(4.0, h);

  ASSERT_EQ(1u, *ov_rpc_dialog_options() & 1) << "the box starts checked";
  ovw::script_click(1546);
  ovw::script_file_answer(wider);
  ovw::script_click(1264);
  ovw::script_click(IDOK);
  w = 3, h = 4;
  EXPECT_EQ(1, ov_edit_rpc_ex(nullptr, &d, path, &w, &h, 0));
  EXPECT_EQ(wider, std::u16string(path));
  EXPECT_EQ(3.0, w);
  EXPECT_EQ(4.0, h);

  ovw::script_click(1546);
  ovw::script_file_answer(man);
  ovw::script_click(1264);
  ovw::script_click(IDOK);
  EXPECT_EQ(1, ov_edit_rpc_ex(nullptr, &d, path, &w, &h, 0));
  EXPECT_NEAR(24 * 0.0254 * 0.5, w, 1e-12);
  EXPECT_NEAR(70 * 0.0254 * 0.5, h, 1e-12);

  ovw::script_file_answer(newer);
  ovw::script_click(1264);
  EXPECT_EQ(5, ov_edit_rpc_ex(nullptr, &d, path, &w, &h, 1));
  EXPECT_EQ(newer, std::u16string(path));
  EXPECT_EQ(0u, ovw::script_pending());
}

TEST_F(RpcObject, ABillboardBuiltInInchesEqualsOneBuiltInMetres) {
  const std::u16string file = content("walker.rpc", rpc_content::make_fixture(4));
  struct Built {
    double base[3], width, height, anchor, pivot[3];
  };
  auto build = [&](double scale) {
    COv3Doc doc;
    doc.SetScale(scale);
    COv3Rpc* r = new COv3Rpc(&doc);
    r->SetFileName(file.c_str());
    const double at[3] = {3.0 / scale, 4.0 / scale, 0.5 / scale};
    r->SetLocation(at);
    EXPECT_EQ(1, doc.AddRpc(r));
    Built b{};
    const auto* p = reinterpret_cast<const _OV3_VDPLANE*>(doc.Data()->group_a.prims);
    EXPECT_NE(nullptr, p);
    if (p) {
      EXPECT_EQ(OV3_VDPLANE_TYPE, p->head.vft->type);
      std::memcpy(b.base, p->draw_corners[0], sizeof b.base);
      b.width = p->width;
      b.height = p->height;
      b.anchor = p->anchor;
      std::memcpy(b.pivot, p->pivot, sizeof b.pivot);
    }
    delete r;
    return b;
  };
  const Built inches = build(0.0254), metres = build(1.0);
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); };
  EXPECT_TRUE(near(metres.width, inches.width)) << metres.width << " " << inches.width;
  EXPECT_TRUE(near(metres.height, inches.height));
  EXPECT_EQ(metres.anchor, inches.anchor);
  for (int a = 0; a < 3; ++a) {
    EXPECT_TRUE(near(metres.base[a], inches.base[a])) << a;
    EXPECT_TRUE(near(metres.pivot[a], inches.pivot[a])) << a;
  }
  EXPECT_NEAR(24 * 0.0254, metres.width, 1e-12);
  EXPECT_NEAR(3.0, metres.pivot[0], 1e-12);  // the plane turns about the object's location
}
