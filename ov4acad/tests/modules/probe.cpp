// A module loaded beside the render host in the headless CAD host: its AutoLISP functions call the
// render host's exports and answer what they see, so that a script can follow the render host's
// documents from the command line. Render documents are answered as numbers, 1 for the first one
// seen, 0 for none.
//
//   (ovp_docs)        the render document of each open drawing, in the order the drawings opened
//   (ovp_init N)      init_current_doc's answer
//   (ovp_enter N)     enter_ov, then the current render document, then leave_ov
//   (ovp_choose D)    makes render document D current (acad_set_ac_main_doc)
//   (ovp_activate I)  makes open drawing I (from 0) the current drawing
//   (ovp_version)     (major minor build) of the loaded render host's file
//   (ovp_proxies)     the application of every proxy entity left in the current drawing
//   (ovp_block F H K) opens drawing file F (a host path; the loaded modules' classes known), answers the bytes
//                     the render host finds under key K of the entity with handle H, and closes it
//   (ovp_job J)       the first task of the current drawing's batch job J as the render host reads it:
//                     (kind p1 .. p8), nil when the job is not stored or has no task
// N is not used: it tells the calls of a script apart in its transcript.
// The module also registers an entity class filed under the render host's application "Orvista"
// (as its panorama entity is), so that such a class can be known before the render host loads.
#include "aced.h"
#include "dbmain.h"

#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/resources.h>
#include <win32/text.h>

#include <algorithm>
#include <cstdint>
#include <vector>

struct _OV3_DOCUMENT;

namespace {

enum { kDocs = 1, kInit, kEnter, kChoose, kActivate, kVersion, kProxies, kBlock, kJob };

std::vector<_OV3_DOCUMENT*> g_seen;

class OvPanStandIn : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OvPanStandIn);
};
ACRX_DXF_DEFINE_MEMBERS(OvPanStandIn, AcDbEntity, 29, 6, 0, OVPANSTANDIN, Orvista)

int number_of(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  for (size_t i = 0; i < g_seen.size(); ++i)
    if (g_seen[i] == doc) return int(i) + 1;
  g_seen.push_back(doc);
  return int(g_seen.size());
}

HMODULE host() { return GetModuleHandleA("ov4_r18.arx"); }

