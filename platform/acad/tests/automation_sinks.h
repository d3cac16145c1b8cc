#pragma once
// A sink of both notifications an automation object of a drawing object sends: Modified (with the
// object, read back through late binding while it is told) and the property change.
#include <axdb.h>

#include <win32/ocidl.h>
#include <win32/oleauto.h>
#include <win32/text.h>

#include <string>
#include <vector>

namespace acadtest {

class ObjectSinks final : public IAcadObjectEvents, public IPropertyNotifySink {
 public:
  // shown: the member of the modified object whose text each "Modified" line gives.
  explicit ObjectSinks(DISPID shown) : m_shown(shown) {}
  HRESULT QueryInterface(REFIID iid, void** o) override {
    if (iid == IID_IAcadObjectEvents || iid == IID_IDispatch || iid == IID_IUnknown) *o = static_cast<IAcadObjectEvents*>(this);
    else if (iid == IID_IPropertyNotifySink) *o = static_cast<IPropertyNotifySink*>(this);
    else return *o = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (member != DISPID_ACAD_MODIFIED || flags != DISPATCH_METHOD || !params || params->cArgs != 1 ||
        params->rgvarg[0].vt != VT_DISPATCH)
      return S_OK;
    VARIANT text;
    VariantInit(&text);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    params->rgvarg[0].pdispVal->Invoke(m_shown, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &text, nullptr, nullptr);
    heard.push_back("Modified " + (text.vt == VT_BSTR && text.bstrVal ? utf16_to_utf8(text.bstrVal) : std::string("?")));
    VariantClear(&text);
    return S_OK;
  }
  HRESULT OnChanged(DISPID id) override { return heard.push_back("OnChanged " + std::to_string(id)), S_OK; }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<IAcadObjectEvents*>(this); }
  ULONG refs = 1;
  std::vector<std::string> heard;

 private:
  DISPID m_shown;
};

}  // namespace acadtest
