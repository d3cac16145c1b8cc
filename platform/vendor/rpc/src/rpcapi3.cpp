// The vendor's newer library: the API object, content instances read from the content file, meshes,
// pictures, eye vectors and the parameter editor panel. Only RPCgetAPI leaves the library.
#include "rpcapi3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vendor_files.h"

namespace {

using rpc_content::ContentFile;
using rpc_content::Parameter;

// ---- Meshes and pictures ------------------------------------------------------------------------

class MeshImpl final : public RPCapi::Mesh {
 public:
  // The strides turn array lengths into counts, as one class serves both mesh kinds. A uv mesh
  // with 8 reals and 8 ints, at strides 2 and 4, has 4 vertices and 2 faces. The arrays do not
  // change after construction, so the pointers handed out hold until the object is deleted.
  MeshImpl(std::vector<double> v, std::vector<int> f, int perVertex, int perFace)
      : v_(std::move(v)), f_(std::move(f)), perVertex_(perVertex), perFace_(perFace) {}
  const int* faces() override { return f_.data(); }
  const double* vertices() override { return v_.data(); }
  int numFaces() override { return int(f_.size() / size_t(perFace_)); }
  int numVertices() override { return int(v_.size() / size_t(perVertex_)); }
  void release() override { delete this; }

 private:
  std::vector<double> v_;
  std::vector<int> f_;
  int perVertex_, perFace_;
};

class ImageImpl final : public RPCapi::Image {
 public:
  // Channel 0 is the colour picture (3 bytes a pixel), channel 1 the opacity (1 byte a pixel).
  ImageImpl(const rpc_content::Picture* colour, const rpc_content::Picture* opacity) {
    // The picture is copied, so an image given to a caller stays valid after its instance is
    // released or opens another file. A null pointer means that the channel is absent.
    if (colour) colour_ = *colour, hasColour_ = true;
    if (opacity) opacity_ = *opacity, hasOpacity_ = true;
  }
  int imageData(unsigned char* buffer, int offset, int channel, int level, int* width, int* height) override {
    // Only a whole picture at level 1 is served; other offsets and levels get -1, as an absent
    // channel does.
    if (!hasChannel(channel) || offset != 0 || level != 1) return -1;
    const rpc_content::Picture& p = channel == 0 ? colour_ : opacity_;
    if (width) *width = p.width;
    if (height) *height = p.height;
    // The buffer's size is not known here. Callers ask first with a null buffer, then pass one of
    // at least the size returned: 12 bytes for a 2 x 2 colour picture, 4 for its opacity.
    if (buffer && !p.pixels.empty()) std::memcpy(buffer, p.pixels.data(), p.pixels.size());
    return int(p.pixels.size());
  }
  bool hasChannel(int channel) override { return channel == 0 ? hasColour_ : channel == 1 ? hasOpacity_ : false; }
  void release() override { delete this; }

 private:
  rpc_content::Picture colour_, opacity_;
  bool hasColour_ = false, hasOpacity_ = false;
};

class StringImpl final : public RPCapi::String {
 public:
  explicit StringImpl(std::string text) : text_(std::move(text)) {}
  // The pointer refers to text_, so it is good only until release().
  const char* value() override { return text_.empty() ? nullptr : text_.c_str(); }
  void release() override { delete this; }

