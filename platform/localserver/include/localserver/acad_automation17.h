#pragma once
// The CAD program's automation as another process reaches it ("AutoCAD.Application.17"): the part
// a worker drives. Strings are BSTRs the caller frees; VARIANT_BOOL is -1 or 0. Failures are result
// codes. The stand-in carries the vtable calls only, without late binding.
#include <win32/oleauto.h>
#include <windows.h>


// {8F17437C-2EFB-4FC4-8188-EEFA50FE7147}
extern const IID IID_IAcad17Application;
extern const IID IID_IAcad17Documents;
extern const IID IID_IAcad17Document;

struct IAcad17Document : IUnknown {
  virtual HRESULT Activate() = 0;
  // Returns when the program has carried the text out.
  virtual HRESULT SendCommand(BSTR command) = 0;
  // The document's window in the serving process.
  virtual HRESULT get_HWND(LONG_PTR* window) = 0;
  virtual HRESULT Close(VARIANT_BOOL saveChanges) = 0;

 protected:
  ~IAcad17Document() = default;
};

struct IAcad17Documents : IUnknown {
  virtual HRESULT Open(BSTR name, VARIANT_BOOL readOnly, IAcad17Document** document) = 0;

 protected:
  ~IAcad17Documents() = default;
};

struct IAcad17Application : IUnknown {
  virtual HRESULT get_Documents(IAcad17Documents** documents) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT Quit() = 0;

 protected:
  ~IAcad17Application() = default;
};
