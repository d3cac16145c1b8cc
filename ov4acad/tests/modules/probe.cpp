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
//                     (kind p1 .. p8); T when the job is stored without a task, nil when it is not stored
//   (ovp_newjob J)    ac_create_job's answer for the name J
//   (ovp_putjob J [KIND TEXT P1 .. P8]) ac_write_job of job J holding that one task (none without it)
//   (ovp_codes '(NAME ..)) for each name the function code the current drawing defines it with, found by
//                     taking its definitions away (acedUndef): -1 when it has none, -2 for more than one
//   (ovp_clipboard [T]) puts the text T on the clipboard when given; answers the clipboard's formats
//                     among text (13) and enhanced metafile (14)
//   (ovp_api NAME)    ovacad_api_dispatch of NAME on a record of 0xAB bytes: (answer major minor build)
//                     for get_version, (answer "hex of the 1440 bytes") for the panorama defaults,
//                     else (answer)
//   (ovp_xdata F [M L]) get_object_xdata_W with flags F (and the named material M of library L), built
//                     with this module's list builder: the chain as group value ..., a run of 1004
//                     chunks as 1004 count text
//   (ovp_scale U S)   ovacad_api_set_scale(U, S)
//   (ovp_info K)      the value of key K as it stands on the settings block "OV3_INFO", nil when absent
//   (ovp_reload [C])  the current render document's reload marks (geometry 4, lights 0x40), taken off
//                     it when C is given; -1 without a current render document
//   (ovp_ui '(STEP ..)) queues what the person does in the dialogs to come, each STEP one of
//                     ("click" ID), ("select" ID ROW ..) (exactly those rows of list view ID selected),
//                     ("rows" ID) (the rows of list view ID noted, each its cells joined by "|"),
//                     ("answer" N) (the next message box answered N), ("tree" ID I) (root item I of
//                     tree view ID chosen) and ("drag" LIST TREE I ROW ..) (exactly those rows of list
//                     view LIST selected and dragged with the left button from the last of them onto
//                     root item I of tree view TREE); T
//   (ovp_ui_seen)     the rows each "rows" step noted, a list per step
//   (ovp_msgboxes)    the text of every message box shown so far
// The command OVP_NUDGE (transparent) moves the last entity's first point by 1 along y.
// N is not used: it tells the calls of a script apart in its transcript.
// The module also registers an entity class filed under the render host's application "Orvista"
// (as its panorama entity is), so that such a class can be known before the render host loads.
#include "acdbads.h"
#include "aced.h"
#include "dbmain.h"
#include "ov3/document.h"

#include <win32/clipboard.h>
#include <win32/commctrl.h>
#include <win32/heap.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/resources.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum { kDocs = 1, kInit, kEnter, kChoose, kActivate, kVersion, kProxies, kBlock, kJob, kApi, kXdata, kScale, kInfo, kNewJob, kPutJob, kClipboard, kCodes, kReload, kUi, kUiSeen, kMsgBoxes };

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

// The job record as the render host lays it out: next, name, first task; a task: next, previous,
// kind, text, p1 .. p8.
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
};

int int_of(const resbuf* a) { return a->restype == RTLONG ? int(a->resval.rlong) : a->resval.rint; }
bool is_int(const resbuf* a) { return a && (a->restype == RTSHORT || a->restype == RTLONG); }

void new_job() {
  const resbuf* a = acedGetArgs();
  using Create = int (*)(const WCHAR*);
  auto create = export_of<Create>("ac_create_job");
  if (!a || a->restype != RTSTR || !create) return acedRetNil(), void();
  acedRetInt(create(a->resval.rstring));
}

