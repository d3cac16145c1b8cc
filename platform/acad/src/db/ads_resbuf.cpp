// Result buffers: allocation, chains and their conversion to and from the database's groups.
#include "db_internal.h"
#include "acdbads.h"

#include <win32/text.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

using namespace ovacad;

// Converts values between variadic argument lists, linked resbuf nodes and the database's Group
// records, with a node's restype telling which member of its value is live. Building a list and
// converting a group both start from a zeroed node and give it its own copies of strings and
// binary chunks. Releasing a chain consults the same code rules to decide what to free, so a
// change in how a code stores its value must be made in the builders, the release and the
// conversion back to a group together.
void* acad_malloc(size_t size) { return std::malloc(size ? size : 1); }
void acad_free(void* p) { std::free(p); }
ACHAR* acutNewString(const ACHAR* s) {
  if (!s) return nullptr;
  const size_t n = u16len(s);
  auto* p = static_cast<ACHAR*>(std::malloc((n + 1) * sizeof(ACHAR)));
  if (!p) return nullptr;
  std::memcpy(p, s, (n + 1) * sizeof(ACHAR));
  return p;
}
void acutDelString(ACHAR*& s) {
  std::free(s);
  s = nullptr;
}
void acutDelBuffer(void*& p) {
  std::free(p);
  p = nullptr;
}

namespace {
// Decides whether acutRelRb frees rstring, so it must answer true only for codes whose nodes own a
// string; a wrong true would free the bits of a number or a name.
bool holds_string(int t) {
  if (t >= 5000 || t <= -5000) return t == RTSTR || t == RTDXF0;
  // Codes 5, 105 and 1005 hold a handle as hex text, so they are settled before group_kind is
  // asked.
  if (t == -4 || t == 1005 || t == 105 || t == 5) return true;
  // -3 carries a string when it comes from an object's groups (group_to_resbuf) and none when made
  // as the extended-data marker (acutNewRb leaves it null): freeing null is harmless, keeping the
  // string was a leak.
  if (t == -1 || t == -2 || t == -5 || t == -6) return false;
  return group_kind(t) == GKind::Str;
}
bool holds_binary(int t) { return t < 5000 && t > -5000 && t >= 0 && group_kind(t) == GKind::Bin; }
}  // namespace

// The special codes go first because their stored form differs from their kind: 1005 gives RTSTR,
// while other handle codes give RTENAME.
int acdbGroupCodeToType(int code) {
  if (code == -3) return RTNONE;
  if (code == -4 || code == 1005 || code == 105 || code == 5) return RTSTR;
  switch (group_kind(code)) {
    case GKind::Str: return RTSTR;
    case GKind::Real: return RTREAL;
    case GKind::Point: return RT3DPOINT;
    case GKind::Int16:
    case GKind::Bool: return RTSHORT;
    case GKind::Int32: return RTLONG;
    case GKind::Int64: return RTLONG;
    case GKind::Bin: return RTRESBUF;
    case GKind::Handle: return RTENAME;
  }
  return RTNONE;
}

resbuf* acutNewRb(int type) {
  // Zeroed memory leaves the link and the value's pointers null, so a node can be released before
  // its value is filled in.
  auto* rb = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
  if (rb) rb->restype = short(type);
  return rb;
}

int acutRelRb(resbuf* rb) {
  while (rb) {
    // The link is read before the node is freed. A null chain simply skips the loop.
    resbuf* next = rb->rbnext;
    if (holds_string(rb->restype)) std::free(rb->resval.rstring);
    else if (holds_binary(rb->restype)) std::free(rb->resval.rbinary.buf);
    // A nested chain belongs to its node.
    else if (rb->restype == RTRESBUF) acutRelRb(reinterpret_cast<resbuf*>(rb->resval.mnLongPtr));
    std::free(rb);
    rb = next;
  }
  return RTNORM;
}

