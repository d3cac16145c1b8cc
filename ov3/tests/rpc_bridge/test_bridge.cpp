// A content bridge for the core's tests: the twelve exports with fixed behaviour chosen by the file
// name, so that the core's loader, lock and wrappers are exercised through the real dynamic loader.
// Built a second time without "ov_RPC3FreeGoo" (OV_TEST_BRIDGE_NO_FREE_GOO) to stand for an
// incomplete bridge. Extra "test_bridge_*" exports let the tests look inside.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ov3/rpc_content.h"

#define BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> g_in_flight{0};
std::atomic<int> g_max_in_flight{0};
std::atomic<int> g_outstanding{0};  // blocks and records handed out and not yet given back
std::atomic<int> g_render_calls{0};
std::atomic<int> g_calls{0};
char g_last_file[512];

// Counts the requests running at once; each one lingers a little so that overlapping callers would
// really overlap.
struct InFlight {
  InFlight() {
    ++g_calls;
    const int now = ++g_in_flight;
    int seen = g_max_in_flight.load();
    while (now > seen && !g_max_in_flight.compare_exchange_weak(seen, now)) {
    }
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
  }
  ~InFlight() { --g_in_flight; }
};

bool has(const char* file, const char* part) { return std::strstr(file, part) != nullptr; }

void remember(const char* file) {
  std::strncpy(g_last_file, file, sizeof g_last_file - 1);
  g_last_file[sizeof g_last_file - 1] = 0;
}

template <class T>
T* handed_out(size_t count) {
  ++g_outstanding;
  return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}
void given_back(void* p) {
  if (!p) return;
  --g_outstanding;
  std::free(p);
}

}  // namespace

BRIDGE_EXPORT int ov_RPCGetInfo(const char* file, int32_t* info) {
  InFlight f;
  remember(file);
  std::memset(info, 0, OV3_RPC_INFO_WORDS * 4);
  if (has(file, "v5")) {
    info[OV3_RPC_INFO_VERSION] = 5;
    return 1;
  }
  const double width = 36.0, height = 72.0, pivot = -2.5;
  std::memcpy(info + OV3_RPC_INFO_WIDTH, &width, 8);
  std::memcpy(info + OV3_RPC_INFO_HEIGHT, &height, 8);
  std::memcpy(info + OV3_RPC_INFO_PIVOT, &pivot, 8);
  info[OV3_RPC_INFO_VIEWS] = 8;
  info[OV3_RPC_INFO_FRAMES] = 5;
  std::strcpy(reinterpret_cast<char*>(info + OV3_RPC_INFO_NAME), "Walker");
  info[OV3_RPC_INFO_VERSION] = 4;
  return 1;
}

// "halves": 2 x 4, bottom row first as the bridge hands pictures: its first two rows blue, its last
// two red; the first row's alphas are 14 and 15.
// Any other file: 2 x 2 saying which image, frame and selector it is (red, green, blue).
BRIDGE_EXPORT BYTE* ov_RPCGetImage(const char* file, int selector, int image, int frame, int* width, int* height) {
  InFlight f;
  remember(file);
  if (has(file, "missing")) return nullptr;
  if (has(file, "halves")) {
    *width = 2;
    *height = 4;
    BYTE* p = handed_out<BYTE>(2 * 4 * 4);
    for (int i = 0; i < 8; ++i) {
      const bool red = i >= 4;
      p[4 * i] = red ? 255 : 0;
      p[4 * i + 2] = red ? 0 : 255;
      p[4 * i + 3] = 255;
    }
    p[4 * 0 + 3] = 14;
    p[4 * 1 + 3] = 15;
    return p;
  }
  *width = *height = 2;
  BYTE* p = handed_out<BYTE>(16);
  for (int i = 0; i < 4; ++i) {
    p[4 * i] = static_cast<BYTE>(image);
    p[4 * i + 1] = static_cast<BYTE>(frame);
    p[4 * i + 2] = static_cast<BYTE>(selector);
    p[4 * i + 3] = 255;
  }
  return p;
}

BRIDGE_EXPORT int ov_RPCDestroyImage(BYTE* pixels) {
  InFlight f;
  given_back(pixels);
  return 1;
}

// 2 x 3 of 3 bytes: row r holds (r, r, r) in both pixels.
BRIDGE_EXPORT BYTE* ov_RPCGetPreviewImage(const char* file, int* width, int* height) {
  InFlight f;
  remember(file);
  *width = 2;
  *height = 3;
  BYTE* p = handed_out<BYTE>(18);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 6; ++i) p[6 * r + i] = static_cast<BYTE>(r);
  return p;
}

BRIDGE_EXPORT int ov_RPCDestroyPreviewImage(BYTE* pixels) {
  InFlight f;
  given_back(pixels);
  return 1;
}