void put_job() {
  const resbuf* a = acedGetArgs();
  using Write = int (*)(const Job*);
  auto write = export_of<Write>("ac_write_job");
  if (!a || a->restype != RTSTR || !write) return acedRetNil(), void();
  Job job{};
  Task task{};
  lstrcpynW(job.name, a->resval.rstring, 256);
  a = a->rbnext;
  if (is_int(a) && a->rbnext && a->rbnext->restype == RTSTR) {
    task.kind = int_of(a);
    lstrcpynW(task.text, a->rbnext->resval.rstring, 512);
    a = a->rbnext->rbnext;
    for (int i = 0; i < 8 && is_int(a); ++i, a = a->rbnext) task.p[i] = int_of(a);
    job.first = &task;
  }
  acedRetInt(write(&job));
}

void clipboard() {
  const resbuf* a = acedGetArgs();
  if (a && a->restype == RTSTR && OpenClipboard(nullptr)) {
    EmptyClipboard();
    const size_t bytes = (size_t(lstrlenW(a->resval.rstring)) + 1) * sizeof(WCHAR);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(h), a->resval.rstring, bytes);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  }
  std::vector<int> formats;
  for (UINT f : {UINT(CF_UNICODETEXT), UINT(CF_ENHMETAFILE)})
    if (IsClipboardFormatAvailable(f)) formats.push_back(int(f));
  ret_ints(formats);
}

void codes() {
  std::vector<int> found;
  for (const resbuf* a = acedGetArgs(); a; a = a->rbnext) {
    if (a->restype != RTSTR) continue;
    int code = -1;
    for (int c = 1; c < 1000; ++c)
      while (acedUndef(a->resval.rstring, c) == RTNORM) code = code == -1 ? c : -2;
    found.push_back(code);
  }
  ret_ints(found);
}

// The list builder and the other resbuf operations of this module, as an outside caller hands them.
struct RbOps {
  resbuf* (*build_list)(int type, ...);
  resbuf* (*new_rb)(int type);
  int (*release)(resbuf* chain);
  void* (*alloc)(size_t bytes);
};
const RbOps kOps = {acutBuildList, acutNewRb, acutRelRb, acad_malloc};

using Dispatch = int (*)(intptr_t, const char*, void*);

// Appends one item of the value's kind to the list being built.
resbuf*& put(resbuf*& tail, int type) { return tail = tail->rbnext = acutNewRb(type); }
void put_int(resbuf*& tail, int v) { put(tail, RTSHORT)->resval.rint = short(v); }
void put_text(resbuf*& tail, const std::u16string& s) { put(tail, RTSTR)->resval.rstring = acutNewString(s.c_str()); }

void answer_list(resbuf& head) {
  if (head.rbnext) acedRetList(head.rbnext);
  else acedRetNil();
  acutRelRb(head.rbnext);
}

void api() {
  const resbuf* a = acedGetArgs();
  auto dispatch = export_of<Dispatch>("ovacad_api_dispatch");
  if (!a || a->restype != RTSTR || !dispatch) return acedRetNil(), void();
  const std::string name = utf16_to_utf8(a->resval.rstring);
  std::vector<uint8_t> record(4096, 0xAB);
  resbuf head{};
  resbuf* tail = &head;
  put_int(tail, dispatch(intptr_t(&kOps), name.c_str(), record.data()));
  int32_t v[4];
  std::memcpy(v, record.data(), sizeof v);
  if (name == "get_version") {
    for (int i = 1; i < 4; ++i) put_int(tail, v[i]);
  } else if (name == "get_spherical_panorama_defaults") {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    for (int i = 0; i < 1440; ++i) hex += {kDigits[record[i] >> 4], kDigits[record[i] & 15]};
    put_text(tail, hex);
  }
  answer_list(head);
}

