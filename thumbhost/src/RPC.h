#pragma once
// The content library's client: loads the vendor's object-model library from the installation,
// binds its API object and registers itself with it. Each info-tip and thumbnail object owns one.
#include <rpcapi3.h>

#include <windows.h>

class CRPC : public RPCapi::Client {
 public:
  CRPC();
  ~CRPC() override;
  CRPC(const CRPC&) = delete;
  CRPC& operator=(const CRPC&) = delete;

  const char* name() override;
  // The vendor's API object; null when its library or entry point is missing.
  RPCapi::API* api() override { return m_api; }
  int forward(int code, void* data) override;
  int version() override { return 0; }
  // The library asks for the folders of bare content names: this client has none.
  const char* const* folders(bool refresh, int* count) override;

  // A content instance of the file (ANSI path), the caller's to release; null when it cannot be read.
  RPCapi::Instance* Open(const char* file);

  // Where the library is looked for: "<ROOT>\RPC\RPCapi3.dll" of the installation's paths; empty
  // when the product is not installed.
  static std::string LibraryPath();

 private:
  HMODULE m_module = nullptr;
  RPCapi::API* m_api = nullptr;
};
