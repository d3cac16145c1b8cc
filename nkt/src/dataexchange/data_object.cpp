// The library's data object: a text in a private format and an optional virtual file.
#include "nkt/data_object.h"

#include <cstring>

// Offers one text, and for derived classes with a virtual file also a file descriptor and the
// file's contents, through IDataObject. MakeFormats builds the format table once, and GetData,
// QueryGetData and Next all work from it, so the order of its entries matters. The object is its
// own format enumerator and keeps a single position for all callers. Its life is governed by
// AddRef and Release, which deletes it at zero, so it has to be created with new.
CNKTDataObject::CNKTDataObject(const WCHAR* text, UINT privateFormat)
    : m_privateFormat(privateFormat), m_text(text ? text : u"") {}

CNKTDataObject::~CNKTDataObject() = default;

// The index is the meaning: 0 is the text, 1 the descriptor, 2 the contents, and GetData chooses
// the block by it. The count, 3 or 1, is settled on the first call and not revised later.
void CNKTDataObject::MakeFormats() {
  if (m_formatsReady) return;
  m_formats[0] = FORMATETC{CLIPFORMAT(m_privateFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  m_formats[1] = FORMATETC{CLIPFORMAT(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW)), nullptr, DVASPECT_CONTENT, 0,
                           TYMED_HGLOBAL};
  m_formats[2] =
      FORMATETC{CLIPFORMAT(RegisterClipboardFormatW(CFSTR_FILECONTENTS)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  m_formatCount = HasVirtualFile() ? 3 : 1;
  m_formatsReady = TRUE;
}

HRESULT CNKTDataObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // The table waits for the first request: by then the derived class is whole and can say
  // whether it has a virtual file.
  MakeFormats();
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject*>(this);
  } else if (iid == IID_IEnumFORMATETC) {
    *object = static_cast<IEnumFORMATETC*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CNKTDataObject::AddRef() { return ULONG(++m_references); }

// Once the count reaches zero the members are gone, so the result comes from the local copy.
ULONG CNKTDataObject::Release() {
  const LONG left = --m_references;
  if (left == 0) {
    delete this;
    return 0;
  }
  return ULONG(left);
}

// Lays the text out like a list of dropped files: a 20-byte DROPFILES head, then the text in the
// ANSI code page. "abc" takes 3 + 30 = 33 bytes, with the text at offset 20 and ten zero bytes
// after it, which end both the name and the list. The caller owns the block; null means that
// memory ran out.
HGLOBAL CNKTDataObject::MakeTextBlock(const CNKTString& text) {
  const int ansi = text.IsEmpty() ? 0 : WideCharToMultiByte(CP_ACP, 0, text.Wide(), text.GetLength(), nullptr, 0, nullptr, nullptr);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(ansi) + 30);
  if (!block) return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  const DROPFILES head{20, {0, 0}, FALSE, FALSE};
  std::memcpy(bytes, &head, sizeof head);
  if (ansi > 0)
    WideCharToMultiByte(CP_ACP, 0, text.Wide(), text.GetLength(), reinterpret_cast<char*>(bytes + 20), ansi, nullptr, nullptr);
  GlobalUnlock(block);
  return block;
}

namespace {

HGLOBAL make_descriptor(int size, const CStringW& name) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FILEGROUPDESCRIPTORW));
  if (!block) return nullptr;
  auto* group = static_cast<FILEGROUPDESCRIPTORW*>(GlobalLock(block));
  if (!group) {
    GlobalFree(block);
    return nullptr;
  }
  group->cItems = 1;
  group->fgd[0].nFileSizeLow = DWORD(size);
  // At most 259 characters are copied, so the last of the 260 places keeps the zero from
  // GMEM_ZEROINIT as terminator.
  const int n = std::min(name.GetLength(), 259);
  std::memcpy(group->fgd[0].cFileName, name.GetString(), size_t(n) * sizeof(WCHAR));
  GlobalUnlock(block);
  return block;
}

