// The system variables: one table with each variable's type, scope and range. Drawing variables
// live in the drawing's header, document variables with the document, session variables here.
#include "ed_internal.h"

#include <win32/text.h>

#include <cstring>

namespace ovacad {
namespace {

// The scope picks the store that get_value and set_var_internal use: the header variable "$" plus
// the name, the current document's vars map, or the session() map. Only a session variable can be
// read or set with no document current.
enum Scope { kDrawing, kDocument, kSession };
struct SysVar {
  const char16_t* name;
  int type;  // RTSHORT, RTREAL, RTSTR, RT3DPOINT
  Scope scope;
  // Both ends are allowed values, checked for RTSHORT and RTREAL only. For text and points the
  // pair isn't read, so those rows carry 0, 0.
  double lo, hi;
  // Enforced by acedSetVar alone; set_var_internal doesn't look at it, so code inside the editor
  // can still write such a variable.
  bool readOnly;
  // Zero stands for the type's usual code when a value is stored: 70 for shorts, 40 for reals, 1
  // for text. Points are stored under 10 whatever the row says.
  int code;          // the header group code (drawing scope)
  double dflt;       // numbers
  const char16_t* dfltText;
};

// The spelling here matters: these names are the keys of the stores, and live_value compares them
// exactly, in upper case. Callers may use any case, since find_var hands back the row and later
// steps use the row's name.
const SysVar kVars[] = {
    {u"ACADVER", RTSTR, kSession, 0, 0, true, 1, 0, u"18.0"},
    {u"AUNITS", RTSHORT, kDrawing, 0, 4, false, 70, 0, nullptr},
    {u"AUPREC", RTSHORT, kDrawing, 0, 8, false, 70, 0, nullptr},
    {u"BLIPMODE", RTSHORT, kSession, 0, 1, false, 0, 0, nullptr},
    {u"BACKZ", RTREAL, kDocument, -1e300, 1e300, true, 0, 0, nullptr},
    {u"CECOLOR", RTSTR, kDrawing, 0, 0, false, 62, 0, u"BYLAYER"},
    {u"CLAYER", RTSTR, kDrawing, 0, 0, false, 8, 0, u"0"},
    {u"CMDACTIVE", RTSHORT, kDocument, 0, 63, true, 0, 0, nullptr},
    {u"CMDECHO", RTSHORT, kSession, 0, 1, false, 0, 1, nullptr},
    {u"CMDNAMES", RTSTR, kDocument, 0, 0, true, 0, 0, u""},
    {u"CTAB", RTSTR, kDocument, 0, 0, false, 0, 0, u"Model"},
    {u"CVPORT", RTSHORT, kDocument, 1, 32767, false, 0, 2, nullptr},
    {u"DIMZIN", RTSHORT, kDrawing, 0, 15, false, 70, 0, nullptr},
    {u"DWGNAME", RTSTR, kDocument, 0, 0, true, 0, 0, u""},
    {u"DWGPREFIX", RTSTR, kDocument, 0, 0, true, 0, 0, u""},
    {u"ELEVATION", RTREAL, kDrawing, -1e300, 1e300, false, 40, 0, nullptr},
    {u"EXPERT", RTSHORT, kSession, 0, 5, false, 0, 0, nullptr},
    {u"EXTMAX", RT3DPOINT, kDrawing, 0, 0, true, 10, 0, nullptr},
    {u"EXTMIN", RT3DPOINT, kDrawing, 0, 0, true, 10, 0, nullptr},
    {u"FACETRES", RTREAL, kDrawing, 0.01, 10, false, 40, 0.5, nullptr},
    {u"FILEDIA", RTSHORT, kSession, 0, 1, false, 0, 1, nullptr},
    {u"FRONTZ", RTREAL, kDocument, -1e300, 1e300, true, 0, 0, nullptr},
    {u"HIGHLIGHT", RTSHORT, kSession, 0, 1, false, 0, 1, nullptr},
    {u"ISOLINES", RTSHORT, kDrawing, 0, 2047, false, 70, 4, nullptr},
    {u"INSUNITS", RTSHORT, kDrawing, 0, 24, false, 70, 0, nullptr},
    {u"LASTPOINT", RT3DPOINT, kDocument, 0, 0, false, 0, 0, nullptr},
    {u"LENSLENGTH", RTREAL, kDocument, 0, 1e300, true, 0, 50, nullptr},
    {u"LUNITS", RTSHORT, kDrawing, 1, 5, false, 70, 2, nullptr},
    {u"LUPREC", RTSHORT, kDrawing, 0, 8, false, 70, 4, nullptr},
    {u"ORTHOMODE", RTSHORT, kDrawing, 0, 1, false, 70, 0, nullptr},
    {u"OSMODE", RTSHORT, kSession, 0, 32767, false, 0, 0, nullptr},
    {u"PERSPECTIVE", RTSHORT, kDocument, 0, 1, false, 0, 0, nullptr},
    {u"PDMODE", RTSHORT, kDrawing, -32768, 32767, false, 70, 0, nullptr},
    {u"REGENMODE", RTSHORT, kDrawing, 0, 1, false, 70, 1, nullptr},
    {u"SCREENSIZE", RTPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"SNAPMODE", RTSHORT, kDocument, 0, 1, false, 0, 0, nullptr},
    {u"TARGET", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"THICKNESS", RTREAL, kDrawing, -1e300, 1e300, false, 40, 0, nullptr},
    {u"TILEMODE", RTSHORT, kDrawing, 0, 1, false, 70, 1, nullptr},
    {u"UCSFOLLOW", RTSHORT, kDrawing, 0, 1, false, 70, 0, nullptr},
    {u"UCSORG", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"UCSXDIR", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"UCSYDIR", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"USERI1", RTSHORT, kDrawing, -32768, 32767, false, 70, 0, nullptr},
    {u"USERI2", RTSHORT, kDrawing, -32768, 32767, false, 70, 0, nullptr},
    {u"USERR1", RTREAL, kDrawing, -1e300, 1e300, false, 40, 0, nullptr},
    {u"USERR2", RTREAL, kDrawing, -1e300, 1e300, false, 40, 0, nullptr},
    {u"USERS1", RTSTR, kDocument, 0, 0, false, 0, 0, u""},
    {u"USERS2", RTSTR, kDocument, 0, 0, false, 0, 0, u""},
    {u"VIEWCTR", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"VIEWDIR", RT3DPOINT, kDocument, 0, 0, true, 0, 0, nullptr},
    {u"VIEWMODE", RTSHORT, kDocument, 0, 127, true, 0, 0, nullptr},
    {u"VIEWTWIST", RTREAL, kDocument, -1e300, 1e300, true, 0, 0, nullptr},
    {u"VIEWSIZE", RTREAL, kDocument, 0, 1e300, true, 0, 10, nullptr},
    {u"WORLDUCS", RTSHORT, kDocument, 0, 1, true, 0, 1, nullptr},
    {u"WORLDVIEW", RTSHORT, kSession, 0, 1, false, 0, 1, nullptr},
};

// Holds only the variables that have been set; for the others get_value answers with the row's
// default.
std::map<std::u16string, Group>& session() {
  static std::map<std::u16string, Group> m;
  return m;
}

// The result points into the static table, so it stays valid for the life of the program; null
// means the name is unknown.
const SysVar* find_var(const std::u16string& name) {
  for (const SysVar& v : kVars)
    if (iequal(v.name, name)) return &v;
  return nullptr;
}

// The value of a variable that nothing has set. A point starts at the origin, and a text row with
// no default text gives an empty string.
Group default_of(const SysVar& v) {
  switch (v.type) {
    case RTSTR: return Group::str(1, u8(v.dfltText ? v.dfltText : u""));
    case RTREAL: return Group::real(40, v.dflt);
    case RT3DPOINT:
    case RTPOINT: return Group::point(10, 0, 0, 0);
    default: return Group::integer(70, int64_t(v.dflt));
  }
}

// Values the editor keeps itself (the coordinate system, the view, the file name).
bool live_value(const SysVar& v, Group& out) {
  // False means either that no document is current or that the variable isn't computed here; in
  // both cases get_value goes on to the stored value or default. So ACADVER read with no document
  // gives the text of its row.
  DocState* d = current_doc();
  const std::u16string n = v.name;
  if (!d) return false;
  auto pt = [&](const AcGePoint3d& p) { out = Group::point(10, p.x, p.y, p.z); return true; };
  auto vec = [&](const AcGeVector3d& p) { out = Group::point(10, p.x, p.y, p.z); return true; };
  if (n == u"UCSORG") return pt(d->ucs.origin);
  if (n == u"UCSXDIR") return vec(d->ucs.x);
  if (n == u"UCSYDIR") return vec(d->ucs.y);
  // The view's direction, target and centre are the user system's, as the view keeps them in the
  // world's.
  auto toUser = [&] {
    // The matrix takes user coordinates to world ones, so its inverse is what is needed here; the
    // z axis is rebuilt from x and y. With the user origin at (5,0,0) and world axes, a view
    // centre at world (7,0,0) reads as (2,0,0).
    AcGeMatrix3d m;
    m.setCoordSystem(d->ucs.origin, d->ucs.x, d->ucs.y, d->ucs.x.crossProduct(d->ucs.y).normal());
    return m.inverse();
  };
  if (n == u"VIEWDIR") return vec(toUser().apply(d->viewDir));
  if (n == u"VIEWCTR") return pt(toUser().apply(d->viewCtr));
  if (n == u"TARGET") return pt(toUser().apply(doc_point(d, u"TARGET")));
  if (n == u"VIEWSIZE") return (out = Group::real(40, d->viewSize), true);
  // Bit 1 of the view mode, the same bit that set_var_internal changes when PERSPECTIVE is set.
  if (n == u"PERSPECTIVE") return (out = Group::integer(70, view_mode(d) & 1), true);
  // No return here on purpose: the call has to come before get_value reads the header, and the
  // value itself is taken from there.
  if (n == u"EXTMIN" || n == u"EXTMAX") ensure_extents(d->db->impl());
  if (n == u"WORLDUCS") {
    // The z axis needs no test, as it follows from x and y.
    const bool world = d->ucs.origin == AcGePoint3d() && d->ucs.x.isEqualTo({1, 0, 0}) && d->ucs.y.isEqualTo({0, 1, 0});
    return (out = Group::integer(70, world ? 1 : 0), true);
  }
  if (n == u"SCREENSIZE") return (out = Group::point(10, d->screenSize[0], d->screenSize[1], 0), true);
  if (n == u"CMDACTIVE") {
    const Editor& e = editor();
    // Bits: 1 an ordinary command, 2 a transparent one, 4 a script, 32 Lisp. A transparent command
    // inside an ordinary one, run from a script, gives 1 + 2 + 4 = 7; further commands of the same
    // kind add nothing.
    int bits = (e.scriptRunning ? 4 : 0) | (e.lispDepth > 0 ? 32 : 0);
    for (const ActiveCommand& c : e.commandStack) bits |= c.transparent ? 2 : 1;
    return (out = Group::integer(70, bits), true);
  }
  if (n == u"CMDNAMES") {
    std::u16string names;
    // In stack order with an apostrophe between names: LINE with ZOOM above it reads LINE'ZOOM.
    for (const ActiveCommand& c : editor().commandStack) names += (names.empty() ? u"" : u"'") + c.name;
    return (out = Group::str(1, u8(names)), true);
  }
  if (n == u"DWGNAME" || n == u"DWGPREFIX") {
    std::u16string f = d->doc->fileName();
    const size_t slash = f.find_last_of(u"\\/");
    const std::u16string name = slash == std::u16string::npos ? f : f.substr(slash + 1);
    const std::u16string prefix = slash == std::u16string::npos ? u"" : f.substr(0, slash + 1);
    out = Group::str(1, u8(n == u"DWGNAME" ? (name.empty() ? d->doc->docTitle() : name) : prefix));
    return true;
  }
  if (n == u"CECOLOR") {
    // The header holds a number while callers see text: 256 or no entry reads BYLAYER, 0 reads
    // BYBLOCK, and 7 reads "7".
    const HeaderVar* h = d->db->impl()->headerVar("$CECOLOR");
    const int64_t c = h && !h->groups.empty() ? h->groups[0].i() : 256;
    out = Group::str(1, c == 256 ? "BYLAYER" : c == 0 ? "BYBLOCK" : std::to_string(c));
    return true;
  }
  if (n == u"ACADVER") {
    AcDbHostApplicationServices* s = acdbHostApplicationServices();
    out = Group::str(1, std::to_string(s->releaseMajorVersion()) + "." + std::to_string(s->releaseMinorVersion()));
    return true;
  }
  return false;
}

// A computed value wins over a stored one, and a stored one over the default, which is put in
// place first so that a missing entry leaves it standing. False means the variable needs a
// document and none is current.
bool get_value(const SysVar& v, Group& out) {
  if (live_value(v, out)) return true;
  out = default_of(v);
  if (v.scope == kSession) {
    auto it = session().find(v.name);
    if (it != session().end()) out = it->second;
    return true;
  }
  DocState* d = current_doc();
  if (!d) return false;
  if (v.scope == kDocument) {
    auto it = d->vars.find(v.name);
    if (it != d->vars.end()) out = it->second;
    return true;
  }
  const HeaderVar* h = d->db->impl()->headerVar("$" + u8(v.name));
  if (h && !h->groups.empty()) out = h->groups[0];
  return true;
}

}  // namespace

// Checks type and range, then stores. Each failure returns before anything is written, so the old
// value survives. Reactors aren't told here; acedSetVar does that.
int set_var_internal(const std::u16string& name, const resbuf* val) {
  const SysVar* v = find_var(name);
  if (!v || !val) return RTERROR;
  Group g;
  switch (v->type) {
    case RTSHORT: {
      // Wide enough for both integer kinds, so the range is tested before any narrowing: a long of
      // 70000 for OSMODE is refused, not wrapped.
      int64_t x;
      if (val->restype == RTSHORT) x = val->resval.rint;
      else if (val->restype == RTLONG) x = val->resval.rlong;
      else return RTERROR;
      if (x < v->lo || x > v->hi) return RTERROR;
      g = Group::integer(v->code ? v->code : 70, x);
      break;
    }
    case RTREAL: {
      double x;
      if (val->restype == RTREAL || val->restype == RTANG) x = val->resval.rreal;
      else if (val->restype == RTSHORT) x = val->resval.rint;
      else return RTERROR;
      if (x < v->lo || x > v->hi) return RTERROR;
      g = Group::real(v->code ? v->code : 40, x);
      break;
    }
    case RTSTR:
      if (val->restype != RTSTR || !val->resval.rstring) return RTERROR;
      if (iequal(v->name, u"CECOLOR")) {
        // A colour number 1-255, BYBLOCK or BYLAYER, kept as the header's colour number.
        DocState* d = current_doc();
        // At most three digits are parsed, so the number can't overflow; "300" gets through the
        // parse and fails the range test below. "0" and "256" are accepted too and mean BYBLOCK
        // and BYLAYER.
        const std::u16string t = val->resval.rstring;
        int64_t c = iequal(t, u"BYLAYER") ? 256 : iequal(t, u"BYBLOCK") ? 0 : -1;
        if (c < 0 && !t.empty() && t.size() <= 3 && t.find_first_not_of(u"0123456789") == std::u16string::npos)
          c = u16toll(t.c_str(), nullptr, 10);
        if (!d || c < 0 || c > 256) return RTERROR;
        // Stored and returned here because the header keeps an integer for this text variable, and
        // live_value reads it back as one; the common path below would store a string.
        d->db->impl()->setHeaderVar("$CECOLOR", {Group::integer(62, c)});
        return RTNORM;
      }
      // The current layer must already exist in the drawing's layer table.
      if (iequal(v->name, u"CLAYER")) {
        DocState* d = current_doc();
        if (!d || !d->db->impl()->tableRecord(kLayer, val->resval.rstring)) return RTERROR;
      }
      g = Group::str(v->code ? v->code : 1, u8(val->resval.rstring));
      break;
    default:
      if (val->restype != RT3DPOINT && val->restype != RTPOINT) return RTERROR;
      // A 2D point carries no z of its own, so z is set to 0.
      g = Group::point(10, val->resval.rpoint[0], val->resval.rpoint[1], val->restype == RTPOINT ? 0 : val->resval.rpoint[2]);
      break;
  }
  if (v->scope == kSession) {
    session()[v->name] = g;
    return RTNORM;
  }
  DocState* d = current_doc();
  if (!d) return RTERROR;
  // Not kept under its own name: it replaces the lowest bit of VIEWMODE and leaves the others, so
  // 16 becomes 17 when switched on and 16 again when switched off.
  if (iequal(v->name, u"PERSPECTIVE")) {
    // The view's perspective bit.
    d->vars[u"VIEWMODE"] = Group::integer(70, (view_mode(d) & ~1) | (g.i() ? 1 : 0));
    view_to_active_viewport(d);
    return RTNORM;
  }
  if (v->scope == kDocument) d->vars[v->name] = g;
  else d->db->impl()->setHeaderVar("$" + u8(v->name), {g});
  return RTNORM;
}

}  // namespace ovacad

