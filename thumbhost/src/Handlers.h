#pragma once
// The shell handlers of content-object files: the info tip, the thumbnail and the data handler that
// tells the CAD plug-in about drags.
#include "RPC.h"

#include <win32/com_object.h>
#include <win32/shell_extract.h>
#include <win32/shell_query_info.h>
#include <win32/shobjidl.h>

#include <atomic>
#include <memory>
#include <string>

extern const CLSID CLSID_RPCQueryInfo;
extern const CLSID CLSID_RPCDataHandler;
extern const CLSID CLSID_RPCExtractImage;

// Objects of the module alive now; the module can unload when none and no lock is left.
std::atomic<long>& ThumbhostObjectCount();

// Counts the module's objects while they live.
class CThumbhostObject {
 public:
  CThumbhostObject() { ++ThumbhostObjectCount(); }
  ~CThumbhostObject() { --ThumbhostObjectCount(); }
  CThumbhostObject(const CThumbhostObject&) = delete;
  CThumbhostObject& operator=(const CThumbhostObject&) = delete;
};

// IPersistFile's calls that the handlers do not serve.
#define THUMBHOST_PERSIST_FILE_REST                                              \
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }                      \
  HRESULT IsDirty() override { return E_NOTIMPL; }                               \
  HRESULT Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }                   \
  HRESULT SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }                \
  HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

class CRPCQueryInfo final : public ovw::ComObject<IQueryInfo, IPersistFile>, CThumbhostObject {
 public:
  CRPCQueryInfo();
  // The tip's longest length in characters.
  static constexpr size_t kMaxTip = 1023;

  HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
  THUMBHOST_PERSIST_FILE_REST
  HRESULT GetInfoTip(DWORD flags, LPWSTR* tip) override;
  HRESULT GetInfoFlags(DWORD*) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override;
  // Appends a piece while the tip stays within its length; the first piece that does not fit ends
  // the tip.
  void append(const std::u16string& piece);

  std::u16string m_file;
  std::unique_ptr<CRPC> m_rpc;
  std::u16string m_tip;
  size_t m_count = 0;
  bool m_full = false;
};

class CRPCExtractImage final : public ovw::ComObject<IExtractImage2, IPersistFile, IRunnableTask>, CThumbhostObject {
 public:
  CRPCExtractImage();

  HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
  THUMBHOST_PERSIST_FILE_REST
  HRESULT GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD depth, DWORD* flags) override;
  HRESULT Extract(HBITMAP* bitmap) override;
  HRESULT GetDateStamp(FILETIME* stamp) override;
  HRESULT Run() override { return E_NOTIMPL; }
  HRESULT Kill(BOOL) override { return E_NOTIMPL; }
  HRESULT Suspend() override { return E_NOTIMPL; }
  HRESULT Resume() override { return E_NOTIMPL; }
  ULONG IsRunning() override { return ULONG(E_NOTIMPL); }

  SIZE GetWantedSize() const { return m_wanted; }

 private:
  void* interface_of(REFIID iid) override;

  std::string m_file;
  SIZE m_wanted{};
  std::unique_ptr<CRPC> m_rpc;
};

class CRPCDataHandler final : public ovw::ComObject<IDataObject, IPersistFile>, CThumbhostObject {
 public:
  // Announces the drag's start to every top-level window.
  CRPCDataHandler();

  HRESULT Load(LPCOLESTR, DWORD) override { return S_OK; }
  THUMBHOST_PERSIST_FILE_REST
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Announces the drag's end as Explorer lets go of its data object.
  ~CRPCDataHandler() override;
  void* interface_of(REFIID iid) override;
};
