// The drawing's automation layer: points as variants, the document lock of a call, an entity's
// automation class built on the framework (standard members by late binding, binding once, the
// modified notification), and the palette's defaults from a property map.
#include "acad_test_util.h"
#include "automation_sinks.h"

#include <acdocman.h>
#include <aced.h>
#include <axlock.h>
#include <axpnt3d.h>
#include <axtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives an entity's automation class through its COM interfaces, together with the point and lock
// helpers. CTestLine supplies its maps and the making of a LINE; the members tested come from its
// base templates. The fixture opens a document, which must exist before make_bound() creates an
// object and binds it to a new line. From then on the object reaches its entity through the stored
// id, and writes come back as sink notifications while it stays bound. Interface pointers are raw,
// so references must be balanced by hand.
const CLSID CLSID_TestLine = {0x4F1E2D3C, 0x0B1A, 0x4C5D, {0x9E, 0x8F, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25}};
const IID IID_ITestLine = {0x4F1E2D3D, 0x0B1A, 0x4C5D, {0x9E, 0x8F, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25}};

struct ITestLine : IAcadEntity {};

// A line's automation class, as an object library writes one.
class CTestLine : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CTestLine, &CLSID_TestLine>,
                  public IAcadEntityDispatchImpl<CTestLine, &CLSID_TestLine, ITestLine, &IID_ITestLine>,
                  public IAcadBaseObjectImpl<CTestLine, &CLSID_TestLine>,
                  public IConnectionPointContainerImpl<CTestLine>,
                  public CProxy_AcadObjectEvents<CTestLine>,
                  public CProxy_PropertyNotifySink<CTestLine>,
                  public IRetrieveApplicationImpl<CTestLine>,
                  public IOPMPropertyExtensionImpl<CTestLine> {
 public:
  BEGIN_COM_MAP(CTestLine)
  COM_INTERFACE_ENTRY(ITestLine)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IAcadBaseObject)
  COM_INTERFACE_ENTRY(IAcadObject)
  COM_INTERFACE_ENTRY(IAcadEntity)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(IRetrieveApplication)
  COM_INTERFACE_ENTRY(IOPMPropertyExtension)
  COM_INTERFACE_ENTRY(ICategorizeProperties)
  COM_INTERFACE_ENTRY(IPerPropertyBrowsing)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CTestLine)
  CONNECTION_POINT_ENTRY(IID_IAcadObjectEvents)
  CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
  END_CONNECTION_POINT_MAP()
  BEGIN_DISPATCH_TABLE(CTestLine)
  END_DISPATCH_TABLE()
  BEGIN_OPMPROP_MAP()
  OPMPROP_ENTRY(0, 1, -12, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 2, -25, 0, 0, 0, u"Left;Right", 0, false, nullptr, IID_IDispatch)
  END_OPMPROP_MAP()

  HRESULT CreateNewObject(AcDbObjectId& id, AcDbObjectId&, ACHAR*) override {
    // Reached when SetObjectId() is handed a null id. The new LINE is the last entity made, so its
    // name gives the id to hand back; the list is freed on success and failure alike.
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, point(0, 0), 11, point(1, 0), 0);
    const int made = acdbEntMake(l);
    acutRelRb(l);
    if (made != RTNORM) return E_FAIL;
    ads_name e;
    acdbEntLast(e);
    return acdbGetObjectId(id, e) == Acad::eOk ? S_OK : E_FAIL;
  }
  // Hands out two static arrays in turn, so the two calls inside one acutBuildList() argument list
  // get different storage whichever is evaluated first. A third point in use at the same time
  // would overwrite the first.
  static ads_real* point(double x, double y) {
    static ads_point p[2];
    static int next = 0;
    ads_real* r = p[next++ % 2];
    r[0] = x, r[1] = y, r[2] = 0;
    return r;
  }
};

// The pointer returned carries its own reference, which the caller must release. A refused
// interface fails the test but does not stop it.
template <class I>
I* as(IUnknown* u, const IID& iid) {
  I* out = nullptr;
  EXPECT_EQ(u->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
  return out;
}

HRESULT get(IDispatch* d, DISPID id, VARIANT* out, EXCEPINFO* ex = nullptr) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, ex, nullptr);
}
// A property put passes its value as a named argument, so one argument goes with one name,
// DISPID_PROPERTYPUT. The VARIANT is copied bitwise, so the caller still owns any string in it.
HRESULT put(IDispatch* d, DISPID id, VARIANT value, EXCEPINFO* ex = nullptr) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, ex, nullptr);
}

class CadAutomation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    // The lock test turns refusal on and leaves it on; this reset keeps it from reaching the next
    // test.
    ovacad_refuse_document_locks(false);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // A new line's automation object, bound through a null id (which makes the line).
  ITestLine* make_bound() {
    ITestLine* line = nullptr;
    EXPECT_EQ(CTestLine::_CreatorClass::CreateInstance(nullptr, IID_ITestLine, reinterpret_cast<void**>(&line)), S_OK);
    IAcadBaseObject* base = as<IAcadBaseObject>(line, IID_IAcadBaseObject);
    AcDbObjectId id;
    // A null id asks for a new entity and receives that entity's id, which the next check relies
    // on.
    EXPECT_EQ(base->SetObjectId(id), S_OK);
    EXPECT_FALSE(id.isNull());
    base->Release();
    return line;
  }
};

}  // namespace

