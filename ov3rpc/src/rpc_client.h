#pragma once
// The bridge's side of the vendor's object model: the one client of the process, the client instance
// each request makes, the client start and the lock under which every request runs.
#include <windows.h>

#include <memory>
#include <mutex>

#include "rpcapi3.h"

namespace ov3rpc {

// Every export runs under this lock, the parameter editor included: the client start, the client
// slot and the editor's slots are process-wide, and the vendor's library is not safe for overlapping
// requests. Recursive, because the vendor may call back into the bridge from within a request.
std::recursive_mutex& bridge_lock();

// The bridge's own module, and the folder it was loaded from (a Windows path with a trailing
// backslash): the core's bin folder, where the vendor's libraries are staged beside it.
HMODULE own_module();
std::u16string own_folder();

}  // namespace ov3rpc

class rpcClient : public RPCapi::Client {
 public:
  rpcClient();
  ~rpcClient() override;
  const char* name() override;
  RPCapi::API* api() override;
  int forward(int code, void* data) override;
  int version() override;
  const char* const* folders(bool refresh, int* count) override;
  virtual HMODULE module();

 private:
  HMODULE module_ = nullptr;
  RPCapi::API* api_ = nullptr;
  char** folders_ = nullptr;
};

class rpcObject : public RPCapi::ClientInstance {
 public:
  explicit rpcObject(rpcClient* client);
  ~rpcObject() override;
  RPCapi::Instance* instance() override;
  const char* name() override;
  void notify(int what, int a, void* b) override;
  int frame() override;
  bool active() override;
  void changed(int what, void* data) override;
  void selected(int what) override;
  // Shows the parameter editor (dialog 101) owned by the parent; the dialog's result.
  virtual INT_PTR edit(double unitsPerInch, HWND parent);
  virtual double unitsPerInch();
  virtual int setFrame(int frame);

  rpcClient* client() const { return client_; }

 private:
  rpcClient* client_;
  RPCapi::Instance* instance_ = nullptr;
  double unitsPerInch_ = 1.0;  // until the editor sets it: inches
  int frame_ = 0;              // until a render-mesh request sets it: the first frame
};

namespace ov3rpc {

// The client of the process once it is ready (started now when it was not tried yet, or when its
// library did not load last time); null when the version-3 interface is not available.
rpcClient* start_client();
// A client instance whose content instance has opened the file; null when the client cannot start
// or the file does not open.
std::unique_ptr<rpcObject> open_instance(const char* file);

// The parameter editor's dialog procedure.
INT_PTR CALLBACK editor_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace ov3rpc
