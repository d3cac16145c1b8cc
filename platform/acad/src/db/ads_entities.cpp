// Entity data on entity names: get, modify, make (blocks by BLOCK ... ENDBLK), walk and delete,
// and the symbol-table look-ups, all on the working database.
#include "db_internal.h"
#include "acdbads.h"

#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace ovacad;

// Converts between resbuf lists and the groups objects store, so that callers can read, change,
// create and walk entities by name. Reading goes from a name to its Stub and then through
// object_list; acdbEntMod and make_entity first pass the caller's list through split_list, which
// separates type, data and extended data. Creation is stateful: BLOCK opens a pending definition
// on the working database, later entities collect there, and ENDBLK writes them out through
// end_block. acdbTblSearch and acdbTblNext share one cursor per table, also kept on the database.
// Lists handed out are freshly allocated, and the caller releases them.
resbuf* group_to_resbuf(const Group& g, AcDbDatabase* db);
bool resbuf_to_group(const resbuf* rb, Group& g, AcDbDatabase* db);
void ename_of(Stub* s, int64_t out[2]);
Stub* stub_of(const int64_t name[2]);

namespace {

// Asked afresh on each call because the host can switch drawings between calls. The result may be
// null, so entry points test it before use.
AcDbDatabase* working() { return acdbHostApplicationServices()->workingDatabase(); }

// Tail must point at a node that exists, which is why list builders start from a head on the stack
// and return head.rbnext. Pass single nodes: tail moves to rb itself, so anything already chained
// behind rb would be cut off by the next append.
resbuf* append(resbuf*& tail, resbuf* rb) {
  tail->rbnext = rb;
  tail = rb;
  return rb;
}
resbuf* string_rb(int code, const std::string& s) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rstring = acutNewString(u16(s).c_str());
  return rb;
}
resbuf* ename_rb(int code, Stub* s) {
  resbuf* rb = acutNewRb(code);
  ename_of(s, rb->resval.rlname);
  return rb;
}

// The list an entity or record shows: its name, type, owner, handle, its 102 sections, its data.
resbuf* object_list(Stub* s) {
  ObjData* d = s->obj->impl();
  DbImpl* db = s->db->impl();
  resbuf head{};
  resbuf* tail = &head;
  append(tail, ename_rb(-1, s));
  append(tail, string_rb(0, list_type_of(s->obj)));
  // The end marker of a polyline or mesh names its entity (-2).
  Stub* parent = d->rare().parent;
  if (parent && parent->obj->impl()->rare().seqend == s) append(tail, ename_rb(-2, parent));
  append(tail, ename_rb(330, db->lookup(d->owner)));
  append(tail, string_rb(5, hex_handle(s->handle)));
  if (!d->reactors.empty()) {
    append(tail, string_rb(102, "{ACAD_REACTORS"));
    for (uint64_t h : d->reactors) append(tail, ename_rb(330, db->lookup(h)));
    append(tail, string_rb(102, "}"));
  }
  if (d->rare().xdict) {
    append(tail, string_rb(102, "{ACAD_XDICTIONARY"));
    append(tail, ename_rb(360, db->lookup(d->rare().xdict)));
    append(tail, string_rb(102, "}"));
  }
  // Built-in objects that are not proxies are listed straight from their stored groups. Others go
  // through dxf_out_object below, because what they show is whatever their own filing code writes.
  if (d->builtin && !d->rare().proxy && is_builtin_class(s->obj->isA())) {
    // The database's own classes file their groups as they hold them: no copy through a filer for
    // each entity asked for.
    for (const Group& g : d->data) append(tail, group_to_resbuf(g, s->db));
    return head.rbnext;
  }
  Groups data;
  dxf_out_object(s->obj, data);
  for (const Group& g : data) append(tail, group_to_resbuf(g, s->db));
  return head.rbnext;
}

