// The palette's rows over the UI plug-in's property interface, as the palette shows them: the
// rows of lights in the module's order with the enabled rules, the output rows of the brightness
// types, rows of an unknown id, everything disabled and read-only while the drawing renders,
// values of points and wide integers, refused reads and writes, and the module-wide value.
#include "opm_test_support.h"
#include "ov_test_env.h"

#include <win32/paths.h>

#include <fstream>
#include <iterator>

using namespace opmtest;

namespace {

class OpmRows : public PlugInPalette {
 protected:
  void SetUp() override {
    PlugInPalette::SetUp();
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < kOpmStartCount; ++i)
      ASSERT_EQ(kOpmStartOrder[i].dialog ? list.AddDialogProperty(kOpmStartOrder[i].id)
                                         : list.AddProperty(kOpmStartOrder[i].id),
                S_OK)
          << kOpmStartOrder[i].id;
  }
  void TearDown() override {
    palette.clear();
    list.RemoveAll();
    PlugInPalette::TearDown();
  }
  OV3OpmPropertyList list;
};

}  // namespace

// A point light's rows (a light of geometry 1) come in the module's order, its own before those of every entity, each in
// its category; radius is enabled, length and width are not, nor the spot angles; a spot light
// enables its angles. Of the three output rows only the brightness type's own is enabled.
TEST_F(OpmRows, LightRowsInOrderWithTheEnabledRules) {
  palette.show(light(1, 1));
  std::vector<std::u16string> expected;
  for (const AcRxClass* cls : {AcDbBlockReference::desc(), AcDbEntity::desc()})
    for (size_t i = 0; i < kOpmStartCount; ++i) {
      const OpmPropertyDef* d = OpmFindProperty(kOpmStartOrder[i].id);
      if (kOpmCategories[OpmCategoryOfText(d->categoryText)].className == std::u16string(cls->name()))
        expected.push_back(N(d->nameId));
    }
  std::vector<std::u16string> names;
  for (const AcOpmRow& r : palette.rows()) names.push_back(r.name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(row(N(1110)).category, u"C1003");
  EXPECT_EQ(row(N(1100)).category, u"C1004");
  EXPECT_TRUE(row(N(1100)).hasButton);
  EXPECT_FALSE(row(N(1114)).hasButton);
  EXPECT_TRUE(row(N(1114)).enabled);
  EXPECT_FALSE(row(N(1116)).enabled);
  EXPECT_FALSE(row(N(1115)).enabled);
  EXPECT_FALSE(row(N(1123)).enabled);
  EXPECT_TRUE(row(N(1110)).readOnly);  // the light type
  EXPECT_EQ(row(N(1111)).value.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(row(N(1111)).value.bstrVal), u"Lamp");

  const AcDbObjectId spot = light(2, 0);
  palette.show(spot);
  EXPECT_TRUE(row(N(1123)).enabled);
  EXPECT_TRUE(row(N(1124)).enabled);

  // Output in watts, lumens, candelas: the rows were added in that order.
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(palette.setValue(at(N(1117)), i4(type)), S_OK);
    palette.reread();
    EXPECT_EQ(row(N(1117)).value.lVal, type);
    const int enabledRow = type == 1 ? 0 : type == 2 ? 1 : 2;
    for (int nth = 0; nth < 3; ++nth) EXPECT_EQ(row(N(1118), nth).enabled, nth == enabledRow) << nth;
  }
}

// An id outside the table prints its line once and is added to nothing.
TEST_F(OpmRows, UnknownIdsPrintAndAddNothing) {
  const size_t plain = list.PlainCount(), dialog = list.DialogCount();
  palette.show(line());
  const size_t rows = palette.rows().size();
  const size_t before = curDoc()->transcript().size();
  EXPECT_EQ(list.AddProperty(2999), E_FAIL);
  EXPECT_EQ(list.AddDialogProperty(2999), E_FAIL);
  EXPECT_EQ(printed_since(before), "Error:  Unknowm OPM Property Type\nError:  Unknowm OPM Dialog Property Type\n");
  EXPECT_EQ(list.PlainCount(), plain);
  EXPECT_EQ(list.DialogCount(), dialog);
  palette.show(line());
  EXPECT_EQ(palette.rows().size(), rows);
}