using namespace ovacad;

// On failure the result buffer is left untouched. Text comes back as a new string from
// acutNewString, which the caller must release.
int acedGetVar(const ACHAR* sym, resbuf* result) {
  if (!sym || !result) return RTERROR;
  const SysVar* v = find_var(sym);
  Group g;
  if (!v || !get_value(*v, g)) return RTERROR;
  result->rbnext = nullptr;
  switch (v->type) {
    // Ranges of the short variables in the table lie within 16 bits, so a value that passed the
    // range check isn't changed by the cast.
    case RTSHORT: result->restype = RTSHORT, result->resval.rint = short(g.i()); break;
    case RTREAL: result->restype = RTREAL, result->resval.rreal = g.r(); break;
    case RTSTR: result->restype = RTSTR, result->resval.rstring = acutNewString(u16(g.s()).c_str()); break;
    default:
      result->restype = short(v->type);
      // Copies all three coordinates, also for SCREENSIZE, whose type is RTPOINT and whose z is 0.
      std::memcpy(result->resval.rpoint, g.p(), sizeof result->resval.rpoint);
      break;
  }
  return RTNORM;
}

// An unknown or read-only name is refused silently. Past that point editor reactors hear of the
// attempt whether it worked or not, with the outcome as a flag; for drawing variables the
// database's reactors are told next.
int acedSetVar(const ACHAR* sym, const resbuf* val) {
  const SysVar* v = sym ? find_var(sym) : nullptr;
  if (!v || v->readOnly) return RTERROR;
  const int r = set_var_internal(v->name, val);
  notify_editor([&](AcEditorReactor* x) { x->sysVarChanged(v->name, r == RTNORM); });
  if (v->scope == kDrawing)
    if (DocState* d = current_doc()) {
      AcDbDatabase* db = d->db.get();
      db->impl()->notify([&](AcDbDatabaseReactor* x) { x->headerSysVarChanged(db, v->name, r == RTNORM); }, false);
    }
  return r;
}