 private:
  std::string text_;
};

class VectorImpl final : public RPCapi::Vector {
 public:
  void release() override { delete this; }
};

// Copies the arrays, so the mesh does not depend on the content it came from. The strides are
// three reals a vertex and six ints a face.
std::unique_ptr<MeshImpl> mesh_of(const rpc_content::Mesh& m) {
  return std::make_unique<MeshImpl>(m.vertices, std::vector<int>(m.faces.begin(), m.faces.end()), 3, 6);
}

// ---- The API object -----------------------------------------------------------------------------

class ApiImpl final : public RPCapi::API {
 public:
  // Ready once a client is registered whose folder list names at least one existing folder: the
  // library keeps its scratch files there.
  bool ready() override {
    // client() drops the lock before folders() is called. Holding it would deadlock if the client
    // called registerClient from there, as the mutex is not recursive.
    RPCapi::Client* c = client();
    if (!c) return false;
    int n = 0;
    const char* const* folders = c->folders(false, &n);
    for (int i = 0; folders && i < n; ++i) {
      const std::string host = rpc_vendor::host_path(folders[i]);
      if (!host.empty() && GetFileAttributesW(ovw_windows_path(host).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    }
    return false;
  }
  int forward(int code, void*) override { return code == 1 ? 3 : 0; }  // 1: the interface version
  RPCapi::BaseObject* create(int kind) override;
  // Keeps the bare pointer without owning it: the client must stay alive while registered.
  // Registering null takes it away, after which ready() is false and bare file names are no longer
  // found.
  void registerClient(RPCapi::Client* c) override {
    std::lock_guard<std::mutex> g(mu_);
    client_ = c;
  }
  RPCapi::Client* client() {
    std::lock_guard<std::mutex> g(mu_);
    return client_;
  }

 private:
  std::mutex mu_;
  RPCapi::Client* client_ = nullptr;
};

ApiImpl& api() {
  static ApiImpl* a = new ApiImpl;  // lives as long as the process: clients may hold it to the end
  return *a;
}

// ---- Content instances --------------------------------------------------------------------------

bool has_folder(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

// One opened content object. content_ holds the file as loaded, while parameters_ is a working
// copy that the editor and loadParameters change and saveParameters writes. Meshes, images and
// texts are handed out as copies that the caller releases, except for what textures() returns,
// which stays in this object.
class InstanceImpl final : public RPCapi::Instance {
 public:
  bool open(const char* file) override {
    // Cleared first, so that after a failed open the accessors answer null or false and do not
    // offer content from an earlier file.
    opened_ = false;
    if (!file || !*file) return false;
    std::vector<std::string> candidates;
    if (has_folder(file)) {
      candidates.push_back(file);
    } else if (RPCapi::Client* c = api().client()) {
      // A bare name is looked for in the client's folders.
      int n = 0;
      const char* const* folders = c->folders(false, &n);
      for (int i = 0; folders && i < n; ++i) {
        std::string f = folders[i];
        // "C:\Trees" and "oak" become "C:\Trees\oak"; a folder that already ends in a backslash is
        // used as it is. Candidates keep the client's folder order, and the first that loads wins.
        if (!f.empty() && f.back() != '\\') f += '\\';
        candidates.push_back(f + file);
      }
    }
    for (const std::string& path : candidates)
      if (rpc_vendor::load(path.c_str(), content_)) {
        opened_ = true;
        // Copied afresh, so opening a file drops the values edited before.
        parameters_ = content_.parameters;
        return true;
      }
    return false;
  }

  bool loadParameters(IStream* stream, int start, int count) override {
    if (!stream) return false;
    STATSTG st{};
    // The size decides the allocation below, so streams above 16 MiB are refused before it.
    if (stream->Stat(&st, STATFLAG_NONAME) != S_OK || st.cbSize.QuadPart > (1u << 24)) return false;
    std::vector<uint8_t> bytes(size_t(st.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    ULONG got = 0;
    // Reads from the beginning whatever the stream's position, because start counts from there.
    if (stream->Seek(zero, STREAM_SEEK_SET, nullptr) != S_OK) return false;
    if (!bytes.empty() && (stream->Read(bytes.data(), ULONG(bytes.size()), &got) != S_OK || got != bytes.size()))
      return false;
    size_t from = start < 0 ? 0 : size_t(start);
    size_t n = count < 0 ? bytes.size() : size_t(count);
    // Written as a subtraction so that from + n cannot overflow; the first test keeps the
    // subtraction itself from wrapping. In a stream of 100 bytes, start 40 with count 60 fits and
    // count 61 does not.
    if (from > bytes.size() || n > bytes.size() - from) return false;
    // Parsed aside first, so that a malformed block leaves parameters_ unchanged.
    std::vector<Parameter> loaded;
    if (!rpc_content::parse_parameters(bytes.data() + from, n, loaded)) return false;
    // Values are taken by name: a block saved by an older edition of the content keeps what it knew.
    for (const Parameter& p : loaded)
      for (Parameter& mine : parameters_)
        if (mine.name == p.name) mine.value = p.value;
    return true;
  }

  int parameterSize() override {
    // Measures the very block that saveParameters writes. One parameter "Height" takes 26 bytes:
    // magic 4, count 4, name length 4, name 6, value 8.
    return parameters_.empty() ? 0 : int(rpc_content::serialise_parameters(parameters_).size());
  }

  bool saveParameters(IStream* stream, int) override {
    if (!stream) return false;
    const std::vector<uint8_t> bytes = rpc_content::serialise_parameters(parameters_);
    ULONG written = 0;
    // Writes at the stream's current position without seeking, so a caller may put the block after
    // data of its own and later pass that offset as start.
    return stream->Write(bytes.data(), ULONG(bytes.size()), &written) == S_OK && written == bytes.size();
  }

  RPCapi::Mesh* previewMesh() override { return opened_ ? mesh_of(content_.previewMesh).release() : nullptr; }

  RPCapi::Mesh* renderMesh(int, RPCapi::Vector* eye) override {
    // eye must be given but does not affect the mesh, and the level of detail is ignored: there is
    // one render mesh, and only from version 5.
    if (!opened_ || content_.version < 5 || !eye) return nullptr;
    return mesh_of(content_.renderMesh).release();
  }

  RPCapi::Image* previewImage() override {
    if (!opened_ || content_.preview.pixels.empty()) return nullptr;
    return new ImageImpl(&content_.preview, nullptr);
  }

  // One texture set serves every eye position: the content file holds no per-view textures.
  bool textures(RPCapi::Vector* eye, int* count, RPCapi::Image*** out, RPCapi::Mesh** uvMesh) override {
    if (!opened_ || content_.version < 5 || !eye) return false;
    // The set is rebuilt on each call, so images, array and uv mesh from an earlier call are dead
    // from here on. The caller must not release any of them, as the unique_ptr members delete
    // them.
    textureObjects_.clear();
    texturePointers_.clear();
    for (const rpc_content::Texture& t : content_.textures) {
      textureObjects_.emplace_back(new ImageImpl(t.hasColour ? &t.colour : nullptr, t.hasOpacity ? &t.opacity : nullptr));
      texturePointers_.push_back(textureObjects_.back().get());
    }
    uv_ = std::make_unique<MeshImpl>(content_.uvVertices, std::vector<int>(content_.uvFaces.begin(), content_.uvFaces.end()),
                                     2, 4);
    if (count) *count = int(texturePointers_.size());
    // Taken after the loop, since push_back may move the array while it grows.
    if (out) *out = texturePointers_.data();
    if (uvMesh) *uvMesh = uv_.get();
    return true;
  }

  void attach(RPCapi::ClientInstance* owner) override { owner_ = owner; }
  void release() override { delete this; }

  // Each hit is a new object that the caller releases. "/metadata/author" loses its slash and its
  // prefix and is looked up as "author". A key whose text is empty still gives a String, whose
  // value() is null, while an unknown key gives null itself.
  RPCapi::Param* param(const char* path) override {
    if (!opened_ || !path) return nullptr;
    std::string p = path;
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    const std::string prefix = "metadata/";
    if (p.compare(0, prefix.size(), prefix) != 0) return nullptr;
    const std::string key = p.substr(prefix.size());
    if (key == "preview") return content_.preview.pixels.empty() ? nullptr : new ImageImpl(&content_.preview, nullptr);
    // Answered from the name field before the list is searched, so a metadata entry with this key
    // is not reached.
    if (key == "contentName") return new StringImpl(content_.name);
    for (const auto& [k, v] : content_.metadata)
      if (k == key) return new StringImpl(v);
    return nullptr;
  }

  // A live reference for the editor: what it writes here is what saveParameters stores next.
  std::vector<Parameter>& parameters() { return parameters_; }

 private:
  ContentFile content_;
  bool opened_ = false;
  std::vector<Parameter> parameters_;
  RPCapi::ClientInstance* owner_ = nullptr;
  std::vector<std::unique_ptr<ImageImpl>> textureObjects_;
  std::vector<RPCapi::Image*> texturePointers_;
  std::unique_ptr<MeshImpl> uv_;
};

// ---- The parameter editor panel ----------------------------------------------------------------

constexpr WCHAR kPanelClass[] = u"RPCParameterPanel";
constexpr int kPanelId = 1000, kLabelId = 1001, kValueId = 1002;
constexpr int kPanelWidth = 240, kPanelHeight = 48;

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Call attach first, then setValue for the units, then show. The instance is not owned and must
// outlive the open panel, because typing writes straight into its parameters.
class EditorImpl final : public RPCapi::InstanceInterface {
 public:
  bool attach(RPCapi::Instance* instance) override {
    // The cast is unchecked, so the argument must be an instance made by this library's create().
    instance_ = static_cast<InstanceImpl*>(instance);
    return instance_ != nullptr;
  }
  void setValue(int what, double value, int) override {
    // unitsPerInch_ is a divisor in take_value, so zero, negative values and NaN are ignored.
    if (what == 1 && value > 0) unitsPerInch_ = value;
  }

  // Shows the first parameter, a length in inches, in the client's model units; every change the
  // user types is taken at once, as the panel has no buttons of its own.
  bool show(HWND window, int mode) override {
    // One panel per editor at a time; close() must come before another show().
    if (!window || !instance_ || panel_) return false;
    register_class();
    panel_ = CreateWindowExW(0, kPanelClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, kPanelWidth, kPanelHeight, window,
                             reinterpret_cast<HMENU>(INT_PTR(kPanelId)), nullptr, this);
    if (!panel_) return false;
    const auto& ps = instance_->parameters();
    CreateWindowExW(0, u"Static", ps.empty() ? u"No parameters" : widen(ps[0].name).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT,
                    4, 4, 80, 16, panel_, reinterpret_cast<HMENU>(INT_PTR(kLabelId)), nullptr, nullptr);
    if (!ps.empty()) {
      char text[64];
      // Inches become model units: 70 at 2.54 units an inch is shown as 177.8. The text is made
      // once, so a later setValue does not change what is displayed.
      std::snprintf(text, sizeof text, "%.10g", ps[0].value * unitsPerInch_);
      CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", widen(text).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 88, 4, 140, 20, panel_,
                      reinterpret_cast<HMENU>(INT_PTR(kValueId)), nullptr, nullptr);
    }
    (void)mode;
    return true;
  }

  void close() override {
    // The client's window may have been destroyed already and the panel with it, hence the
    // IsWindow test. Clearing panel_ allows show() to be called again.
    if (panel_ && IsWindow(panel_)) DestroyWindow(panel_);
    panel_ = nullptr;
  }
  void release() override {
    close();
    delete this;
  }

 private:
  static void register_class() {
    // The window class is shared by all editors in the process, and a second registration under
    // the same name would fail.
    static std::once_flag once;
    std::call_once(once, [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &EditorImpl::panel_proc;
      wc.lpszClassName = kPanelClass;
      RegisterClassExW(&wc);
    });
  }

  static LRESULT CALLBACK panel_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // This message arrives while CreateWindowExW is still running, and it carries the editor
      // passed as its last argument. It must go on to DefWindowProcW below, whose result lets the
      // creation continue.
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    } else if (msg == WM_COMMAND && LOWORD(wp) == kValueId && HIWORD(wp) == EN_CHANGE) {
      if (auto* self = reinterpret_cast<EditorImpl*>(GetWindowLongPtrW(h, GWLP_USERDATA))) self->take_value(HWND(lp));
      return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }

  void take_value(HWND edit) {
    WCHAR text[64];
    const int n = GetWindowTextW(edit, text, 64);
    std::string narrow;
    for (int i = 0; i < n; ++i) {
      // Number text is plain ASCII; another character ends the attempt and the parameter keeps its
      // value.
      if (text[i] > 0x7f) return;
      narrow += char(text[i]);
    }
    char* end = nullptr;
    const double v = std::strtod(narrow.c_str(), &end);
    // Text that is not a number yet ("", "-") leaves the parameter as it was.
    if (narrow.empty() || !end || *end || !(v == v) || !instance_ || instance_->parameters().empty()) return;
    // The inverse of the conversion in show(): 177.8 at 2.54 units an inch is stored as 70 inches.
    instance_->parameters()[0].value = v / unitsPerInch_;
  }

  InstanceImpl* instance_ = nullptr;
  double unitsPerInch_ = 1.0;
  HWND panel_ = nullptr;
};

// Defined down here because it needs the complete classes above. The caller owns the result and
// gives it back with release(); an unknown kind gives null.
RPCapi::BaseObject* ApiImpl::create(int kind) {
  switch (kind) {
    case RPCapi::kInstance: return new InstanceImpl;
    case RPCapi::kInstanceInterface: return new EditorImpl;
    case RPCapi::kVector: return new VectorImpl;
    default: return nullptr;
  }
}

}  // namespace

// C linkage keeps the exported name unmangled, so that it can be looked up by name. Version 0 is
// the only one accepted, and each such call returns the same shared object, which has no release()
// and is not the caller's to delete.
extern "C" __attribute__((visibility("default"))) RPCapi::API* RPCgetAPI(int version) {
  return version == 0 ? &api() : nullptr;
}
