#pragma once
// The CAD program's transmittal automation: the operation that gathers a drawing and the files it
// needs into a package, its file objects, and the notification it gives subscribed handlers for
// every drawing it adds, so that they can add files of their own and write into its report.
//
// Subscriptions are the program's, not one operation's: a handler subscribed through any operation
// object hears every transmittal the program makes until the subscription is cancelled.
#include <win32/objbase.h>
#include <win32/oleauto.h>

// Transmittal type library {E9446806-96E7-11D3-B208-0060B0872C1E} 1.0.
inline constexpr GUID CLSID_TransmittalOperation = {
    0xE9446819, 0x96E7, 0x11D3, {0xB2, 0x08, 0x00, 0x60, 0xB0, 0x87, 0x2C, 0x1E}};
inline constexpr GUID IID_ITransmittalOperation = {
    0xE9446818, 0x96E7, 0x11D3, {0xB2, 0x08, 0x00, 0x60, 0xB0, 0x87, 0x2C, 0x1E}};
inline constexpr GUID IID_IAddFileNotificationHandler = {
    0xE944681E, 0x96E7, 0x11D3, {0xB2, 0x08, 0x00, 0x60, 0xB0, 0x87, 0x2C, 0x1E}};
inline constexpr GUID IID_ITransmittalFile = {
    0x5C3B7A21, 0x40D2, 0x4E8F, {0x9A, 0x61, 0x2B, 0x7E, 0x0C, 0x44, 0x91, 0xD3}};

// The kinds of files an operation holds.
enum TransmittalFileType : int {
  kTransmittalDrawing = 0,  // a drawing being transmitted
  kTransmittalOther = 1,    // a file added for a drawing
};

struct ITransmittalFile : IUnknown {
  virtual HRESULT get_sourcePath(BSTR* path) = 0;          // the full path, for the caller to free
  virtual HRESULT get_fileExists(VARIANT_BOOL* exists) = 0;
  virtual HRESULT get_type(int* type) = 0;                  // a TransmittalFileType
};

struct ITransmittalOperation;

// Dual: a program binds it late too; the host calls it through the table.
struct IAddFileNotificationHandler : IDispatch {
  // A file was added to the operation (a drawing: type kTransmittalDrawing).
  virtual HRESULT fileAdded(ITransmittalFile* file, ITransmittalOperation* operation) = 0;
  // Around the whole transmittal of the operation.
  virtual HRESULT transmittalStarting(ITransmittalOperation* operation) = 0;
  virtual HRESULT transmittalEnding(ITransmittalOperation* operation) = 0;
};

struct ITransmittalOperation : IUnknown {
  virtual HRESULT subscribe(IAddFileNotificationHandler* handler) = 0;
  // E_INVALIDARG for a handler that is not subscribed.
  virtual HRESULT cancelSubscription(IAddFileNotificationHandler* handler) = 0;
  // Adds a file under a parent (null: at the top); options is 0 and include 1 for a file that goes
  // into the package. *result is 0 when the file is held (a missing file is held too, with its
  // exists flag off, and goes into no package), non-zero when the path cannot be taken.
  virtual HRESULT addFile(BSTR fullPath, int options, ITransmittalFile* parent, VARIANT_BOOL include,
                          ITransmittalFile** file, int* result) = 0;
  // Adds an entry to the report under an entry (-1: at the top level); *position is the new entry's.
  virtual HRESULT addToReport(BSTR text, int parent, int* position) = 0;
};

// The host registers the operation's class for in-process activation through its server module
// (module name or path), which hands out the class object of the host's library.
extern "C" __attribute__((visibility("default"))) void ovacad_register_transmittal_server(LPCWSTR serverModule);