// The argument list comes by pointer so that the caller's position advances too. On false nothing
// has been consumed, and acutBuildList can still read the argument as a group value.
bool ovacad::take_result_value(int t, resbuf* rb, va_list* ap) {
  switch (t) {
    case RTSTR: rb->resval.rstring = acutNewString(va_arg(*ap, const ACHAR*)); return true;
    case RTREAL:
    case RTANG: rb->resval.rreal = va_arg(*ap, double); return true;
    // A short is promoted to int when passed through an ellipsis, so it has to be read as int.
    case RTSHORT: rb->resval.rint = short(va_arg(*ap, int)); return true;
    case RTLONG: rb->resval.rlong = int32_t(va_arg(*ap, int)); return true;
    case RTPOINT:
    case RT3DPOINT: {
      const double* p = va_arg(*ap, const double*);
      rb->resval.rpoint[0] = p[0], rb->resval.rpoint[1] = p[1];
      // An RTPOINT caller may pass just two doubles; the third is read for RT3DPOINT alone.
      rb->resval.rpoint[2] = t == RT3DPOINT ? p[2] : 0;
      return true;
    }
    case RTENAME:
    case RTPICKS: {
      const int64_t* n = va_arg(*ap, const int64_t*);
      rb->resval.rlname[0] = n[0], rb->resval.rlname[1] = n[1];
      return true;
    }
    default: return false;
  }
}

resbuf* acutBuildList(int rtype, ...) {
  va_list ap;
  va_start(ap, rtype);
  resbuf head{};
  resbuf* tail = &head;
  bool bad = false;
  // Both 0 and RTNONE end the list, so a group 0 has to be passed as RTDXF0. For example, RTDXF0,
  // "LINE", 8, "0", RTNONE makes two nodes with restype 0 and 8.
  for (int t = rtype; t != 0 && t != RTNONE; t = va_arg(ap, int)) {
    resbuf* rb = acutNewRb(t == RTDXF0 ? 0 : t);
    // Linked before its value is read, so the failure path releases this node with the rest.
    tail = tail->rbnext = rb;
    // A group 0 carries the entity's type name.
    if (take_result_value(t == RTDXF0 ? RTSTR : t, rb, &ap)) continue;
    // These types are complete in themselves: no argument follows them, and reading one would
    // shift all later pairs.
    switch (t) {
      case RTLB:
      case RTLE:
      case RTDOTE:
      case RTNIL:
      case RTT:
      case RTVOID: continue;
      default: break;
    }
    if (t == -3) continue;
    // The argument of an unknown code has no known type, so nothing after it can be read and the
    // whole list is given up.
    if (t >= 5000 || t < -6 || t > 1071) {
      bad = true;
      break;
    }
    // Handles written as text must be caught before the switch, where the Handle case would read
    // the string pointer as a pair of integers.
    if (t == -4 || t == 1005 || t == 105 || t == 5) {
      rb->resval.rstring = acutNewString(va_arg(ap, const ACHAR*));
      continue;
    }
    switch (group_kind(t)) {
      case GKind::Str: rb->resval.rstring = acutNewString(va_arg(ap, const ACHAR*)); break;
      case GKind::Real: rb->resval.rreal = va_arg(ap, double); break;
      case GKind::Point: {
        const double* p = va_arg(ap, const double*);
        // Three doubles are read for every point group, so the caller's array needs a z even for a
        // flat point.
        std::memcpy(rb->resval.rpoint, p, sizeof(double) * 3);
        break;
      }
      case GKind::Int16:
      case GKind::Bool: rb->resval.rint = short(va_arg(ap, int)); break;
      case GKind::Int32: rb->resval.rlong = int32_t(va_arg(ap, int)); break;
      // The caller must pass a true 64-bit value here; a plain int literal does not match what
      // va_arg reads.
      case GKind::Int64: rb->resval.mnInt64 = va_arg(ap, int64_t); break;
      case GKind::Handle: {
        const int64_t* n = va_arg(ap, const int64_t*);
        rb->resval.rlname[0] = n[0], rb->resval.rlname[1] = n[1];
        break;
      }
      case GKind::Bin: {
        const ads_binary* b = va_arg(ap, const ads_binary*);
        rb->resval.rbinary.clen = b->clen;
        rb->resval.rbinary.buf = static_cast<char*>(acad_malloc(size_t(b->clen)));
        // An empty chunk may come without a buffer.
        if (b->clen > 0 && b->buf) std::memcpy(rb->resval.rbinary.buf, b->buf, size_t(b->clen));
        break;
      }
    }
  }
  va_end(ap);
  // Releasing from the first real node also frees the strings and chunks copied so far. The caller
  // gets null, as for an empty list.
  if (bad) {
    acutRelRb(head.rbnext);
    return nullptr;
  }
  return head.rbnext;
}

