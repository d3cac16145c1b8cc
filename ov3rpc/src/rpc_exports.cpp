// The twelve exports the rendering core binds by name. Files of version 4 and lower go through the
// vendor's flat library, newer ones through its object model; every request runs under the bridge's
// lock and releases what it made before it returns.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "RPCAPI.h"
#include "ov3rpc/rpc_bridge.h"
#include "ov3rpc_export.h"
#include "ov_image_limits.h"
#include "rpc_client.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The vendor answers a picture's size in bytes and its width and height separately; the caller reads
// width x height pixels, so a picture whose bytes fall short of that (or whose size is out of reach)
// is refused rather than handed on.
bool picture_fits(int64_t bytes, int64_t width, int64_t height, int64_t bytesPerPixel) {
  return ov_image_size_allowed(width, height) && bytes >= width * height * bytesPerPixel &&
         bytes <= kOvMaxImagePixels * 4;
}

// The largest mesh the bridge copies: far beyond any content object, and 24 bytes an entry stay
// within a 32-bit count of bytes.
constexpr int64_t kMaxMeshEntries = int64_t(1) << 26;

void free_mesh(_OV3_RPCPREVIEWMESH* mesh) {
  if (!mesh) return;
  std::free(mesh->vertices);
  std::free(mesh->faces);
  std::free(mesh);
}

void free_textures(_OV3_RPCTEXTURES* t) {
  if (!t) return;
  std::free(t->uv_vertices);
  std::free(t->uv_faces);
  for (int i = 0; t->textures && i < t->texture_count; ++i) {
    std::free(t->textures[i].colour);
    std::free(t->textures[i].opacity);
  }
  std::free(t->textures);
  std::free(t);
}

// A record of the vendor's mesh: its vertices in inches, the largest z found, its faces unchanged.
_OV3_RPCPREVIEWMESH* convert_mesh(RPCapi::Mesh* m) {
  const int nf = m->numFaces(), nv = m->numVertices();
  if (nf < 0 || nv < 0 || nf > kMaxMeshEntries || nv > kMaxMeshEntries) return nullptr;
  auto* out = static_cast<_OV3_RPCPREVIEWMESH*>(std::calloc(1, sizeof(_OV3_RPCPREVIEWMESH)));
  if (!out) return nullptr;
  out->vertices = static_cast<double*>(std::calloc(size_t(nv) + 1, 24));
  out->faces = static_cast<int32_t*>(std::calloc(size_t(nf) + 1, 24));
  if (!out->vertices || !out->faces) {
    free_mesh(out);
    return nullptr;
  }
  out->vertex_count = nv;
  out->face_count = nf;
  out->max_height = -1e15;
  const double* v = m->vertices();
  const int* f = m->faces();
  for (int i = 0; v && i < nv; ++i) {
    for (int a = 0; a < 3; ++a) out->vertices[i * 3 + a] = v[i * 3 + a];
    if (!(v[i * 3 + 2] < out->max_height)) out->max_height = v[i * 3 + 2];
  }
  if (f) std::memcpy(out->faces, f, size_t(nf) * 24);
  out->flags = OV3_RPCMESH_INCHES;
  return out;
}

// One channel of a vendor picture into a new buffer, its size checked against width x height.
uint8_t* channel_pixels(RPCapi::Image* image, int channel, int bytesPerPixel, int* width, int* height) {
  int w = 0, h = 0;
  const int size = image->imageData(nullptr, 0, channel, 1, &w, &h);
  if (!picture_fits(size, w, h, bytesPerPixel)) return nullptr;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!buffer) return nullptr;
  int w2 = w, h2 = h;
  if (image->imageData(buffer, 0, channel, 1, &w2, &h2) != size || w2 != w || h2 != h) {
    std::free(buffer);
    return nullptr;
  }
  *width = w;
  *height = h;
  return buffer;
}

