// Selection sets and their filters.
#include "ed_internal.h"

#include "acdbads.h"

#include <win32/text.h>

#include <cstring>

using namespace ovacad;

namespace {

constexpr int64_t kSetMagic = 0x55530000;  // second word of a selection set's name
constexpr size_t kMaxSets = 128;
constexpr size_t kMaxFilterDepth = 64;

struct Sets {
  // Members are plain pointers and are not dropped when an entity is erased; users that need
  // living ones filter with live_in.
  std::map<int64_t, std::vector<Stub*>> open;
  // Counts up and is not wound back when a set is freed, so an old name cannot come to mean a
  // newer set.
  int64_t next = 1;
};
Sets& sets() {
  static Sets s;
  return s;
}

// The second word tells a set's name from an entity's. Null, foreign and freed names all answer
// null, and the callers turn that into RTERROR. The pointer holds until the set is erased.
std::vector<Stub*>* find_set(const ads_name ss) {
  if (!ss || ss[1] != kSetMagic) return nullptr;
  auto it = sets().open.find(ss[0]);
  return it == sets().open.end() ? nullptr : &it->second;
}

// At most 128 sets are open at once. When that is reached, ss is left as it was and the caller
// gets RTERROR.
int new_set(std::vector<Stub*> members, ads_name ss) {
  Sets& s = sets();
  if (s.open.size() >= kMaxSets) {
    transcript(u"Too many selection sets are open.\n");
    return RTERROR;
  }
  const int64_t id = s.next++;
  s.open[id] = std::move(members);
  ss[0] = id;
  ss[1] = kSetMagic;
  return RTNORM;
}

// ---- Filters ------------------------------------------------------------------------------------
int compare_numbers(double a, double b, const std::u16string& op) {
  if (op == u"*") return 1;
  if (op == u"=") return a == b;
  if (op == u"!=" || op == u"/=" || op == u"<>") return a != b;
  if (op == u"<") return a < b;
  if (op == u"<=") return a <= b;
  if (op == u">") return a > b;
  if (op == u">=") return a >= b;
  if (op == u"&") return (int64_t(a) & int64_t(b)) != 0;
  if (op == u"&=") return (int64_t(a) & int64_t(b)) == int64_t(b);
  return -1;  // not an operator
}

// The UTF-16 form of the text group tested last: a filter of several names tests one group of
// the entity against each.
struct TextOfGroup {
  // The cache is keyed by the group's address, so the groups must stay in place while it lives.
  // One evaluation in filter_matches is such a span.
  const Group* group = nullptr;
  std::u16string text;
  const std::u16string& of(const Group& g) {
    if (group != &g) {
      text = u16(g.s());
      group = &g;
    }
    return text;
  }
};

// Does one group of the entity satisfy the filter group under the operator?
int group_matches(const Group& have, const resbuf* want, const std::u16string& op, TextOfGroup& texts) {
  switch (have.kind) {
    case GKind::Str: {
      if (!want->resval.rstring) return -1;
      const std::u16string& s = texts.of(have);
      // The filter's text is a wildcard pattern, so "=" with W* accepts WALL and "!=" rejects it.
      const bool m = acutWcMatch(s.c_str(), want->resval.rstring) == RTNORM;
      if (op.empty() || op == u"=") return m;
      if (op == u"!=" || op == u"/=" || op == u"<>") return !m;
      if (op == u"*") return 1;
      return -1;
    }
    case GKind::Point: {
      // One operator for all coordinates, or three separated by commas.
      std::u16string ops[3] = {op.empty() ? u"=" : op, op.empty() ? u"=" : op, op.empty() ? u"=" : op};
      // ">=,>=,*" gives one operator to each of x, y and z. With only two given, the third becomes
      // empty, which is no operator, so the filter is bad once x and y pass.
      if (op.find(u',') != std::u16string::npos) {
        size_t i = 0;
        for (int k = 0; k < 3; ++k) {
          const size_t e = op.find(u',', i);
          ops[k] = op.substr(i, e == std::u16string::npos ? std::u16string::npos : e - i);
          i = e == std::u16string::npos ? op.size() : e + 1;
        }
      }
      for (int k = 0; k < 3; ++k) {
        const int r = compare_numbers(have.p()[k], want->resval.rpoint[k], ops[k]);
        if (r < 0) return -1;
        // The first coordinate that fails decides, and the operators after it are not looked at.
        if (!r) return 0;
      }
      return 1;
    }
    case GKind::Real: return compare_numbers(have.r(), want->resval.rreal, op.empty() ? u"=" : op);
    case GKind::Int16:
    case GKind::Bool: return compare_numbers(double(have.i()), want->resval.rint, op.empty() ? u"=" : op);
    case GKind::Int32: return compare_numbers(double(have.i()), want->resval.rlong, op.empty() ? u"=" : op);
    case GKind::Int64: return compare_numbers(double(have.i()), double(want->resval.mnInt64), op.empty() ? u"=" : op);
    case GKind::Handle: {
      Stub* s = stub_of(want->resval.rlname);
      // A name that leads to no entity counts as handle 0. Ordering operators have no meaning for
      // handles and answer 0 here, not -1.
      return (s ? s->handle : 0) == have.h() ? (op.empty() || op == u"=") : (op == u"!=" || op == u"/=" || op == u"<>");
    }
    default: return 0;
  }
}

// The groups a filter sees: the type, the data, and the defaults of the common groups the data
// lacks. Walked in that order for one code at a time, without copying the entity's groups for
// each test of each entity.
class FilterView {
 public:
  // Refers to the entity's groups without copying, so the entity must not be changed or freed
  // while the view is in use.
  explicit FilterView(Stub* s) : m_stub(s), m_data(s->obj->impl()->data) {}
  // Calls f with each group of the code in the view's order until f answers non-zero; that answer,
  // or 0.
  template <class F>
  int each(int code, F f) {
    if (code == 0) {
      // Made once and then kept at the same address, which lets TextOfGroup recognise it when a
      // filter tests several types in turn.
      if (!m_type) m_type = std::make_unique<Group>(Group::str(0, list_type_of(m_stub->obj)));
      if (const int r = f(*m_type)) return r;
    }
    for (const Group& g : m_data)
      if (g.code == code)
        if (const int r = f(g)) return r;
    // A default is used only where the data has no group of that code: an entity without group 62
    // is tested as 256, by layer, and one without group 8 as layer 0.
    static const Group defaults[] = {Group::str(8, "0"), Group::integer(62, 256), Group::str(6, "BYLAYER"),
                                     Group::integer(67, 0), Group::point(210, 0, 0, 1)};
    for (const Group& g : defaults)
      if (g.code == code && !find_group(m_data, code)) return f(g);
    return 0;
  }