// Adds one -3 marker before the first matching application and none when nothing matches, so a
// list without extended data stays unchanged. The strings in apps are wildcard patterns; an
// application matching two of them is still added once. A null apps chain selects nothing.
void append_xdata(resbuf*& tail, Stub* s, const resbuf* apps) {
  ObjData* d = s->obj->impl();
  bool started = false;
  for (const XApp& a : d->xdata) {
    bool wanted = false;
    for (const resbuf* r = apps; r; r = r->rbnext)
      if (r->restype == RTSTR && r->resval.rstring && acutWcMatch(u16(a.name).c_str(), r->resval.rstring) == RTNORM)
        wanted = true;
    if (!wanted) continue;
    if (!started) append(tail, acutNewRb(-3));
    started = true;
    append(tail, string_rb(1001, a.name));
    for (const Group& g : a.groups) append(tail, group_to_resbuf(g, s->db));
  }
}

// Splits a list into its entity name, type, data groups and extended data.
struct ListParts {
  Stub* self = nullptr;
  std::string type;
  Groups data;
  const resbuf* xdata = nullptr;  // the group after -3
  bool hasXdata = false;
};
// Accepts what object_list produces. For -1, 0 LINE, 330, 5, 102 "{ACAD_REACTORS", 330, 102 "}",
// 100, 8 it keeps the name, the type and the data from 100 on. It fails on an entity name that
// does not resolve, on a null string in group 0 or 102, or on a group resbuf_to_group refuses; out
// may then be partly filled.
bool split_list(const resbuf* list, ListParts& out, AcDbDatabase* db) {
  int depth102 = 0;
  for (const resbuf* rb = list; rb; rb = rb->rbnext) {
    // A type group may arrive as RTDXF0 or as plain 0; both are treated as the type.
    const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    if (code == -3) {
      out.hasXdata = true;
      out.xdata = rb->rbnext;
      return true;
    }
    if (code == -1) {
      out.self = stub_of(rb->resval.rlname);
      if (!out.self) return false;
      continue;
    }
    if (code == 0) {
      if (!rb->resval.rstring) return false;
      out.type = u8(rb->resval.rstring);
      continue;
    }
    if (code == 5 || code == -2) continue;
    if (code == 102) {
      if (!rb->resval.rstring) return false;
      // An opening "{..." raises the depth and anything else lowers it, so the groups between the
      // two, such as reactor and dictionary references, never reach the data.
      depth102 += rb->resval.rstring[0] == u'{' ? 1 : -1;
      continue;
    }
    if (depth102 > 0) continue;
    // This applies only while no data has been collected. A 330 that follows other groups belongs
    // to the entity's own data and is kept.
    if (code == 330 && out.data.empty()) continue;  // the owner comes from where the entity goes
    Group g;
    if (!resbuf_to_group(rb, g, db)) return false;
    out.data.push_back(std::move(g));
  }
  return true;
}

bool ensure_layer(DbImpl* db, const std::string& name) { return db->ensureLayer(name) != nullptr; }

// Lightweight polyline vertices are two-dimensional, while a point in a list may bring three
// coordinates. Group 10 of other types keeps its dimension.
void fix_point_dims(const std::string& type, Groups& g) {
  if (type != "LWPOLYLINE") return;
  for (Group& x : g)
    if (x.code == 10) x.dim = 2;
}

// Checks the groups an entity of the type needs and the objects they name.
bool entity_valid(DbImpl* db, const std::string& type, const Groups& g) {
  if (type == "INSERT") {
    const Group* name = find_group(g, 2);
    if (!name || !db->blockRecord(u16(name->s()))) return false;
  }
  if (type == "LINE" && (!find_group(g, 10) || !find_group(g, 11))) return false;
  if (type == "3DFACE" && (!find_group(g, 10) || !find_group(g, 11) || !find_group(g, 12))) return false;
  if (type == "CIRCLE" && (!find_group(g, 10) || !find_group(g, 40))) return false;
  return true;
}

// A null chain counts as success and leaves the object's extended data untouched.
Acad::ErrorStatus set_xdata_from(AcDbObject* obj, const resbuf* x) { return x ? obj->setXData(x) : Acad::eOk; }

