// A local server's loop on arbitrary bytes from its client: framed requests with any object,
// method and arguments, cut short or overlong, each answered or the connection dropped.
#include <localserver/local_server.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

namespace {


struct Document : ovls::Served<IAcad17Document> {
  Document() : Served(IID_IAcad17Document) {}
  HRESULT Activate() override { return S_OK; }
  HRESULT SendCommand(BSTR) override { return S_OK; }
  HRESULT get_HWND(LONG_PTR* window) override {
    *window = 1;
    return S_OK;
  }
  HRESULT Close(VARIANT_BOOL) override { return E_FAIL; }
};

// Open ignores its arguments and hands out a new object on each call, whose reference passes to
// the caller.
struct Documents : ovls::Served<IAcad17Documents> {
  Documents() : Served(IID_IAcad17Documents) {}
  HRESULT Open(BSTR, VARIANT_BOOL, IAcad17Document** document) override {
    *document = new Document;
    return S_OK;
  }
};

struct Application : ovls::Served<IAcad17Application> {
  Application() : Served(IID_IAcad17Application) {}
  HRESULT get_Documents(IAcad17Documents** documents) override {
    *documents = new Documents;
    return S_OK;
  }
  HRESULT get_Visible(VARIANT_BOOL* v) override {
    *v = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL) override { return S_OK; }
  HRESULT Quit() override { return E_FAIL; }  // so that the whole input is served
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  std::thread client([&] {
    // Replies are read while requests are still being sent; otherwise both socket buffers could
    // fill and leave each side blocked on its write.
    std::thread drain([&] {
      char buffer[4096];
      while (read(ends[0], buffer, sizeof buffer) > 0) {
      }
    });
    size_t sent = 0;
    while (sent < size) {
      // Writing after the server has dropped the connection then returns an error instead of
      // raising SIGPIPE, which would end the process. A send may also take only part of the bytes,
      // so the loop goes on from what was accepted.
      const ssize_t k = send(ends[0], data + sent, size - sent, MSG_NOSIGNAL);
      if (k <= 0) break;
      sent += size_t(k);
    }
    // Closes only the sending direction: the server sees the end of input, while its remaining
    // replies can still be drained.
    shutdown(ends[0], SHUT_WR);
    drain.join();
  });
  // The descriptor travels as decimal text, so 5 gives -OvlsSocket=5. The string must outlive
  // argv, which points into it.
  std::string socketArg = "-OvlsSocket=" + std::to_string(ends[1]);
  char program[] = "server", embedding[] = "-Embedding";
  char* argv[] = {program, embedding, socketArg.data(), nullptr};
  if (!ovls_started_as_server(3, argv)) __builtin_trap();
  auto* application = new Application;
  ovls_serve(application);  // closes the server's end
  application->Release();
  // The drain ends once the server's end is closed, so joining before serving would hang. The
  // client's end is closed last because both threads use it.
  client.join();
  close(ends[0]);
  return 0;
}