 private:
  Stub* m_stub;
  const Groups& m_data;
  std::unique_ptr<Group> m_type;  // made when a filter asks for the type
};

// Evaluates the filter for one entity with an explicit stack (no recursion); -1 for a bad filter.
int filter_matches(Stub* s, const resbuf* filter) {
  if (!filter) return 1;
  struct Frame {
    std::u16string op;
    std::vector<bool> results;
  };
  // The bottom AND frame makes a plain list of groups mean that all must match. It is closed after
  // the loop, not by the filter.
  std::vector<Frame> stack(1, Frame{u"AND", {}});
  FilterView view(s);
  TextOfGroup texts;
  std::u16string pending;
  auto close = [&](const Frame& f) -> int {
    const auto& r = f.results;
    size_t trues = 0;
    for (bool b : r) trues += b;
    // An empty AND holds and an empty OR does not. XOR needs exactly two operands and NOT exactly
    // one; other counts make the filter bad.
    if (f.op == u"AND") return trues == r.size();
    if (f.op == u"OR") return trues > 0 && !r.empty();
    if (f.op == u"XOR") return r.size() == 2 ? trues == 1 : -1;
    if (f.op == u"NOT") return r.size() == 1 ? !r[0] : -1;
    return -1;
  };
  for (const resbuf* rb = filter; rb; rb = rb->rbnext) {
    if (rb->restype == -4) {
      if (!rb->resval.rstring) return -1;
      std::u16string op = rb->resval.rstring;
      for (auto& c : op) c = u16toupper(c);
      // Compared with the whole names, so the relational "<", "<=" and "<>" are not taken for
      // grouping and fall through to pending.
      if (op.size() > 1 && op[0] == u'<' && (op == u"<AND" || op == u"<OR" || op == u"<XOR" || op == u"<NOT")) {
        // Allows 64 nested operators above the bottom frame; one more makes the filter bad.
        if (stack.size() > kMaxFilterDepth) return -1;
        stack.push_back(Frame{op.substr(1), {}});
        continue;
      }
      if (op.size() > 1 && op.back() == u'>' && (op == u"AND>" || op == u"OR>" || op == u"XOR>" || op == u"NOT>")) {
        // The closing name must match the operator opened last, and the size test keeps the filter
        // from closing the bottom frame.
        if (stack.size() < 2 || stack.back().op != op.substr(0, op.size() - 1)) return -1;
        const int r = close(stack.back());
        if (r < 0) return -1;
        stack.pop_back();
        stack.back().results.push_back(r != 0);
        continue;
      }
      // Kept for the next ordinary group and cleared after that one test, so an operator does not
      // spill over to later groups.
      pending = op;
      continue;
    }
    if (rb->restype == -3) {
      // Applications: the entity must have extended data of each one named.
      bool all = true;
      const resbuf* a = rb->rbnext;
      // The names follow as 1001 groups. rb is moved to the last one used, so the outer loop goes
      // on behind them and does not test them as data.
      for (; a && a->restype == 1001; a = a->rbnext) {
        bool have = false;
        for (const XApp& x : s->obj->impl()->xdata)
          if (a->resval.rstring && acutWcMatch(u16(x.name).c_str(), a->resval.rstring) == RTNORM) have = true;
        all = all && have;
        rb = a;
      }
      stack.back().results.push_back(all);
      continue;
    }
    // A filter spells group 0 as RTDXF0, because 0 is not usable as a result type there.
    const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    // The first group that matches ends the search; one the filter cannot test ends the filter.
    const int found = view.each(code, [&](const Group& g) { return group_matches(g, rb, pending, texts); });
    if (found < 0) return -1;
    const bool any = found > 0;
    // A relational test of a group the entity lacks fails, as does an equality.
    pending.clear();
    stack.back().results.push_back(any);
  }
  // More than one frame left means an operator was opened and not closed.
  if (stack.size() != 1) return -1;
  return close(stack.back());
}

// Takes the entities of each layout, model space included. Other block records are skipped, so
// what lies inside a block definition is not selected.
void collect_all(DbImpl* db, std::vector<Stub*>& out) {
  for (Stub* br : db->tables[kBlockRecord]->obj->impl()->children) {
    auto* btr = AcDbBlockTableRecord::cast(br->obj);
    if (br->obj->impl()->erased || !btr->isLayout()) continue;
    for (Stub* e : br->obj->impl()->children)
      if (!e->obj->impl()->erased) out.push_back(e);
  }
}

}  // namespace