namespace {
// Kept in this process's memory, apart from the operating system's environment. Keys are upper
// case, so both functions below must fold the name in the same way.
std::map<std::u16string, std::u16string>& env() {
  static std::map<std::u16string, std::u16string> m;
  return m;
}
}  // namespace
int acedSetEnv(const ACHAR* sym, const ACHAR* val) {
  if (!sym || !val) return RTERROR;
  std::u16string k = sym;
  for (auto& c : k) c = u16toupper(c);
  env()[k] = val;
  return RTNORM;
}
// The length counts the terminating zero: a value of 5 characters needs at least 6. A shorter
// buffer gets RTERROR and no partial text, the same answer as for a name that was never set.
int acedGetEnv(const ACHAR* sym, ACHAR* var, size_t len) {
  if (!sym || !var) return RTERROR;
  std::u16string k = sym;
  for (auto& c : k) c = u16toupper(c);
  auto it = env().find(k);
  if (it == env().end() || it->second.size() + 1 > len) return RTERROR;
  u16cpy(var, it->second.c_str());
  return RTNORM;
}

// The current viewport of model space: the "*Active" viewport record.
AcDbObjectId acedActiveViewportId() {
  DocState* d = current_doc();
  if (!d) return AcDbObjectId();
  return AcDbObjectId(d->db->impl()->tableRecord(kVport, u"*Active"));
}
// The id is null when no document is current, and it must be tested before its stub is followed to
// the record's data.
int acedGetCurrentViewportCircleSides(Adesk::Int16* sides) {
  const AcDbObjectId id = acedActiveViewportId();
  if (!sides || id.isNull()) return RTERROR;
  // 72 of the viewport record: the circle zoom percent, 1000 unless set.
  *sides = Adesk::Int16(group_int(id.stub()->obj->impl()->data, 72, 1000));
  return RTNORM;
}