// The textures and uv mesh the instance answers for an eye position, or null when they cannot be
// handed on whole: a picture short of its size, an opacity picture of another size than its colour
// picture, or a uv face naming a texture or uv vertex that is not there.
_OV3_RPCTEXTURES* convert_textures(RPCapi::Instance* instance, RPCapi::Vector* eye) {
  int count = 0;
  RPCapi::Image** objects = nullptr;
  RPCapi::Mesh* uv = nullptr;
  if (!instance->textures(eye, &count, &objects, &uv) || count < 0 || count > kMaxMeshEntries || (count && !objects))
    return nullptr;
  auto* t = static_cast<_OV3_RPCTEXTURES*>(std::calloc(1, sizeof(_OV3_RPCTEXTURES)));
  if (!t) return nullptr;
  auto fail = [&] {
    free_textures(t);
    return nullptr;
  };
  t->textures = static_cast<_OV3_RPCTEXTURE*>(std::calloc(size_t(count) + 1, sizeof(_OV3_RPCTEXTURE)));
  if (!t->textures) return fail();
  t->texture_count = count;
  const int nf = uv ? uv->numFaces() : 0, nv = uv ? uv->numVertices() : 0;
  if (nf < 0 || nv < 0 || nf > kMaxMeshEntries || nv > kMaxMeshEntries) return fail();
  t->uv_faces = static_cast<int32_t*>(std::calloc(size_t(nf) + 1, 16));
  t->uv_vertices = static_cast<double*>(std::calloc(size_t(nv) + 1, 16));
  if (!t->uv_faces || !t->uv_vertices) return fail();
  t->uv_face_count = nf;
  t->uv_vertex_count = nv;
  const int* f = nf ? uv->faces() : nullptr;
  const double* v = nv ? uv->vertices() : nullptr;
  if ((nf && !f) || (nv && !v)) return fail();
  for (int i = 0; i < nf; ++i) {
    const int* in = f + size_t(i) * 4;
    if (in[3] < 0 || in[3] >= count) return fail();
    for (int c = 0; c < 3; ++c)
      if (in[c] < 0 || in[c] >= nv) return fail();
    // The vendor gives the texture index last; the record keeps it first.
    int32_t* out = t->uv_faces + size_t(i) * 4;
    out[0] = in[3];
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
  }
  if (nv) std::memcpy(t->uv_vertices, v, size_t(nv) * 16);
  for (int i = 0; i < count; ++i) {
    RPCapi::Image* image = objects[i];
    _OV3_RPCTEXTURE& tex = t->textures[i];
    if (!image) return fail();
    if (image->hasChannel(0)) {
      tex.colour = channel_pixels(image, 0, 3, &tex.width, &tex.height);
      if (!tex.colour) return fail();
    }
    if (image->hasChannel(1)) {
      int w = 0, h = 0;
      tex.opacity = channel_pixels(image, 1, 1, &w, &h);
      if (!tex.opacity) return fail();
      if (tex.colour && (w != tex.width || h != tex.height)) return fail();
    }
  }
  return t;
}

// Loads a parameter block into the instance through a read-only stream over the caller's bytes.
void load_parameters(RPCapi::Instance* instance, const void* block, int length) {
  if (!block || length < 0) return;
  IStream* stream = ovw::read_only_memory_stream(static_cast<const BYTE*>(block), ULONG(length));
  if (!stream) return;
  instance->loadParameters(stream, 0, -1);
  stream->Release();
}

// The instance's parameters saved into a growing stream, copied into a new block of exactly the size
// the instance announced (null for 0).
void* save_parameters(RPCapi::Instance* instance, int* length) {
  const int size = instance->parameterSize();
  *length = size > 0 ? size : 0;
  if (size <= 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::calloc(1, size_t(size)));
  if (!block) {
    *length = 0;
    return nullptr;
  }
  if (IStream* stream = SHCreateMemStream(nullptr, 0)) {
    instance->saveParameters(stream, 0);
    LARGE_INTEGER zero{};
    ULONG got = 0;
    if (stream->Seek(zero, STREAM_SEEK_SET, nullptr) == S_OK) stream->Read(block, ULONG(size), &got);
    stream->Release();
  }
  return block;
}