// Tests the database too, because remembered lists can hold entities of another drawing. d must
// not be null.
bool ovacad::live_in(const Stub* s, const DocState* d) {
  return s && s->obj && !s->obj->impl()->erased && s->db == d->db.get();
}

namespace {

// Entities of the layouts whose extents hold the world point in x and y.
void collect_through(DbImpl* db, const double* p, std::vector<Stub*>& out) {
  std::vector<Stub*> all;
  collect_all(db, all);
  for (Stub* s : all) {
    AcDbExtents box;
    auto* ent = AcDbEntity::cast(s->obj);
    if (!ent || ent->getGeomExtents(box) != Acad::eOk) continue;
    // A little slack against rounding: a horizontal line has a box of no height, which an exact
    // comparison could miss.
    const double tol = 1e-9;
    if (p[0] >= box.minPoint().x - tol && p[0] <= box.maxPoint().x + tol && p[1] >= box.minPoint().y - tol &&
        p[1] <= box.maxPoint().y + tol)
      out.push_back(s);
  }
}
}  // namespace

// Gathers candidates by mode, then keeps those the filter accepts. An empty result is an error and
// leaves ss cleared, so a successful call names a set with at least one member.
int acedSSGet(const ACHAR* str, const void* pt1, const void*, const resbuf* filter, ads_name ss) {
  if (!ss) return RTERROR;
  ads_name_clear(ss);
  DocState* d = current_doc();
  if (!d) return RTERROR;
  std::u16string mode = str ? str : u"";
  while (!mode.empty() && mode[0] == u'_') mode.erase(0, 1);
  // With the leading underscores gone, "_x" and "X" are the same mode.
  for (auto& c : mode) c = u16toupper(c);
  std::vector<Stub*> candidates;
  if (mode == u"X") {
    collect_all(d->db->impl(), candidates);
  } else if (mode == u"P") {
    for (Stub* s : editor().previous)
      if (s && s->obj && !s->obj->impl()->erased && s->db == d->db.get()) candidates.push_back(s);
  } else if (mode == u"L") {
    ads_name e;
    if (acdbEntLast(e) == RTNORM) candidates.push_back(stub_of(e));
  } else if (mode == u"I") {
    // The implied selection is not the user's new choice: the previous set stays.
    for (Stub* s : d->pickfirst)
      if (live_in(s, d)) candidates.push_back(s);
    // This branch filters and returns by itself, because the common end below would overwrite the
    // previous set.
    if (candidates.empty()) return RTERROR;
    std::vector<Stub*> chosen;
    for (Stub* s : candidates) {
      const int m = filter_matches(s, filter);
      if (m < 0) return RTERROR;
      if (m) chosen.push_back(s);
    }
    if (chosen.empty()) return RTERROR;
    return new_set(std::move(chosen), ss);
  } else if (mode.empty() && pt1) {
    collect_through(d->db->impl(), static_cast<const double*>(pt1), candidates);
  } else if (mode.empty()) {
    ads_name e;
    ads_point pt;
    // Asks until a pick does not answer RTNORM. An entity picked twice is taken once.
    while (acedEntSel(u"Select objects: ", e, pt) == RTNORM) {
      Stub* s = stub_of(e);
      if (std::find(candidates.begin(), candidates.end(), s) == candidates.end()) candidates.push_back(s);
    }
  } else {
    return RTERROR;
  }
  std::vector<Stub*> chosen;
  for (Stub* s : candidates) {
    const int m = filter_matches(s, filter);
    // Returns before the previous set is replaced, so a bad filter leaves it as it was.
    if (m < 0) return RTERROR;
    if (m) chosen.push_back(s);
  }
  if (chosen.empty()) return RTERROR;
  // Copied before the move below empties chosen.
  editor().previous = chosen;
  return new_set(std::move(chosen), ss);
}

