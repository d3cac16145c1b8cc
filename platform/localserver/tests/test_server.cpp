// A local server for the activation's tests. Every call is appended to the file OVLS_TEST_LOG names
// ("<method> <argument>" a line); the methods named in OVLS_TEST_REFUSE (comma-separated) are
// refused with RPC_E_CALL_REJECTED. The command "_OV4_NRLOAD " sets StartupComplete as the
// product's start-up does; "(c:ov4_save_rt \"path\") " copies the file OVLS_TEST_IMAGE names to
// the path. While "(internal_ov4_renderslice ...) " runs, the percentages OVLS_TEST_PROGRESS lists
// (comma-separated) are written to LastRaytraceProgress in turn, as the product's rendering writes
// them, each kept until the client has seen it: until "Seen" under "Software\OvlsTest" names it
// (at most 30 s). With OVLS_TEST_EXIT set it ends at once.
#include <localserver/local_server.h>

#include <win32/paths.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

#define RPC_E_CALL_REJECTED ((HRESULT)0x80010001)

void record(const std::string& line) {
  if (const char* log = std::getenv("OVLS_TEST_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
}

bool refused(const char* method) {
  const char* list = std::getenv("OVLS_TEST_REFUSE");
  return list && ("," + std::string(list) + ",").find("," + std::string(method) + ",") != std::string::npos;
}

std::string text(BSTR s) { return s ? utf16_to_utf8(std::u16string(s)) : std::string(); }


HRESULT call(const char* method, const std::string& argument = "") {
  record(std::string(method) + (argument.empty() ? "" : " " + argument));
  return refused(method) ? RPC_E_CALL_REJECTED : S_OK;
}

bool write_dword(const WCHAR* keyName, const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool read_dword(const WCHAR* keyName, const WCHAR* name, DWORD& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof value;
  const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                  type == REG_DWORD;
  RegCloseKey(key);
  return ok;
}

// The rendering's progress, each percentage held until the client has seen it.
void report_progress() {
  const char* list = std::getenv("OVLS_TEST_PROGRESS");
  if (!list) return;
  std::istringstream steps(list);
  for (std::string step; std::getline(steps, step, ',');) {
    const DWORD percent = DWORD(std::stoul(step));
    write_dword(u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"LastRaytraceProgress", percent);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    DWORD seen = DWORD(-1);
    while (!(read_dword(u"Software\\OvlsTest", u"Seen", seen) && seen == percent) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Document : ovls::Served<IAcad17Document> {
  Document() : Served(IID_IAcad17Document) {}
  HRESULT Activate() override { return call("Activate"); }
  HRESULT SendCommand(BSTR command) override {
    const HRESULT hr = call("SendCommand", text(command));
    if (SUCCEEDED(hr) && text(command).rfind("(internal_ov4_renderslice ", 0) == 0) report_progress();
    // The render buffer saved: the file OVLS_TEST_IMAGE names is copied to the command's path.
    const std::string line = text(command);
    const char* image = std::getenv("OVLS_TEST_IMAGE");
    if (SUCCEEDED(hr) && image && line.rfind("(c:ov4_save_rt \"", 0) == 0 && line.rfind('"') > 16) {
      std::string path;
      const std::string literal = line.substr(16, line.rfind('"') - 16);
      for (size_t i = 0; i < literal.size(); ++i) path += literal[i] == '\\' && i + 1 < literal.size() ? literal[++i] : literal[i];
      std::ifstream in(image, std::ios::binary);
      std::ofstream(ovw_host_path(utf8_to_utf16(path)), std::ios::binary) << in.rdbuf();
    }
    // The product's network load command: its start-up ends as the product's does.
    if (SUCCEEDED(hr) && text(command) == "_OV4_NRLOAD ") {
      HKEY key = nullptr;
      const DWORD done = 1;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", 0, nullptr, 0, KEY_WRITE,
                          nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, u"StartupComplete", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&done), sizeof done);
        RegCloseKey(key);
      }
    }
    return hr;
  }
  HRESULT get_HWND(LONG_PTR* window) override {
    *window = 0x4D2;
    return call("HWND");
  }
  HRESULT Close(VARIANT_BOOL save) override { return call("Close", save ? "save" : "discard"); }
};

struct Documents : ovls::Served<IAcad17Documents> {
  Documents() : Served(IID_IAcad17Documents) {}
  HRESULT Open(BSTR name, VARIANT_BOOL readOnly, IAcad17Document** document) override {
    const HRESULT hr = call("Open", text(name) + (readOnly ? " read-only" : ""));
    *document = SUCCEEDED(hr) ? new Document : nullptr;
    return hr;
  }
};

struct Application : ovls::Served<IAcad17Application> {
  Application() : Served(IID_IAcad17Application) {}
  HRESULT get_Documents(IAcad17Documents** documents) override {
    const HRESULT hr = call("Documents");
    *documents = SUCCEEDED(hr) ? new Documents : nullptr;
    return hr;
  }
  HRESULT get_Visible(VARIANT_BOOL* v) override {
    *v = visible;
    return call("GetVisible");
  }
  HRESULT put_Visible(VARIANT_BOOL v) override {
    const HRESULT hr = call("PutVisible", v ? "shown" : "hidden");
    if (SUCCEEDED(hr)) visible = v;
    return hr;
  }
  HRESULT Quit() override { return call("Quit"); }
  VARIANT_BOOL visible = VARIANT_FALSE;
};

}  // namespace

int main(int argc, char** argv) {
  if (!ovls_started_as_server(argc, argv)) return 2;
  if (std::getenv("OVLS_TEST_EXIT")) return 3;  // a program that ends without serving
  auto* application = new Application;
  const int status = ovls_serve(application);
  application->Release();
  return status;
}
