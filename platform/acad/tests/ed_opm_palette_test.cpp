// The palette's dynamic properties: managers reached only through the factory on the database
// class, per class and for the drawing; rows of an object from its class and its parents, most
// derived first; a value set through the palette, the row's notification, the "..." button, and
// removal giving the manager's reference back.
#include "acad_test_util.h"

#include <acdocman.h>
#include <dynprops.h>

#include <gtest/gtest.h>

#include <string>

namespace {

BOOL g_pressed = FALSE;
// Sets the flag and returns TRUE in one expression; GetCustomDialogProc() hands it out as the
// button's procedure.
BOOL press() { return g_pressed = TRUE; }

// A property that keeps an integer per palette; its enabled answer and category are fixed.
class TestProperty : public IDynamicProperty, public ICategorizeProperties, public IDynamicDialogProperty {
 public:
  // With dialog set, the property also answers for IDynamicDialogProperty and reports itself as
  // disabled.
  TestProperty(const char16_t* name, bool dialog) : m_name(name), m_dialog(dialog) {}
  // IUnknown is answered through the IDynamicProperty base, so a caller gets the same identity
  // pointer whichever of the interfaces it asks. The casts matter, since each base has its own
  // address within the object.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDynamicProperty) *out = static_cast<IDynamicProperty*>(this);
    else if (iid == IID_ICategorizeProperties) *out = static_cast<ICategorizeProperties*>(this);
    else if (iid == IID_IDynamicDialogProperty && m_dialog) *out = static_cast<IDynamicDialogProperty*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the tests keep these objects on the stack.
  ULONG Release() override { return --refs; }
  HRESULT GetGUID(GUID* g) override { return *g = GUID{}, S_OK; }
  HRESULT GetDisplayName(BSTR* n) override { return *n = SysAllocString(m_name.c_str()), S_OK; }
  // Also records which object was asked about, for the tests to compare.
  HRESULT IsPropertyEnabled(LONG_PTR object, BOOL* e) override {
    lastObject = object;
    return *e = m_dialog ? FALSE : TRUE, S_OK;
  }
  HRESULT IsPropertyReadOnly(BOOL* r) override { return *r = FALSE, S_OK; }
  HRESULT GetDescription(BSTR* d) override { return *d = nullptr, S_OK; }
  HRESULT GetCurrentValueName(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetCurrentValueType(VARTYPE* t) override { return *t = VT_I4, S_OK; }
  HRESULT GetCurrentValueData(LONG_PTR, VARIANT* v) override {
    VariantInit(v);
    v->vt = VT_I4, v->lVal = value;
    return S_OK;
  }
  // The type is checked first, so a refused value changes nothing and notifies nobody. The new
  // value is stored before OnChanged(), so a listener that reads it back at once sees it.
  HRESULT SetCurrentValueData(LONG_PTR, const VARIANT v) override {
    if (v.vt != VT_I4) return E_FAIL;
    value = v.lVal;
    if (sink) sink->OnChanged(static_cast<IDynamicProperty*>(this));
    return S_OK;
  }
  // Keeps the pointer without taking a reference, so Disconnect() has to come before the listener
  // goes away.
  HRESULT Connect(IDynamicPropertyNotify* s) override { return sink = s, S_OK; }
  HRESULT Disconnect() override { return sink = nullptr, S_OK; }
  HRESULT MapPropertyToCategory(DISPID, PROPCAT* c) override { return *c = 0, S_OK; }
  HRESULT GetCategoryName(PROPCAT, LCID, BSTR* n) override { return *n = SysAllocString(u"Tests"), S_OK; }
  HRESULT GetCustomDialogProc(OPMDIALOGPROC* p) override { return *p = press, S_OK; }
  HRESULT GetMacroName(BSTR*) override { return E_NOTIMPL; }

  // The 1 is the test's own reference; being added to a manager raises it to 2.
  int refs = 1, value = 0;
  // Starts at -1 so that the 0 passed for the drawing can be told from never having been asked.
  LONG_PTR lastObject = -1;
  IDynamicPropertyNotify* sink = nullptr;

 private:
  std::u16string m_name;
  bool m_dialog;
};

// A class goes with value 0, and the drawing is a null class with value 2. Null comes back when
// the factory is absent or refuses the pair.
IPropertyManager* manager(AcRxClass* cls, LONG_PTR value) {
  OPMPropertyExtensionFactory* f = GET_OPMEXTENSION_CREATE_PROTOCOL();
  OPMPropertyExtension* p = f ? f->CreateOPMObjectProtocol(cls, value) : nullptr;
  return p ? p->GetPropertyManager() : nullptr;
}

class Palette : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

}  // namespace

TEST_F(Palette, FactoryOnlyOnTheDatabaseClassAndOnlyWithItsValues) {
  EXPECT_EQ(acOpmExtensionFactoryOf(AcDbEntity::desc()), nullptr);
  OPMPropertyExtensionFactory* f = GET_OPMEXTENSION_CREATE_PROTOCOL();
  ASSERT_NE(f, nullptr);
  // The values may not be swapped: 0 needs a class, and 2 takes none.
  EXPECT_EQ(f->CreateOPMObjectProtocol(nullptr, 0), nullptr);
  EXPECT_EQ(f->CreateOPMObjectProtocol(AcDbEntity::desc(), 2), nullptr);
  ASSERT_NE(manager(nullptr, 2), nullptr);
  EXPECT_NE(manager(nullptr, 2), manager(AcDbEntity::desc(), 0));
  // Asking again gives the same manager, so a property added through one call can be found through
  // another.
  EXPECT_EQ(manager(AcDbLine::desc(), 0), manager(AcDbLine::desc(), 0));
}

TEST_F(Palette, RowsValuesNotificationsButtonsAndRemoval) {
  // Declared outside the palette's scope below, so they outlive the palette that connects to them.
  TestProperty onEntity(u"Entity row", false), onLine(u"Line row", false), onDrawing(u"Drawing row", true);
  IPropertyManager* entities = manager(AcDbEntity::desc(), 0);
  IPropertyManager* lines = manager(AcDbLine::desc(), 0);
  IPropertyManager* drawing = manager(nullptr, 2);
  ASSERT_EQ(entities->AddProperty(static_cast<IDynamicProperty*>(&onEntity)), S_OK);
  EXPECT_EQ(entities->AddProperty(static_cast<IDynamicProperty*>(&onEntity)), E_INVALIDARG);
  ASSERT_EQ(lines->AddProperty(static_cast<IDynamicProperty*>(&onLine)), S_OK);
  ASSERT_EQ(drawing->AddProperty(static_cast<IDynamicProperty*>(&onDrawing)), S_OK);
  // Still one reference more than at the start: the refused second add took none.
  EXPECT_EQ(onEntity.refs, 2);

  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  const AcDbObjectId line = acadtest::last_entity_id();
  {
    // The inner scope ends the palette before the checks on the sink and the reference counts.
    AcOpmPalette palette;
    palette.show(line);
    ASSERT_EQ(palette.rows().size(), 2u);
    EXPECT_EQ(palette.rows()[0].name, u"Line row");
    EXPECT_EQ(palette.rows()[1].name, u"Entity row");
    EXPECT_EQ(palette.rows()[1].category, u"Tests");
    EXPECT_EQ(acOpmObjectId(onLine.lastObject), line);
    EXPECT_FALSE(palette.rows()[0].hasButton);

    VARIANT v;
    VariantInit(&v);
    // 40000 does not fit a signed 16-bit integer, so the check below also shows that the full
    // VT_I4 width is kept.
    v.vt = VT_I4, v.lVal = 40000;
    EXPECT_EQ(palette.setValue(1, v), S_OK);
    EXPECT_EQ(palette.rows()[1].value.lVal, 40000);
    EXPECT_EQ(palette.takeChanged(), std::vector<std::u16string>{u"Entity row"});
    // A string is the wrong type for the row, so SetCurrentValueData() answers E_FAIL. The list of
    // changes stays empty, as the earlier takeChanged() emptied it and no new notification came.
    v.vt = VT_BSTR, v.bstrVal = nullptr;
    EXPECT_EQ(palette.setValue(1, v), E_FAIL);
    EXPECT_TRUE(palette.takeChanged().empty());

    // A null id shows the drawing's own rows, and the line's rows are gone.
    palette.show(AcDbObjectId::kNull);
    ASSERT_EQ(palette.rows().size(), 1u);
    EXPECT_TRUE(palette.rows()[0].hasButton);
    EXPECT_FALSE(palette.rows()[0].enabled);
    EXPECT_EQ(onDrawing.lastObject, 0);
    g_pressed = FALSE;
    // The button works although its row is disabled.
    EXPECT_TRUE(palette.pressButton(0));
    EXPECT_TRUE(g_pressed);
  }
  EXPECT_EQ(onDrawing.sink, nullptr);  // disconnected when the palette closed
  EXPECT_EQ(entities->RemoveProperty(static_cast<IDynamicProperty*>(&onEntity)), S_OK);
  // The property is no longer there, so a second removal fails and must not release it again: refs
  // ends at 1, not 0.
  EXPECT_EQ(entities->RemoveProperty(static_cast<IDynamicProperty*>(&onEntity)), E_FAIL);
  EXPECT_EQ(lines->RemoveProperty(static_cast<IDynamicProperty*>(&onLine)), S_OK);
  EXPECT_EQ(drawing->RemoveProperty(static_cast<IDynamicProperty*>(&onDrawing)), S_OK);
  EXPECT_EQ(onEntity.refs, 1);
  EXPECT_EQ(onDrawing.refs, 1);
}