int acedSSFree(const ads_name ss) {
  if (!find_set(ss)) return RTERROR;
  sets().open.erase(ss[0]);
  return RTNORM;
}
int acedSSLength(const ads_name ss, int32_t* len) {
  std::vector<Stub*>* s = find_set(ss);
  if (!s || !len) return RTERROR;
  *len = int32_t(s->size());
  return RTNORM;
}
// Counts from 0: a set of three answers for 0, 1 and 2 and fails for the rest.
int acedSSName(const ads_name ss, int32_t i, ads_name entres) {
  std::vector<Stub*>* s = find_set(ss);
  if (!s || !entres || i < 0 || size_t(i) >= s->size()) return RTERROR;
  ename_of((*s)[size_t(i)], entres);
  return RTNORM;
}
// Without a set it makes a new one, empty or holding the entity. With a set it adds to that same
// one and answers its name, so result and sname then mean one set, to be freed once.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result) {
  if (!result) return RTERROR;
  Stub* e = ename && !ads_name_nil(ename) ? stub_of(ename) : nullptr;
  // A nil name counts as no entity, but a name that leads nowhere is an error and creates nothing.
  if (ename && !ads_name_nil(ename) && !e) return RTERROR;
  if (!sname || ads_name_nil(sname)) {
    std::vector<Stub*> m;
    if (e) m.push_back(e);
    return new_set(std::move(m), result);
  }
  std::vector<Stub*>* s = find_set(sname);
  if (!s) return RTERROR;
  if (e && std::find(s->begin(), s->end(), e) == s->end()) s->push_back(e);
  ads_name_set(sname, result);
  return RTNORM;
}
int acedSSDel(const ads_name ename, const ads_name ss) {
  std::vector<Stub*>* s = find_set(ss);
  Stub* e = stub_of(ename);
  if (!s || !e) return RTERROR;
  auto it = std::find(s->begin(), s->end(), e);
  if (it == s->end()) return RTERROR;
  // Later members move down by one: after taking out index 1 of four, the old index 2 is found at
  // 1. A loop that deletes by index has to allow for that.
  s->erase(it);
  return RTNORM;
}
int acedSSMemb(const ads_name ename, const ads_name ss) {
  std::vector<Stub*>* s = find_set(ss);
  Stub* e = stub_of(ename);
  return s && e && std::find(s->begin(), s->end(), e) != s->end() ? RTNORM : RTERROR;
}
int ovacad_open_selection_sets() { return int(sets().open.size()); }