// One triangle (1, 2, 4), (3, 5, 4), (0, 0, 0); "inch" marks it as in inches, "flat" has height 0.
BRIDGE_EXPORT _OV3_RPCPREVIEWMESH* ov_RPCGetPreviewMesh(const char* file) {
  InFlight f;
  remember(file);
  auto* m = handed_out<_OV3_RPCPREVIEWMESH>(1);
  m->vertex_count = 3;
  m->face_count = 1;
  m->vertices = static_cast<double*>(std::calloc(9, sizeof(double)));
  const double v[9] = {1, 2, 4, 3, 5, 4, 0, 0, 0};
  std::memcpy(m->vertices, v, sizeof v);
  m->faces = static_cast<int*>(std::calloc(6, sizeof(int)));
  m->faces[1] = 1;
  m->faces[2] = 2;
  m->max_height = has(file, "flat") ? 0.0 : 2.0;
  m->flags = has(file, "inch") ? 1 : 0;
  return m;
}

BRIDGE_EXPORT int ov_RPCDestroyPreviewMesh(_OV3_RPCPREVIEWMESH* m) {
  InFlight f;
  if (!m) return 1;
  std::free(m->vertices);
  std::free(m->faces);
  given_back(m);
  return 1;
}

// Textures: "none" gives a record without textures. Otherwise texture 0 is 2 x 2 red with opacity
// 14, 15, 200, 255 and texture 1 is 1 x 1 without opacity whose green byte counts the requests;
// uv face 0 shows texture 1 over (0, 1, 2), face 1 texture 0 over (0, 2, 3) of the unit square.
BRIDGE_EXPORT int ov_RPCGetRenderMesh(const char* file, const double* eye, _OV3_RPCPREVIEWMESH** mesh,
                                      _OV3_RPCTEXTURES** textures, const void*, int, int) {
  InFlight f;
  remember(file);
  (void)eye;
  const int call = ++g_render_calls;
  if (mesh) *mesh = nullptr;
  if (textures) {
    auto* t = handed_out<_OV3_RPCTEXTURES>(1);
    *textures = t;
    if (has(file, "none")) return 1;
    t->uv_vertex_count = 4;
    t->uv_vertices = static_cast<double*>(std::calloc(8, sizeof(double)));
    const double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::memcpy(t->uv_vertices, uv, sizeof uv);
    t->uv_face_count = 2;
    t->uv_faces = static_cast<int*>(std::calloc(8, sizeof(int)));
    const int faces[8] = {1, 0, 1, 2, 0, 0, 2, 3};
    std::memcpy(t->uv_faces, faces, sizeof faces);
    t->texture_count = 2;
    t->textures = static_cast<_OV3_RPCTEXTURE*>(std::calloc(2, sizeof(_OV3_RPCTEXTURE)));
    t->textures[0].width = t->textures[0].height = 2;
    t->textures[0].colour = static_cast<BYTE*>(std::calloc(12, 1));
    for (int i = 0; i < 4; ++i) t->textures[0].colour[3 * i] = 255;
    t->textures[0].opacity = static_cast<BYTE*>(std::calloc(4, 1));
    const BYTE opacity[4] = {14, 15, 200, 255};
    std::memcpy(t->textures[0].opacity, opacity, 4);
    t->textures[1].width = t->textures[1].height = 1;
    t->textures[1].colour = static_cast<BYTE*>(std::calloc(3, 1));
    t->textures[1].colour[1] = static_cast<BYTE>(call);
  }
  return 1;
}

BRIDGE_EXPORT int ov_RPCDestroyRenderMesh(_OV3_RPCPREVIEWMESH* mesh, _OV3_RPCTEXTURES* t) {
  InFlight f;
  if (mesh) given_back(mesh);
  if (t) {
    for (int i = 0; i < t->texture_count; ++i) {
      std::free(t->textures[i].colour);
      std::free(t->textures[i].opacity);
    }
    std::free(t->textures);
    std::free(t->uv_vertices);
    std::free(t->uv_faces);
    given_back(t);
  }
  return 1;
}

BRIDGE_EXPORT int ov_RPCGetFileVersion(const char* file) {
  InFlight f;
  remember(file);
  return has(file, "v5") ? 5 : 4;
}

// The editor: "cancel" answers 0, anything else 1 with the block's first byte raised by one; either
// way a new block of the current parameters is handed out when one is asked for.
BRIDGE_EXPORT int ov_RPC3Edit(void*, int, const char* file, double, const void* block, int length, void** new_block,
                              int* new_length) {
  InFlight f;
  remember(file);
  const int result = has(file, "cancel") ? 0 : 1;
  if (new_block) {
    BYTE* out = handed_out<BYTE>(length > 0 ? length : 1);
    if (block && length > 0) std::memcpy(out, block, length);
    if (result == 1 && length > 0) ++out[0];
    *new_block = out;
    if (new_length) *new_length = length;
  }
  return result;
}

#ifndef OV_TEST_BRIDGE_NO_FREE_GOO
BRIDGE_EXPORT int ov_RPC3FreeGoo(void* block) {
  InFlight f;
  given_back(block);
  return 1;
}
#endif

BRIDGE_EXPORT int test_bridge_outstanding() { return g_outstanding.load(); }
BRIDGE_EXPORT int test_bridge_max_in_flight() { return g_max_in_flight.load(); }
BRIDGE_EXPORT int test_bridge_calls() { return g_calls.load(); }
BRIDGE_EXPORT const char* test_bridge_last_file() { return g_last_file; }
