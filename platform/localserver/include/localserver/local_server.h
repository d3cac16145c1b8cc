#pragma once
// Activation of local servers. A class whose "CLSID\{...}\LocalServer32" default value names a
// program (a Windows path, quoted when it holds blanks, perhaps followed by arguments) is made by
// CoCreateInstance with CLSCTX_LOCAL_SERVER: the program is started with " -Embedding" and the
// number of its end of a private socket pair, and the caller gets a proxy of the class's
// application object (acad_automation17.h) whose calls travel over that socket, each answered, in
// order, with its result code before the call returns. A proxy whose server is gone answers
// RPC_E_DISCONNECTED. Linking this library installs it into the COM stand-in.
#include <localserver/acad_automation17.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define RPC_E_DISCONNECTED ((HRESULT)0x80010108)

// The id of the process serving a proxy; 0 for an object that is not one. A document's window
// comes to the client as its handle there of the server's window (with its parents), to which
// messages can be posted; the stand-in answers no other question of it across processes.
DWORD ovls_process_id(IUnknown* proxy);

// In the server's program: true when the command line asks it to serve (" -Embedding" and the
// socket), which is then taken.
bool ovls_started_as_server(int argc, char** argv);
// Serves the application object until the client hangs up or a Quit answered S_OK; every call
// runs on the calling thread. Returns 0, or 1 when there was no client to serve.
int ovls_serve(IAcad17Application* application);

namespace ovls {

// The reference counting and IUnknown of a server's objects: one count, the given interface and
// IUnknown answered.
template <class I>
struct Served : I {
  explicit Served(REFIID iid) : own(iid) {}
  virtual ~Served() = default;
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != own) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    this->AddRef();
    *object = static_cast<I*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
  std::atomic<ULONG> refs{1};
  const IID own;
};

// The messages. A request: length (32 bits, the bytes that follow), object id, method, arguments;
// a reply: length, result code, results. Numbers are little-endian; a text is its count of UTF-16
// units and the units.
enum Method : uint32_t {
  kRelease = 1,
  kActivate,  // the server's answer names its application object
  kAppDocuments = 10,
  kAppGetVisible,
  kAppPutVisible,
  kAppQuit,
  kDocsOpen = 20,
  kDocActivate = 30,
  kDocSendCommand,
  kDocGetHWND,  // the reply: the window, the count of its parents and the parents, nearest first
  kDocClose,
};

constexpr uint32_t kMaxMessage = 1u << 20;
// A window's parents that a reply carries at most.
constexpr uint32_t kMaxParents = 16;

struct Writer {
  std::vector<uint8_t> bytes;
  void u32(uint32_t v);
  void i64(int64_t v);
  void text(const WCHAR* s);  // null as empty
};

struct Reader {
  const uint8_t* p;
  size_t n;
  bool u32(uint32_t& v);
  bool i64(int64_t& v);
  bool text(std::u16string& s);
};

struct Request {
  uint32_t object = 0, method = 0;
  std::vector<uint8_t> arguments;
};

// One request's body (after the length); false for one that is cut short.
bool decode_request(const uint8_t* body, size_t size, Request& request);

// The results of a document's window: the window and its parents, nearest first; false for
// results cut short or naming more than kMaxParents parents.
bool decode_window_reply(const uint8_t* results, size_t size, int64_t& window, std::vector<int64_t>& parents);

// Whole messages on a socket; false when the peer is gone or sends a length past kMaxMessage.
bool send_message(int fd, const std::vector<uint8_t>& body);
bool receive_message(int fd, std::vector<uint8_t>& body);

}  // namespace ovls