// Releases a vendor object when the scope ends.
struct Released {
  RPCapi::BaseObject* object;
  ~Released() {
    if (object) object->release();
  }
};

}  // namespace

extern "C" {

OV3RPC_EXPORT int ov_RPCGetInfo(const char* file, _OV3_RPCINFO* info) {
  Guard g(ov3rpc::bridge_lock());
  if (!info) return 0;
  std::memset(info, 0, sizeof *info);
  if (!file) return 0;
  info->file_version = GetFileVersion(file);
  if (info->file_version > 4) return ov3rpc::open_instance(file) ? 1 : 0;
  info->width = GetObjectWidth(file);
  info->height = GetObjectHeight(file);
  info->image_count = GetNumImages(file, 0);
  info->frame_count = GetNumFrames(file);
  info->pivot_offset = -GetPivotOffset(file) / 100.0;
  GetObjectName(info->name, file);
  info->name[sizeof info->name - 1] = 0;
  return 1;
}

OV3RPC_EXPORT uint8_t* ov_RPCGetImage(const char* file, int selector, int image, int frame, int* width, int* height) {
  Guard g(ov3rpc::bridge_lock());
  if (!file || !width || !height) return nullptr;
  const int w = GetImageWidth(file, 0, 1), h = GetImageHeight(file, 0, 1);
  *width = w;
  *height = h;
  const int size = GetImageDataMemory(nullptr, file, selector, image, frame, 120, w, h, 1, 0, 0, w - 1, h - 1, 1, 1);
  if (size < 0 || !picture_fits(size, w, h, 4)) return nullptr;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!buffer) return nullptr;
  // A second answer that differs means the file changed in between: the buffer is not what was asked.
  if (GetImageDataMemory(buffer, file, selector, image, frame, 120, w, h, 1, 0, 0, w - 1, h - 1, 1, 1) != size) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

OV3RPC_EXPORT int ov_RPCDestroyImage(uint8_t* image) {
  std::free(image);
  return 1;
}

OV3RPC_EXPORT uint8_t* ov_RPCGetPreviewImage(const char* file, int* width, int* height) {
  Guard g(ov3rpc::bridge_lock());
  if (!file || !width || !height) return nullptr;
  if (GetFileVersion(file) > 4) {
    auto object = ov3rpc::open_instance(file);
    if (!object) return nullptr;
    RPCapi::Image* preview = object->instance()->previewImage();
    if (!preview) return nullptr;
    Released r{preview};
    return channel_pixels(preview, 0, 3, width, height);
  }
  int w = 0, h = 0;
  GetPreviewResolution(file, &w, &h);
  *width = w;
  *height = h;
  const int size = GetPreviewData(nullptr, file);
  if (size == 0 || !picture_fits(size, w, h, 3)) return nullptr;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
  if (!buffer) return nullptr;
  if (GetPreviewData(buffer, file) != size) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

OV3RPC_EXPORT int ov_RPCDestroyPreviewImage(uint8_t* image) {
  std::free(image);
  return 1;
}

OV3RPC_EXPORT _OV3_RPCPREVIEWMESH* ov_RPCGetPreviewMesh(const char* file) {
  Guard g(ov3rpc::bridge_lock());
  if (!file) return nullptr;
  if (GetFileVersion(file) > 4) {
    auto object = ov3rpc::open_instance(file);
    if (!object) return nullptr;
    RPCapi::Mesh* mesh = object->instance()->previewMesh();
    if (!mesh) return nullptr;
    Released r{mesh};
    return convert_mesh(mesh);
  }
  const int nv = GetMeshVerts(nullptr, file);
  if (nv <= 0 || nv > kMaxMeshEntries) return nullptr;
  auto* out = static_cast<_OV3_RPCPREVIEWMESH*>(std::calloc(1, sizeof(_OV3_RPCPREVIEWMESH)));
  if (!out) return nullptr;
  out->max_height = GetMeshMaxZ(file);
  out->vertices = static_cast<double*>(std::calloc(size_t(nv), 24));
  const int nf = GetMeshFaces(nullptr, file);
  if (!out->vertices || nf < 0 || nf > kMaxMeshEntries) {
    free_mesh(out);
    return nullptr;
  }
  out->vertex_count = nv;
  GetMeshVerts(out->vertices, file);
  out->faces = static_cast<int32_t*>(std::calloc(size_t(nf) + 1, 24));
  if (!out->faces) {
    free_mesh(out);
    return nullptr;
  }
  out->face_count = nf;
  GetMeshFaces(out->faces, file);
  return out;
}

OV3RPC_EXPORT int ov_RPCDestroyPreviewMesh(_OV3_RPCPREVIEWMESH* mesh) {
  free_mesh(mesh);
  return 1;
}

OV3RPC_EXPORT int ov_RPCGetRenderMesh(const char* file, const double* eye, _OV3_RPCPREVIEWMESH** meshOut,
                                      _OV3_RPCTEXTURES** texturesOut, const void* parameters, int parameterLength,
                                      int frame) {
  Guard g(ov3rpc::bridge_lock());
  auto object = ov3rpc::open_instance(file);
  if (!object) return 0;
  RPCapi::Instance* instance = object->instance();
  object->setFrame(frame);
  load_parameters(instance, parameters, parameterLength);
  auto* vector = static_cast<RPCapi::Vector*>(object->client()->api()->create(RPCapi::kVector));
  if (!vector) return 0;
  Released rv{vector};
  if (eye) {
    vector->x = eye[0];
    vector->y = eye[1];
    vector->z = eye[2];
  }
  _OV3_RPCPREVIEWMESH* mesh = nullptr;
  if (meshOut) {
    RPCapi::Mesh* vendorMesh = instance->renderMesh(0, vector);
    if (!vendorMesh) return 0;
    Released rm{vendorMesh};
    mesh = convert_mesh(vendorMesh);
    if (!mesh) return 0;
  }
  if (texturesOut) {
    _OV3_RPCTEXTURES* textures = convert_textures(instance, vector);
    if (!textures) {  // a failed request stores nothing
      free_mesh(mesh);
      return 0;
    }
    *texturesOut = textures;
  }
  if (meshOut) *meshOut = mesh;
  return 1;
}

OV3RPC_EXPORT int ov_RPCDestroyRenderMesh(_OV3_RPCPREVIEWMESH* mesh, _OV3_RPCTEXTURES* textures) {
  free_mesh(mesh);
  free_textures(textures);
  return 1;
}

OV3RPC_EXPORT int ov_RPCGetFileVersion(const char* file) {
  Guard g(ov3rpc::bridge_lock());
  return file ? GetFileVersion(file) : 0;
}

OV3RPC_EXPORT int ov_RPC3Edit(HWND parent, int, const char* file, double unitsPerInch, const void* parameters,
                              int parameterLength, void** newParameters, int* newLength) {
  Guard g(ov3rpc::bridge_lock());
  auto object = ov3rpc::open_instance(file);
  if (!object) return 0;
  load_parameters(object->instance(), parameters, parameterLength);
  const INT_PTR result = object->edit(unitsPerInch, parent);
  // The block goes out whatever the dialog answered: a cancelled edit still reports the current set.
  if (newParameters) {
    int length = 0;
    *newParameters = save_parameters(object->instance(), &length);
    if (newLength) *newLength = length;
  }
  return int(result);
}

OV3RPC_EXPORT int ov_RPC3FreeGoo(void* parameters) {
  std::free(parameters);
  return 1;
}

}  // extern "C"
