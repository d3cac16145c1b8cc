// The camera's automation object through late binding: every property by its DISPID, the lens
// conversion, flags and texts, points, an erased camera, binding, creation, error information, and
// the notifications a modification sends.
#include "wrapper_test_util.h"

#include "automation_sinks.h"

#include <win32/modules.h>

#include <cmath>
#include <vector>

using namespace wraptest;

namespace {

std::string text_of(const VARIANT& v) { return v.vt == VT_BSTR ? utf16_to_utf8(v.bstrVal ? v.bstrVal : u"") : "<not text>"; }

}  // namespace

TEST_F(CameraWrapper, LensAngleAndNumbersTravelByDispid) {
  const AcDbObjectId id = level();
  IDispatch* cam = automation(id);
  ASSERT_NE(cam, nullptr);
  VARIANT v;
  EXCEPINFO ex{};
  // Lens and angle: 18 / tan(angle / 2) and back, unchecked.
  const struct {
    double lens, angle;
  } lenses[] = {{50, 2 * std::atan(18.0 / 50) * 180 / M_PI}, {0, 180}, {-50, -2 * std::atan(18.0 / 50) * 180 / M_PI}};
  for (const auto& l : lenses) {
    ASSERT_EQ(put(cam, 5, r8(l.lens)), S_OK);
    ASSERT_EQ(get(cam, 4, &v), S_OK);
    EXPECT_NEAR(v.dblVal, l.angle, 1e-9) << l.lens;
  }
  ASSERT_EQ(put(cam, 5, r8(50)), S_OK);
  ASSERT_EQ(get(cam, 4, &v), S_OK);
  EXPECT_NEAR(v.dblVal, 39.5978, 5e-5);
  ASSERT_EQ(put(cam, 4, r8(90)), S_OK);
  ASSERT_EQ(get(cam, 5, &v), S_OK);
  EXPECT_NEAR(v.dblVal, 18, 1e-9);

  // Flags and 16-bit values keep what is written, -1 and 2 included; a 32-bit entity value
  // reads back as its low 16 bits.
  const struct {
    DISPID dispid;
    short value;
  } numbers[] = {{17, -1}, {17, 2}, {12, -1}, {7, 1920}, {8, -5}, {13, 4}, {30, -2}, {31, 0}, {36, 32767}, {40, -1}};
  for (const auto& n : numbers) {
    ASSERT_EQ(put(cam, n.dispid, i2(n.value)), S_OK) << n.dispid;
    ASSERT_EQ(get(cam, n.dispid, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, n.value) << n.dispid;
  }
  read(id, [](ov4_OvCamera* c) {
    int soft = 0, material = 0, code = 0;
    c->SoftShadows(soft), c->SaveMaterialChannel(material), c->EnvironmentCode(code);
    EXPECT_EQ(soft, 2);
    EXPECT_EQ(material, -1);  // sign-extended into the entity's integer
    EXPECT_EQ(code, -2);
  });
  write(id, [](ov4_OvCamera* c) { c->setDOF(0x10001); });
  ASSERT_EQ(get(cam, 19, &v), S_OK);
  EXPECT_EQ(v.iVal, 1);
  // A value automation cannot hold as 16 bits is refused before the camera is touched.
  EXPECT_EQ(code_of(put(cam, 7, r8(70000), &ex), ex), DISP_E_OVERFLOW);
  for (DISPID d : {39, 14, 20, 34, 35, 37, 38}) {
    ASSERT_EQ(put(cam, d, r8(0.375)), S_OK) << d;
    ASSERT_EQ(get(cam, d, &v), S_OK);
    EXPECT_NEAR(v.dblVal, 0.375, 1e-9) << d;  // the roll is kept as the up vector
  }
  // The override flag is no member of the interface.
  EXPECT_EQ(get(cam, 6, &v), DISP_E_MEMBERNOTFOUND);
  cam->Release();
}

TEST_F(CameraWrapper, NamesPointsAndTheirRefusals) {
  const AcDbObjectId id = level();
  IDispatch* cam = automation(id);
  VARIANT v;
  EXCEPINFO ex{};
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"camera")};
  DISPID dispid = 0;
  ASSERT_EQ(cam->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid), S_OK);
  EXPECT_EQ(dispid, 2);

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR, text.bstrVal = SysAllocString(u"Lobby");
  ASSERT_EQ(put(cam, 1, text), S_OK);
  VariantClear(&text);  // the caller's string stays the caller's
  ASSERT_EQ(get(cam, 1, &v), S_OK);
  EXPECT_EQ(text_of(v), "Lobby");
  VariantClear(&v);
  text.vt = VT_BSTR, text.bstrVal = SysAllocString(u"");
  ASSERT_EQ(put(cam, 1, text), S_OK);
  ASSERT_EQ(put(cam, 11, text), S_OK);
  VariantClear(&text);
  for (DISPID d : {1, 11}) {
    ASSERT_EQ(get(cam, d, &v), S_OK);
    EXPECT_EQ(text_of(v), "") << d;
    VariantClear(&v);
  }

  VARIANT eye = doubles({1, 2, 3});
  ASSERT_EQ(put(cam, 2, eye), S_OK);
  VariantClear(&eye);
  ASSERT_EQ(get(cam, 2, &v), S_OK);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
  LONG lo = 0, hi = 0;
  SafeArrayGetLBound(v.parray, 1, &lo), SafeArrayGetUBound(v.parray, 1, &hi);
  EXPECT_EQ(hi - lo, 2);
  double* xyz = nullptr;
  SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&xyz));
  EXPECT_EQ(std::vector<double>(xyz, xyz + 3), (std::vector<double>{1, 2, 3}));
  SafeArrayUnaccessData(v.parray);
  VariantClear(&v);
  // Not a point: refused, nothing written.
  VARIANT two = doubles({7, 8});
  EXPECT_EQ(code_of(put(cam, 2, two, &ex), ex), E_INVALIDARG);
  VariantClear(&two);
  EXPECT_EQ(code_of(put(cam, 3, r8(4), &ex), ex), E_INVALIDARG);
  read(id, [](ov4_OvCamera* c) {
    AcGePoint3d p, t;
    c->camera(p), c->target(t);
    EXPECT_EQ(p, AcGePoint3d(1, 2, 3));
    EXPECT_EQ(t, AcGePoint3d(100, 0, 0));
  });

  // The camera's own visibility flag and the host's visibility of every entity are apart.
  ASSERT_EQ(put(cam, 31, i2(0)), S_OK);
  ASSERT_EQ(get(cam, DISPID_ACAD_VISIBLE, &v), S_OK);
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
  cam->Release();
}

