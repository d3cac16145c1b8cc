// The client and the client instances the vendor's object model calls back, and the client start.
#include "rpc_client.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace ov3rpc {
namespace {

enum class ClientState { NotTried, Ready, Failed };

rpcClient* g_client = nullptr;  // the client slot; lives until the process ends
ClientState g_state = ClientState::NotTried;

}  // namespace

std::recursive_mutex& bridge_lock() {
  static std::recursive_mutex m;
  return m;
}

std::u16string own_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_folder), &info) || !info.dli_fname) return {};
  std::u16string path = ovw_windows_path(info.dli_fname);
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

HMODULE own_module() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_module), &info) || !info.dli_fname) return nullptr;
  return GetModuleHandleW(ovw_windows_path(info.dli_fname).c_str());
}

rpcClient* start_client() {
  if (g_state == ClientState::Ready) return g_client;
  if (g_state == ClientState::Failed) return nullptr;
  auto* client = new rpcClient;
  if (!client->module() || !client->api()) {
    delete client;  // not loaded: the next request tries again
    return nullptr;
  }
  g_client = client;
  if (!client->api()->ready()) {
    g_state = ClientState::Failed;
    return nullptr;
  }
  g_state = ClientState::Ready;
  return client;
}

std::unique_ptr<rpcObject> open_instance(const char* file) {
  rpcClient* client = start_client();
  if (!client || !file) return nullptr;
  auto object = std::make_unique<rpcObject>(client);
  if (!object->instance() || !object->instance()->open(file)) return nullptr;
  return object;
}

}  // namespace ov3rpc

// ---- rpcClient ------------------------------------------------------------------------------------

rpcClient::rpcClient() {
  // By full path from the bridge's own folder only: a library of the same name beside the program or
  // on the module path is never taken for the vendor's.
  const std::u16string folder = ov3rpc::own_folder();
  if (folder.empty()) return;
  module_ = LoadLibraryW((folder + u"rpcapi3.dll").c_str());
  if (!module_) return;
  auto get = reinterpret_cast<RPCgetAPIProc>(reinterpret_cast<void*>(GetProcAddress(module_, "RPCgetAPI")));
  if (get) api_ = get(0);
  if (!api_) {  // an entry that is missing or answers nothing counts as a library that did not load
    FreeLibrary(module_);
    module_ = nullptr;
    return;
  }
  api_->registerClient(this);
}

rpcClient::~rpcClient() {
  if (folders_) {
    delete[] folders_[0];
    delete[] folders_;
  }
  if (module_) FreeLibrary(module_);
}

const char* rpcClient::name() { return "RPC Renderer"; }
RPCapi::API* rpcClient::api() { return api_; }
int rpcClient::forward(int code, void* data) { return api_ ? api_->forward(code, data) : 0; }
int rpcClient::version() { return 1; }

// The one folder the vendor may use: the user's temporary folder, in the ANSI code page.
const char* const* rpcClient::folders(bool, int* count) {
  if (!folders_) {
    WCHAR temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::string narrow;
    if (n > 0 && n <= MAX_PATH) {
      const int len = WideCharToMultiByte(CP_ACP, 0, temp, -1, nullptr, 0, nullptr, nullptr);
      if (len > 0) {
        narrow.resize(size_t(len));
        WideCharToMultiByte(CP_ACP, 0, temp, -1, narrow.data(), len, nullptr, nullptr);
        narrow.resize(size_t(len - 1));
      }
    }
    folders_ = new char*[1];
    folders_[0] = new char[narrow.size() + 1];
    std::memcpy(folders_[0], narrow.c_str(), narrow.size() + 1);
  }
  if (count) *count = 1;
  return folders_;
}

HMODULE rpcClient::module() { return module_; }

// ---- rpcObject ------------------------------------------------------------------------------------

rpcObject::rpcObject(rpcClient* client) : client_(client) {
  RPCapi::BaseObject* made = client->api()->create(RPCapi::kInstance);
  instance_ = static_cast<RPCapi::Instance*>(made);
  if (instance_) instance_->attach(this);
}

rpcObject::~rpcObject() {
  if (instance_) instance_->release();
}

RPCapi::Instance* rpcObject::instance() { return instance_; }
const char* rpcObject::name() { return "RenderTarget"; }
void rpcObject::notify(int, int, void*) {}
int rpcObject::frame() { return frame_; }
bool rpcObject::active() { return true; }
void rpcObject::changed(int, void*) {}
void rpcObject::selected(int) {}
double rpcObject::unitsPerInch() { return unitsPerInch_; }

int rpcObject::setFrame(int frame) {
  frame_ = frame;
  return 1;
}

INT_PTR rpcObject::edit(double unitsPerInch, HWND parent) {
  unitsPerInch_ = unitsPerInch;
  return DialogBoxParamW(ov3rpc::own_module(), MAKEINTRESOURCEW(101), parent, &ov3rpc::editor_dialog_proc,
                         reinterpret_cast<LPARAM>(this));
}
