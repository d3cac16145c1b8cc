#pragma once
// The library's own data-transfer kit for drags out of its controls:
//  - CNKTDataObject offers a short text in a private clipboard format (a DROPFILES-shaped block
//    naming the ANSI text as its one "file") and, when a derived class supplies one, a virtual
//    file: a file that exists only in memory ("FileGroupDescriptorW" + "FileContents"), which the
//    shell can drop into a folder. The format table is made at the first interface request, from
//    the derived class's answer to HasVirtualFile.
//  - CNKTSimpleDataObject offers the text only.
//  - CNKTDropSource goes on while a mouse button is held, drops when both are up, cancels on Escape.
// The creator holds the one first reference and releases it after the drag.
#include <afxole.h>

#include "nkt/wide_string.h"

#include <atomic>

class CNKTDataObject : public IDataObject, public IEnumFORMATETC {
 public:
  CNKTDataObject(const WCHAR* text, UINT privateFormat);

  // IUnknown (one count for both interfaces)
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // IDataObject
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;
  // IEnumFORMATETC: Next fetches one record at a time only.
  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** copy) override;

  // The virtual file of a derived class.
  virtual bool HasVirtualFile() { return false; }
  virtual int GetVirtualFileSize() { return 0; }
  virtual const void* GetVirtualFileData() { return nullptr; }
  virtual CStringW GetVirtualFileName() { return CStringW(); }

  // The private format's block for a text: offset 20, zeros up to it, the ANSI text and its end
  // (text length + 30 bytes in all). Null when the memory cannot be had.
  static HGLOBAL MakeTextBlock(const CNKTString& text);

 protected:
  virtual ~CNKTDataObject();
  void MakeFormats();

  int m_formatCount = 1;
  FORMATETC m_formats[3] = {};
  std::atomic<LONG> m_references{1};
  BOOL m_formatsReady = FALSE;
  UINT m_privateFormat;
  int m_position = 0;
  CStringW m_text;
};

class CNKTSimpleDataObject : public CNKTDataObject {
 public:
  CNKTSimpleDataObject(const WCHAR* text, UINT privateFormat) : CNKTDataObject(text, privateFormat) {}
};

class CNKTDropSource : public IDropSource {
 public:
  CNKTDropSource() = default;
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD effect) override;

 protected:
  virtual ~CNKTDropSource() = default;

 private:
  std::atomic<LONG> m_references{1};
};