void xdata() {
  struct Record {
    int32_t flags;
    resbuf* result;
    int32_t assignment;
    WCHAR material[1024];
    WCHAR library[256];
    int32_t mapping_type;
    double mapping_z_axis[3], mapping_rotation, mapping_offset[3], mapping_scale[3];
  } w{};
  const resbuf* a = acedGetArgs();
  auto dispatch = export_of<Dispatch>("ovacad_api_dispatch");
  if (!a || a->restype != RTSHORT || !dispatch) return acedRetNil(), void();
  w.flags = a->resval.rint;
  if (a->rbnext && a->rbnext->restype == RTSTR && a->rbnext->rbnext && a->rbnext->rbnext->restype == RTSTR) {
    w.assignment = 3;
    lstrcpynW(w.material, a->rbnext->resval.rstring, 1024);
    lstrcpynW(w.library, a->rbnext->rbnext->resval.rstring, 256);
  }
  resbuf head{};
  resbuf* tail = &head;
  const int result = dispatch(intptr_t(&kOps), "get_object_xdata_W", &w);
  for (const resbuf* r = result == 1 ? w.result : nullptr; r; r = r->rbnext) {
    put_int(tail, r->restype);
    if (r->restype == 1070) {
      put_int(tail, r->resval.rint);
    } else if (r->restype == 1040) {
      put(tail, RTREAL)->resval.rreal = r->resval.rreal;
    } else if (r->restype >= 1010 && r->restype <= 1013) {
      std::memcpy(put(tail, RT3DPOINT)->resval.rpoint, r->resval.rpoint, sizeof r->resval.rpoint);
    } else if (r->restype == 1004) {
      // The run of chunks holds the text's UTF-16 units, each chunk whole units (a full one ends
      // in an odd zero byte).
      std::string bytes;
      int chunks = 0;
      for (;; r = r->rbnext) {
        bytes.append(r->resval.rbinary.buf, size_t(r->resval.rbinary.clen / 2 * 2));
        ++chunks;
        if (!r->rbnext || r->rbnext->restype != 1004) break;
      }
      std::u16string text(bytes.size() / 2, u'\0');
      std::memcpy(text.data(), bytes.data(), text.size() * 2);
      while (!text.empty() && text.back() == 0) text.pop_back();
      put_int(tail, chunks);
      put_text(tail, text);
    } else {
      put_text(tail, r->resval.rstring ? r->resval.rstring : u"");
    }
  }
  acutRelRb(w.result);
  answer_list(head);
}

void scale() {
  const resbuf* a = acedGetArgs();
  using Scale = int (*)(int32_t, double);
  auto set_scale = export_of<Scale>("ovacad_api_set_scale");
  if (!a || a->restype != RTSHORT || !a->rbnext || a->rbnext->restype != RTREAL || !set_scale) return acedRetNil(), void();
  acedRetInt(set_scale(a->resval.rint, a->rbnext->resval.rreal));
}

// Keyed values stand as (1070 key, value) pairs after the application's name; a text is a group
// (1002 "{", 1070 key, chunks, 1002 "}").
void info() {
  const int key = int_arg();
  ads_name rec;
  resbuf* app = acutBuildList(RTSTR, u"Orvista3", RTNONE);
  resbuf* data = acdbTblObjName(u"BLOCK", u"OV3_INFO", rec) == RTNORM ? acdbEntGetX(rec, app) : nullptr;
  acutRelRb(app);
  const resbuf* r = data;
  while (r && r->restype != 1001) r = r->rbnext;
  r = r ? r->rbnext : nullptr;
  bool found = false;
  while (r && r->rbnext && !found) {
    if (r->restype == 1002) {
      for (int depth = 0; r; r = r->rbnext) {
        if (r->restype == 1002) depth += r->resval.rstring[0] == u'{' ? 1 : -1;
        if (!depth) break;
      }
      if (r) r = r->rbnext;
      continue;
    }
    found = r->restype == 1070 && r->resval.rint == key;
    r = r->rbnext;
    if (!found) r = r->rbnext;
  }
  if (!found) acedRetNil();
  else if (r->restype == 1070) acedRetInt(r->resval.rint);
  else if (r->restype == 1040) acedRetReal(r->resval.rreal);
  else if (r->restype >= 1010 && r->restype <= 1013) acedRetPoint(r->resval.rpoint);
  else acedRetNil();
  acutRelRb(data);
}

