// The info tip of a content-object file: its metadata, one line each.
#include "Handlers.h"

#include <win32/shlobj.h>
#include <win32/text.h>

#include <algorithm>

namespace {

// A metadata value as text: "Unknown" when the content has none, at most 259 characters.
std::string metadata_text(RPCapi::Instance* instance, const char* path) {
  std::string text = "Unknown";
  if (RPCapi::Param* param = instance->param(path)) {
    // A parameter that is not a string, or a string without a value, leaves "Unknown" standing.
    // The text is copied before the release below.
    if (auto* value = dynamic_cast<RPCapi::String*>(param); value && value->value()) text = value->value();
    param->release();
  }
  if (text.size() > MAX_PATH - 1) text.resize(MAX_PATH - 1);
  return text;
}

}  // namespace

CRPCQueryInfo::CRPCQueryInfo() : m_rpc(std::make_unique<CRPC>()) {}

void* CRPCQueryInfo::interface_of(REFIID iid) {
  if (iid == IID_IQueryInfo) return static_cast<IQueryInfo*>(this);
  if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
  return nullptr;
}

HRESULT CRPCQueryInfo::Load(LPCOLESTR fileName, DWORD) {
  m_file = fileName ? fileName : u"";
  if (m_file.size() > MAX_PATH - 1) m_file.resize(MAX_PATH - 1);
  return S_OK;
}

// Adds a piece whole or not at all. The first one that does not fit sets m_full, which refuses all
// that follow, so a short label cannot slip in after a dropped value.
void CRPCQueryInfo::append(const std::u16string& piece) {
  if (m_full || m_count + piece.size() > kMaxTip) {
    m_full = true;
    return;
  }
  m_count += piece.size();
  m_tip += piece;
}

HRESULT CRPCQueryInfo::GetInfoTip(DWORD, LPWSTR* tip) {
  if (!tip) return E_POINTER;
  *tip = nullptr;
  if (!m_rpc->api()) return E_FAIL;
  RPCapi::Instance* instance = m_rpc->Open(utf16_to_ansi(m_file).c_str());
  if (!instance) return E_FAIL;
  static const char* const kPaths[] = {"/metadata/contentName", "/metadata/author",       "/metadata/contentType",
                                       "/metadata/creationDate", "/metadata/categoryName", "/metadata/contactInfo"};
  static const char16_t* const kLabels[] = {u"RPC Name: ", u"\nAuthor: ",   u"\nType: ",
                                            u"\nCreation Date: ", u"\nCategory: ", u"\nContact: "};
  // The same object may be asked for its tip again; a leftover m_full would refuse every piece.
  m_tip.clear();
  m_count = 0;
  m_full = false;
  // kPaths and kLabels are paired by index and must stay in step. Each label but the first brings
  // its own line break, so the tip never ends with one that a label added after the last value.
  for (size_t i = 0; i < std::size(kPaths); ++i) {
    const std::string value = metadata_text(instance, kPaths[i]);
    append(kLabels[i]);
    append(ansi_to_utf16(value));
  }
  instance->release();
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return E_FAIL;
  // The text comes from the shell's allocator because the caller frees it; the extra character
  // holds the terminating zero.
  auto* out = static_cast<LPWSTR>(allocator->Alloc((m_tip.size() + 1) * sizeof(WCHAR)));
  allocator->Release();
  if (!out) return E_OUTOFMEMORY;
  std::copy(m_tip.begin(), m_tip.end(), out);
  out[m_tip.size()] = 0;
  *tip = out;
  return S_OK;
}