// While the current drawing renders every row is disabled and read-only. Otherwise a disablable
// row whose read answers "not applicable" is disabled, and a drawing row whose read does not
// answer S_OK is read-only.
TEST_F(OpmRows, RenderingAndUnanswerableReads) {
  const AcDbObjectId l = light(1, 1);
  ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(drawing));
  palette.show(l);
  ASSERT_FALSE(palette.rows().empty());
  for (const AcOpmRow& r : palette.rows()) {
    EXPECT_FALSE(r.enabled) << utf16_to_utf8(r.name);
    EXPECT_TRUE(r.readOnly) << utf16_to_utf8(r.name);
  }
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);

  palette.show(line());
  EXPECT_FALSE(row(N(1167)).enabled);  // flag bit 1 while bit 0 is clear
  EXPECT_TRUE(row(N(1162)).enabled);   // not disablable: never read
  EXPECT_FALSE(row(N(1201)).enabled);  // mapping offset X with mapping type 0

  palette.show(AcDbObjectId::kNull);
  ASSERT_EQ(palette.setValue(at(N(1271)), i4(2)), S_OK);  // quality level 2
  palette.reread();
  EXPECT_TRUE(row(N(1260)).readOnly);  // not applicable below quality level 3
  EXPECT_FALSE(row(N(1266)).readOnly);
}

// Point components travel as doubles of their own; a resolution of 40000 is written and read back
// whole; a refused write answers E_FAIL with its one line and leaves the value; a refused read
// answers E_FAIL.
TEST_F(OpmRows, ValuesTravelWholeAndFailuresAreReported) {
  palette.show(line());
  ASSERT_EQ(palette.setValue(at(N(1200)), i4(1)), S_OK);  // a mapping type
  const double xyz[3] = {1.5, -2.25, 3.0};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(palette.setValue(at(N(1201 + i)), r8(xyz[i])), S_OK);
  palette.reread();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row(N(1201 + i)).value.vt, VT_R8);
    EXPECT_DOUBLE_EQ(row(N(1201 + i)).value.dblVal, xyz[i]);
    EXPECT_TRUE(row(N(1201 + i)).enabled);
  }

  palette.show(AcDbObjectId::kNull);
  ASSERT_EQ(palette.setValue(at(N(1266)), i4(40000)), S_OK);
  EXPECT_EQ(row(N(1266)).value.vt, VT_I4);
  EXPECT_EQ(row(N(1266)).value.lVal, 40000);
  int width = 0;
  EXPECT_EQ(OpmGetDocumentProperty(1301, width), 0);
  EXPECT_EQ(width, 40000);

  palette.show(light(1, 1));
  const size_t name = at(N(1111));
  ovacad_refuse_document_locks(true);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR, text.bstrVal = SysAllocString(u"Other");
  const size_t before = curDoc()->transcript().size();
  EXPECT_EQ(palette.setValue(name, text), E_FAIL);
  EXPECT_EQ(printed_since(before), "C:Incorrect type for getDataSource\n");
  VariantClear(&text);
  ovacad_refuse_document_locks(false);
  palette.reread();
  EXPECT_EQ(std::u16string(row(N(1111)).value.bstrVal), u"Lamp");

  // An entity the plug-in cannot select: its read is refused, not shown as an empty value.
  VARIANT v;
  EXPECT_EQ(row(N(1111)).property->GetCurrentValueData(0, &v), E_FAIL);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

// Property 0 is the module's: it keeps its value across objects and drawings, tells the palette
// when it changes.
TEST_F(OpmRows, ModuleWideValueIsKeptOutsideDrawings) {
  palette.show(line());
  const size_t zero = at(N(1199));
  EXPECT_EQ(row(N(1199)).value.lVal, 0);
  ASSERT_EQ(palette.setValue(zero, i4(1)), S_OK);
  EXPECT_EQ(palette.takeChanged(), std::vector<std::u16string>{N(1199)});
  ASSERT_EQ(palette.setValue(zero, i4(1)), S_OK);
  EXPECT_TRUE(palette.takeChanged().empty());  // unchanged: no notification
  palette.show(light(1, 1));
  EXPECT_EQ(row(N(1199)).value.lVal, 1);
  palette.clear();
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  g_pOV4->GetDocumentManager()->MarkDocumentInitialized(curDoc());
  palette.show(line());
  EXPECT_EQ(row(N(1199)).value.lVal, 1);
}

// Property 0 lives in the module alone: a drawing saved with it at 1 is the drawing saved with it
// at 0, byte for byte.
TEST_F(OpmRows, ModuleWideValueIsInNoDrawingFile) {
  palette.show(line());
  const size_t zero = at(N(1199));
  ASSERT_EQ(palette.setValue(zero, i4(0)), S_OK);
  const std::u16string before = ovw_windows_path(ov_test_sandbox()) + u"\\before.dxf",
                       after = ovw_windows_path(ov_test_sandbox()) + u"\\after.dxf";
  ASSERT_EQ(curDoc()->database()->dxfOut(before.c_str()), Acad::eOk);
  ASSERT_EQ(palette.setValue(zero, i4(1)), S_OK);
  ASSERT_EQ(curDoc()->database()->dxfOut(after.c_str()), Acad::eOk);
  auto bytes = [](const std::u16string& path) {
    std::ifstream in(ovw_host_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(bytes(before).empty());
  EXPECT_EQ(bytes(before), bytes(after));
}
