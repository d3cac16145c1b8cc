#pragma once
// Helpers of the CAD stand-in's tests: running ezdxf, temporary files, summaries of entity lists in
// the form the ezdxf summary script prints.
#include "acdbads.h"
#include "dbmain.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <win32/paths.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace acadtest {

inline std::string data_dir() { return OV_TEST_DATA_DIR; }
inline std::string temp_path(const std::string& name) { return std::string(ov_test_sandbox()) + "/" + name; }
inline std::u16string wpath(const std::string& host) { return ovw_windows_path(host); }

// Runs a program through the shell of the test (the arguments are the test's own) and gives its
// standard output; the exit status lands in status.
inline std::string run(const std::string& command, int* status = nullptr) { return ov_test_run(command, status); }
inline std::string python() { return "/usr/bin/python3"; }
inline std::string ezdxf_script(const std::string& script, const std::string& args, int* status = nullptr) {
  return run(python() + " " + data_dir() + "/" + script + " " + args, status);
}
// The layout names of a DXF file in tab order, as ezdxf reads them in another process, joined by
// the separator and ended by a newline.
inline std::string ezdxf_layout_names(const std::string& dxf, const std::string& separator, int* status = nullptr) {
  return run(python() + " -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
             "print('" + separator + "'.join(d.layout_names_in_taborder()))\" " + dxf, status);
}

// The id of the entity made last.
inline AcDbObjectId last_entity_id() {
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  EXPECT_EQ(acdbGetObjectId(id, e), Acad::eOk);
  return id;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

// DXF text from "code value|code value|...": one pair a line each, codes right-aligned as DXF
// writers put them.
inline std::string pairs(const std::string& line) {
  std::string out;
  for (size_t at = 0; at <= line.size();) {
    size_t bar = line.find('|', at);
    if (bar == std::string::npos) bar = line.size();
    const std::string item = line.substr(at, bar - at);
    const size_t sp = item.find(' ');
    char code[8];
    snprintf(code, sizeof code, "%3s", item.substr(0, sp).c_str());
    out += std::string(code) + "\n" + (sp == std::string::npos ? "" : item.substr(sp + 1)) + "\n";
    at = bar + 1;
  }
  return out;
}

inline std::string n6(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.6g", v);
  return b;
}
inline std::string p6(const double* p) { return n6(p[0]) + " " + n6(p[1]) + " " + n6(p[2]); }
inline std::string s8(const ACHAR* s) { return s ? utf16_to_utf8(s) : std::string(); }

inline const resbuf* find_rb(const resbuf* rb, int code) {
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == -3) return nullptr;
    if (rb->restype == code) return rb;
  }
  return nullptr;
}
inline std::string handle_of(const int64_t* name) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) return "0";
  ACHAR buf[20];
  id.handle().getIntoAsciiBuffer(buf, 20);
  return s8(buf);
}

// A value of an extended-data or record group as the summary prints it.
inline std::string value_text(const resbuf* rb) {
  const int t = acdbGroupCodeToType(rb->restype);
  if (t == RT3DPOINT) return p6(rb->resval.rpoint);
  if (t == RTREAL) return n6(rb->resval.rreal);
  if (t == RTSHORT) return std::to_string(rb->resval.rint);
  if (t == RTLONG) return std::to_string(rb->resval.rlong);
  if (t == RTSTR) return s8(rb->resval.rstring);
  return "?";
}

