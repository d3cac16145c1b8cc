// The client side of local servers: starting the server's program and the proxies of its objects.
#include <localserver/local_server.h>

#include <win32/com_local.h>
#include <win32/process_windows.h>
#include <win32/processthreads.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

// Starts a server's program and gives the caller proxies whose calls travel to it over one socket.
// activate makes the socket pair, runs the program with one end and wraps the other in a Channel,
// then asks for the application's number and returns an ApplicationProxy. Methods that yield
// objects create further proxies on the same Channel. A call packs its arguments with a Writer,
// waits for the reply and returns the server's result code. The Channel is shared by its proxies
// and closes the socket when the last of them goes.
const IID IID_IAcad17Application = {0x8F17437C, 0x2EFB, 0x4FC4, {0x81, 0x88, 0xEE, 0xFA, 0x50, 0xFE, 0x71, 0x47}};
const IID IID_IAcad17Documents = {0x8F17437C, 0x2EFB, 0x4FC4, {0x81, 0x88, 0xEE, 0xFA, 0x50, 0xFE, 0x71, 0x48}};
const IID IID_IAcad17Document = {0x8F17437C, 0x2EFB, 0x4FC4, {0x81, 0x88, 0xEE, 0xFA, 0x50, 0xFE, 0x71, 0x49}};

namespace ovls {
namespace {

// Asked of an object to learn whether it is one of these proxies.
const IID IID_ProxyOfLocalServer = {0x3E51B0A7, 0x6C2D, 0x4B8E, {0x9F, 0x10, 0x2A, 0x44, 0x71, 0x0C, 0x5D, 0x93}};

// The connection to one server process, held through shared_ptr by each proxy of its objects.
struct Channel {
  int fd = -1;
  DWORD pid = 0;
  HANDLE process = nullptr;
  std::mutex lock;  // one call at a time, answered before the next is sent

  // Closing the socket is what ends the server's loop; closing the process handle does not stop
  // the process.
  ~Channel() {
    if (fd >= 0) ::close(fd);
    if (process) CloseHandle(process);
  }

  // Sends object number, method and arguments as one body; Activate on object 3 sends the numbers
  // 3 and 30, eight bytes. On a lost connection results is left untouched.
  HRESULT call(uint32_t object, uint32_t method, const Writer& args, std::vector<uint8_t>* results = nullptr) {
    Writer w;
    w.u32(object);
    w.u32(method);
    w.bytes.insert(w.bytes.end(), args.bytes.begin(), args.bytes.end());
    std::vector<uint8_t> reply;
    // Held from sending to receiving: replies carry no call number, so two threads at once could
    // take each other's answers.
    std::lock_guard<std::mutex> hold(lock);
    if (!send_message(fd, w.bytes) || !receive_message(fd, reply)) return RPC_E_DISCONNECTED;
    Reader r{reply.data(), reply.size()};
    uint32_t hr = 0;
    if (!r.u32(hr)) return RPC_E_DISCONNECTED;
    // The reader has moved past the result code, so these are the bytes after the first four.
    if (results) results->assign(r.p, r.p + r.n);
    return HRESULT(hr);
  }
};

// A base without the interface parameter, so that ovls_process_id can reach the channel of a proxy
// of whatever interface.
struct ProxyBase {
  virtual ~ProxyBase() = default;
  std::shared_ptr<Channel> channel;
  uint32_t id = 0;
};

template <class I>
struct Proxy : I, ProxyBase {
  explicit Proxy(std::shared_ptr<Channel> c, uint32_t object) {
    channel = std::move(c);
    id = object;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // The pointer handed out is a ProxyBase, which lies at another address than the interface; the
    // caller must cast it back to exactly that type.
    if (iid == IID_ProxyOfLocalServer) {
      *object = static_cast<ProxyBase*>(this);
      return S_OK;  // no reference: the caller holds one already
    }
    if (iid == IID_IUnknown || iid == own_iid()) {
      AddRef();
      *object = static_cast<I*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // The last release has the server drop its object too. The answer is ignored, so a proxy is
  // deleted even when its server is gone.
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0) {
      channel->call(id, kRelease, Writer{});
      delete this;
    }
    return left;
  }
  // Specialised below for the three interfaces.
  static REFIID own_iid();