TEST_F(CameraWrapper, AnErasedOrLockedCameraIsNeitherReadNorWritten) {
  const AcDbObjectId id = level();
  IDispatch* cam = automation(id);
  VARIANT v;
  EXCEPINFO ex{};
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(code_of(get(cam, 4, &v, &ex), ex), E_ACCESSDENIED);
  ovacad_refuse_document_locks(false);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(cam->Invoke(DISPID_ACAD_ERASE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  for (DISPID d : {1, 2, 4, 5, 17, 39}) {
    EXPECT_EQ(code_of(get(cam, d, &v, &ex), ex), E_ACCESSDENIED) << d;
    VARIANT value = d == 2 ? doubles({1, 1, 1}) : i2(1);
    EXPECT_EQ(code_of(put(cam, d, value, &ex), ex), E_ACCESSDENIED) << d;
    VariantClear(&value);
  }
  cam->Release();
}

TEST_F(CameraWrapper, BindingCreationAndErrorInformation) {
  const AcDbObjectId id = level();
  IDispatch* cam = automation(id);
  IAcadBaseObject* base = as<IAcadBaseObject>(cam, IID_IAcadBaseObject);
  AcDbObjectId again = id;
  EXPECT_EQ(base->SetObjectId(again), E_FAIL);
  CLSID clsid{};
  base->GetClassID(clsid);
  EXPECT_EQ(clsid, kCameraClass);
  ISupportErrorInfo* support = as<ISupportErrorInfo>(cam, IID_ISupportErrorInfo);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAcadEntity), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPerPropertyBrowsing), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAcadObject), S_FALSE);
  support->Release(), base->Release(), cam->Release();

  // Automation asks for a new camera in model space: an unbound object makes one with the camera's
  // defaults and the drawing's current layer and colour.
  AcDbDatabase* db = curDoc()->database();
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* cameras = new AcDbLayerTableRecord;
  cameras->setName(u"Cameras");
  AcDbObjectId camerasId;
  ASSERT_EQ(layers->add(camerasId, cameras), Acad::eOk);
  cameras->close();
  layers->close();
  ASSERT_EQ(db->setClayer(camerasId), Acad::eOk);
  AcCmEntityColor red;
  red.setColorIndex(1);
  ASSERT_EQ(db->setCecolor(red), Acad::eOk);
  IAcadBaseObject* fresh = nullptr;
  ASSERT_EQ(CoCreateInstance(kCameraClass, nullptr, CLSCTX_INPROC_SERVER, IID_IAcadBaseObject, reinterpret_cast<void**>(&fresh)),
            S_OK);
  AcDbObjectId made;
  ASSERT_EQ(fresh->SetObjectId(made, model_space(curDoc()->database())), S_OK);
  ASSERT_FALSE(made.isNull());
  read(made, [](ov4_OvCamera* c) {
    short cx = 0;
    c->cx(cx);
    EXPECT_EQ(cx, 640);
    EXPECT_EQ(std::u16string(c->layer()), u"Cameras");
    EXPECT_EQ(c->colorIndex(), 1);
  });
  fresh->Release();
  // An owner that is no block: nothing made, the error text for the camera's interface.
  ASSERT_EQ(CoCreateInstance(kCameraClass, nullptr, CLSCTX_INPROC_SERVER, IID_IAcadBaseObject, reinterpret_cast<void**>(&fresh)),
            S_OK);
  AcDbObjectId none;
  const size_t before = curDoc()->database()->numberOfObjects();
  EXPECT_EQ(fresh->SetObjectId(none, curDoc()->database()->layerTableId()), E_FAIL);
  EXPECT_EQ(curDoc()->database()->numberOfObjects(), before);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"Failed to create ov4_OvCamera");
  SysFreeString(text);
  info->Release();
  fresh->Release();
}