// Gives the highest *U number in use plus one: with *U3 and *U7 present the result is 8, with none
// it is 1. Erased records are counted too, so their numbers are not handed out again.
int anon_block_number(DbImpl* db) {
  int n = 0;
  for (Stub* s : db->tables[kBlockRecord]->obj->impl()->children) {
    const std::string name = group_string(s->obj->impl()->data, 2);
    if (name.size() > 2 && name[0] == '*' && (name[1] == 'U' || name[1] == 'u')) n = std::max(n, std::atoi(name.c_str() + 2));
  }
  return n + 1;
}

// Turns the pending BLOCK data and entities into a block record. It leaves makingBlock off
// whatever the outcome, so after a failure the caller must start again from BLOCK.
int end_block(DbImpl* db, const ListParts& endParts) {
  Groups blockData = db->pendingBlock;
  db->makingBlock = false;
  std::string name = group_string(blockData, 2);
  // Either bit 1 of the flags or a name starting with *U makes the block anonymous. The given name
  // is then replaced by the next free number, so a list naming an existing *U5 creates a new block
  // instead of redefining that one.
  const bool anonymous = (group_int(blockData, 70, 0) & 1) || (name.size() >= 2 && name[0] == '*' && (name[1] == 'U' || name[1] == 'u'));
  if (anonymous) name = "*U" + std::to_string(anon_block_number(db));
  if (name.empty()) {
    for (AcDbEntity* e : db->pendingEntities) delete e;
    db->pendingEntities.clear();
    return RTERROR;
  }
  Stub* rec = db->blockRecord(u16(name));
  if (!rec) {
    AcDbSymbolTableRecord* r = db->newRecord(kBlockRecord, name);
    auto* table = AcDbSymbolTable::cast(db->tables[kBlockRecord]->obj);
    table->add(r);
    r->close();
    rec = r->impl()->stub;
  } else {
    // Redefinition: the block's old entities go.
    for (Stub* e : rec->obj->impl()->children) e->obj->impl()->erased = true;
    // The old entities are marked erased but not deleted here, so a Stub still held elsewhere
    // keeps pointing at an object. Clearing the children keeps walks of the block from meeting
    // them.
    rec->obj->impl()->children.clear();
  }
  ObjData* rd = rec->obj->impl();
  // Must come before the lines below, which use blockBegin without testing it.
  db->ensureBlockEnds(rec);
  // The BLOCK entity keeps the definition's own groups.
  Groups begin;
  // Writes the final name back, since an anonymous block's name was just generated; group 3
  // repeats it when the list gave none.
  set_group(blockData, Group::str(2, name));
  if (!find_group(blockData, 3)) blockData.push_back(Group::str(3, name));
  rd->rare().blockBegin->obj->impl()->data = normalize_groups("BLOCK", blockData);
  // Extended data given with the BLOCK list belongs to the block.
  if (const resbuf* x = reinterpret_cast<const resbuf*>(db->pendingXdata)) {
    // The pending chain is a private copy made at BLOCK, so it is released here whether or not the
    // record accepts it.
    Acad::ErrorStatus es = rec->obj->setXData(x);
    acutRelRb(const_cast<resbuf*>(x));
    db->pendingXdata = nullptr;
    if (es != Acad::eOk) {
      for (AcDbEntity* e : db->pendingEntities) delete e;
      db->pendingEntities.clear();
      return RTERROR;
    }
  }
  (void)endParts;
  auto* btr = AcDbBlockTableRecord::cast(rec->obj);
  // Ownership passes to the block record here. The pending list is then cleared without deleting,
  // because a later BLOCK deletes whatever is still in it.
  for (AcDbEntity* e : db->pendingEntities) {
    btr->appendAcDbEntity(e);
    e->close();
  }
  db->pendingEntities.clear();
  db->lastMade = rec;
  // The caller learns an anonymous block's name as a keyword answer (acedGetInput).
  if (anonymous) {
    if (g_block_name_sink) g_block_name_sink(u16(name));
    return RTKWORD;
  }
  return RTNORM;
}