TEST(CadAutomationPoints, ThreeDoublesOnlyTravelAsAPoint) {
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(AcAxPoint3d(1, -2, 3.5).setVariant(v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
  const AcAxPoint3d back(v);
  EXPECT_EQ(back, AcGePoint3d(1, -2, 3.5));
  VariantClear(&v);
  // Turns the constructor's exception into its HRESULT, so that acceptance and refusal can be
  // compared alike; S_OK means a point was built.
  auto refused = [](VARIANT value) {
    try {
      AcAxPoint3d p(value);
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  };
  VARIANT two;
  VariantInit(&two);
  two.vt = VT_ARRAY | VT_R8, two.parray = SafeArrayCreateVector(VT_R8, 0, 2);
  EXPECT_EQ(refused(two), E_INVALIDARG);
  VariantClear(&two);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_R8, number.dblVal = 3;
  EXPECT_EQ(refused(number), E_INVALIDARG);
  VARIANT based;  // bounds from 1 serve as well
  VariantInit(&based);
  based.vt = VT_ARRAY | VT_R8, based.parray = SafeArrayCreateVector(VT_R8, 1, 3);
  EXPECT_EQ(refused(based), S_OK);
  VariantClear(&based);
}

TEST_F(CadAutomation, TheLockHoldsTheObjectsDocumentForOneCall) {
  {
    AcAxDocLock none{AcDbObjectId()};
    EXPECT_EQ(none.lockStatus(), Acad::eNullObjectId);
  }
  ITestLine* line = make_bound();
  AcDbObjectId id;
  IAcadBaseObject* base = as<IAcadBaseObject>(line, IID_IAcadBaseObject);
  base->GetObjectId(&id);
  {
    AcAxDocLock lock(id);
    EXPECT_EQ(lock.lockStatus(), Acad::eOk);
    EXPECT_EQ(curDoc()->lockMode(), AcApDocument::kWrite);
  }
  EXPECT_EQ(curDoc()->lockMode(), AcApDocument::kNotLocked);
  ovacad_refuse_document_locks(true);
  {
    AcAxDocLock refused(id);
    EXPECT_EQ(refused.lockStatus(), Acad::eLockViolation);
  }
  // get_Layer() needs a document lock of its own, so the refusal surfaces as E_ACCESSDENIED and
  // the output stays null.
  BSTR layer = nullptr;
  EXPECT_EQ(line->get_Layer(&layer), E_ACCESSDENIED);  // a member under a refused lock
  EXPECT_EQ(layer, nullptr);
  base->Release();
  line->Release();
}

TEST_F(CadAutomation, StandardMembersByLateBindingAndBindingOnce) {
  ITestLine* line = make_bound();
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"layer")};
  DISPID id = 0;
  ASSERT_EQ(line->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, DISPID_ACAD_LAYER);
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(get(line, DISPID_ACAD_OBJECTNAME, &v), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"AcDbLine");
  VariantClear(&v);
  v.vt = VT_BSTR, v.bstrVal = SysAllocString(u"NoSuchLayer");
  // Invoke() itself reports only DISP_E_EXCEPTION; the member's own error, E_INVALIDARG for a
  // layer that does not exist, travels in the EXCEPINFO.
  EXCEPINFO ex{};
  EXPECT_EQ(put(line, DISPID_ACAD_LAYER, v, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.scode, E_INVALIDARG);
  VariantClear(&v);
  v.vt = VT_I2, v.iVal = 0;  // converted to a boolean
  ASSERT_EQ(put(line, DISPID_ACAD_VISIBLE, v), S_OK);
  ASSERT_EQ(get(line, DISPID_ACAD_VISIBLE, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_FALSE);

  IAcadBaseObject* base = as<IAcadBaseObject>(line, IID_IAcadBaseObject);
  ITestLine* second = make_bound();
  IAcadBaseObject* secondBase = as<IAcadBaseObject>(second, IID_IAcadBaseObject);
  AcDbObjectId other;
  secondBase->GetObjectId(&other);
  // The second object is let go, but its line stays in the drawing, so the refusal below comes
  // from the first object's existing binding and not from a dead id.
  secondBase->Release(), second->Release();
  EXPECT_EQ(base->SetObjectId(other), E_FAIL);  // bound for life
  CLSID clsid{};
  base->GetClassID(clsid);
  EXPECT_EQ(clsid, CLSID_TestLine);
  LPUNKNOWN clone = nullptr;
  EXPECT_EQ(base->Clone(other, &clone), E_NOTIMPL);

  // Erased through the standard member: nothing opens it any more.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Erase is invoked as a method without arguments. The automation object outlives its entity, so
  // a later read fails at opening the line and reports E_ACCESSDENIED.
  ASSERT_EQ(line->Invoke(DISPID_ACAD_ERASE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(get(line, DISPID_ACAD_HANDLE, &v, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.scode, E_ACCESSDENIED);
  base->Release();
  line->Release();
}

TEST_F(CadAutomation, AModificationReachesBothKindsOfSinkUntilUnbound) {
  ITestLine* line = make_bound();
  BSTR handle = nullptr;
  ASSERT_EQ(line->get_Handle(&handle), S_OK);
  IConnectionPointContainer* c = as<IConnectionPointContainer>(line, IID_IConnectionPointContainer);
  IConnectionPoint* events = nullptr;
  IConnectionPoint* notify = nullptr;
  ASSERT_EQ(c->FindConnectionPoint(IID_IAcadObjectEvents, &events), S_OK);
  ASSERT_EQ(c->FindConnectionPoint(IID_IPropertyNotifySink, &notify), S_OK);
  // One sink object is advised on both connection points, so its list holds the calls of both
  // interfaces in order of arrival.
  acadtest::ObjectSinks sinks(DISPID_ACAD_HANDLE);
  DWORD a = 0, b = 0;
  ASSERT_EQ(events->Advise(sinks.unknown(), &a), S_OK);
  ASSERT_EQ(notify->Advise(sinks.unknown(), &b), S_OK);
  BSTR layer = SysAllocString(u"0");
  ASSERT_EQ(line->put_Layer(layer), S_OK);  // written, so modified once
  SysFreeString(layer);
  // One write gives one entry from each interface; -1 is DISPID_UNKNOWN, which says that something
  // changed without naming the property.
  EXPECT_EQ(sinks.heard, (std::vector<std::string>{"Modified " + utf16_to_utf8(handle), "OnChanged -1"}));
  VARIANT_BOOL visible = 0;
  ASSERT_EQ(line->get_Visible(&visible), S_OK);  // a read tells nobody
  EXPECT_EQ(sinks.heard.size(), 2u);
  IAcadBaseObject* base = as<IAcadBaseObject>(line, IID_IAcadBaseObject);
  AcDbObjectId id;
  base->GetObjectId(&id);
  // Unbinding ends the notifications but leaves the entity in the drawing. The id is read
  // beforehand so that the line can still be opened and changed directly; the count staying at 2
  // shows that nobody was told.
  base->NullObjectId();
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
  e->setVisibility(AcDb::kInvisible);
  e->close();
  EXPECT_EQ(sinks.heard.size(), 2u);
  // The sinks are disconnected and the other interfaces released first, so that the last Release()
  // can return 0. The sink count of 1 shows that both connections gave back their references.
  events->Unadvise(a), notify->Unadvise(b);
  events->Release(), notify->Release(), c->Release(), base->Release();
  EXPECT_EQ(line->Release(), 0u);
  EXPECT_EQ(sinks.refs, 1u);
  SysFreeString(handle);
}

TEST_F(CadAutomation, PaletteDefaultsAnswerOnlyForTheMapsProperties) {
  ITestLine* line = make_bound();
  ICategorizeProperties* cat = as<ICategorizeProperties>(line, IID_ICategorizeProperties);
  IOPMPropertyExtension* ext = as<IOPMPropertyExtension>(line, IID_IOPMPropertyExtension);
  IPerPropertyBrowsing* browse = as<IPerPropertyBrowsing>(line, IID_IPerPropertyBrowsing);
  PROPCAT c = 0;
  EXPECT_EQ(cat->MapPropertyToCategory(2, &c), S_OK);
  EXPECT_EQ(c, -25);
  EXPECT_EQ(cat->MapPropertyToCategory(3, &c), E_NOTIMPL);
  EXPECT_EQ(cat->MapPropertyToCategory(2, nullptr), E_POINTER);
  BOOL yes = FALSE;
  EXPECT_EQ(ext->Editable(2, &yes), S_OK);
  EXPECT_FALSE(yes);
  EXPECT_EQ(ext->ShowProperty(1, &yes), S_OK);
  EXPECT_TRUE(yes);
  EXPECT_EQ(ext->ShowProperty(9, &yes), E_NOTIMPL);
  VARIANT v;
  VariantInit(&v);
  // The choices are the map's text split at semicolons and counted from 0: Left;Right gives Right
  // for 1, and 2 lies past the end.
  ASSERT_EQ(browse->GetPredefinedValue(2, 1, &v), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"Right");
  EXPECT_EQ(browse->GetPredefinedValue(2, 2, &v), E_INVALIDARG);
  EXPECT_EQ(browse->GetPredefinedValue(1, 0, &v), E_NOTIMPL);
  VariantClear(&v);
  CLSID page{};
  EXPECT_EQ(browse->MapPropertyToPage(1, &page), E_NOTIMPL);
  cat->Release(), ext->Release(), browse->Release(), line->Release();
}