// One entity's summary line from its entity data (acdbEntGetX with all applications).
inline std::string summary_line(const ads_name ent) {
  resbuf* apps = acutBuildList(RTSTR, u"*", 0);
  resbuf* list = acdbEntGetX(ent, apps);
  acutRelRb(apps);
  if (!list) return "<no entity>";
  const std::string type = s8(find_rb(list, 0)->resval.rstring);
  const std::string handle = s8(find_rb(list, 5)->resval.rstring);
  if (type == "SEQEND") {
    acutRelRb(list);
    return handle + " SEQEND";
  }
  const resbuf* layer = find_rb(list, 8);
  std::string s = handle + " " + type + " " + (layer ? s8(layer->resval.rstring) : "0") + " owner=" +
                  handle_of(find_rb(list, 330)->resval.rlname);
  auto real = [&](int code, double dflt) {
    const resbuf* r = find_rb(list, code);
    return r ? r->resval.rreal : dflt;
  };
  static const double kZ[3] = {0, 0, 1};
  auto pt = [&](int code, const double* dflt = nullptr) {
    const resbuf* r = find_rb(list, code);
    return r ? p6(r->resval.rpoint) : (dflt ? p6(dflt) : std::string("0 0 0"));
  };
  if (type == "LINE") s += " " + pt(10) + " / " + pt(11);
  if (type == "3DFACE") s += " " + pt(10) + " / " + pt(11) + " / " + pt(12) + " / " + pt(13);
  // An insert's rotation is radians in its entity list, degrees in the summary (as ezdxf gives it).
  if (type == "INSERT")
    s += " " + s8(find_rb(list, 2)->resval.rstring) + " " + pt(10) + " " + n6(real(41, 1)) + " " + n6(real(42, 1)) +
         " " + n6(real(43, 1)) + " rot " + n6(real(50, 0) * 180 / M_PI) + " ext=" + pt(210, kZ);
  if (type == "LWPOLYLINE") {
    const resbuf* f = find_rb(list, 70);
    s += " closed=" + std::to_string(f ? f->resval.rint & 1 : 0) + " ";
    std::vector<std::string> v;
    for (const resbuf* r = list; r && r->restype != -3; r = r->rbnext) {
      if (r->restype == 10) v.push_back(n6(r->resval.rpoint[0]) + " " + n6(r->resval.rpoint[1]) + " 0");
      if (r->restype == 42 && !v.empty()) v.back() = v.back().substr(0, v.back().rfind(' ')) + " " + n6(r->resval.rreal);
    }
    for (size_t i = 0; i < v.size(); ++i) s += (i ? " / " : "") + v[i];
  }
  if (type == "VERTEX") s += " " + pt(10) + " flags=" + std::to_string(find_rb(list, 70) ? find_rb(list, 70)->resval.rint : 0);
  if (type == "TEXT") s += " " + s8(find_rb(list, 1)->resval.rstring);
  if (type == "CIRCLE") s += " " + pt(10) + " r=" + n6(real(40, 0));
  // Extended data, applications in name order.
  std::map<std::string, std::vector<std::string>> xd;
  std::string app;
  bool inX = false;
  for (const resbuf* r = list; r; r = r->rbnext) {
    if (r->restype == -3) inX = true;
    else if (inX && r->restype == 1001) app = s8(r->resval.rstring), xd[app];
    else if (inX) xd[app].push_back(std::to_string(r->restype) + "=" + value_text(r));
  }
  for (auto& [a, v] : xd) {
    s += " [" + a + ":";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
    s += "]";
  }
  // The extension dictionary's keys and its records' data.
  const resbuf* xdict = nullptr;
  for (const resbuf* r = list; r && r->restype != -3; r = r->rbnext)
    if (r->restype == 360) xdict = r;
  if (xdict) {
    AcDbObjectId did;
    acdbGetObjectId(did, xdict->resval.rlname);
    AcDbDictionary* d = nullptr;
    if (acdbOpenObject(d, did, AcDb::kForRead) == Acad::eOk) {
      auto entries = d->entries();
      std::sort(entries.begin(), entries.end());
      for (auto& [key, id] : entries) {
        AcDbObject* o = nullptr;
        acdbOpenAcDbObject(o, id, AcDb::kForRead);
        s += " {" + s8(key.c_str()) + ":" + s8(o->isA()->dxfName());
        if (auto* xr = AcDbXrecord::cast(o)) {
          resbuf* chain = nullptr;
          xr->rbChain(&chain);
          s += ":";
          for (resbuf* r = chain; r; r = r->rbnext) s += (r == chain ? "" : ",") + std::to_string(r->restype) + "=" + value_text(r);
          acutRelRb(chain);
        }
        s += "}";
        o->close();
      }
      d->close();
    }
  }
  acutRelRb(list);
  return s;
}

// The summary the ezdxf script prints, made through the entity-data calls of the working database.
inline std::string summary(AcDbDatabase* db) {
  std::string out;
  ads_name e, next;
  ads_name_clear(e);
  if (acdbEntNext(nullptr, e) == RTNORM) {
    do {
      out += summary_line(e) + "\n";
    } while (acdbEntNext(e, next) == RTNORM && (ads_name_set(next, e), true));
  }
  for (resbuf* t = acdbTblNext(u"LAYER", 1); t; t = acdbTblNext(u"LAYER", 0)) {
    const int flags = find_rb(t, 70)->resval.rint;
    const int color = find_rb(t, 62)->resval.rint;
    out += "layer " + s8(find_rb(t, 2)->resval.rstring) + " frozen=" + std::to_string(flags & 1) +
           " off=" + std::to_string(color < 0) + " color=" + std::to_string(color < 0 ? -color : color) + "\n";
    acutRelRb(t);
  }
  for (resbuf* t = acdbTblNext(u"BLOCK", 1); t; t = acdbTblNext(u"BLOCK", 0)) {
    const std::string name = s8(find_rb(t, 2)->resval.rstring);
    if (name[0] != '*') {
      out += "block " + name + " base=" + p6(find_rb(t, 10)->resval.rpoint) + " entities=";
      if (const resbuf* first = find_rb(t, -2)) {
        ads_name x, y;
        ads_name_set(first->resval.rlname, x);
        bool more = true;
        for (bool firstOne = true; more; firstOne = false) {
          resbuf* l = acdbEntGet(x);
          out += (firstOne ? "" : ",") + s8(find_rb(l, 0)->resval.rstring);
          acutRelRb(l);
          more = acdbEntNext(x, y) == RTNORM;
          ads_name_set(y, x);
        }
      }
      out += "\n";
    }
    acutRelRb(t);
  }
  (void)db;
  return out + "audit errors=0\n";
}

}  // namespace acadtest