// A deep copy, needed because the BLOCK list belongs to the caller and may be released before
// ENDBLK arrives. Assigning resval copies numbers and points by value, but strings and binary data
// only as pointers, so codes 1000 to 1009 get their own storage: 1004 as bytes, the others as
// strings.
resbuf* copy_chain(const resbuf* x) {
  resbuf head{};
  resbuf* tail = &head;
  for (; x; x = x->rbnext) {
    resbuf* rb = acutNewRb(x->restype);
    rb->resval = x->resval;
    if (x->restype == 1001 || (x->restype >= 1000 && x->restype <= 1009 && x->restype != 1004 && x->restype != 1005) ||
        x->restype == 1005)
      rb->resval.rstring = acutNewString(x->resval.rstring);
    else if (x->restype == 1004) {
      rb->resval.rbinary.buf = static_cast<char*>(acad_malloc(size_t(std::max<short>(x->resval.rbinary.clen, 0))));
      if (x->resval.rbinary.clen > 0) std::memcpy(rb->resval.rbinary.buf, x->resval.rbinary.buf, size_t(x->resval.rbinary.clen));
    }
    tail = tail->rbnext = rb;
  }
  return head.rbnext;
}

// Handles four cases in turn: BLOCK, ENDBLK, a symbol table record, and an entity. made may be
// null. A null list, no working database or a list without a type gives RTERROR.
int make_entity(const resbuf* list, Stub** made) {
  AcDbDatabase* wdb = working();
  if (!wdb || !list) return RTERROR;
  DbImpl* db = wdb->impl();
  ListParts p;
  if (!split_list(list, p, wdb) || p.type.empty()) return RTERROR;
  if (p.type == "BLOCK") {
    // A BLOCK that was never closed is dropped when the next one starts. Its entities were not yet
    // in the database, so a plain delete is right. Nothing of the new block reaches the database
    // until ENDBLK.
    for (AcDbEntity* e : db->pendingEntities) delete e;
    db->pendingEntities.clear();
    if (db->pendingXdata) acutRelRb(static_cast<resbuf*>(db->pendingXdata));
    db->pendingXdata = p.hasXdata ? copy_chain(p.xdata) : nullptr;
    db->pendingBlock = p.data;
    db->makingBlock = true;
    return RTNORM;
  }
  if (p.type == "ENDBLK") {
    if (!db->makingBlock) return RTERROR;
    const int r = end_block(db, p);
    if (made) *made = db->lastMade;
    return r;
  }
  const int t = table_index(p.type);
  // Table records go straight into their table, even between BLOCK and ENDBLK. A name already in
  // the table is refused, so existing records are changed with acdbEntMod and not by making them
  // again.
  if (t >= 0 && t != kBlockRecord) {
    const std::string name = group_string(p.data, 2);
    if (name.empty() || db->tableRecord(t, u16(name))) return RTERROR;
    AcDbSymbolTableRecord* r = db->newRecord(t, name);
    r->impl()->data = normalize_groups(p.type, p.data);
    auto* table = AcDbSymbolTable::cast(db->tables[t]->obj);
    if (table->add(r) != Acad::eOk) {
      // Before the table has taken the record it can simply be deleted. Once add has succeeded, as
      // in the next failure branch, it belongs to the database and must be erased and closed.
      delete r;
      return RTERROR;
    }
    if (set_xdata_from(r, p.hasXdata ? p.xdata : nullptr) != Acad::eOk) {
      r->erase();
      r->close();
      return RTERROR;
    }
    r->close();
    if (made) *made = r->impl()->stub;
    return RTNORM;
  }
  // An entity without a layer gets the current one, or "0" when the database has no valid current
  // layer.
  if (!find_group(p.data, 8)) {
    AcDbObjectId cl = wdb->clayer();
    p.data.insert(p.data.begin(), Group::str(8, cl.isValid() ? u8(AcDbSymbolTableRecord::cast(cl.stub()->obj)->getName()) : "0"));
  }
  // A new entity without a colour of its own takes the drawing's current one (CECOLOR).
  if (!find_group(p.data, 62))
    if (const HeaderVar* h = db->headerVar("$CECOLOR"); h && !h->groups.empty() && h->groups[0].i() != 256)
      p.data.push_back(Group::integer(62, h->groups[0].i()));
  fix_point_dims(p.type, p.data);
  if (!entity_valid(db, p.type, p.data)) return RTERROR;
  if (p.type == "SPLINE" && !complete_spline(p.data)) return RTERROR;
  AcDbObject* o = create_for_dxf(p.type, p.data, true);
  // The cast gives null both when no object was created and when the object is not an entity;
  // deleting o covers both.
  auto* ent = AcDbEntity::cast(o);
  if (!ent) {
    delete o;
    return RTERROR;
  }
  ent->impl()->data = normalize_groups(p.type, p.data);
  if (p.hasXdata) {
    // Applications are checked against the drawing the entity goes to.
    std::vector<XApp> keep;
    for (const resbuf* x = p.xdata; x; x = x->rbnext)
      if (x->restype == 1001 && x->resval.rstring && !db->tableRecord(kAppid, x->resval.rstring)) {
        delete ent;
        return RTERROR;
      }
    if (ent->setXData(p.xdata) != Acad::eOk) {
      delete ent;
      return RTERROR;
    }
  }
  // A block's entity waits in the pending list without a place in the database, so made is left
  // unset and acdbEntMakeX returns RTNORM with an empty name. Its layer is not ensured at this
  // point either.
  if (db->makingBlock) {
    db->pendingEntities.push_back(ent);
    return RTNORM;
  }
  if (!ensure_layer(db, group_string(ent->impl()->data, 8, "0"))) {
    delete ent;
    return RTERROR;
  }
  // A non-zero group 67 puts the entity in paper space; zero or a missing group puts it in model
  // space.
  Stub* space = group_int(ent->impl()->data, 67, 0) ? db->paperSpace() : db->modelSpace();
  AcDbBlockTableRecord::cast(space->obj)->appendAcDbEntity(ent);
  ent->close();
  db->lastMade = ent->impl()->stub;
  if (made) *made = ent->impl()->stub;
  return RTNORM;
}

}  // namespace