namespace {
// Counts each call of acedSSSetFirst that finds a document, even if it then fails or changes
// nothing.
int g_pickfirstWrites = 0;
}  // namespace

int ovacad_pickfirst_writes() { return g_pickfirstWrites; }

int acedSSGetFirst(resbuf** gset, resbuf** pset) {
  // The grip set is not kept: it answers empty.
  if (gset) *gset = nullptr;
  if (pset) *pset = nullptr;
  DocState* d = current_doc();
  if (!d) return RTERROR;
  std::vector<Stub*> first;
  for (Stub* e : d->pickfirst)
    if (live_in(e, d)) first.push_back(e);
  // An empty pickfirst set is still a success; the caller sees it by the null *pset.
  if (!pset || first.empty()) return RTNORM;
  *pset = acutNewRb(RTPICKS);
  // The set named in the resbuf is a new open one and counts toward the limit until the caller
  // frees it.
  return new_set(std::move(first), (*pset)->resval.rlname);
}

// A null or nil name clears the selection. The members are copied, so freeing or changing the set
// later does not touch it.
int acedSSSetFirst(const ads_name pset, const ads_name) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  ++g_pickfirstWrites;
  std::vector<Stub*> first;
  if (pset && !ads_name_nil(pset)) {
    std::vector<Stub*>* s = find_set(pset);
    if (!s) return RTERROR;
    for (Stub* e : *s)
      if (live_in(e, d)) first.push_back(e);
  }
  // The same entities in the same order raise no notice, so a reactor that sets the selection it
  // was just told about does not start another round.
  if (first == d->pickfirst) return RTNORM;
  // Stored before the reactors run, so they read the new selection.
  d->pickfirst = std::move(first);
  notify_editor([](AcEditorReactor* r) { r->pickfirstModified(); });
  return RTNORM;
}

Acad::ErrorStatus acedGetCurrentSelectionSet(AcDbObjectIdArray& sset) {
  sset.clear();
  DocState* d = current_doc();
  if (!d) return Acad::eNoDocument;
  // Answers from the last set made by acedSSGet, not from the pickfirst selection, and leaves out
  // entities since erased or of another drawing.
  for (Stub* s : editor().previous)
    if (live_in(s, d)) sset.push_back(AcDbObjectId(s));
  return Acad::eOk;
}
