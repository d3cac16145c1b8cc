#pragma once
// Helpers of the wrapper's tests: the entity module and the wrapper loaded by the host as the UI
// plug-in loads them, a drawing with cameras, each camera's automation object as the host's object
// model hands it out, and automation calls by DISPID.
#include "camera_test_util.h"

#include <acdocman.h>
#include <aced.h>
#include <axdb.h>
#include <opmext.h>
#include <ov4_OvCamera.h>
#include <rxregsvc.h>

#include <win32/ocidl.h>
#include <win32/oleauto.h>

#include <gtest/gtest.h>

#include <string>

namespace wraptest {

inline std::u16string entity_module() { return camtest::module_path(); }
inline std::u16string wrapper_module() { return acadtest::wpath(OVWRAP_MODULE); }
inline std::u16string ui_texts_module() { return acadtest::wpath(OVWRAP_UI_TEXTS); }

const CLSID kCameraClass = {0x6AA50B1B, 0x145C, 0x46FC, {0xA6, 0x50, 0x2C, 0x40, 0x30, 0x2D, 0x8E, 0x1B}};

inline HRESULT get(IDispatch* d, DISPID id, VARIANT* out, EXCEPINFO* ex = nullptr) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(out);
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, ex, nullptr);
}
inline HRESULT put(IDispatch* d, DISPID id, VARIANT value, EXCEPINFO* ex = nullptr) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, ex, nullptr);
}
inline VARIANT r8(double v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8, x.dblVal = v;
  return x;
}
inline VARIANT i2(short v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2, x.iVal = v;
  return x;
}
// A point variant of n doubles.
inline VARIANT doubles(std::initializer_list<double> values) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ARRAY | VT_R8;
  x.parray = SafeArrayCreateVector(VT_R8, 0, ULONG(values.size()));
  LONG i = 0;
  for (double v : values) {
    SafeArrayPutElement(x.parray, &i, &v);
    ++i;
  }
  return x;
}
// The result of a failed call made through Invoke (its exception's code), or the call's own.
inline HRESULT code_of(HRESULT hr, EXCEPINFO& ex) {
  const HRESULT code = hr == DISP_E_EXCEPTION ? ex.scode : hr;
  SysFreeString(ex.bstrSource), SysFreeString(ex.bstrDescription), SysFreeString(ex.bstrHelpFile);
  ex = EXCEPINFO{};
  return code;
}

template <class I>
I* as(IUnknown* u, const IID& iid) {
  I* out = nullptr;
  EXPECT_EQ(u->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
  return out;
}

inline AcDbObjectId model_space(AcDbDatabase* db) {
  AcDbBlockTable* bt = nullptr;
  AcDbObjectId ms;
  db->getBlockTable(bt, AcDb::kForRead);
  bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
  bt->close();
  return ms;
}
// A camera appended to the current drawing.
inline AcDbObjectId add(ov4_OvCamera* c) {
  AcDbBlockTableRecord* btr = nullptr;
  AcDbObjectId id;
  EXPECT_EQ(acdbOpenObject(btr, model_space(curDoc()->database()), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(btr->appendAcDbEntity(id, c), Acad::eOk);
  c->close();
  btr->close();
  return id;
}
inline AcDbObjectId level(const WCHAR* name = u"Hall", bool walkabout = false) {
  return add(new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), 45, AcGeVector3d(0, 0, 1), name, walkabout));
}
// The camera's automation object as the host hands it out.
inline IDispatch* automation(AcDbObjectId id) {
  IUnknown* u = nullptr;
  EXPECT_EQ(AcAxGetIUnknownOfObject(&u, id, nullptr), S_OK);
  if (!u) return nullptr;
  IDispatch* d = as<IDispatch>(u, IID_IDispatch);
  u->Release();
  return d;
}
// Runs f on the camera opened for reading.
template <class F>
void read(AcDbObjectId id, F f) {
  ov4_OvCamera* c = nullptr;
  ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
  f(c);
  c->close();
}
template <class F>
void write(AcDbObjectId id, F f) {
  ov4_OvCamera* c = nullptr;
  ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForWrite), Acad::eOk);
  f(c);
  c->close();
}

// The entity module and the wrapper loaded into the host, and one drawing open.
class CameraWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(acrxLoadModule(entity_module().c_str(), false));
    ASSERT_TRUE(acrxLoadModule(wrapper_module().c_str(), false));
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  }
  void TearDown() override {
    ovacad_refuse_document_locks(false);
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    acrxUnloadModule(ui_texts_module().c_str());
    acrxUnloadModule(wrapper_module().c_str());
    acrxUnloadModule(entity_module().c_str());
  }
};

}  // namespace wraptest