// Fills out in both cases: a new list, or null together with RTERROR.
int acdbEntGet(const ads_name ent, resbuf*& out) {
  out = acdbEntGet(ent);
  return out ? RTNORM : RTERROR;
}
// An erased entity gives null, the same as a name that does not resolve.
resbuf* acdbEntGet(const ads_name ent) {
  Stub* s = stub_of(ent);
  if (!s || s->obj->impl()->erased) return nullptr;
  return object_list(s);
}
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) {
  Stub* s = stub_of(ent);
  if (!s || s->obj->impl()->erased) return nullptr;
  resbuf* list = object_list(s);
  // object_list returns just the head, so the end has to be found again before the extended data
  // is added. The list has at least its -1 group, so tail is not null.
  resbuf* tail = list;
  while (tail->rbnext) tail = tail->rbnext;
  append_xdata(tail, s, apps);
  return list;
}

// The object comes from the list's own -1 group and may live in a database other than the working
// one, so undo, layers and notifications use p.self->db. The new groups are built in next and
// checked before the object is touched.
int acdbEntMod(const resbuf* list) {
  ListParts p;
  AcDbDatabase* wdb = working();
  if (!list || !split_list(list, p, nullptr) || !p.self || p.self->obj->impl()->erased) return RTERROR;
  AcDbObject* obj = p.self->obj;
  ObjData* d = obj->impl();
  DbImpl* db = p.self->db->impl();
  if (!p.type.empty() && !iequal8(p.type, list_type_of(obj))) return RTERROR;
  (void)wdb;
  const std::string type = dxf_name_of(obj);
  fix_point_dims(type, p.data);
  Groups next = d->data;
  // A subclass marker (100) means the caller sent the complete data, which replaces the old
  // groups, so a group left out is gone. Without one the list is a set of changes: -1 and 62 alone
  // set the colour and keep the other groups.
  bool full = false;
  for (const Group& g : p.data) full |= g.code == 100;
  if (full) {
    next = p.data;
  } else {
    for (const Group& g : p.data) set_group(next, g);
    next = normalize_groups(type, next);
  }
  if (const ProxyInfo* proxy = d->rare().proxy.get()) {
    // A proxy takes only the property changes its class's proxy flags grant.
    static const std::pair<int, int> kGranted[] = {{8, AcDbProxyEntity::kLayerChangeAllowed},
                                                   {62, AcDbProxyEntity::kColorChangeAllowed},
                                                   {6, AcDbProxyEntity::kLinetypeChangeAllowed},
                                                   {48, AcDbProxyEntity::kLinetypeScaleChangeAllowed},
                                                   {60, AcDbProxyEntity::kVisibilityChangeAllowed}};
    for (const auto& [code, allowed] : kGranted) {
      const Group* before = find_group(d->data, code);
      const Group* after = find_group(next, code);
      // A group that appears, disappears or differs in value counts as a change. Sending back a
      // list with the same layer or colour is therefore accepted even when the proxy grants no
      // such change.
      const bool changed = (before == nullptr) != (after == nullptr) || (before && !(*before == *after));
      if (changed && !(proxy->cls.proxyFlags & allowed)) return RTERROR;
    }
  }
  if (obj->isKindOf(AcDbEntity::desc())) {
    if (!entity_valid(db, type, next)) return RTERROR;
    if (!ensure_layer(db, group_string(next, 8, "0"))) return RTERROR;
  }
  // Undo and the reactors must hear of the change while the object still holds its old data;
  // objectModified follows once the new data is in place.
  db->undo.modifying(d->stub);
  db->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db->self, obj); }, shows_in_drawing(obj));
  // Extended data is set before the groups are replaced, so when it is refused the entity keeps
  // its old groups.
  if (p.hasXdata && obj->setXData(p.xdata) != Acad::eOk) return RTERROR;
  d->data = std::move(next);
  if (AcDbSymbolTableRecord::cast(obj)) note_record_names_changed();
  db->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db->self, obj); }, shows_in_drawing(obj));
  return RTNORM;
}