// The entity name of a handle's object in a database (nil when there is none).
void ename_of(Stub* s, int64_t out[2]) {
  // A name is the stub's serial paired with its database's serial; a null stub gives 0, 0.
  out[0] = s ? s->serial : 0;
  out[1] = s && s->db ? s->db->impl()->serial : 0;
}
// Reverses ename_of. Null is returned for an unknown serial, a stub without an object or database,
// or a name whose second half belongs to another database.
Stub* stub_of(const int64_t name[2]) {
  if (!name) return nullptr;
  Stub* s = name_lookup(name[0]);
  if (!s || !s->obj || !s->db || s->db->impl()->serial != name[1]) return nullptr;
  return s;
}

// Returns a single unlinked node that owns its copies, to be freed with acutRelRb.
resbuf* group_to_resbuf(const Group& g, AcDbDatabase* db) {
  resbuf* rb = acutNewRb(g.code);
  switch (g.kind) {
    case GKind::Str: rb->resval.rstring = acutNewString(u16(g.s()).c_str()); break;
    case GKind::Real: rb->resval.rreal = g.r(); break;
    case GKind::Point: std::memcpy(rb->resval.rpoint, g.p(), sizeof rb->resval.rpoint); break;
    case GKind::Int16:
    case GKind::Bool: rb->resval.rint = short(g.i()); break;
    case GKind::Int32: rb->resval.rlong = int32_t(g.i()); break;
    case GKind::Int64: rb->resval.mnInt64 = g.i(); break;
    case GKind::Bin: {
      const std::span<const uint8_t> bin = g.bin();
      rb->resval.rbinary.clen = short(bin.size());
      rb->resval.rbinary.buf = static_cast<char*>(acad_malloc(bin.size()));
      if (!bin.empty()) std::memcpy(rb->resval.rbinary.buf, bin.data(), bin.size());
      break;
    }
    case GKind::Handle:
      if (g.code == 1005 || g.code == 105 || g.code == 5) {
        rb->resval.rstring = acutNewString(u16(hex_handle(g.h())).c_str());
      } else {
        // Handle 0, a null database or a failed lookup all end as the nil name.
        Stub* s = db && g.h() ? db->impl()->lookup(g.h()) : nullptr;
        ename_of(s, rb->resval.rlname);
      }
      break;
  }
  return rb;
}

// Copies out of the node and leaves it untouched. On false, g may already have been reset, so its
// former content cannot be relied on.
bool resbuf_to_group(const resbuf* rb, Group& g, AcDbDatabase* db) {
  const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
  // Result types such as RTSTR carry no group code; RTDXF0 has already become 0 and passes.
  if (code >= 5000 || code <= -5000) return false;
  g = Group();
  g.code = int16_t(code);
  g.kind = group_kind(code);
  switch (g.kind) {
    case GKind::Str:
      if (!rb->resval.rstring) return false;
      g.setText(u8(rb->resval.rstring));
      return true;
    case GKind::Real: g.setReal(rb->resval.rreal); return true;
    case GKind::Point: g.setPoint(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]); return true;
    case GKind::Int16:
    case GKind::Bool: g.setInt(rb->resval.rint); return true;
    case GKind::Int32: g.setInt(rb->resval.rlong); return true;
    case GKind::Int64: g.setInt(rb->resval.mnInt64); return true;
    case GKind::Bin:
      // An empty chunk may have a null buffer, but a positive length needs one.
      if (rb->resval.rbinary.clen < 0 || (rb->resval.rbinary.clen && !rb->resval.rbinary.buf)) return false;
      g.setBinary(rb->resval.rbinary.buf, size_t(rb->resval.rbinary.clen));
      return true;
    case GKind::Handle:
      if (code == 1005 || code == 105 || code == 5) {
        uint64_t h = 0;
        if (!rb->resval.rstring || !parse_hex_handle(u8(rb->resval.rstring), h)) return false;
        g.setHandle(h);
        return true;
      } else {
        Stub* s = stub_of(rb->resval.rlname);
        // The nil name is valid and becomes handle 0, whereas a name that no longer resolves is
        // refused.
        if (!s && !ads_name_nil(rb->resval.rlname)) return false;
        // With a null db, an object of any database is accepted.
        if (s && db && s->db != db) return false;
        g.setHandle(s ? s->handle : 0);
        return true;
      }
  }
  return false;
}
