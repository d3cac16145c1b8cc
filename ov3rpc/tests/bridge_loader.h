/*
 * Gives a test the library's exports as typed function pointers, found at run time, so calls go
 * through the loaded binary; load must return true before a pointer is used, since bind looks
 * names up in the module that load stores.
 */
#pragma once
// The bridge as the rendering core loads it: the staged library by its full path, its twelve exports
// bound by name.
#include <windows.h>

#include <string>

#include "ov3rpc/rpc_bridge.h"

struct BridgeExports {
  HMODULE module = nullptr;
  OV_RPCGETINFO getInfo = nullptr;
  OV_RPCGETIMAGE getImage = nullptr;
  OV_RPCDESTROYIMAGE destroyImage = nullptr;
  OV_RPCGETPREVIEWIMAGE getPreviewImage = nullptr;
  OV_RPCDESTROYPREVIEWIMAGE destroyPreviewImage = nullptr;
  OV_RPCGETPREVIEWMESH getPreviewMesh = nullptr;
  OV_RPCDESTROYPREVIEWMESH destroyPreviewMesh = nullptr;
  OV_RPCGETRENDERMESH getRenderMesh = nullptr;
  OV_RPCDESTROYRENDERMESH destroyRenderMesh = nullptr;
  OV_RPCGETFILEVERSION getFileVersion = nullptr;
  OV_RPC3EDIT edit = nullptr;
  OV_RPC3FREEGOO freeGoo = nullptr;

  // Loads <hostFolder>/ov3rpc.dll; false unless every export is found.
  bool load(const std::string& hostFolder) {
    module = LoadLibraryW(ovw_windows_path(hostFolder + "/ov3rpc.dll").c_str());
    if (!module) return false;
    // The chain stops at the first name not found, so on a fresh struct that pointer and those
    // after it stay null.
    return bind(getInfo, "ov_RPCGetInfo") && bind(getImage, "ov_RPCGetImage") &&
           bind(destroyImage, "ov_RPCDestroyImage") && bind(getPreviewImage, "ov_RPCGetPreviewImage") &&
           bind(destroyPreviewImage, "ov_RPCDestroyPreviewImage") && bind(getPreviewMesh, "ov_RPCGetPreviewMesh") &&
           bind(destroyPreviewMesh, "ov_RPCDestroyPreviewMesh") && bind(getRenderMesh, "ov_RPCGetRenderMesh") &&
           bind(destroyRenderMesh, "ov_RPCDestroyRenderMesh") && bind(getFileVersion, "ov_RPCGetFileVersion") &&
           bind(edit, "ov_RPC3Edit") && bind(freeGoo, "ov_RPC3FreeGoo");
  }

 private:
  template <typename F>
  bool bind(F& f, const char* name) {
    // GetProcAddress returns one generic function type, and the cast checks nothing: each field's
    // type must match its export's real signature and calling convention.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return f != nullptr;
  }
};