int acdbEntMake(const resbuf* list) { return make_entity(list, nullptr); }
// Both RTNORM and RTKWORD are success, the latter for an anonymous block. On failure the result is
// set from a null Stub, so it never names a half-made object.
int acdbEntMakeX(const resbuf* list, ads_name result) {
  Stub* s = nullptr;
  const int r = make_entity(list, &s);
  ename_of(r == RTNORM || r == RTKWORD ? s : nullptr, result);
  return r;
}

// A toggle: the first call erases the entity and a second call with the same name brings it back.
// Names of other objects, such as table records, are refused.
int acdbEntDel(const ads_name ent) {
  Stub* s = stub_of(ent);
  if (!s || !s->obj->isKindOf(AcDbEntity::desc())) return RTERROR;
  s->obj->erase(!s->obj->impl()->erased);
  return RTNORM;
}

// Searches model space backwards for the last entity that is not erased. Entities in paper space
// or in blocks are not considered.
int acdbEntLast(ads_name result) {
  ads_name_clear(result);
  AcDbDatabase* wdb = working();
  if (!wdb) return RTERROR;
  auto& kids = wdb->impl()->modelSpace()->obj->impl()->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (!(*it)->obj->impl()->erased) {
      ename_of(*it, result);
      return RTNORM;
    }
  return RTERROR;
}

