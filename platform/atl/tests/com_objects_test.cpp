// A class built from the object classes: its COM map, late binding from its table, errors, its
// connection points and the module lock of a live object.
#include <atlcom.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives one automation object through its class factory, its dispatch table and its connection
// point. The object keeps a double, a string and a 16-bit value under fixed dispatch ids, and a
// successful write of the double is what notifies the connected sinks. Every test opens a module
// from the object table first, because the factory comes from that module and a live object counts
// as a lock on it. The tests then work with raw interface pointers, so the references they take
// have to be given back by hand before the module ends.
const IID IID_ITestLens = {0x5A0E7B21, 0x1C2D, 0x4E3F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
const CLSID CLSID_TestLens = {0x5A0E7B22, 0x1C2D, 0x4E3F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

struct ITestLens : IDispatch {
  virtual HRESULT get_Lens(double* v) = 0;
  virtual HRESULT put_Lens(double v) = 0;
  virtual HRESULT get_Name(BSTR* v) = 0;
  virtual HRESULT put_Name(BSTR v) = 0;
  virtual HRESULT get_Flag(SHORT* v) = 0;
  virtual HRESULT put_Flag(SHORT v) = 0;
  virtual HRESULT Reset() = 0;
};

// The ids in the dispatch table are repeated as plain numbers in put_Lens and throughout the
// tests, so a changed id has to change in all of these places.
class CTestLens : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CTestLens, &CLSID_TestLens>,
                  public IDispatchImpl<ITestLens, CTestLens>,
                  public IConnectionPointContainerImpl<CTestLens>,
                  public CProxy_PropertyNotifySink<CTestLens> {
 public:
  // The first entry also supplies the object's IUnknown, which is why that pointer equals the
  // ITestLens one. IPropertyNotifySink has no entry: the object calls that interface on others and
  // does not implement it.
  BEGIN_COM_MAP(CTestLens)
  COM_INTERFACE_ENTRY(ITestLens)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CTestLens)
  CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
  END_CONNECTION_POINT_MAP()
  BEGIN_DISPATCH_TABLE(CTestLens)
  DISPATCH_PROPERTY(Lens, 5, double, u"property Lens")
  DISPATCH_PROPERTY(Name, 1, BSTR, u"property Name")
  DISPATCH_PROPERTY(Flag, 12, SHORT, u"property Flag")
  DISPATCH_METHOD_NOARGS(Reset, 40, u"method Reset")
  END_DISPATCH_TABLE()

  HRESULT get_Lens(double* v) override { return *v = m_lens, S_OK; }
  // The check comes before the store, so a refused value leaves the old one in place; zero is
  // accepted. The notification comes after the store, so a sink that reads the property back gets
  // the new value. It is sent even when the value has not changed.
  HRESULT put_Lens(double v) override {
    if (v < 0) return Error(u"No negative lens", IID_ITestLens, E_INVALIDARG);
    m_lens = v;
    return Fire_OnChanged(5);
  }
  // The caller owns the returned string and frees it, here through VariantClear.
  HRESULT get_Name(BSTR* v) override { return *v = SysAllocString(m_name.c_str()), S_OK; }
  // A null BSTR is a valid empty string, so it has to be replaced before the assignment, which
  // would read through it.
  HRESULT put_Name(BSTR v) override { return m_name = v ? v : u"", S_OK; }
  HRESULT get_Flag(SHORT* v) override { return *v = m_flag, S_OK; }
  HRESULT put_Flag(SHORT v) override { return m_flag = v, S_OK; }
  // Writes the fields directly, so no sink hears of a reset, and the flag keeps its value.
  HRESULT Reset() override { return m_lens = 50, m_name.clear(), S_OK; }

 private:
  double m_lens = 50;
  std::u16string m_name;
  SHORT m_flag = 0;
};

// The entry of nulls ends the table; Init receives no count.
const _ATL_OBJMAP_ENTRY kObjects[] = {OBJECT_ENTRY(CLSID_TestLens, 0, CTestLens), {nullptr, 0, nullptr}};

struct Module {
  CComModule module;
  Module() { module.Init(kObjects, nullptr); }
  ~Module() { module.Term(); }
};

// The caller gets the only reference and must release it. The factory is released as soon as the
// object exists, so only the object still locks the module.
ITestLens* make(CComModule& module) {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(module.GetClassObject(CLSID_TestLens, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  ITestLens* lens = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestLens, reinterpret_cast<void**>(&lens)), S_OK);
  factory->Release();
  return lens;
}

// A property write must name its single argument DISPID_PROPERTYPUT; an unnamed value is refused
// with DISP_E_PARAMNOTOPTIONAL. The VARIANT is copied shallowly, so a string in it still belongs
// to the caller.
HRESULT put(IDispatch* d, DISPID id, VARIANT value, EXCEPINFO* ex = nullptr) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, ex, nullptr);
}
HRESULT get(IDispatch* d, DISPID id, VARIANT* out) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

