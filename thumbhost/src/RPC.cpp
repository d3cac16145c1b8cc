// The content library's client.
#include "RPC.h"

#include <win32/kernel.h>
#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <string>

namespace {
constexpr WCHAR kPathsKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";
}  // namespace

std::string CRPC::LibraryPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR root[MAX_PATH] = {};
  DWORD size = sizeof root - sizeof(WCHAR);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, u"ROOT", nullptr, &type, reinterpret_cast<BYTE*>(root), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ || !root[0]) return {};
  std::string path = utf16_to_ansi(root);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path + "\\RPC\\RPCapi3.dll";
}

CRPC::CRPC() {
  // Content files come from anywhere: the library that reads them is taken from the installation
  // only, never found by its bare name on the search path.
  const std::string library = LibraryPath();
  if (library.empty()) return;
  m_module = LoadLibraryW(ansi_to_utf16(library).c_str());
  if (!m_module) return;
  auto get = reinterpret_cast<RPCgetAPIProc>(reinterpret_cast<void*>(GetProcAddress(m_module, "RPCgetAPI")));
  if (!get) return;
  m_api = get(0);
  if (m_api) m_api->registerClient(this);
}

// The library stays loaded: other objects of the process may hold its API.
CRPC::~CRPC() {
  if (m_api) m_api->registerClient(nullptr);
}

const char* CRPC::name() { return "Orvista RPC Shell Extensions"; }

int CRPC::forward(int code, void* data) { return m_api ? m_api->forward(code, data) : 0; }

const char* const* CRPC::folders(bool, int* count) {
  Beep(768, 40);
  if (count) *count = 0;
  return nullptr;
}

RPCapi::Instance* CRPC::Open(const char* file) {
  if (!m_api || !file) return nullptr;
  auto* instance = static_cast<RPCapi::Instance*>(m_api->create(RPCapi::kInstance));
  if (!instance) return nullptr;
  if (!instance->open(file)) {
    instance->release();
    return nullptr;
  }
  return instance;
}