// What the "rows" steps of ovp_ui noted, written on the dialogs' thread.
std::vector<std::vector<std::u16string>> g_rows_seen;

std::vector<std::u16string> list_rows(HWND list) {
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string row;
    for (int c = 0; c < 4; ++c) {
      WCHAR t[1024] = {};
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.iSubItem = c;
      item.pszText = t;
      item.cchTextMax = 1024;
      if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && c) break;
      row += (c ? u"|" : u"") + std::u16string(t);
    }
    out.push_back(row);
  }
  return out;
}

struct UiStep {
  std::string kind;
  std::vector<int> n;
};

void select_rows(HWND list, const std::vector<int>& rows) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED;
  for (int row : rows) SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
}

HTREEITEM root_item(HWND tree, int index) {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int i = 0; item && i < index; ++i)
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  return item;
}

POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Queues the steps from one on. A drag is measured on the dialog when its turn comes, and what a
// look queues comes after everything queued before it: the steps after a drag are queued by it.
void queue_steps(std::shared_ptr<const std::vector<UiStep>> steps, size_t from) {
  for (size_t i = from; i < steps->size(); ++i) {
    const UiStep& s = (*steps)[i];
    const int id = s.n[0];
    if (s.kind == "click") {
      ovw::script_click(id);
    } else if (s.kind == "answer") {
      ovw::msgbox_push_answer(id);
    } else if (s.kind == "rows") {
      ovw::script_look([id](HWND d) { g_rows_seen.push_back(list_rows(GetDlgItem(d, id))); });
    } else if (s.kind == "select") {
      const std::vector<int> rows(s.n.begin() + 1, s.n.end());
      ovw::script_look([id, rows](HWND d) { select_rows(GetDlgItem(d, id), rows); });
    } else if (s.kind == "tree" && s.n.size() == 2) {
      const int index = s.n[1];
      ovw::script_look([id, index](HWND d) {
        HWND tree = GetDlgItem(d, id);
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root_item(tree, index)));
      });
    } else if (s.kind == "drag" && s.n.size() >= 4) {
      ovw::script_look([steps, i](HWND d) {
        const std::vector<int>& n = (*steps)[i].n;
        const int list_id = n[0], tree_id = n[1];
        const std::vector<int> rows(n.begin() + 3, n.end());
        HWND list = GetDlgItem(d, list_id), tree = GetDlgItem(d, tree_id);
        select_rows(list, rows);
        RECT row{};
        row.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, WPARAM(rows.back()), reinterpret_cast<LPARAM>(&row));
        RECT item{};
        HTREEITEM target = root_item(tree, n[2]);
        std::memcpy(&item, &target, sizeof target);
        SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item));
        const POINT from = middle(row), to = middle(item);
        ovw::script_pointer_press(ovw::at_control(list_id, from.x, from.y));
        ovw::script_pointer_move(ovw::at_control(list_id, from.x, from.y + 20));
        ovw::script_pointer_move(ovw::at_control(tree_id, to.x, to.y));
        ovw::script_pointer_release(ovw::at_control(tree_id, to.x, to.y));
        queue_steps(steps, i + 1);
      });
      return;
    }
  }
}

void ui() {
  auto steps = std::make_shared<std::vector<UiStep>>();
  for (const resbuf* r = acedGetArgs(); r; r = r->rbnext) {
    if (r->restype != RTLB || !r->rbnext || r->rbnext->restype != RTSTR) continue;
    UiStep step{utf16_to_utf8(r->rbnext->resval.rstring), {}};
    for (r = r->rbnext->rbnext; r && r->restype != RTLE; r = r->rbnext)
      if (is_int(r)) step.n.push_back(int_of(r));
    if (!r || step.n.empty()) break;
    steps->push_back(std::move(step));
  }
  queue_steps(steps, 0);
  acedRetT();
}