// Walks depth first. With a LINE, a POLYLINE of two vertices and a CIRCLE in model space, the
// order is LINE, POLYLINE, both vertices, the end marker, CIRCLE, then RTERROR. A null or empty
// name starts at the first live entity of model space.
int acdbEntNext(const ads_name ent, ads_name result) {
  ads_name_clear(result);
  AcDbDatabase* wdb = working();
  if (!wdb) return RTERROR;
  DbImpl* db = wdb->impl();
  auto firstLive = [](const std::vector<Stub*>& v, size_t from) -> Stub* {
    for (size_t i = from; i < v.size(); ++i)
      if (!v[i]->obj->impl()->erased) return v[i];
    return nullptr;
  };
  Stub* next = nullptr;
  if (!ent || ads_name_nil(ent)) {
    next = firstLive(db->modelSpace()->obj->impl()->children, 0);
  } else {
    Stub* s = stub_of(ent);
    if (!s) return RTERROR;
    ObjData* d = s->obj->impl();
    if (!d->children.empty() || d->rare().seqend) {
      // A complex entity is followed by its own parts; when its parts are all erased, its end
      // marker comes next.
      next = firstLive(d->children, 0);
      if (!next) next = d->rare().seqend;
    } else if (Stub* parent = d->rare().parent) {
      ObjData* pd = parent->obj->impl();
      if (pd->rare().seqend == s) {
        // After a complex entity's end marker comes what follows the entity itself.
        Stub* outer = s->db->impl()->lookup(pd->owner);
        if (!outer) return RTERROR;
        auto& v = outer->obj->impl()->children;
        auto it = std::find(v.begin(), v.end(), parent);
        next = it == v.end() ? nullptr : firstLive(v, size_t(it - v.begin()) + 1);
      } else {
        auto& v = pd->children;
        // The position is found by looking for the entity itself, erased or not, so a walk can go
        // on from an entity erased during the loop.
        auto it = std::find(v.begin(), v.end(), s);
        if (it == v.end()) return RTERROR;
        next = firstLive(v, size_t(it - v.begin()) + 1);
        if (!next) next = pd->rare().seqend;
      }
    } else {
      // The walk stays in the entity's own container: from an entity inside a block it ends with
      // that block and does not run on into model space.
      Stub* owner = s->db->impl()->lookup(d->owner);
      if (!owner) return RTERROR;
      auto& v = owner->obj->impl()->children;
      auto it = std::find(v.begin(), v.end(), s);
      if (it == v.end()) return RTERROR;
      next = firstLive(v, size_t(it - v.begin()) + 1);
    }
  }
  if (!next) return RTERROR;
  ename_of(next, result);
  return RTNORM;
}

int acdbEntUpd(const ads_name ent) { return stub_of(ent) ? RTNORM : RTERROR; }

// The handle is hexadecimal text. The result is cleared first, so every failure, including an
// erased object, leaves an empty name.
int acdbHandEnt(const ACHAR* handle, ads_name result) {
  ads_name_clear(result);
  uint64_t h = 0;
  AcDbDatabase* wdb = working();
  if (!wdb || !handle || !parse_hex_handle(u8(handle), h)) return RTERROR;
  Stub* s = wdb->impl()->lookup(h);
  if (!s || s->obj->impl()->erased) return RTERROR;
  ename_of(s, result);
  return RTNORM;
}

// RTERROR stands for an unusable name (empty, over 255 characters or holding a forbidden
// character) as well as for one already registered, so callers cannot tell these apart from the
// result.
int acdbRegApp(const ACHAR* appName) {
  AcDbDatabase* wdb = working();
  if (!wdb || !appName || !*appName || u16len(appName) > 255) return RTERROR;
  for (const ACHAR* c = appName; *c; ++c)
    if (u16chr(u"<>/\\\":;?*|,=`", *c)) return RTERROR;
  DbImpl* db = wdb->impl();
  if (db->tableRecord(kAppid, appName)) return RTERROR;  // registered already
  AcDbSymbolTableRecord* r = db->newRecord(kAppid, u8(appName));
  AcDbSymbolTable::cast(db->tables[kAppid]->obj)->add(r);
  r->close();
  return RTNORM;
}

namespace {
// Callers address block records as BLOCK; BLOCK_RECORD is turned away on purpose, before
// table_index is asked. -1 means no such table.
int table_of(const ACHAR* name) {
  if (!name) return -1;
  const std::string n = u8(name);
  if (iequal8(n, "BLOCK")) return kBlockRecord;
  if (iequal8(n, "BLOCK_RECORD")) return -1;
  return table_index(n);
}
// Blocks get a list of their own: name, flags, base point and a -2 naming the first live entity,
// from which acdbEntNext can walk the contents. An empty block has no -2. Other tables show their
// stored groups without subclass markers and owner references.
resbuf* table_list(Stub* s, int t) {
  resbuf head{};
  resbuf* tail = &head;
  ObjData* d = s->obj->impl();
  append(tail, string_rb(0, t == kBlockRecord ? "BLOCK" : kTableNames[t]));
  if (t == kBlockRecord) {
    // Flags and base point are stored with the BLOCK entity; the record's own data serves when
    // there is none.
    const Groups& b = d->rare().blockBegin ? d->rare().blockBegin->obj->impl()->data : d->data;
    append(tail, string_rb(2, group_string(d->data, 2)));
    append(tail, group_to_resbuf(Group::integer(70, group_int(b, 70, 0)), s->db));
    const AcGePoint3d o = group_point(b, 10);
    append(tail, group_to_resbuf(Group::point(10, o.x, o.y, o.z), s->db));
    Stub* first = nullptr;
    for (Stub* e : d->children)
      if (!e->obj->impl()->erased) {
        first = e;
        break;
      }
    if (first) append(tail, ename_rb(-2, first));
    return head.rbnext;
  }
  for (const Group& g : d->data)
    if (g.code != 100 && g.code != 330) append(tail, group_to_resbuf(g, s->db));
  return head.rbnext;
}
}  // namespace