HGLOBAL make_contents(const void* data, int size) {
  const SIZE_T bytes = size > 0 && data ? SIZE_T(size) : 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return nullptr;
  // A movable block of zero bytes cannot be locked, so an empty file returns its handle without
  // trying.
  if (bytes) {
    void* to = GlobalLock(block);
    if (!to) {
      GlobalFree(block);
      return nullptr;
    }
    std::memcpy(to, data, bytes);
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

// Each match gets a freshly allocated block.
HRESULT CNKTDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  MakeFormats();
  for (int i = 0; i < m_formatCount; ++i) {
    const FORMATETC& e = m_formats[i];
    // The caller may allow several media: a request for TYMED_HGLOBAL | TYMED_ISTREAM is 5, and 5
    // & 1 still yields the 1 of the table entry.
    if ((format->tymed & e.tymed) != e.tymed || format->dwAspect != e.dwAspect || format->cfFormat != e.cfFormat) continue;
    HGLOBAL block = nullptr;
    if (i == 0) {
      block = MakeTextBlock(CNKTString(m_text.GetString()));
    } else if (!HasVirtualFile()) {
      // Checked again because the table's count is fixed, while the answer of HasVirtualFile is
      // asked for at each request.
      continue;
    } else if (i == 1) {
      block = make_descriptor(GetVirtualFileSize(), GetVirtualFileName());
    } else {
      block = make_contents(GetVirtualFileData(), GetVirtualFileSize());
    }
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object named, the receiver frees the block itself through ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT CNKTDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  return format && medium ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT CNKTDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return S_FALSE;
  MakeFormats();
  for (int i = 0; i < m_formatCount; ++i) {
    const FORMATETC& e = m_formats[i];
    if ((format->tymed == e.tymed || format->tymed == DWORD(-1)) && format->dwAspect == e.dwAspect &&
        format->lindex == e.lindex && format->ptd == e.ptd && format->cfFormat == e.cfFormat)
      return S_OK;
  }
  return DV_E_FORMATETC;
}

// Declares all variants of a format equal; the null ptd belongs to that answer.
HRESULT CNKTDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (!out) return E_INVALIDARG;
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT CNKTDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

// Only the reading direction is enumerated here; for the other one OLE is sent to the registry.
HRESULT CNKTDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (direction != DATADIR_GET) return OLE_S_USEREG;
  if (!formats) return E_INVALIDARG;
  // The object is its own enumerator: the position carries on from where it stood.
  return QueryInterface(IID_IEnumFORMATETC, reinterpret_cast<void**>(formats));
}

HRESULT CNKTDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CNKTDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CNKTDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// Hands out one format per call and refuses larger requests. S_FALSE marks the end of the table.
HRESULT CNKTDataObject::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (count != 1) return E_NOTIMPL;
  MakeFormats();
  if (m_position >= m_formatCount) return S_FALSE;
  HRESULT hr = S_FALSE;
  if (formats) {
    *formats = m_formats[m_position];
    if (fetched) *fetched = 1;
    hr = S_OK;
  }
  ++m_position;
  return hr;
}

HRESULT CNKTDataObject::Skip(ULONG count) {
  m_position += int(count);
  return S_OK;
}

// Because the position is shared, a caller that needs the whole list has to start here.
HRESULT CNKTDataObject::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT CNKTDataObject::Clone(IEnumFORMATETC**) { return E_NOTIMPL; }

// ---- Drop source ------------------------------------------------------------------------------

HRESULT CNKTDropSource::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropSource) {
    *object = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CNKTDropSource::AddRef() { return ULONG(++m_references); }

// Deletes the source at zero, so it too must come from new.
ULONG CNKTDropSource::Release() {
  const LONG left = --m_references;
  if (left == 0) {
    delete this;
    return 0;
  }
  return ULONG(left);
}

// Escape wins over a released button. The drag goes on while either the left or the right button
// is down, and the drop happens once both are up.
HRESULT CNKTDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (!(keyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT CNKTDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }
