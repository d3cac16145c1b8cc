// The camera in the Properties palette: which rows show, categories and their names, display
// texts with and without the UI plug-in, editing of the name, the choices of a property and their
// values, the drawing's environments, and the X, Y and Z rows of the points.
#include "wrapper_test_util.h"

#include <vector>

using namespace wraptest;

namespace {

// Holds one camera from level() and four palette interfaces queried from its automation object.
// The tests change or inspect the entity directly with write and read by id, then ask these
// interfaces what the palette would show, so a wrong answer can be told apart from a wrong stored
// value.
class CameraPalette : public CameraWrapper {
 protected:
  // The base set-up comes first because level() and automation() work on what it prepares. If the
  // ASSERT stops this early, the interface pointers keep their null initial values.
  void SetUp() override {
    CameraWrapper::SetUp();
    id = level();
    cam = automation(id);
    ASSERT_NE(cam, nullptr);
    ext = as<IOPMPropertyExtension>(cam, IID_IOPMPropertyExtension);
    cat = as<ICategorizeProperties>(cam, IID_ICategorizeProperties);
    browse = as<IPerPropertyBrowsing>(cam, IID_IPerPropertyBrowsing);
    expander = as<IOPMPropertyExpander>(cam, IID_IOPMPropertyExpander);
  }
  void TearDown() override {
    // The null test covers a set-up that stopped halfway. The references go before the base tears
    // down, so no interface outlives the drawing and modules it depends on.
    for (IUnknown* u : std::initializer_list<IUnknown*>{ext, cat, browse, expander, cam})
      if (u) u->Release();
    CameraWrapper::TearDown();
  }
  bool shown(DISPID d) {
    // Starting at FALSE means a call that fails without writing reads as hidden, next to the
    // failure already recorded.
    BOOL show = FALSE;
    EXPECT_EQ(ext->ShowProperty(d, &show), S_OK) << d;
    return show != FALSE;
  }
  std::vector<std::string> choices(DISPID d, std::vector<DWORD>* cookies = nullptr) {
    CALPOLESTR texts{};
    CADWORD values{};
    std::vector<std::string> out;
    // Anything but S_OK becomes the single entry "<default>", so a caller cannot tell an empty
    // list from an error, and its cookies vector keeps its old contents.
    if (browse->GetPredefinedStrings(d, &texts, &values) != S_OK) return {"<default>"};
    // Texts and cookies are copied out before AcOpmFreeCounted gives both arrays back.
    for (ULONG i = 0; i < texts.cElems; ++i) out.push_back(utf16_to_utf8(texts.pElems[i]));
    if (cookies) cookies->assign(values.pElems, values.pElems + values.cElems);
    AcOpmFreeCounted(&texts, &values);
    return out;
  }
  // An environment kept in a drawing's environment dictionary, as the UI plug-in's texts module reads it.
  static void add_environment(AcDbDatabase* db, const WCHAR* key, const WCHAR* name, int code) {
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(acdbOpenObject(nod, db->namedObjectsDictionaryId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId dictId;
    AcDbDictionary* dict = nullptr;
    // The first call for a drawing creates the dictionary and later calls reopen it, so several
    // environments can be added one by one. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    if (nod->getAt(u"OV4ENVIRONMENTSTORAGEDICT", dictId) != Acad::eOk) {
      dict = new AcDbDictionary;
      nod->setAt(u"OV4ENVIRONMENTSTORAGEDICT", dict, dictId);
    } else {
      ASSERT_EQ(acdbOpenObject(dict, dictId, AcDb::kForWrite), Acad::eOk);
    }
    nod->close();
    // A null key stops here on purpose: the dictionary now exists but holds no record, the empty
    // case that NoEnvironmentsGiveThePalettesDefault needs.
    if (!key) return dict->close(), void();
    auto* record = new AcDbXrecord;
    AcDbObjectId recordId;
    dict->setAt(key, record, recordId);
    // Groups 1 and 90 are the ones environment_name looks for when it reads the record back. The
    // record copies the chain, so the chain is released here, while the record belongs to the
    // dictionary and is only closed.
    resbuf* chain = acutBuildList(1, name, 90, code, 0);
    record->setFromRbChain(*chain);
    acutRelRb(chain);
    record->close();
    dict->close();
  }
  AcDbObjectId id;
  IDispatch* cam = nullptr;
  IOPMPropertyExtension* ext = nullptr;
  ICategorizeProperties* cat = nullptr;
  IPerPropertyBrowsing* browse = nullptr;
  IOPMPropertyExpander* expander = nullptr;
};

}  // namespace

TEST_F(CameraPalette, RowsFollowOverrideSwitchesQualityMethodAndWalkabout) {
  // The two lists are samples, not the full set of rows: an id in neither list is not checked for
  // that case.
  struct Case {
    const char* what;
    int override_, soft, dof, walkabout, environment;
    short quality, method;
    std::vector<DISPID> shown, hidden;
  };
  // Neighbouring cases isolate a switch. From "override" to "no depth of field" only dof goes from
  // 1 to 0, and row 20 moves from shown to hidden while 18, 19 and 24 stay. Row 30 needs the
  // environment switch, not the general override, as the last case shows.
  const Case cases[] = {
      {"no override", 0, 1, 1, 0, 0, 2, 1, {1, 4, 6, 29, 39}, {7, 8, 13, 17, 18, 19, 20, 24, 25, 30, 32, 38, 40}},
      {"override", 1, 1, 1, 0, 0, 2, 1, {7, 8, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25, 40}, {30}},
      {"no soft shadows", 1, 0, 1, 0, 0, 2, 0, {17, 19, 20}, {18, 24}},
      {"no depth of field", 1, 1, 0, 0, 0, 2, 1, {18, 19, 24}, {20}},
      {"quality 1", 1, 1, 1, 0, 0, 1, 1, {13, 24, 7}, {17, 18, 19, 20, 21, 22, 23}},
      {"quality 0", 1, 1, 1, 0, 0, 0, 2, {13}, {17, 18, 23, 24}},
      {"walkabout", 1, 1, 1, 1, 1, 2, 1, {30, 1, 7}, {6, 29}},
      {"environment without override", 0, 1, 1, 0, 1, 2, 1, {30}, {7}},
  };
  for (const Case& c : cases) {
    // All seven settings are written for each case, so no result depends on the case before it.
    write(id, [&](ov4_OvCamera* cam) {
      cam->setOverride(c.override_), cam->setSoftShadows(c.soft), cam->setDOF(c.dof);
      cam->setIsCurrentWalkaboutCamera(c.walkabout), cam->setEnvironmentOverride(c.environment);
      cam->setQuality(c.quality), cam->setRenderMethod(c.method);
    });
    for (DISPID d : c.shown) EXPECT_TRUE(shown(d)) << c.what << " " << d;
    for (DISPID d : c.hidden) EXPECT_FALSE(shown(d)) << c.what << " " << d;
    // Starts TRUE, so the walkabout case passes only if the call really writes FALSE.
    BOOL editable = TRUE;
    ASSERT_EQ(ext->Editable(1, &editable), S_OK);
    EXPECT_EQ(editable != FALSE, c.walkabout == 0) << c.what;
  }
  // A member the map does not know is left to the palette.
  BOOL show = FALSE;
  EXPECT_EQ(ext->ShowProperty(0x401, &show), E_NOTIMPL);
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(ext->ShowProperty(7, &show), E_ACCESSDENIED);
  EXPECT_EQ(ext->Editable(1, &show), E_ACCESSDENIED);
}

TEST_F(CameraPalette, CategoriesAndTextsWithAndWithoutTheUiPlugIn) {
  const struct {
    DISPID dispid;
    PROPCAT category;
  } categories[] = {{7, 0}, {8, 0}, {40, 0}, {6, 0}, {29, 1}, {30, 1}, {1, -12}, {2, -25}, {5, -25}, {39, -25}, {31, 0}};
  for (const auto& c : categories) {
    // 99 is no expected category, so an output left unwritten fails the comparison.
    PROPCAT got = 99;
    if (c.dispid == 31) {
      EXPECT_EQ(cat->MapPropertyToCategory(31, &got), E_NOTIMPL);  // neither the object's nor the map's
      continue;
    }
    ASSERT_EQ(cat->MapPropertyToCategory(c.dispid, &got), S_OK) << c.dispid;
    EXPECT_EQ(got, c.category) << c.dispid;
  }
  EXPECT_EQ(cat->MapPropertyToCategory(7, nullptr), E_POINTER);
  BSTR name = nullptr;
  // Row 1 maps to category -12, yet the object supplies no name for that number; 0 and 1 do get a
  // text.
  EXPECT_EQ(cat->GetCategoryName(-12, 1033, &name), E_INVALIDARG);
  ASSERT_EQ(cat->GetCategoryName(0, 1033, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"???");  // no UI plug-in: every looked-up text
  SysFreeString(name);
  // The number of choices does not depend on the plug-in, only their wording does. The file
  // formats below are fixed texts and need no lookup.
  EXPECT_EQ(choices(13), (std::vector<std::string>{"???", "???", "???", "???", "???"}));
  EXPECT_EQ(choices(10), (std::vector<std::string>{"OVI", "BMP", "TIF", "TGA", "JPG", "PNG"}));

  ASSERT_TRUE(acrxLoadModule(ui_texts_module().c_str(), false));
  ASSERT_EQ(cat->GetCategoryName(1, 1033, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Text 10721");
  SysFreeString(name);
  const struct {
    DISPID dispid;
    const char16_t* text;  // null: no name of the object's own
  } names[] = {{1, u"Text 10701"}, {2, nullptr}, {3, nullptr}, {0x401, u"Text 10700"}, {22, u"Text 1262"},
               {31, u"Text 10709"}, {40, u"Text 1211"}, {41, nullptr}};
  for (const auto& n : names) {
    // A non-null junk pointer shows that the call itself writes null when there is no name, still
    // returning S_OK.
    name = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(ext->GetDisplayName(n.dispid, &name), S_OK);
    EXPECT_EQ(name ? std::u16string(name) : std::u16string(u"<null>"), n.text ? n.text : u"<null>") << n.dispid;
    SysFreeString(name);
  }
  std::vector<DWORD> cookies;
  EXPECT_EQ(choices(17, &cookies), (std::vector<std::string>{"Text 1546", "Text 1545"}));
  // Cookies here count from 0 in list order and do not follow the text ids: 1546 comes first with
  // cookie 0.
  EXPECT_EQ(cookies, (std::vector<DWORD>{0, 1}));
  EXPECT_EQ(choices(26), (std::vector<std::string>{"Text 1620", "Text 1621"}));
  EXPECT_EQ(choices(9).back(), "Text 1599");  // five projections
  EXPECT_EQ(choices(25, &cookies), (std::vector<std::string>{"Text 1587", "Text 1588", "Text 1589"}));
  EXPECT_EQ(cookies, (std::vector<DWORD>{0, 1, 2}));
  EXPECT_EQ(choices(4), (std::vector<std::string>{"<default>"}));
}

TEST_F(CameraPalette, ChoiceValuesAndTheEnvironmentsOfTheCamerasDrawing) {
  add_environment(curDoc()->database(), u"A", u"Dusk", 1);
  add_environment(curDoc()->database(), u"B", u"Noon", 4);
  EXPECT_EQ(choices(30), (std::vector<std::string>{"<default>"}));  // no UI plug-in to name them
  ASSERT_TRUE(acrxLoadModule(ui_texts_module().c_str(), false));
  AcApDocument* cameras = curDoc();
  // Another drawing, with environments of its own, is current: the camera's drawing counts.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  ASSERT_NE(curDoc(), cameras);
  add_environment(curDoc()->database(), u"C", u"Night", 9);
  std::vector<DWORD> cookies;
  EXPECT_EQ(choices(30, &cookies), (std::vector<std::string>{"Dusk", "Noon"}));
  // For environments the cookie is the stored code, not the position: Noon is second but carries
  // 4. That 4 becomes a 16-bit value below and ends up as the camera's environment code.
  ASSERT_EQ(cookies, (std::vector<DWORD>{1, 4}));
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(browse->GetPredefinedValue(30, cookies[1], &value), S_OK);
  EXPECT_EQ(value.vt, VT_I2);
  ASSERT_EQ(put(cam, 30, value), S_OK);  // the palette writes the choice through the property
  read(id, [](ov4_OvCamera* c) {
    int code = 0;
    c->EnvironmentCode(code);
    EXPECT_EQ(code, 4);
  });
  ASSERT_EQ(browse->GetPredefinedValue(17, 0x10001, &value), S_OK);
  EXPECT_EQ(value.iVal, 1);  // the cookie's low 16 bits

  // Erased, the camera gives no value, and the variant is left alone.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(cam->Invoke(DISPID_ACAD_ERASE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  value.iVal = 77;
  EXPECT_EQ(browse->GetPredefinedValue(17, 0, &value), E_ACCESSDENIED);
  EXPECT_EQ(value.iVal, 77);
  // Refused as not implemented even with a null output, unlike MapPropertyToCategory, which
  // answers E_POINTER.
  EXPECT_EQ(browse->GetDisplayString(17, nullptr), E_NOTIMPL);
}

TEST_F(CameraPalette, NoEnvironmentsGiveThePalettesDefault) {
  // With the plug-in present, a missing text function cannot be the reason for the default.
  ASSERT_TRUE(acrxLoadModule(ui_texts_module().c_str(), false));
  EXPECT_EQ(choices(30), (std::vector<std::string>{"<default>"}));  // no environment dictionary
  add_environment(curDoc()->database(), nullptr, nullptr, 0);
  EXPECT_EQ(choices(30), (std::vector<std::string>{"<default>"}));  // an empty one
}

TEST_F(CameraPalette, PointRowsChangeOneCoordinate) {
  ASSERT_TRUE(acrxLoadModule(ui_texts_module().c_str(), false));
  CALPOLESTR texts{};
  CADWORD cookies{};
  ASSERT_EQ(expander->GetElementStrings(3, &texts, &cookies), S_OK);
  ASSERT_EQ(texts.cElems, 3u);
  EXPECT_EQ(std::u16string(texts.pElems[1]), u"Text 10734");
  // The cookie is the coordinate's index, 0 to 2, the same number the element calls below take.
  EXPECT_EQ(cookies.pElems[2], 2u);
  AcOpmFreeCounted(&texts, &cookies);
  // Only Y is replaced: the target goes from (100, 0, 0) to (100, 5, 0), and the read also proves
  // that the eye point did not move.
  ASSERT_EQ(expander->SetElementValue(3, 1, r8(5)), S_OK);
  read(id, [](ov4_OvCamera* c) {
    AcGePoint3d t, e;
    c->target(t), c->camera(e);
    EXPECT_EQ(t, AcGePoint3d(100, 5, 0));
    EXPECT_EQ(e, AcGePoint3d(0, 0, 0));
  });
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(expander->GetElementValue(2, 0, &v), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  // The variant is reused without clearing, since a double owns no memory.
  ASSERT_EQ(expander->GetElementValue(3, 1, &v), S_OK);
  EXPECT_EQ(v.dblVal, 5);
  EXPECT_EQ(expander->GetElementValue(3, 3, &v), E_INVALIDARG);  // no fourth coordinate
  EXPECT_EQ(expander->SetElementValue(2, 3, r8(1)), E_INVALIDARG);
  // Row 4 is no point, so it is left to the palette, whereas a bad index on a point row is an
  // invalid argument.
  EXPECT_EQ(expander->GetElementValue(4, 0, &v), E_NOTIMPL);
  // Starts at 9 so that the expected 0 must have been written by the call.
  short grouping = 9;
  LONG count = 0;
  EXPECT_EQ(expander->GetElementGrouping(2, &grouping), S_OK);
  EXPECT_EQ(grouping, 0);
  EXPECT_EQ(expander->GetGroupCount(3, &count), S_OK);
  EXPECT_EQ(count, 3);
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(expander->GetElementValue(2, 0, &v), E_ACCESSDENIED);  // no point to work on
}
