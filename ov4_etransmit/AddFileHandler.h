#pragma once
// The handler the module subscribes to the CAD program's transmittal: for every drawing it adds the
// images and content-object files of the drawing's rendering content and writes two report entries.
#include <atlbase.h>
#include <atlcom.h>
#include <transmittal.h>

// {82C636C5-8068-41F2-8A6D-47A464FB06EC}
inline constexpr GUID CLSID_AddFileHandler = {0x82C636C5, 0x8068, 0x41F2, {0x8A, 0x6D, 0x47, 0xA4, 0x64, 0xFB, 0x06, 0xEC}};
// The module's own type library {9F7017C9-8C95-4EF8-8549-C108D0C43ED0}.
inline constexpr GUID LIBID_OV4ETRANSMITNOTIFIERLib = {
    0x9F7017C9, 0x8C95, 0x4EF8, {0x85, 0x49, 0xC1, 0x08, 0xD0, 0xC4, 0x3E, 0xD0}};
inline constexpr GUID IID_IAddFileHandler = {0x3D1E2B7C, 0x6A54, 0x4F0B, {0x9C, 0x2E, 0x71, 0x58, 0xA3, 0x0D, 0x4B, 0x96}};

// The handler's own interface: it adds no methods to the notification's.
struct IAddFileHandler : IAddFileNotificationHandler {};

class CAddFileHandler : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CAddFileHandler, &CLSID_AddFileHandler>,
                        public IDispatchImpl<IAddFileHandler, CAddFileHandler> {
 public:
  BEGIN_COM_MAP(CAddFileHandler)
  COM_INTERFACE_ENTRY(IAddFileHandler)
  COM_INTERFACE_ENTRY(IAddFileNotificationHandler)
  COM_INTERFACE_ENTRY(IDispatch)
  END_COM_MAP()
  // Late binding finds no member: the program calls the notification through its table.
  BEGIN_DISPATCH_TABLE(CAddFileHandler)
  END_DISPATCH_TABLE()

  // Always S_OK: a transmittal goes on whatever the handler meets.
  HRESULT fileAdded(ITransmittalFile* file, ITransmittalOperation* operation) override;
  HRESULT transmittalStarting(ITransmittalOperation*) override { return S_OK; }
  HRESULT transmittalEnding(ITransmittalOperation*) override { return S_OK; }
};