TEST_F(CameraWrapper, AModificationReachesConnectedSinksAndALiveObjectHoldsTheModule) {
  const AcDbObjectId id = level(u"Hall");
  IDispatch* cam = automation(id);
  HMODULE wrapper = GetModuleHandleW(u"ov4_OvCameraAxWrapper18.arx");
  ASSERT_NE(wrapper, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(wrapper, "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);

  IConnectionPointContainer* c = as<IConnectionPointContainer>(cam, IID_IConnectionPointContainer);
  IConnectionPoint* events = nullptr;
  IConnectionPoint* notify = nullptr;
  ASSERT_EQ(c->FindConnectionPoint(IID_IAcadObjectEvents, &events), S_OK);
  ASSERT_EQ(c->FindConnectionPoint(IID_IPropertyNotifySink, &notify), S_OK);
  acadtest::ObjectSinks listener(1);  // the camera's name
  DWORD a = 0, b = 0;
  ASSERT_EQ(events->Advise(listener.unknown(), &a), S_OK);
  ASSERT_EQ(notify->Advise(listener.unknown(), &b), S_OK);
  // A write through the object, and one by any other hand: both are heard.
  ASSERT_EQ(put(cam, 4, r8(60)), S_OK);
  write(id, [](ov4_OvCamera* cam) { cam->setName(u"Atrium"); });
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"Modified Hall", "OnChanged -1", "Modified Atrium", "OnChanged -1"}));
  VARIANT v;
  ASSERT_EQ(get(cam, 4, &v), S_OK);
  EXPECT_EQ(listener.heard.size(), 4u);  // reads tell nobody
  events->Unadvise(a), notify->Unadvise(b);
  events->Release(), notify->Release(), c->Release();
  EXPECT_EQ(cam->Release(), 0u);
  EXPECT_EQ(listener.refs, 1u);
  EXPECT_EQ(canUnload(), S_OK);
}
