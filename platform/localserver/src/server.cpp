// The server side of local servers: the objects handed to the client, by number, and their calls.
#include <localserver/local_server.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Answers one client's calls on the server's objects. ovls_started_as_server must run first, as it
// stores the socket number from the command line in g_socket, and ovls_serve returns 1 without it.
// ovls_serve then reads a request, has Session::run carry it out and sends the result code with
// the results, one request at a time on its own thread. The Session holds a reference to each
// object it has numbered and releases what is left at the end.
int g_socket = -1;

// Recorded with each object, so that find casts to an interface only after the kind has matched.
enum class Kind { Application, Documents, Document };

struct Served {
  Kind kind;
  IUnknown* object;
};

struct Session {
  std::map<uint32_t, Served> objects;
  // Numbers are not reused after a release. 0 is never given out, and the application gets 1
  // because ovls_serve adds it first.
  uint32_t next = 1;
  bool quit = false;

  ~Session() {
    for (auto& o : objects) o.second.object->Release();
  }

  // Takes over the caller's reference without adding one.
  uint32_t add(Kind kind, IUnknown* object) {
    objects[next] = {kind, object};
    return next++;
  }

  template <class I>
  I* find(uint32_t id, Kind kind) {
    // The number comes from the client, so an unknown one or one of another kind gives null, which
    // callers answer with E_INVALIDARG.
    auto it = objects.find(id);
    return it != objects.end() && it->second.kind == kind ? static_cast<I*>(it->second.object) : nullptr;
  }

  // One call; the reply's results go after its result code.
  HRESULT run(const ovls::Request& q, ovls::Writer& out) {
    ovls::Reader args{q.arguments.data(), q.arguments.size()};
    if (q.method == ovls::kRelease) {
      auto it = objects.find(q.object);
      if (it == objects.end() || it->first == 1) return E_INVALIDARG;  // the application lives to the end
      it->second.object->Release();
      objects.erase(it);
      return S_OK;
    }
    if (q.method == ovls::kActivate) {
      if (q.object != 0) return E_INVALIDARG;
      // The application's number; nothing is added, so asking again gives the same answer.
      out.u32(1);
      return S_OK;
    }
    // Relies on the application's methods being numbered without a gap, 10 to 13. The default case
    // below is therefore kAppQuit.
    if (q.method >= ovls::kAppDocuments && q.method <= ovls::kAppQuit) {
      auto* app = find<IAcad17Application>(q.object, Kind::Application);
      if (!app) return E_INVALIDARG;
      switch (q.method) {
        case ovls::kAppDocuments: {
          IAcad17Documents* docs = nullptr;
          HRESULT hr = app->get_Documents(&docs);
          // Keeps a null pointer out of the map, where it would later be called.
          if (SUCCEEDED(hr) && !docs) hr = E_FAIL;
          if (SUCCEEDED(hr)) out.u32(add(Kind::Documents, docs));
          return hr;
        }
        case ovls::kAppGetVisible: {
          VARIANT_BOOL v = VARIANT_FALSE;
          HRESULT hr = app->get_Visible(&v);
          out.u32(v ? 1 : 0);
          return hr;
        }
        case ovls::kAppPutVisible: {
          uint32_t v = 0;
          if (!args.u32(v)) return E_INVALIDARG;
          // The client's 65535 for true becomes VARIANT_TRUE again.
          return app->put_Visible(v ? VARIANT_TRUE : VARIANT_FALSE);
        }
        default: {
          HRESULT hr = app->Quit();
          // Only marks the end: the reply to Quit is still sent before the loop stops.
          if (SUCCEEDED(hr)) quit = true;
          return hr;
        }
      }
    }
    if (q.method == ovls::kDocsOpen) {
      auto* docs = find<IAcad17Documents>(q.object, Kind::Documents);
      std::u16string name;
      uint32_t readOnly = 0;
      // Arguments are read in the order DocumentsProxy::Open wrote them.
      if (!docs || !args.text(name) || !args.u32(readOnly)) return E_INVALIDARG;
      BSTR text = SysAllocStringLen(name.data(), UINT(name.size()));
      IAcad17Document* doc = nullptr;
      HRESULT hr = docs->Open(text, readOnly ? VARIANT_TRUE : VARIANT_FALSE, &doc);
      SysFreeString(text);
      if (SUCCEEDED(hr) && !doc) hr = E_FAIL;
      if (SUCCEEDED(hr)) out.u32(add(Kind::Document, doc));
      return hr;
    }
    // What remains are document methods. An unknown method number gives E_NOTIMPL on a document
    // and E_INVALIDARG on other objects.
    auto* doc = find<IAcad17Document>(q.object, Kind::Document);
    if (!doc) return E_INVALIDARG;
    switch (q.method) {
      case ovls::kDocActivate:
        return doc->Activate();
      case ovls::kDocSendCommand: {
        std::u16string command;
        if (!args.text(command)) return E_INVALIDARG;
        BSTR text = SysAllocStringLen(command.data(), UINT(command.size()));
        HRESULT hr = doc->SendCommand(text);
        SysFreeString(text);
        return hr;
      }
      case ovls::kDocGetHWND: {
        // The window and its parents up to the top: the client's handles of them keep the tree.
        LONG_PTR window = 0;
        HRESULT hr = doc->get_HWND(&window);
        out.i64(int64_t(window));
        std::vector<int64_t> parents;
        // Stops at kMaxParents, since decode_window_reply refuses a longer list.
        for (HWND w = window ? GetParent(reinterpret_cast<HWND>(window)) : nullptr; w && parents.size() < ovls::kMaxParents;
             w = GetParent(w))
          parents.push_back(int64_t(reinterpret_cast<intptr_t>(w)));
        out.u32(uint32_t(parents.size()));
        for (int64_t p : parents) out.i64(p);
        return hr;
      }
      case ovls::kDocClose: {
        uint32_t save = 0;
        if (!args.u32(save)) return E_INVALIDARG;
        // The closed document keeps its number until the client releases it.
        return doc->Close(save ? VARIANT_TRUE : VARIANT_FALSE);
      }
      default:
        return E_NOTIMPL;
    }
  }
};

}  // namespace