template <typename Fn>
Fn export_of(const char* name) {
  HMODULE m = host();
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

int int_arg() {
  resbuf* a = acedGetArgs();
  return a && a->restype == RTSHORT ? a->resval.rint : -1;
}

void ret_ints(const std::vector<int>& v) {
  if (v.empty()) {
    acedRetNil();
    return;
  }
  resbuf head{};
  resbuf* tail = &head;
  for (int x : v) {
    tail = tail->rbnext = acutNewRb(RTSHORT);
    tail->resval.rint = short(x);
  }
  acedRetList(head.rbnext);
  acutRelRb(head.rbnext);
}

void answer() {
  using DocOf = _OV3_DOCUMENT* (*)(intptr_t);
  using Doc = _OV3_DOCUMENT* (*)();
  using Int = int (*)();
  using Choose = int (*)(_OV3_DOCUMENT*);
  switch (acedGetFunCode()) {
    case kDocs: {
      auto doc_of = export_of<DocOf>("get_document_from_list");
      std::vector<int> v;
      for (AcApDocument* d : acDocManagerPtr()->documents())
        v.push_back(doc_of ? number_of(doc_of(reinterpret_cast<intptr_t>(d))) : -1);
      ret_ints(v);
      return;
    }
    case kInit: {
      auto init = export_of<Int>("init_current_doc");
      acedRetInt(init ? init() : -1);
      return;
    }
    case kEnter: {
      auto enter = export_of<Int>("enter_ov");
      auto leave = export_of<Int>("leave_ov");
      auto current = export_of<Doc>("host_get_current_doc");
      if (!enter || !leave || !current) {
        acedRetInt(-1);
        return;
      }
      enter();
      const int n = number_of(current());
      leave();
      acedRetInt(n);
      return;
    }
    case kChoose: {
      auto choose = export_of<Choose>("acad_set_ac_main_doc");
      const int n = int_arg();
      acedRetInt(choose && n >= 1 && size_t(n) <= g_seen.size() ? choose(g_seen[n - 1]) : -1);
      return;
    }
    case kActivate: {
      const std::vector<AcApDocument*> docs = acDocManagerPtr()->documents();
      const int i = int_arg();
      acedRetInt(i >= 0 && size_t(i) < docs.size() && acDocManagerPtr()->activateDocument(docs[i]) == Acad::eOk ? i : -1);
      return;
    }
    case kVersion: {
      char path[1024] = "";
      DWORD handle = 0, size = host() ? GetModuleFileNameA(host(), path, sizeof path) : 0;
      size = size ? GetFileVersionInfoSizeA(path, &handle) : 0;
      std::vector<uint8_t> block(size);
      VS_FIXEDFILEINFO* info = nullptr;
      UINT len = 0;
      if (!size || !GetFileVersionInfoA(path, handle, size, block.data()) ||
          !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info) {
        acedRetNil();
        return;
      }
      ret_ints({int(info->dwFileVersionMS >> 16), int(info->dwFileVersionMS & 0xFFFF), int(info->dwFileVersionLS >> 16)});
      return;
    }
    case kProxies: {
      resbuf* filter = acutBuildList(RTDXF0, u"ACAD_PROXY_ENTITY", RTNONE);
      ads_name ss;
      resbuf head{};
      resbuf* tail = &head;
      if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
        int32_t n = 0;
        acedSSLength(ss, &n);
        for (int32_t i = 0; i < n; ++i) {
          ads_name e;
          AcDbObjectId id;
          AcDbEntity* ent = nullptr;
          if (acedSSName(ss, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
              acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk)
            continue;
          AcDbProxyEntity* proxy = AcDbProxyEntity::cast(ent);
          tail = tail->rbnext = acutNewRb(RTSTR);
          tail->resval.rstring = acutNewString(proxy ? proxy->applicationDescription() : u"?");
          ent->close();
        }
        acedSSFree(ss);
      }
      acutRelRb(filter);
      if (head.rbnext) acedRetList(head.rbnext);
      else acedRetNil();
      acutRelRb(head.rbnext);
      return;
    }
    case kBlock: {
      const WCHAR* text[3] = {nullptr, nullptr, nullptr};
      int n = 0;
      for (const resbuf* a = acedGetArgs(); a && n < 3; a = a->rbnext)
        if (a->restype == RTSTR) text[n++] = a->resval.rstring;
      using Read = int32_t (*)(const ads_name, const WCHAR*, void*);
      auto read = export_of<Read>("ac_read_binary_data_from_entity");
      AcApDocument* typed_in = curDoc();
      if (n < 3 || !read || acDocManagerPtr()->appContextOpenDocument(ovw_windows_path(utf16_to_utf8(text[0])).c_str()) != Acad::eOk) {
        acedRetNil();
        return;
      }
      AcApDocument* opened = curDoc();
      std::vector<int> bytes;
      ads_name e;
      if (acdbHandEnt(text[1], e) == RTNORM) {
        std::vector<uint8_t> block(size_t(std::max(read(e, text[2], nullptr), 0)));
        if (!block.empty()) read(e, text[2], block.data());
        bytes.assign(block.begin(), block.end());
      }
      acDocManagerPtr()->closeDocument(opened);
      acDocManagerPtr()->activateDocument(typed_in);
      ret_ints(bytes);
      return;
    }
    case kJob: {
      // The job record as the render host lays it out: next, name, first task; a task: next,
      // previous, kind, text, p1 .. p8.
      struct Task {
        Task* next;
        Task* previous;
        int32_t kind;
        WCHAR text[512];
        int32_t p[8];
      };
      struct Job {
        Job* next;
        WCHAR name[256];
        Task* first;
      } job{};
      const resbuf* a = acedGetArgs();
      using Read = int (*)(Job*);
      using Free = void (*)(Job*);
      auto read = export_of<Read>("ac_read_job");
      auto release = export_of<Free>("ac_free_tasks");
      if (!a || a->restype != RTSTR || !read || !release) {
        acedRetNil();
        return;
      }
      lstrcpynW(job.name, a->resval.rstring, 256);
      std::vector<int> v;
      if (read(&job) && job.first) {
        v.push_back(job.first->kind);
        for (int p : job.first->p) v.push_back(p);
      }
      release(&job);
      ret_ints(v);
      return;
    }
    default: acedRetNil();
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      OvPanStandIn::rxInit();
      acrxBuildClassHierarchy();
      break;
    case AcRx::kUnloadAppMsg: deleteAcRxClass(OvPanStandIn::desc()); break;
    case AcRx::kLoadDwgMsg: {
      const struct {
        const char16_t* name;
        int code;
      } fns[] = {{u"ovp_docs", kDocs},         {u"ovp_init", kInit},       {u"ovp_enter", kEnter},
                 {u"ovp_choose", kChoose},     {u"ovp_activate", kActivate}, {u"ovp_version", kVersion},
                 {u"ovp_proxies", kProxies},   {u"ovp_block", kBlock},       {u"ovp_job", kJob}};
      for (const auto& f : fns) acedDefun(f.name, f.code);
      break;
    }
    case AcRx::kInvkSubrMsg: answer(); break;
    default: break;
  }
  return AcRx::kRetOK;
}
