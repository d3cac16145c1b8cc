// A vendor object-model library that lies, for the bridge's tests: the content file's name chooses
// the lie (a picture shorter than its size, an opacity picture of another size, a uv face naming a
// missing texture), and LYING_VENDOR_NOT_READY makes the library answer that it is not ready.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rpcapi3.h"

namespace {

// The size reported and the number of bytes delivered are set separately, which is what lets a
// picture contradict itself.
class Picture final : public RPCapi::Image {
 public:
  Picture(int w, int h, int colourBytes, int ow, int oh, bool opacity)
      : w_(w), h_(h), colourBytes_(colourBytes), ow_(ow), oh_(oh), opacity_(opacity) {}
  // A null buffer only asks for the size and byte count; channel 0 is colour and any other channel
  // is answered with the opacity figures.
  int imageData(unsigned char* buffer, int, int channel, int, int* width, int* height) override {
    const int bytes = channel == 0 ? colourBytes_ : ow_ * oh_;
    *width = channel == 0 ? w_ : ow_;
    *height = channel == 0 ? h_ : oh_;
    // Writes exactly the count it returns, so a buffer of that many bytes is enough even for a
    // short picture.
    if (buffer) std::memset(buffer, 0x7f, size_t(bytes));
    return bytes;
  }
  bool hasChannel(int channel) override { return channel == 0 || (channel == 1 && opacity_); }
  void release() override { delete this; }

 private:
  int w_, h_, colourBytes_, ow_, oh_;
  bool opacity_;
};

class Uv final : public RPCapi::Mesh {
 public:
  // One triangle over vertices 0, 1 and 2, with the texture index last in the face.
  explicit Uv(int texture) : faces_{0, 1, 2, texture} {}
  const int* faces() override { return faces_; }
  const double* vertices() override { return vertices_; }
  int numFaces() override { return 1; }
  int numVertices() override { return 3; }
  void release() override { delete this; }

 private:
  int faces_[4];
  double vertices_[6] = {0, 0, 1, 0, 1, 1};
};

class Vec final : public RPCapi::Vector {
 public:
  void release() override { delete this; }
};

class Content final : public RPCapi::Instance {
 public:
  // Frees what textures() made, so its results last only as long as this object; a preview picture
  // is not kept here and is the receiver's to release.
  ~Content() override {
    for (Picture* p : pictures_) p->release();
    if (uv_) uv_->release();
  }
  bool open(const char* file) override {
    // The whole path is kept and searched, so a folder name containing a lie's word would trigger
    // it too.
    lie_ = file ? file : "";
    return true;
  }
  bool loadParameters(IStream*, int, int) override { return true; }
  int parameterSize() override { return 0; }
  bool saveParameters(IStream*, int) override { return true; }
  RPCapi::Mesh* previewMesh() override { return nullptr; }
  RPCapi::Mesh* renderMesh(int, RPCapi::Vector*) override { return nullptr; }
  RPCapi::Image* previewImage() override {
    // 4 x 4 pixels of 3 bytes are 48; the short preview gives 47.
    return new Picture(4, 4, has("short-preview") ? 47 : 48, 0, 0, false);
  }
  bool textures(RPCapi::Vector*, int* count, RPCapi::Image*** out, RPCapi::Mesh** uv) override {
    // An honest 2 x 2 picture has 12 colour bytes; the short one reports the same size with 11.
    const int colour = has("short-colour") ? 2 * 2 * 3 - 1 : 2 * 2 * 3;
    // At width 3 the opacity is 3 x 2, 6 bytes: consistent in itself, but not with the 4 colour
    // pixels.
    const int ow = has("opacity-size") ? 3 : 2;
    pictures_.push_back(new Picture(2, 2, colour, ow, 2, true));
    images_.push_back(pictures_.back());
    // With a single texture only index 0 exists, so 1 is the first index past the end.
    uv_ = new Uv(has("bad-uv") ? 1 : 0);
    *count = 1;
    *out = images_.data();
    *uv = uv_;
    return true;
  }
  void attach(RPCapi::ClientInstance*) override {}
  void release() override { delete this; }

 private:
  bool has(const char* what) const { return lie_.find(what) != std::string::npos; }
  std::string lie_;
  std::vector<Picture*> pictures_;
  std::vector<RPCapi::Image*> images_;
  Uv* uv_ = nullptr;
};

class Api final : public RPCapi::API {
 public:
  // The environment is read at each call, so a change takes effect while the library stays loaded.
  bool ready() override { return std::getenv("LYING_VENDOR_NOT_READY") == nullptr; }
  int forward(int, void*) override { return 0; }
  RPCapi::BaseObject* create(int kind) override {
    if (kind == RPCapi::kInstance) return new Content;
    if (kind == RPCapi::kVector) return new Vec;
    return nullptr;
  }
  void registerClient(RPCapi::Client*) override {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) RPCapi::API* RPCgetAPI(int) {
  static Api api;
  return &api;
}