// Lives on the stack, so Release only counts and deletes nothing. The count starts at 1 for the
// test itself, and any surplus is what the connection point holds.
class Sink final : public IPropertyNotifySink {
 public:
  HRESULT QueryInterface(REFIID iid, void** o) override {
    if (iid != IID_IUnknown && iid != IID_IPropertyNotifySink) return *o = nullptr, E_NOINTERFACE;
    AddRef();
    return *o = this, S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT OnChanged(DISPID id) override { return changed.push_back(id), S_OK; }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  ULONG refs = 1;
  std::vector<DISPID> changed;
};

}  // namespace

TEST(AtlObjects, MapAnswersInOrderAndALiveObjectHoldsTheModule) {
  Module m;
  ITestLens* lens = make(m.module);
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(m.module.GetLockCount(), 1);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(lens->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  IDispatch* d = nullptr;
  ASSERT_EQ(lens->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);  // one identity
  EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(lens));
  // Starts out non-null so that the check below proves that a failed query clears the pointer.
  void* none = &none;
  EXPECT_EQ(lens->QueryInterface(IID_IPropertyNotifySink, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Gives back the three queried references, which leaves the one from make; the next Release
  // therefore reaches zero and drops the module lock.
  a->Release(), b->Release(), d->Release();
  EXPECT_EQ(lens->Release(), 0u);
  EXPECT_EQ(m.module.GetLockCount(), 0);
  // Serves only as a non-null outer object and must not be called through, since it is no COM
  // object. The creator has to refuse before using it.
  IUnknown* outer = reinterpret_cast<IUnknown*>(&m);
  void* made = nullptr;
  EXPECT_EQ(CTestLens::_CreatorClass::CreateInstance(outer, IID_IUnknown, &made), CLASS_E_NOAGGREGATION);
}

TEST(AtlObjects, InvokeReadsWritesConvertsAndReportsFailures) {
  Module m;
  ITestLens* lens = make(m.module);
  // The table says Lens, so this spelling shows that names match without regard to case.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"lENS")};
  DISPID id = 0;
  ASSERT_EQ(lens->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 5);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Zoom")};
  EXPECT_EQ(lens->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  VARIANT v, out;
  VariantInit(&v);
  VariantInit(&out);
  v.vt = VT_I4, v.lVal = 35;  // converted to the property's double
  ASSERT_EQ(put(lens, 5, v), S_OK);
  ASSERT_EQ(get(lens, 5, &out), S_OK);
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(out.dblVal, 35);
  v.vt = VT_I2, v.iVal = -1;
  ASSERT_EQ(put(lens, 12, v), S_OK);
  ASSERT_EQ(get(lens, 12, &out), S_OK);
  EXPECT_EQ(out.vt, VT_I2);
  EXPECT_EQ(out.iVal, -1);
  v.vt = VT_R8, v.dblVal = 70000;  // no 16-bit value
  EXPECT_EQ(put(lens, 12, v), DISP_E_OVERFLOW);
  v.vt = VT_BSTR, v.bstrVal = SysAllocString(u"Hall");
  ASSERT_EQ(put(lens, 1, v), S_OK);
  // Frees the test's own string before the read, which shows that the property kept a copy.
  VariantClear(&v);
  ASSERT_EQ(get(lens, 1, &out), S_OK);  // the previous result is cleared first
  EXPECT_EQ(std::u16string(out.bstrVal), u"Hall");
  VariantClear(&out);

  // A failing operation: its code and the error text in the exception record.
  v.vt = VT_R8, v.dblVal = -3;
  // Zeroed so that strings the call does not fill stay null, which SysFreeString accepts.
  EXCEPINFO ex{};
  EXPECT_EQ(put(lens, 5, v, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.scode, E_INVALIDARG);
  EXPECT_EQ(std::u16string(ex.bstrDescription ? ex.bstrDescription : u""), u"No negative lens");
  SysFreeString(ex.bstrDescription), SysFreeString(ex.bstrSource), SysFreeString(ex.bstrHelpFile);

  // Wrong shapes of calls.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  DISPPARAMS unnamed = {&v, nullptr, 1, 0};
  EXPECT_EQ(lens->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(lens->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(lens->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &unnamed, &out, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(lens->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // Id 40 exists, but as a method, so a property read does not find it.
  EXPECT_EQ(lens->Invoke(40, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(lens->Invoke(40, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  // The value was still 35 after the refused -3; 50 shows that Reset ran.
  ASSERT_EQ(get(lens, 5, &out), S_OK);
  EXPECT_EQ(out.dblVal, 50);
  lens->Release();
}

TEST(AtlObjects, ConnectionPointsHoldTheirSinksUntilUnadvised) {
  Module m;
  ITestLens* lens = make(m.module);
  IConnectionPointContainer* c = nullptr;
  ASSERT_EQ(lens->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c)), S_OK);
  IConnectionPoint* point = nullptr;
  EXPECT_EQ(c->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(c->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
  Sink first, second;
  DWORD one = 0, two = 0;
  ASSERT_EQ(point->Advise(&first, &one), S_OK);
  ASSERT_EQ(point->Advise(&second, &two), S_OK);
  EXPECT_NE(one, 0u);
  EXPECT_NE(one, two);
  EXPECT_EQ(first.refs, 2u);
  // Refuses every interface, so Advise cannot obtain the sink interface from it.
  struct NotASink final : IUnknown {
    HRESULT QueryInterface(REFIID, void** o) override { return *o = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } stranger;
  DWORD refused = 7;
  EXPECT_EQ(point->Advise(&stranger, &refused), CONNECT_E_CANNOTCONNECT);

  IEnumConnections* e = nullptr;
  ASSERT_EQ(point->EnumConnections(&e), S_OK);
  CONNECTDATA got[3];
  ULONG n = 0;
  // Three are asked for and two exist, so the answer is S_FALSE with n at 2.
  EXPECT_EQ(e->Next(3, got, &n), S_FALSE);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(got[1].dwCookie, two);
  // Each returned sink carries a reference for the caller; keeping them would upset the counts
  // checked at the end.
  got[0].pUnk->Release(), got[1].pUnk->Release();
  e->Release();

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8, v.dblVal = 85;
  ASSERT_EQ(put(lens, 5, v), S_OK);
  EXPECT_EQ(first.changed, std::vector<DISPID>{5});
  ASSERT_EQ(point->Unadvise(one), S_OK);
  EXPECT_EQ(point->Unadvise(one), CONNECT_E_NOCONNECTION);
  // This second write reaches only the sink still connected, so the totals are 1 and 2.
  ASSERT_EQ(put(lens, 5, v), S_OK);
  EXPECT_EQ(first.changed.size(), 1u);
  EXPECT_EQ(second.changed.size(), 2u);
  EXPECT_EQ(first.refs, 1u);
  point->Release();
  c->Release();
  lens->Release();  // the object goes with its point, and lets the remaining sink go
  EXPECT_EQ(second.refs, 1u);
}