void ui_seen() {
  resbuf head{};
  resbuf* tail = &head;
  for (const auto& rows : g_rows_seen) {
    put(tail, RTLB);
    for (const auto& row : rows) put_text(tail, row);
    put(tail, RTLE);
  }
  if (head.rbnext) acedRetList(head.rbnext);
  else acedRetNil();
  acutRelRb(head.rbnext);
}

void msgboxes() {
  resbuf head{};
  resbuf* tail = &head;
  for (const ovw::MsgBoxRecord& box : ovw::msgbox_log()) put_text(tail, box.text);
  if (head.rbnext) acedRetList(head.rbnext);
  else acedRetNil();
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
      Job job{};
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
      const int found = read(&job);
      if (job.first) {
        v.push_back(job.first->kind);
        for (int p : job.first->p) v.push_back(p);
      }
      release(&job);
      if (found && v.empty()) acedRetT();
      else ret_ints(v);
      return;
    }
    case kApi: return api();
    case kXdata: return xdata();
    case kScale: return scale();
    case kInfo: return info();
    case kNewJob: return new_job();
    case kPutJob: return put_job();
    case kClipboard: return clipboard();
    case kCodes: return codes();
    case kUi: return ui();
    case kUiSeen: return ui_seen();
    case kMsgBoxes: return msgboxes();
    case kReload: {
      auto current = export_of<_OV3_DOCUMENT* (*)()>("host_get_current_doc");
      _OV3_DOCUMENT* doc = current ? current() : nullptr;
      if (!doc) {
        acedRetInt(-1);
        return;
      }
      const int marks = doc->flags & (0x4 | 0x40);
      if (acedGetArgs()) doc->flags &= ~(0x4 | 0x40);
      acedRetInt(marks);
      return;
    }
    default: acedRetNil();
  }
}

void nudge() {
  ads_name last;
  if (acdbEntLast(last) != RTNORM) return;
  resbuf* data = acdbEntGet(last);
  for (resbuf* r = data; r; r = r->rbnext)
    if (r->restype == 10) {
      r->resval.rpoint[1] += 1;
      break;
    }
  acdbEntMod(data);
  acutRelRb(data);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      OvPanStandIn::rxInit();
      acrxBuildClassHierarchy();
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup(u"OVP_PROBE");
      deleteAcRxClass(OvPanStandIn::desc());
      break;
    case AcRx::kLoadDwgMsg: {
      const struct {
        const char16_t* name;
        int code;
      } fns[] = {{u"ovp_docs", kDocs},         {u"ovp_init", kInit},       {u"ovp_enter", kEnter},
                 {u"ovp_choose", kChoose},     {u"ovp_activate", kActivate}, {u"ovp_version", kVersion},
                 {u"ovp_proxies", kProxies},   {u"ovp_block", kBlock},       {u"ovp_job", kJob},
                 {u"ovp_api", kApi},           {u"ovp_xdata", kXdata},       {u"ovp_scale", kScale},
                 {u"ovp_info", kInfo},         {u"ovp_newjob", kNewJob},     {u"ovp_putjob", kPutJob},
                 {u"ovp_clipboard", kClipboard}, {u"ovp_codes", kCodes}, {u"ovp_reload", kReload},
                 {u"ovp_ui", kUi}, {u"ovp_ui_seen", kUiSeen}, {u"ovp_msgboxes", kMsgBoxes}};
      for (const auto& f : fns) acedDefun(f.name, f.code);
      // A second drawing finds the command there already.
      if (!acedRegCmds->has(u"OVP_NUDGE"))
        acedRegCmds->addCommand(u"OVP_PROBE", u"OVP_NUDGE", u"OVP_NUDGE", ACRX_CMD::kTRANSPARENT, nudge);
      break;
    }
    case AcRx::kInvkSubrMsg: answer(); break;
    default: break;
  }
  return AcRx::kRetOK;
}
