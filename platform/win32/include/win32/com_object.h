#pragma once
// The common part of the stand-in's COM objects: one reference when made, deleted at the last
// Release, and QueryInterface answering IUnknown through the first interface and every other id
// the object itself names. One override of each IUnknown slot serves all the interfaces.
#include "objbase.h"
#include "shlobj.h"

#include <atomic>

namespace ovw {

template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = iid == IID_IUnknown ? static_cast<First*>(this) : interface_of(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++m_references); }
  ULONG Release() override {
    const LONG left = --m_references;
    if (left == 0) delete this;
    return ULONG(left);
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // The object as the interface of iid (cast to it), or null when it has no such interface.
  virtual void* interface_of(REFIID iid) = 0;

 private:
  std::atomic<LONG> m_references{1};
};

// A class factory of static lifetime (a module's DllGetClassObject hands out one): each instance
// is a new Object, handed over as the interface asked for.
template <class Object>
class StaticClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
    auto* made = new Object;
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace ovw
