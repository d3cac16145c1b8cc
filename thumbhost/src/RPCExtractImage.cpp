// The thumbnail of a content-object file: its stored preview picture.
#include "Handlers.h"
#include "PreviewBitmap.h"

#include <win32/files.h>
#include <win32/text.h>

#include <vector>

// Gives Explorer a thumbnail by opening the content file through the library and copying its
// stored preview into a DIB section. Load only keeps the path, cut to 259 characters, so it has to
// come before Extract and GetDateStamp, which both read m_file. GetLocation notes the wanted size
// and tells the caller how the work may be scheduled, while Extract does the reading and keeps the
// picture's own size.
CRPCExtractImage::CRPCExtractImage() : m_rpc(std::make_unique<CRPC>()) {}

void* CRPCExtractImage::interface_of(REFIID iid) {
  if (iid == IID_IExtractImage || iid == IID_IExtractImage2) return static_cast<IExtractImage2*>(this);
  if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
  if (iid == IID_IRunnableTask) return static_cast<IRunnableTask*>(this);
  return nullptr;
}

HRESULT CRPCExtractImage::Load(LPCOLESTR fileName, DWORD) {
  m_file = utf16_to_ansi(fileName ? fileName : u"");
  if (m_file.size() > MAX_PATH - 1) m_file.resize(MAX_PATH - 1);
  return S_OK;
}

HRESULT CRPCExtractImage::GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD,
                                      DWORD* flags) {
  if (wanted) m_wanted = *wanted;
  HRESULT result = S_OK;
  // E_PENDING goes only to a caller that both allows asynchronous work and can receive a priority;
  // others get S_OK and go on to Extract directly.
  if (flags && (*flags & IEIFLAG_ASYNC) && priority) {
    *priority = 1;
    result = E_PENDING;
  }
  if (flags) *flags |= IEIFLAG_CACHE;
  if (path && size) path[0] = 0;
  return result;
}

HRESULT CRPCExtractImage::Extract(HBITMAP* bitmap) {
  if (!bitmap || !m_rpc->api()) return E_FAIL;
  *bitmap = nullptr;
  RPCapi::Instance* instance = m_rpc->Open(m_file.c_str());
  if (!instance) return E_FAIL;
  RPCapi::Param* param = instance->param("metadata/preview");
  // The cast gives null both for a missing parameter and for one of another type; the second still
  // holds a reference, released below.
  auto* image = dynamic_cast<RPCapi::Image*>(param);
  if (!image) {
    if (param) param->release();
    instance->release();
    return E_FAIL;
  }
  // The library's answers are believed only for a picture of the size it names, and the pixels are
  // taken only when a second answer agrees with the first.
  int width = 0, height = 0;
  // Without a buffer the call asks only for the sides and the byte count: 75 x 50 has to answer 75
  // * 50 * 3 = 11250.
  const int bytes = image->imageData(nullptr, 0, 0, 1, &width, &height);
  std::vector<uint8_t> pixels;
  if (PreviewSizeAllowed(width, height, bytes)) {
    pixels.resize(size_t(bytes));
    int w = 0, h = 0;
    if (image->imageData(pixels.data(), 0, 0, 1, &w, &h) != bytes || w != width || h != height) pixels.clear();
  }
  // `image` is the same object as `param`, so one release covers both; the pixels are already in
  // our own vector.
  param->release();
  instance->release();
  if (pixels.empty()) return E_FAIL;
  *bitmap = MakePreviewBitmap(pixels.data(), pixels.size(), width, height);
  return *bitmap ? S_OK : E_FAIL;
}

HRESULT CRPCExtractImage::GetDateStamp(FILETIME* stamp) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(ansi_to_utf16(m_file).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    if (stamp) FileTimeToLocalFileTime(&found.ftLastWriteTime, stamp);
  }
  return S_OK;
}