bool ovls_started_as_server(int argc, char** argv) {
  bool embedding = false;
  int fd = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-Embedding") == 0) embedding = true;
    if (std::strncmp(argv[i], "-OvlsSocket=", 12) == 0) {
      char* end = nullptr;
      const long v = std::strtol(argv[i] + 12, &end, 10);
      // The whole rest must be a number above the three standard streams: "7" is taken, "7x", "2"
      // and an empty rest are not.
      if (end && *end == 0 && v > 2 && v < 65536) fd = int(v);
    }
  }
  if (!embedding || fd < 0) return false;
  g_socket = fd;
  return true;
}

int ovls_serve(IAcad17Application* application) {
  if (g_socket < 0 || !application) return 1;
  Session session;
  // The session releases this reference at its end, so the caller's own one stays untouched.
  application->AddRef();
  session.add(Kind::Application, application);
  std::vector<uint8_t> body;
  // quit is tested first, so no further request is awaited after a Quit that succeeded.
  while (!session.quit && ovls::receive_message(g_socket, body)) {
    ovls::Request q;
    ovls::Writer results;
    // A request cut short is answered with E_INVALIDARG, and serving goes on.
    const HRESULT hr = ovls::decode_request(body.data(), body.size(), q) ? session.run(q, results) : E_INVALIDARG;
    ovls::Writer reply;
    reply.u32(uint32_t(hr));
    reply.bytes.insert(reply.bytes.end(), results.bytes.begin(), results.bytes.end());
    if (!ovls::send_message(g_socket, reply.bytes)) break;
  }
  ::close(g_socket);
  // A second call of ovls_serve now returns 1. The session's remaining objects are released on
  // return, after the socket is closed.
  g_socket = -1;
  return 0;
}