 protected:
  HRESULT call(uint32_t method, const Writer& args = Writer{}, std::vector<uint8_t>* results = nullptr) {
    return channel->call(id, method, args, results);
  }
  // A result that names an object of the server: a new proxy of it.
  template <class P, class J>
  HRESULT object_result(uint32_t method, const Writer& args, J** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<uint8_t> results;
    HRESULT hr = call(method, args, &results);
    uint32_t object = 0;
    if (SUCCEEDED(hr)) {
      // A success that names no object is treated as a broken connection; otherwise the new
      // proxy's initial count of 1 is the caller's reference.
      if (!Reader{results.data(), results.size()}.u32(object)) return RPC_E_DISCONNECTED;
      *out = new P(channel, object);
    }
    return hr;
  }
  std::atomic<ULONG> refs{1};
};

struct DocumentProxy : Proxy<IAcad17Document> {
  using Proxy::Proxy;
  HRESULT Activate() override { return call(kDocActivate); }
  HRESULT SendCommand(BSTR command) override {
    Writer w;
    w.text(command);
    return call(kDocSendCommand, w);
  }
  HRESULT get_HWND(LONG_PTR* window) override {
    if (!window) return E_POINTER;
    std::vector<uint8_t> results;
    HRESULT hr = call(kDocGetHWND, Writer{}, &results);
    *window = 0;
    if (FAILED(hr)) return hr;
    int64_t v = 0;
    std::vector<int64_t> parents;
    // A malformed reply leaves the caller's window at 0.
    if (!decode_window_reply(results.data(), results.size(), v, parents)) return RPC_E_DISCONNECTED;
    // The server's windows as handles here, the top one first.
    HWND parent = nullptr;
    // The reply lists parents nearest first, but a handle needs its parent's handle, so the walk
    // runs backwards. For window 5 with parents 3 and 1, handle 1 is made without a parent, 3
    // under 1, and then 5 under 3.
    for (auto p = parents.rbegin(); p != parents.rend(); ++p)
      parent = ovw::adopt_process_window(this->channel->pid, uint64_t(*p), parent);
    if (v) *window = reinterpret_cast<LONG_PTR>(ovw::adopt_process_window(this->channel->pid, uint64_t(v), parent));
    return hr;
  }
  HRESULT Close(VARIANT_BOOL save) override {
    Writer w;
    // Going through 16 bits sends VARIANT_TRUE (-1) as 65535; the server tests for nonzero.
    w.u32(uint32_t(uint16_t(save)));
    return call(kDocClose, w);
  }
};

struct DocumentsProxy : Proxy<IAcad17Documents> {
  using Proxy::Proxy;
  HRESULT Open(BSTR name, VARIANT_BOOL readOnly, IAcad17Document** document) override {
    Writer w;
    w.text(name);
    w.u32(uint32_t(uint16_t(readOnly)));
    return object_result<DocumentProxy>(kDocsOpen, w, document);
  }
};

struct ApplicationProxy : Proxy<IAcad17Application> {
  using Proxy::Proxy;
  HRESULT get_Documents(IAcad17Documents** documents) override {
    return object_result<DocumentsProxy>(kAppDocuments, Writer{}, documents);
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override {
    if (!visible) return E_POINTER;
    std::vector<uint8_t> results;
    HRESULT hr = call(kAppGetVisible, Writer{}, &results);
    uint32_t v = 0;
    // After a failed call v stays 0, so the caller gets VARIANT_FALSE along with the failure code.
    if (SUCCEEDED(hr) && !Reader{results.data(), results.size()}.u32(v)) return RPC_E_DISCONNECTED;
    *visible = v ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
  }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    Writer w;
    w.u32(uint32_t(uint16_t(visible)));
    return call(kAppPutVisible, w);
  }
  // Once this succeeds the server stops serving, and later calls through its proxies answer
  // RPC_E_DISCONNECTED.
  HRESULT Quit() override { return call(kAppQuit); }
};

template <> REFIID Proxy<IAcad17Application>::own_iid() { return IID_IAcad17Application; }
template <> REFIID Proxy<IAcad17Documents>::own_iid() { return IID_IAcad17Documents; }
template <> REFIID Proxy<IAcad17Document>::own_iid() { return IID_IAcad17Document; }

HRESULT activate(REFCLSID, const std::u16string& command, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Checked before anything is started, so a wrong interface costs no process.
  if (iid != IID_IUnknown && iid != IID_IAcad17Application) return E_NOINTERFACE;
  int ends[2];
  // Both ends begin as close-on-exec.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return E_OUTOFMEMORY;
  // The server's end, and only it, stays open across the start of its program.
  fcntl(ends[1], F_SETFD, 0);
  // With socket 7 the line ends in " -Embedding -OvlsSocket=7", the form ovls_started_as_server
  // looks for.
  std::u16string line = command + u" -Embedding -OvlsSocket=";
  for (char c : std::to_string(ends[1])) line += char16_t(c);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Handles are inherited so that the socket reaches the program. This process then closes its
  // copy of that end, without which the server's exit would not be seen as a hang-up.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  ::close(ends[1]);
  auto channel = std::make_shared<Channel>();
  // The channel owns the socket before the start is checked, so the early return closes it too.
  channel->fd = ends[0];
  if (!started) return CO_E_SERVER_EXEC_FAILURE;
  CloseHandle(pi.hThread);
  channel->process = pi.hProcess;
  channel->pid = pi.dwProcessId;
  // The first object the server names is its application object.
  auto* application = new ApplicationProxy(channel, 0);
  std::vector<uint8_t> results;
  uint32_t id = 0;
  // Object 0 stands for no object yet. The call waits until the program serves, or fails when it
  // exits first.
  HRESULT hr = channel->call(0, kActivate, Writer{}, &results);
  if (SUCCEEDED(hr) && !Reader{results.data(), results.size()}.u32(id)) hr = CO_E_SERVER_EXEC_FAILURE;
  if (FAILED(hr)) {
    delete application;  // the server's object 0 is nothing to release
    // A program that ended before its first answer is reported as one that could not be started.
    return hr == RPC_E_DISCONNECTED ? CO_E_SERVER_EXEC_FAILURE : hr;
  }
  application->id = id;
  *object = static_cast<IAcad17Application*>(application);
  return S_OK;
}

// The comma expression registers activate while the program's statics are initialised.
const bool g_installed = (ovw_set_local_server_activator(activate), true);

}  // namespace
}  // namespace ovls

DWORD ovls_process_id(IUnknown* object) {
  void* base = nullptr;
  // A proxy answers this id without adding a reference, so there is nothing to release afterwards.
  if (!object || FAILED(object->QueryInterface(ovls::IID_ProxyOfLocalServer, &base)) || !base) return 0;
  return static_cast<ovls::ProxyBase*>(base)->channel->pid;
}