resbuf* acdbTblSearch(const ACHAR* table, const ACHAR* name, int setNext) {
  AcDbDatabase* wdb = working();
  const int t = table_of(table);
  if (!wdb || t < 0 || !name) return nullptr;
  DbImpl* db = wdb->impl();
  auto& kids = db->tables[t]->obj->impl()->children;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (kids[i]->obj->impl()->erased || !iequal(u16(group_string(kids[i]->obj->impl()->data, 2)), name)) continue;
    // Sets the shared cursor just past the match: a hit at index 2 stores 3, so the next
    // acdbTblNext returns the record after it. A failed search leaves the cursor where it was.
    if (setNext) db->tableCursors[t] = i + 1;
    return table_list(kids[i], t);
  }
  return nullptr;
}

resbuf* acdbTblNext(const ACHAR* table, int rewind) {
  AcDbDatabase* wdb = working();
  const int t = table_of(table);
  if (!wdb || t < 0) return nullptr;
  DbImpl* db = wdb->impl();
  // A reference, so the advance below is remembered between calls. At the end of the table the
  // cursor stays there, and further calls give null until a rewind, or until records are added
  // behind it.
  size_t& at = db->tableCursors[t];
  if (rewind) at = 0;
  auto& kids = db->tables[t]->obj->impl()->children;
  while (at < kids.size()) {
    Stub* s = kids[at++];
    if (!s->obj->impl()->erased) return table_list(s, t);
  }
  return nullptr;
}

int acdbTblObjName(const ACHAR* table, const ACHAR* name, ads_name result) {
  ads_name_clear(result);
  AcDbDatabase* wdb = working();
  const int t = table_of(table);
  if (!wdb || t < 0 || !name) return RTERROR;
  Stub* s = wdb->impl()->tableRecord(t, name);
  if (!s) return RTERROR;
  ename_of(s, result);
  return RTNORM;
}

// The chain must start with a 1001 group, not with the -3 marker: any group before the first
// application name gives RTERROR.
int acdbXdSize(const resbuf* xdata, long* size) {
  std::vector<XApp> apps;
  for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      if (!rb->resval.rstring) return RTERROR;
      apps.push_back(XApp{u8(rb->resval.rstring), {}});
      continue;
    }
    Group g;
    if (apps.empty() || !resbuf_to_group(rb, g, nullptr)) return RTERROR;
    apps.back().groups.push_back(std::move(g));
  }
  *size = long(xdata_size(apps));
  return RTNORM;
}
// The room left is the limit less what the object already holds, counted by the same xdata_size
// that acdbXdSize uses, so the two results can be compared directly.
int acdbXdRoom(const ads_name ent, long* room) {
  Stub* s = stub_of(ent);
  if (!s) return RTERROR;
  *room = long(kMaxXdataBytes - xdata_size(s->obj->impl()->xdata));
  return RTNORM;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id) {
  if (!id.isValid()) {
    ads_name_clear(name);
    return Acad::eNullObjectId;
  }
  ename_of(id.stub(), name);
  return Acad::eOk;
}
// The id is written in both cases and is a null id when the name does not resolve.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  Stub* s = stub_of(name);
  id = AcDbObjectId(s);
  return s ? Acad::eOk : Acad::eInvalidInput;
}
