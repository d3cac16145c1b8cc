// AutoLISP: a reader and evaluator for what scripts and the command line use, the functions
// modules define (acedDefun), and the calls that pass values to and from them.
#include "ed_internal.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace ovacad {
namespace {

struct LVal;
using LPtr = std::shared_ptr<LVal>;
// A value and its kind in one struct. The tag t says which fields count: i for Int, r for Real, s
// for Str, Sym and the name of a Subr, n for Ename and PickSet, items and dotted for List, and
// params, locals and body for Subr. Values are shared by pointer, so binding or passing one copies
// nothing; the built-in functions make new values instead of changing their arguments.
struct LVal {
  // The order matters: the TYPE function uses this number as an index into its table of names, so
  // a new kind needs an entry there at the same place.
  enum Type { Nil, True, Int, Real, Str, Sym, Ename, PickSet, List, Subr } t = Nil;
  // Held in 64 bits so that the sum or product of two 32-bit integers fits before arith cuts it
  // back to 32.
  int64_t i = 0;
  // An integer a caller of acedInvoke gave as a 32-bit one goes on as one, even where it fits 16
  // bits.
  bool wide = false;
  double r = 0;
  std::u16string s;
  int64_t n[2] = {0, 0};
  std::vector<LPtr> items;
  // Null for a proper list. (0 . "LINE") keeps 0 in items and "LINE" here.
  LPtr dotted;  // a dotted pair's tail
  // User functions (defun): parameters, locals and body.
  std::vector<std::u16string> params, locals;
  std::vector<LPtr> body;
};

LPtr mk(LVal::Type t) {
  auto v = std::make_shared<LVal>();
  v->t = t;
  return v;
}
LPtr nil() { return mk(LVal::Nil); }
LPtr tru() { return mk(LVal::True); }
LPtr integer(int64_t i) {
  auto v = mk(LVal::Int);
  v->i = i;
  return v;
}
LPtr real(double r) {
  auto v = mk(LVal::Real);
  v->r = r;
  return v;
}
LPtr str(std::u16string s) {
  auto v = mk(LVal::Str);
  v->s = std::move(s);
  return v;
}
// Symbols must be made here: the upper-casing lets the evaluator compare names with a plain ==
// against forms such as SETQ, and lets the globals map find a name however it was typed.
LPtr sym(std::u16string s) {
  auto v = mk(LVal::Sym);
  for (auto& c : s) c = u16toupper(c);
  v->s = std::move(s);
  return v;
}
// An empty list is nil, so a value of kind List has at least one item. eval, car and ASSOC read
// items[0] without a test and depend on this.
LPtr list(std::vector<LPtr> items) {
  if (items.empty()) return nil();
  auto v = mk(LVal::List);
  v->items = std::move(items);
  return v;
}
// A null pointer counts as nil too, so callers may test a value before looking at its kind.
bool is_nil(const LPtr& v) { return !v || v->t == LVal::Nil; }
bool is_number(const LPtr& v) { return v && (v->t == LVal::Int || v->t == LVal::Real); }
// Call only after is_number: for other kinds this would hand back the unused r field.
double num(const LPtr& v) { return v->t == LVal::Int ? double(v->i) : v->r; }

// The one exception type of the evaluator. lisp_evaluate and call_defined catch it and turn it
// into RTERROR, so it does not reach modules that call through them.
struct LispError {
  std::u16string message;
};
[[noreturn]] void lerr(const std::u16string& m) { throw LispError{m}; }

// Bounds both how deep lists may nest in the reader and how deep eval may recurse, because
// evaluation runs on the C++ stack.
constexpr int kMaxDepth = 200;

// ---- Reader -------------------------------------------------------------------------------------
std::vector<LPtr> read_all(const std::u16string& text) {
  std::vector<LPtr> top;
  // One entry for each list still open, the innermost last. A closing paren pops its entry and
  // adds the finished list to the one beneath, or to top, so the reader needs no recursion.
  std::vector<std::vector<LPtr>> stack;
  std::vector<int> quotes;  // pending quote marks per level
  std::vector<std::vector<bool>> quoteMarks;
  size_t i = 0;
  auto emit = [&](LPtr v) {
    // A quote mark before an item wraps it in (QUOTE item).
    std::vector<LPtr>& dest = stack.empty() ? top : stack.back();
    dest.push_back(v);
  };
  std::vector<size_t> pendingQuote;  // positions in dest awaiting wrap, per level marker
  std::vector<int> quoteDepthMarks;
  // Quote marks seen since the last item; the next item uses them up.
  int quoteCount = 0;
  // Marks before an open paren belong to the whole list and must wait until it closes. In '(a 'b)
  // the outer mark is put aside here, the count starts again at 0, and b gets only its own mark.
  std::vector<int> levelQuotes;  // quote count when each list opened
  // Each mark adds one layer, so ''a with a count of 2 becomes (QUOTE (QUOTE A)).
  auto wrap_quotes = [&](LPtr v, int count) {
    for (int k = 0; k < count; ++k) v = list({sym(u"QUOTE"), v});
    return v;
  };
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      ++i;
      continue;
    }
    if (c == u';') {
      while (i < text.size() && text[i] != u'\n') ++i;
      continue;
    }
    if (c == u'\'') {
      ++quoteCount;
      ++i;
      continue;
    }
    if (c == u'(') {
      if (stack.size() >= size_t(kMaxDepth)) lerr(u"malformed list on input");
      stack.emplace_back();
      levelQuotes.push_back(quoteCount);
      quoteCount = 0;
      ++i;
      continue;
    }
    if (c == u')') {
      if (stack.empty()) lerr(u"extra right paren on input");
      // The items are moved out first, since pop_back destroys the vector that holds them.
      std::vector<LPtr> items = std::move(stack.back());
      stack.pop_back();
      const int q = levelQuotes.back();
      levelQuotes.pop_back();
      LPtr v;
      // A dotted pair: (a . b).
      if (items.size() == 3 && items[1]->t == LVal::Sym && items[1]->s == u".") {
        // A dot standing alone reads as a symbol named ".", so (0 . "LINE") arrives with three
        // items and leaves with one item, 0, and the tail "LINE".
        v = list({items[0]});
        v->dotted = items[2];
      } else {
        v = list(std::move(items));
      }
      emit(wrap_quotes(v, q));
      ++i;
      continue;
    }
    LPtr atom;
    if (c == u'"') {
      std::u16string s;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char16_t ch = text[i++];
        if (ch == u'"') {
          closed = true;
          break;
        }
        if (ch == u'\\' && i < text.size()) {
          const char16_t e = text[i++];
          ch = e == u'n' ? u'\n' : e == u't' ? u'\t' : e == u'r' ? u'\r' : e == u'e' ? u'\x1b' : e;
        }
        s += ch;
      }
      if (!closed) lerr(u"malformed string on input");
      atom = str(s);
    } else {
      // The token ends before the characters handled above, so the paren in "x)" is left for the
      // next round of the loop.
      size_t e = i;
      while (e < text.size() && !u16chr(u" \t\n\r()';\"", text[e])) ++e;
      const std::u16string tok = text.substr(i, e - i);
      i = e;
      WCHAR* end = nullptr;
      // A digit at the start, or a sign or point followed by a digit or point, only makes the
      // token a candidate. A lone - or + stays a symbol. So does 1+: it begins with a digit, but
      // neither conversion below reaches the end of the token, and it falls through to sym.
      const bool looksNumber = !tok.empty() && (u16isdigit(tok[0]) || ((tok[0] == u'-' || tok[0] == u'+' || tok[0] == u'.') && tok.size() > 1 && (u16isdigit(tok[1]) || tok[1] == u'.')));
      if (looksNumber && tok.find_first_of(u".eE") == std::u16string::npos) {
        // The conversion counts only if it used the whole token. 42 becomes an Int, while
        // 3000000000 is above the 32-bit range and becomes a Real.
        const long long v = u16toll(tok.c_str(), &end, 10);
        if (end && *end == 0) {
          // Integers are 32-bit; a larger literal reads as a real.
          atom = (v >= INT32_MIN && v <= INT32_MAX) ? integer(v) : real(double(v));
        }
      }
      // Reached by tokens with a point or exponent, such as 2.5 or 1e3, and by candidates the
      // integer conversion could not finish.
      if (!atom && looksNumber) {
        const double v = u16tod(tok.c_str(), &end);
        if (end && *end == 0) atom = real(v);
      }
      // nil and T are turned into their own kinds here, in either case, so the evaluator never
      // looks them up as symbols.
      if (!atom) atom = (iequal(tok, u"nil") ? nil() : iequal(tok, u"T") ? tru() : sym(tok));
    }
    emit(wrap_quotes(atom, quoteCount));
    quoteCount = 0;
  }
  // Input that ends inside a list is an error as a whole; the expressions read before it are not
  // returned.
  if (!stack.empty()) lerr(u"malformed list on input");
  (void)pendingQuote, (void)quoteDepthMarks, (void)quotes, (void)quoteMarks;
  return top;
}

// ---- Printing -----------------------------------------------------------------------------------
std::u16string real_text(double v) {
  char b[48];
  snprintf(b, sizeof b, "%.6g", v);
  std::string s = b;
  // %.6g prints 2.0 as "2", which would read back as an integer, so ".0" is added. Text with an
  // exponent, such as 1e+06, or with an n, as in inf and nan, is left as it is.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return u16(s);
}
// With quoteStrings a string is printed with quotes and escapes, as the reader takes it; without,
// as bare text, which is what PRINC shows.
std::u16string print(const LPtr& v, bool quoteStrings) {
  if (is_nil(v)) return u"nil";
  switch (v->t) {
    case LVal::True: return u"T";
    case LVal::Int: return u16(std::to_string(v->i));
    case LVal::Real: return real_text(v->r);
    case LVal::Str: {
      if (!quoteStrings) return v->s;
      std::u16string o = u"\"";
      for (char16_t c : v->s) {
        if (c == u'"' || c == u'\\') o += u'\\';
        if (c == u'\n') {
          o += u"\\n";
          continue;
        }
        o += c;
      }
      return o + u"\"";
    }
    case LVal::Sym: return v->s;
    case LVal::Ename: {
      // The name is turned into its object's handle for printing; a name with no object behind it
      // prints as 0.
      Stub* s = stub_of(v->n);
      return u"<Entity name: " + u16(s ? hex_handle(s->handle) : std::string("0")) + u">";
    }
    case LVal::PickSet: return u"<Selection set: " + u16(std::to_string(v->n[0])) + u">";
    case LVal::Subr: return u"#<USUBR @" + v->s + u">";
    case LVal::List: {
      std::u16string o = u"(";
      // Inside a list strings are quoted whatever the caller asked for, so PRINC of ("a") shows
      // ("a").
      for (size_t k = 0; k < v->items.size(); ++k) o += (k ? u" " : u"") + print(v->items[k], true);
      if (v->dotted) o += u" . " + print(v->dotted, true);
      return o + u")";
    }
    default: return u"nil";
  }
}

// ---- Conversion to and from result buffers ------------------------------------------------------
LPtr from_rb(const resbuf*& rb);
// Set while acedInvoke reads its caller's arguments: their 32-bit integers stay 32-bit ones.
thread_local bool t_wide_longs = false;
// Reads one value and moves rb past the buffers it took: one for a plain value, the run from RTLB
// to RTLE for a list. Callers loop on rb without advancing it themselves. rb must not be null.
LPtr from_rb_item(const resbuf*& rb) {
  const resbuf* r = rb;
  rb = rb->rbnext;
  switch (r->restype) {
    case RTNIL:
    case RTNONE:
    case RTVOID: return nil();
    case RTT: return tru();
    case RTSHORT: return integer(r->resval.rint);
    case RTLONG: {
      LPtr v = integer(r->resval.rlong);
      // to_rb looks at this mark, so that a 32-bit 5 given to acedInvoke reaches the module's
      // function as RTLONG and not as RTSHORT.
      v->wide = t_wide_longs;
      return v;
    }
    case RTREAL:
    case RTANG:
    case RTORINT: return real(r->resval.rreal);
    case RTSTR: return str(r->resval.rstring ? r->resval.rstring : u"");
    case RTPOINT: return list({real(r->resval.rpoint[0]), real(r->resval.rpoint[1])});
    case RT3DPOINT: return list({real(r->resval.rpoint[0]), real(r->resval.rpoint[1]), real(r->resval.rpoint[2])});
    case RTRESBUF: {
      // A nested chain, its head in the pointer-sized member: its value, as the chain's own.
      const resbuf* inner = reinterpret_cast<const resbuf*>(r->resval.mnLongPtr);
      // inner is a pointer of its own, so reading the nested chain does not disturb rb, which
      // already stands after this buffer.
      return from_rb(inner);
    }
    case RTENAME:
    case RTPICKS: {
      auto v = mk(r->restype == RTENAME ? LVal::Ename : LVal::PickSet);
      v->n[0] = r->resval.rlname[0], v->n[1] = r->resval.rlname[1];
      return v;
    }
    case RTLB: {
      std::vector<LPtr> items;
      LPtr dotted;
      // Nested lists are taken whole by the recursive call, so an RTLE seen by this loop closes
      // this list. A chain that ends without one is accepted and closes the list as well.
      while (rb && rb->restype != RTLE) {
        if (rb->restype == RTDOTE) {
          // What follows RTDOTE is the tail and not one more item: RTLB, 0, RTDOTE, "LINE", RTLE
          // gives (0 . "LINE").
          rb = rb->rbnext;
          if (!rb) break;
          dotted = from_rb_item(rb);
          continue;
        }
        items.push_back(from_rb_item(rb));
      }
      if (rb) rb = rb->rbnext;
      LPtr l = list(std::move(items));
      // A list without items is nil and has no place for a tail, so the tail is kept only when
      // there is a first part.
      if (dotted && l->t == LVal::List) l->dotted = dotted;
      return l;
    }
    default: {
      // An entity-data group: (code . value).
      resbuf tmp = *r;
      // The copy is cut from its chain and given the value type of its group code, so the same
      // function can read it as a plain value. A group 40 holding 2.5 is read as RTREAL and comes
      // out as (40 . 2.5). The original buffer is left unchanged.
      tmp.rbnext = nullptr;
      const int t = acdbGroupCodeToType(r->restype);
      // Binary groups are not read through the copy; the next lines give them a fixed string as
      // their value.
      tmp.restype = short(t == RTRESBUF ? RTSTR : t);
      const resbuf* p = &tmp;
      LPtr value = t == RTRESBUF ? str(u"") : from_rb_item(p);
      if (t == RT3DPOINT) {
        // (10 x y z) rather than a dotted pair.
        std::vector<LPtr> items = {integer(r->restype)};
        items.insert(items.end(), value->items.begin(), value->items.end());
        return list(items);
      }
      LPtr l = list({integer(r->restype)});
      l->dotted = value;
      return l;
    }
  }
}
LPtr from_rb(const resbuf*& rb) {
  // No chain is nil, and a single buffer is its own value with no list around it.
  if (!rb) return nil();
  if (!rb->rbnext) return from_rb_item(rb);
  // A chain of several items is a list (one that is a list already stays that list).
  std::vector<LPtr> items;
  while (rb) items.push_back(from_rb_item(rb));
  // A chain that runs from RTLB to its RTLE was taken as one item, so it is returned without a
  // second list around it.
  if (items.size() == 1) return items[0];
  return list(items);
}

resbuf* to_rb(const LPtr& v);
// rb may be a whole chain, so the tail walks on to its last buffer. Callers rely on tail pointing
// there for the next append; appending null leaves it in place.
void append_rb(resbuf*& tail, resbuf* rb) {
  tail->rbnext = rb;
  while (tail->rbnext) tail = tail->rbnext;
}
// Builds new buffers with their own copies of strings. The caller owns the chain and frees it with
// acutRelRb.
resbuf* to_rb(const LPtr& v) {
  if (is_nil(v)) return acutNewRb(RTNIL);
  resbuf* rb = nullptr;
  switch (v->t) {
    case LVal::True: return acutNewRb(RTT);
    case LVal::Int:
      // The smallest type that fits is used: 32767 goes out as RTSHORT and 32768 as RTLONG. The
      // wide mark forces RTLONG.
      if (!v->wide && v->i >= -32768 && v->i <= 32767) {
        rb = acutNewRb(RTSHORT);
        rb->resval.rint = short(v->i);
      } else {
        rb = acutNewRb(RTLONG);
        rb->resval.rlong = int32_t(v->i);
      }
      return rb;
    case LVal::Real:
      rb = acutNewRb(RTREAL);
      rb->resval.rreal = v->r;
      return rb;
    case LVal::Str:
      rb = acutNewRb(RTSTR);
      rb->resval.rstring = acutNewString(v->s.c_str());
      return rb;
    case LVal::Sym:
      // Symbols leave as plain strings, so one that comes back through from_rb is a Str and no
      // longer a Sym.
      rb = acutNewRb(RTSTR);
      rb->resval.rstring = acutNewString(v->s.c_str());
      return rb;
    case LVal::Ename:
    case LVal::PickSet:
      rb = acutNewRb(v->t == LVal::Ename ? RTENAME : RTPICKS);
      rb->resval.rlname[0] = v->n[0], rb->resval.rlname[1] = v->n[1];
      return rb;
    case LVal::List: {
      // Lists of two or three numbers are points.
      const auto& it = v->items;
      // Two integers stay a list, since a pair of integers is as likely to be data as a point. So
      // (1 2) goes out between RTLB and RTLE, (1.0 2) as RTPOINT and (1 2 3) as RT3DPOINT.
      if (!v->dotted && (it.size() == 2 || it.size() == 3) && std::all_of(it.begin(), it.end(), is_number) &&
          !(it.size() == 2 && it[0]->t == LVal::Int && it[1]->t == LVal::Int)) {
        rb = acutNewRb(it.size() == 3 ? RT3DPOINT : RTPOINT);
        for (size_t k = 0; k < it.size(); ++k) rb->resval.rpoint[k] = num(it[k]);
        return rb;
      }
      // A placeholder on the stack, so the first append needs no special case. The real chain
      // starts at head.rbnext; head itself must not be released or returned.
      resbuf head{};
      resbuf* tail = &head;
      append_rb(tail, acutNewRb(RTLB));
      for (const LPtr& x : it) append_rb(tail, to_rb(x));
      if (v->dotted) {
        append_rb(tail, acutNewRb(RTDOTE));
        append_rb(tail, to_rb(v->dotted));
      } else {
        append_rb(tail, acutNewRb(RTLE));
      }
      return head.rbnext;
    }
    // A LISP-defined function has no result-buffer form and goes out as nil.
    default: return acutNewRb(RTNIL);
  }
}
// An entity-data list ((0 . "LINE") (10 1 2 3) ...) as a group chain.
resbuf* entity_list_to_rb(const LPtr& v) {
  // Anything that is not a list gives a null chain, which callers pass on as "nothing given".
  // Otherwise the caller owns the chain.
  if (is_nil(v) || v->t != LVal::List) return nullptr;
  resbuf head{};
  resbuf* tail = &head;
  for (const LPtr& g : v->items) {
    if (g->t != LVal::List || g->items.empty() || g->items[0]->t != LVal::Int) {
      // Nobody else holds the groups built so far, so they are released before the error leaves.
      // head is on the stack, hence the release starts after it.
      acutRelRb(head.rbnext);
      lerr(u"bad DXF group: " + print(g, true));
    }
    const int code = int(g->items[0]->i);
    if (code == -3) {
      // (-3 ("APP" (1000 . "x") ...) ...)
      append_rb(tail, acutNewRb(-3));
      for (size_t k = 1; k < g->items.size(); ++k) {
        const LPtr& app = g->items[k];
        // An entry that does not begin with an application name in a string is passed over without
        // an error.
        if (app->t != LVal::List || app->items.empty() || app->items[0]->t != LVal::Str) continue;
        resbuf* a = acutNewRb(1001);
        a->resval.rstring = acutNewString(app->items[0]->s.c_str());
        append_rb(tail, a);
        for (size_t m = 1; m < app->items.size(); ++m) {
          // Each group is wrapped in a list of one and sent through this same function, so
          // extended data follows the same type rules as ordinary groups.
          resbuf* one = entity_list_to_rb(list({app->items[m]}));
          if (one) append_rb(tail, one);
        }
      }
      continue;
    }
    const int t = acdbGroupCodeToType(code);
    resbuf* rb = acutNewRb(code == 0 ? RTDXF0 : code);
    // Both (8 . "A") and (8 "A") are accepted: the tail if there is one, else the second item,
    // else nil.
    LPtr val = g->dotted ? g->dotted : (g->items.size() > 1 ? g->items[1] : nil());
    if (t == RT3DPOINT) {
      // Item 0 is the group code, so coordinate k is item k + 1. Missing or non-numeric
      // coordinates are 0: (10 1 2) gives 1, 2, 0.
      for (size_t k = 0; k < 3; ++k) rb->resval.rpoint[k] = k + 1 < g->items.size() && is_number(g->items[k + 1]) ? num(g->items[k + 1]) : 0;
    } else if (t == RTSTR) {
      rb->resval.rstring = acutNewString(val->t == LVal::Str ? val->s.c_str() : u"");
    } else if (t == RTREAL) {
      // A value that is not a number counts as 0 here and in the integer branches below; it does
      // not stop the conversion.
      rb->resval.rreal = is_number(val) ? num(val) : 0;
    } else if (t == RTSHORT) {
      rb->resval.rint = short(is_number(val) ? num(val) : 0);
    } else if (t == RTLONG) {
      rb->resval.rlong = int32_t(is_number(val) ? num(val) : 0);
    } else if (t == RTENAME) {
      // Values that are not names have the pair {0, 0}, so they give a null name.
      rb->resval.rlname[0] = val->n[0], rb->resval.rlname[1] = val->n[1];
    }
    append_rb(tail, rb);
  }
  return head.rbnext;
}

// ---- Evaluation ---------------------------------------------------------------------------------
struct Env {
  // Variables and DEFUN functions share this one map, so setting a variable with the name of a
  // function replaces the function. Keys are upper case.
  std::map<std::u16string, LPtr> globals;
};
// One environment for each document, made on first use and kept until forget_lisp. Map references
// stay valid when other entries are added, which apply needs because it holds one while a function
// body runs.
std::map<const DocState*, Env>& envs() {
  static std::map<const DocState*, Env> e;
  return e;
}
Env& env() { return envs()[current_doc()]; }

LPtr eval(const LPtr& x, int depth);
LPtr apply(const LPtr& fn, const std::u16string& name, std::vector<LPtr>& args, int depth);

// A symbol that was never set is nil and not an error.
LPtr lookup(const std::u16string& name) {
  auto& g = env().globals;
  auto it = g.find(name);
  return it == g.end() ? nil() : it->second;
}

void need(size_t have, size_t want, const std::u16string& name) {
  if (have < want) lerr(u"too few arguments: " + name);
}

LPtr call_defined_value(const LispFunction& f, std::vector<LPtr>& args);
// Whether the module function called last answered with acedRetVoid (its value is nil to LISP).
bool g_answered_void = false;

// Symbols give their value, other atoms themselves. A list is tried as a special form first,
// because those must see their arguments unevaluated, and only then as a call. depth grows by one
// with each nested eval, so both deep expressions and runaway recursion end in an error.
LPtr eval(const LPtr& x, int depth) {
  if (depth > kMaxDepth) lerr(u"stack overflow");
  if (is_nil(x)) return nil();
  if (x->t == LVal::Sym) return lookup(x->s);
  if (x->t != LVal::List) return x;
  const LPtr& head = x->items[0];
  const auto& it = x->items;
  if (head->t == LVal::Sym) {
    // These names are compared before any lookup, so a DEFUN with the name of a special form is
    // never reached by a call.
    const std::u16string& n = head->s;
    // Special forms.
    if (n == u"QUOTE") return it.size() > 1 ? it[1] : nil();
    if (n == u"SETQ") {
      LPtr v = nil();
      // Pairs are handled from left to right and each is stored before the next is evaluated:
      // (setq a 1 b (+ a 1)) sets b to 2.
      for (size_t k = 1; k + 1 < it.size(); k += 2) {
        if (it[k]->t != LVal::Sym) lerr(u"bad argument type: symbolp " + print(it[k], true));
        v = eval(it[k + 1], depth + 1);
        // There is one map for all scopes. Setting a parameter or local changes its value for the
        // running call only, since apply puts the old value back.
        env().globals[it[k]->s] = v;
      }
      return v;
    }
    if (n == u"PROGN") {
      LPtr v = nil();
      for (size_t k = 1; k < it.size(); ++k) v = eval(it[k], depth + 1);
      return v;
    }
    if (n == u"IF") {
      // The count includes the word IF itself, so 3 means a test and one branch.
      need(it.size(), 3, n);
      if (!is_nil(eval(it[1], depth + 1))) return eval(it[2], depth + 1);
      return it.size() > 3 ? eval(it[3], depth + 1) : nil();
    }
    if (n == u"AND") {
      // Stops at the first nil and leaves the rest unevaluated. The answer is T and not the last
      // value; with no arguments it is T too.
      for (size_t k = 1; k < it.size(); ++k)
        if (is_nil(eval(it[k], depth + 1))) return nil();
      return tru();
    }
    if (n == u"OR") {
      for (size_t k = 1; k < it.size(); ++k)
        if (!is_nil(eval(it[k], depth + 1))) return tru();
      return nil();
    }
    if (n == u"WHILE") {
      need(it.size(), 2, n);
      LPtr v = nil();
      // A test that never turns nil ends in an error after some ten million rounds instead of
      // holding the program. The loop's value is that of the last body expression, or nil if the
      // body never ran.
      for (int guard = 0; !is_nil(eval(it[1], depth + 1)); ++guard) {
        if (guard > 10000000) lerr(u"too many iterations");
        for (size_t k = 2; k < it.size(); ++k) v = eval(it[k], depth + 1);
      }
      return v;
    }
    if (n == u"REPEAT") {
      need(it.size(), 2, n);
      LPtr c = eval(it[1], depth + 1);
      if (c->t != LVal::Int) lerr(u"bad argument type: fixnump " + print(c, true));
      LPtr v = nil();
      // The count was evaluated once, before the loop. Zero or a negative count runs nothing and
      // gives nil.
      for (int64_t k = 0; k < c->i; ++k)
        for (size_t m = 2; m < it.size(); ++m) v = eval(it[m], depth + 1);
      return v;
    }
    if (n == u"FOREACH") {
      need(it.size(), 3, n);
      if (it[1]->t != LVal::Sym) lerr(u"bad argument type: symbolp");
      LPtr l = eval(it[2], depth + 1);
      LPtr v = nil();
      if (!is_nil(l))
        for (const LPtr& e : l->items) {
          // The variable is an ordinary global and keeps the last element after the loop. l holds
          // the list itself, so the body may set the list's symbol to something else without
          // upsetting the walk.
          env().globals[it[1]->s] = e;
          for (size_t m = 3; m < it.size(); ++m) v = eval(it[m], depth + 1);
        }
      return v;
    }
    if (n == u"DEFUN") {
      need(it.size(), 3, n);
      if (it[1]->t != LVal::Sym) lerr(u"bad argument type: symbolp");
      auto f = mk(LVal::Subr);
      f->s = it[1]->s;
      bool locals = false;
      if (!is_nil(it[2]))
        for (const LPtr& p : it[2]->items) {
          // A lone slash divides the names: (a b / c) gives the parameters A and B and the local
          // C.
          if (p->t == LVal::Sym && p->s == u"/") {
            locals = true;
            continue;
          }
          (locals ? f->locals : f->params).push_back(p->s);
        }
      f->body.assign(it.begin() + 3, it.end());
      // The function is stored as the value of its name, replacing what the name held before.
      env().globals[f->s] = f;
      return sym(f->s);
    }
  }
  // A call: evaluate the arguments, then the function.
  std::vector<LPtr> args;
  // Arguments are evaluated from left to right before the function is looked up, so one that
  // defines the function is in time for this call.
  for (size_t k = 1; k < it.size(); ++k) args.push_back(eval(it[k], depth + 1));
  const std::u16string name = head->t == LVal::Sym ? head->s : u"";
  // An unset name gives nil here, which is not yet an error: apply still looks for a module
  // function or a built-in one by name. If the head is no symbol, name is empty and only the value
  // can be called.
  LPtr fn = head->t == LVal::Sym ? lookup(name) : eval(head, depth + 1);
  return apply(fn, name, args, depth);
}

// The caller owns the chain, which is null when there are no arguments.
resbuf* args_chain(const std::vector<LPtr>& args) {
  resbuf head{};
  resbuf* tail = &head;
  for (const LPtr& a : args) append_rb(tail, to_rb(a));
  return head.rbnext;
}

LPtr ename_val(const ads_name n) {
  auto v = mk(LVal::Ename);
  v->n[0] = n[0], v->n[1] = n[1];
  return v;
}

LPtr builtin(const std::u16string& n, std::vector<LPtr>& a, bool& found);

// Looks for the function in a fixed order: one made by DEFUN, one a module defined in this
// document, then a built-in one. A script can thus replace a built-in function, though not a
// special form.
LPtr apply(const LPtr& fn, const std::u16string& name, std::vector<LPtr>& args, int depth) {
  if (fn && fn->t == LVal::Subr) {
    // A LISP-defined function: parameters and locals are bound for the call, then restored.
    auto& g = env().globals;
    // Binding is dynamic: the names are set in the document's globals for the length of the call,
    // so functions called from the body see them too.
    std::vector<std::pair<std::u16string, LPtr>> saved;
    // The number of arguments must match exactly, with locals left out of the count. The test
    // comes before any binding, so there is nothing to undo when it fails.
    if (args.size() != fn->params.size()) lerr(u"too " + std::u16string(args.size() < fn->params.size() ? u"few" : u"many") + u" arguments");
    for (size_t k = 0; k < fn->params.size(); ++k) {
      saved.emplace_back(fn->params[k], lookup(fn->params[k]));
      g[fn->params[k]] = args[k];
    }
    for (const auto& l : fn->locals) {
      saved.emplace_back(l, lookup(l));
      g[l] = nil();
    }
    LPtr v = nil();
    // Errors travel as exceptions. Without this the caller's variables would keep the values of
    // the failed call.
    try {
      for (const LPtr& b : fn->body) v = eval(b, depth + 1);
    } catch (...) {
      for (auto& [k, old] : saved) g[k] = old;
      throw;
    }
    // A name that was unset before is now bound to nil, which lookup cannot tell apart.
    for (auto& [k, old] : saved) g[k] = old;
    return v;
  }
  // A function defined by a module in this document.
  if (DocState* d = current_doc())
    for (const LispFunction& f : d->functions)
      if (iequal(f.name, name)) return call_defined_value(f, args);
  // Needed because nil is a valid answer of a built-in function and cannot also mean that there is
  // none.
  bool found = false;
  LPtr v = builtin(name, args, found);
  if (!found) lerr(u"no function definition: " + (name.empty() ? print(fn, true) : name));
  return v;
}

// Runs a module's function. The function finds its code and arguments in the editor's state and
// leaves its answer there, so that state is saved, set for this call and put back afterwards. This
// lets a module function call another through LISP and still find its own arguments when it
// returns.
LPtr call_defined_value(const LispFunction& f, std::vector<LPtr>& args) {
  Editor& e = editor();
  const int savedCode = e.funCode;
  resbuf* savedArgs = e.args;
  resbuf* savedResult = e.result;
  const bool savedSet = e.resultSet;
  void* savedModule = e.currentModule;
  e.funCode = f.code;
  e.args = args_chain(args);
  e.result = nullptr;
  e.resultSet = false;
  e.currentModule = f.module;
  int status = RTNORM;
  // A handler set with acedRegFunc for this module and code is called directly. Without one the
  // module gets kInvkSubrMsg and finds out which function is wanted through acedGetFunCode.
  auto rf = e.regFuncs.find({f.module, f.code});
  if (rf != e.regFuncs.end()) {
    status = rf->second();
  } else {
    Module* m = nullptr;
    for (auto& x : e.modules)
      if (x.get() == f.module) m = x.get();
    // A module answers its function's call with kRetOK or RSRSLT; RSERR and RTERROR are failures.
    const int answer = m ? int(send_to_module(m, AcRx::kInvkSubrMsg)) : RTERROR;
    status = answer == AcRx::kRetOK || answer == RSRSLT ? RTNORM : RTERROR;
  }
  // Taken before the state is put back, since e.result then belongs to the outer call again.
  resbuf* result = e.result;
  // Releases the chain built for this call, so what acedGetArgs returned is no longer valid once
  // the function has ended.
  acutRelRb(e.args);
  e.funCode = savedCode;
  e.args = savedArgs;
  e.result = savedResult;
  e.resultSet = savedSet;
  e.currentModule = savedModule;
  const resbuf* p = result;
  LPtr v = status == RTNORM ? from_rb(p) : nil();
  // Set after the function has run, so calls nested in it cannot leave their own answer here, and
  // before the release, since it reads the buffer.
  g_answered_void = status == RTNORM && result && result->restype == RTVOID && !result->rbnext;
  acutRelRb(result);
  // The error is raised last, when the state is restored and both chains are released.
  if (status != RTNORM) lerr(u"function " + f.name + u" failed");
  return v;
}

// k counts from 0. Reals are refused and not rounded, so 2.0 is an error where an integer is
// wanted.
int64_t int_arg(const std::vector<LPtr>& a, size_t k, const std::u16string& n) {
  need(a.size(), k + 1, n);
  if (a[k]->t != LVal::Int) lerr(u"bad argument type: fixnump: " + print(a[k], true));
  return a[k]->i;
}
double num_arg(const std::vector<LPtr>& a, size_t k, const std::u16string& n) {
  need(a.size(), k + 1, n);
  if (!is_number(a[k])) lerr(u"bad argument type: numberp: " + print(a[k], true));
  return num(a[k]);
}
// The reference points into the argument and is good only while the argument list lives.
const std::u16string& str_arg(const std::vector<LPtr>& a, size_t k, const std::u16string& n) {
  need(a.size(), k + 1, n);
  if (a[k]->t != LVal::Str) lerr(u"bad argument type: stringp " + print(a[k], true));
  return a[k]->s;
}
// A missing or wrong argument gives false and no error, so each caller decides between an error,
// nil and a default.
bool name_arg(const std::vector<LPtr>& a, size_t k, ads_name out) {
  if (k >= a.size() || (a[k]->t != LVal::Ename && a[k]->t != LVal::PickSet)) return false;
  out[0] = a[k]->n[0], out[1] = a[k]->n[1];
  return true;
}
// Needs a list of at least two items; a missing or non-numeric coordinate is 0, so (1 2) gives 1,
// 2, 0.
bool point_arg(const std::vector<LPtr>& a, size_t k, ads_point p) {
  if (k >= a.size() || a[k]->t != LVal::List || a[k]->items.size() < 2) return false;
  for (int i = 0; i < 3; ++i) p[i] = size_t(i) < a[k]->items.size() && is_number(a[k]->items[size_t(i)]) ? num(a[k]->items[size_t(i)]) : 0;
  return true;
}
LPtr point_val(const ads_point p) { return list({real(p[0]), real(p[1]), real(p[2])}); }

// Compares by content, and numbers across their kinds, so 1 equals 1.0. Reals must match exactly;
// there is no tolerance.
bool equal_vals(const LPtr& x, const LPtr& y) {
  if (is_nil(x) || is_nil(y)) return is_nil(x) && is_nil(y);
  if (is_number(x) && is_number(y)) return num(x) == num(y);
  if (x->t != y->t) return false;
  switch (x->t) {
    case LVal::Str:
    case LVal::Sym: return x->s == y->s;
    case LVal::Ename:
    case LVal::PickSet: return x->n[0] == y->n[0] && x->n[1] == y->n[1];
    case LVal::List:
      if (x->items.size() != y->items.size()) return false;
      for (size_t k = 0; k < x->items.size(); ++k)
        if (!equal_vals(x->items[k], y->items[k])) return false;
      return (!x->dotted && !y->dotted) || (x->dotted && y->dotted && equal_vals(x->dotted, y->dotted));
    default: return true;
  }
}

// Integers stay integers; a single real turns the whole calculation into reals: (/ 7 2) is 3 and
// (/ 7 2.0) is 3.5. All arguments are checked before anything is calculated.
LPtr arith(const std::u16string& n, const std::vector<LPtr>& a) {
  bool allInt = true;
  for (const LPtr& x : a) {
    if (!is_number(x)) lerr(u"bad argument type: numberp: " + print(x, true));
    allInt = allInt && x->t == LVal::Int;
  }
  if (a.empty()) return integer(0);
  if (allInt) {
    int64_t v = a[0]->i;
    // One argument is negated by -; the other operators return it as it is, since the loop has
    // nothing to do.
    if (a.size() == 1 && n == u"-") return integer(-v);
    for (size_t k = 1; k < a.size(); ++k) {
      const int64_t b = a[k]->i;
      if (n == u"+") v += b;
      else if (n == u"-") v -= b;
      else if (n == u"*") v *= b;
      else {
        if (b == 0) lerr(u"divide by zero");
        v /= b;
      }
      // Done after every step, not just at the end: 2147483647 + 1 becomes -2147483648 before the
      // next argument is added.
      v = int64_t(int32_t(uint32_t(v)));  // 32-bit integers wrap as the platform's
    }
    return integer(v);
  }
  double v = num(a[0]);
  if (a.size() == 1 && n == u"-") return real(-v);
  for (size_t k = 1; k < a.size(); ++k) {
    const double b = num(a[k]);
    if (n == u"+") v += b;
    else if (n == u"-") v -= b;
    else if (n == u"*") v *= b;
    else {
      if (b == 0) lerr(u"divide by zero");
      v /= b;
    }
  }
  return real(v);
}

// Takes arguments already evaluated and a name in upper case. found is set at the start and
// cleared only at the end, when no name has matched.
LPtr builtin(const std::u16string& n, std::vector<LPtr>& a, bool& found) {
  found = true;
  if (n == u"+" || n == u"-" || n == u"*" || n == u"/") return arith(n, a);
  if (n == u"1+") return arith(u"+", {a.empty() ? integer(0) : a[0], integer(1)});
  if (n == u"1-") return arith(u"-", {a.empty() ? integer(0) : a[0], integer(1)});
  if (n == u"=" || n == u"/=" || n == u"<" || n == u">" || n == u"<=" || n == u">=") {
    need(a.size(), 1, n);
    // Each argument is compared with its neighbour only, and the first pair that fails ends it: (<
    // 1 3 2) fails at 3 and 2, while (/= 1 2 1) is T. A single argument gives T.
    for (size_t k = 0; k + 1 < a.size(); ++k) {
      bool r;
      // Two strings are compared by character code, so case counts. A string beside a number goes
      // to num_arg and raises an error.
      if (a[k]->t == LVal::Str && a[k + 1]->t == LVal::Str) {
        const int c = a[k]->s.compare(a[k + 1]->s);
        r = n == u"=" ? c == 0 : n == u"/=" ? c != 0 : n == u"<" ? c < 0 : n == u">" ? c > 0 : n == u"<=" ? c <= 0 : c >= 0;
      } else {
        const double x = num_arg(a, k, n), y = num_arg(a, k + 1, n);
        r = n == u"=" ? x == y : n == u"/=" ? x != y : n == u"<" ? x < y : n == u">" ? x > y : n == u"<=" ? x <= y : x >= y;
      }
      if (!r) return nil();
    }
    return tru();
  }
  // need stands before the comma so that it raises its error before a[0] is read.
  if (n == u"NOT" || n == u"NULL") return need(a.size(), 1, n), is_nil(a[0]) ? tru() : nil();
  if (n == u"EQ" || n == u"EQUAL") return need(a.size(), 2, n), equal_vals(a[0], a[1]) ? tru() : nil();
  if (n == u"LIST") return list(a);
  if (n == u"CONS") {
    need(a.size(), 2, n);
    // A proper list gets the new item in front. After nil the result is a list of one, and any
    // other second argument becomes a tail: (cons 1 2) is (1 . 2).
    if (!is_nil(a[1]) && a[1]->t == LVal::List && !a[1]->dotted) {
      std::vector<LPtr> items = {a[0]};
      items.insert(items.end(), a[1]->items.begin(), a[1]->items.end());
      return list(items);
    }
    if (is_nil(a[1])) return list({a[0]});
    LPtr l = list({a[0]});
    l->dotted = a[1];
    return l;
  }
  if (n == u"CAR" || n == u"CDR" || n == u"CADR" || n == u"CADDR" || n == u"LAST") {
    need(a.size(), 1, n);
    LPtr l = a[0];
    auto car = [](const LPtr& x) { return is_nil(x) || x->t != LVal::List ? nil() : x->items[0]; };
    auto cdr = [](const LPtr& x) -> LPtr {
      if (is_nil(x) || x->t != LVal::List) return nil();
      // The rest of a one-item list is its tail: (cdr '(0 . "LINE")) is "LINE", and (cdr '(1)) is
      // nil.
      if (x->items.size() == 1) return x->dotted ? x->dotted : nil();
      LPtr r = list(std::vector<LPtr>(x->items.begin() + 1, x->items.end()));
      r->dotted = x->dotted;
      return r;
    };
    // Only the argument itself is checked. CADR and CADDR on a shorter list run into nil on the
    // way and answer nil.
    if (!is_nil(l) && l->t != LVal::List) lerr(u"bad argument type: consp " + print(l, true));
    if (n == u"CAR") return car(l);
    if (n == u"CDR") return cdr(l);
    if (n == u"CADR") return car(cdr(l));
    if (n == u"CADDR") return car(cdr(cdr(l)));
    return is_nil(l) ? nil() : l->items.back();
  }
  if (n == u"NTH") {
    const int64_t k = int_arg(a, 0, n);
    need(a.size(), 2, n);
    // Counts from 0; an index outside the list gives nil and not an error.
    if (is_nil(a[1]) || k < 0 || size_t(k) >= a[1]->items.size()) return nil();
    return a[1]->items[size_t(k)];
  }
  if (n == u"LENGTH") return need(a.size(), 1, n), integer(is_nil(a[0]) ? 0 : int64_t(a[0]->items.size()));
  if (n == u"REVERSE") {
    need(a.size(), 1, n);
    if (is_nil(a[0])) return nil();
    std::vector<LPtr> items(a[0]->items.rbegin(), a[0]->items.rend());
    return list(items);
  }
  if (n == u"APPEND") {
    std::vector<LPtr> items;
    for (const LPtr& l : a)
      if (!is_nil(l)) items.insert(items.end(), l->items.begin(), l->items.end());
    return list(items);
  }
  if (n == u"ASSOC") {
    need(a.size(), 2, n);
    // Answers the first matching item whole, so the caller takes the value with CDR. Items that
    // are not lists are skipped.
    if (!is_nil(a[1]))
      for (const LPtr& p : a[1]->items)
        if (p->t == LVal::List && equal_vals(p->items[0], a[0])) return p;
    return nil();
  }
  if (n == u"STRCAT") {
    std::u16string s;
    for (size_t k = 0; k < a.size(); ++k) s += str_arg(a, k, n);
    return str(s);
  }
  if (n == u"STRLEN") return integer(int64_t(str_arg(a, 0, n).size()));
  if (n == u"SUBSTR") {
    const std::u16string& s = str_arg(a, 0, n);
    // Positions count from 1 in LISP and from 0 here: (substr "abcdef" 2 3) starts at 1 and gives
    // "bcd".
    const int64_t start = int_arg(a, 1, n) - 1;
    if (start < 0) lerr(u"bad argument value: positive " + print(a[1], true));
    if (size_t(start) >= s.size()) return str(u"");
    // Without a length the full size is used; substr cuts it to what is left after start.
    const int64_t len = a.size() > 2 ? int_arg(a, 2, n) : int64_t(s.size());
    return str(s.substr(size_t(start), size_t(std::max<int64_t>(0, len))));
  }
  if (n == u"ITOA") return str(u16(std::to_string(int_arg(a, 0, n))));
  if (n == u"ATOI") return integer(u16toi(str_arg(a, 0, n).c_str()));
  if (n == u"ATOF") return real(u16tof(str_arg(a, 0, n).c_str()));
  if (n == u"RTOS") {
    ACHAR buf[256];
    // An omitted unit or precision is passed as -1, which asks acdbRToS for the drawing's current
    // setting.
    const int unit = a.size() > 1 ? int(int_arg(a, 1, n)) : -1, prec = a.size() > 2 ? int(int_arg(a, 2, n)) : -1;
    if (acdbRToS(num_arg(a, 0, n), unit, prec, buf) != RTNORM) lerr(u"bad argument value");
    return str(buf);
  }
  if (n == u"DISTOF") {
    ads_real v;
    return acdbDisToF(str_arg(a, 0, n).c_str(), a.size() > 1 ? int(int_arg(a, 1, n)) : -1, &v) == RTNORM ? real(v) : nil();
  }
  if (n == u"PRINC" || n == u"PRIN1" || n == u"PRINT") {
    // lisp_evaluate knows this symbol by its empty name and echoes nothing for it.
    if (a.empty()) return sym(u"");  // the quiet symbol ends a function without printing
    transcript((n == u"PRINT" ? u"\n" : u"") + print(a[0], n != u"PRINC") + (n == u"PRINT" ? u" " : u""));
    return a[0];
  }
  if (n == u"TERPRI") return transcript(u"\n"), nil();
  if (n == u"ALERT") return acedAlert(str_arg(a, 0, n).c_str()), nil();
  if (n == u"TYPE") {
    need(a.size(), 1, n);
    static const char16_t* names[] = {u"", u"SYM", u"INT", u"REAL", u"STR", u"SYM", u"ENAME", u"PICKSET", u"LIST", u"USUBR"};
    return is_nil(a[0]) ? nil() : sym(names[a[0]->t]);
  }
  if (n == u"GETVAR") {
    resbuf rb{};
    if (acedGetVar(str_arg(a, 0, n).c_str(), &rb) != RTNORM) return nil();
    const resbuf* p = &rb;
    LPtr v = from_rb_item(p);
    // The string was allocated for the caller, and v holds its own copy by now. rb is on the
    // stack, so only the string is freed.
    if (rb.restype == RTSTR) acad_free(rb.resval.rstring);
    return v;
  }
  if (n == u"SETVAR") {
    need(a.size(), 2, n);
    resbuf* rb = to_rb(a[1]);
    if (rb->restype == RTPOINT) rb->restype = RTPOINT;
    const int r = acedSetVar(str_arg(a, 0, n).c_str(), rb);
    // Released before the result is tested, because the error below leaves the function.
    acutRelRb(rb);
    if (r != RTNORM) lerr(u"AutoCAD variable setting rejected: " + print(a[0], true) + u" " + print(a[1], true));
    return a[1];
  }
  if (n == u"COMMAND") {
    resbuf* chain = args_chain(a);
    // nil and the empty string answer Enter.
    for (resbuf* r = chain; r; r = r->rbnext)
      if (r->restype == RTNIL) {
        r->restype = RTSTR;
        r->resval.rstring = acutNewString(u"");
      }
    // Without arguments nothing is sent. The answer is nil whatever the command returned.
    if (chain) acedCmd(chain);
    acutRelRb(chain);
    return nil();
  }
  if (n == u"ENTLAST" || n == u"ENTNEXT") {
    ads_name e, r;
    const bool have = name_arg(a, 0, e);
    // Without an entity name ENTNEXT gets null and starts at the first entity.
    const int st = n == u"ENTLAST" ? acdbEntLast(r) : acdbEntNext(have ? e : nullptr, r);
    return st == RTNORM ? ename_val(r) : nil();
  }
  if (n == u"HANDENT") {
    ads_name r;
    return acdbHandEnt(str_arg(a, 0, n).c_str(), r) == RTNORM ? ename_val(r) : nil();
  }
  if (n == u"ENTGET") {
    ads_name e;
    if (!name_arg(a, 0, e)) lerr(u"bad argument type: lentityp " + (a.empty() ? u"nil" : print(a[0], true)));
    resbuf* apps = a.size() > 1 ? entity_list_to_rb(nil()) : nullptr;
    if (a.size() > 1 && !is_nil(a[1])) {
      resbuf head{};
      resbuf* tail = &head;
      for (const LPtr& s : a[1]->items) {
        resbuf* r = acutNewRb(RTSTR);
        r->resval.rstring = acutNewString(s->s.c_str());
        append_rb(tail, r);
      }
      apps = head.rbnext;
    }
    resbuf* l = apps ? acdbEntGetX(e, apps) : acdbEntGet(e);
    acutRelRb(apps);
    if (!l) return nil();
    std::vector<LPtr> items;
    // The loop has no step of its own: from_rb_item and the branch for -3 move p on.
    for (const resbuf* p = l; p;) {
      if (p->restype == -3) {
        // (-3 ("APP" groups...) ...)
        std::vector<LPtr> xd = {integer(-3)};
        p = p->rbnext;
        // Each 1001 opens an application, and the groups up to the next 1001 or the end of the
        // chain are its own. The result is the nested form that entity_list_to_rb takes back for
        // ENTMOD.
        while (p && p->restype == 1001) {
          std::vector<LPtr> app = {str(p->resval.rstring)};
          p = p->rbnext;
          while (p && p->restype != 1001) app.push_back(from_rb_item(p));
          xd.push_back(list(app));
        }
        items.push_back(list(xd));
        continue;
      }
      items.push_back(from_rb_item(p));
    }
    acutRelRb(l);
    return list(items);
  }
  if (n == u"ENTMOD" || n == u"ENTMAKE") {
    need(a.size(), 1, n);
    resbuf* rb = entity_list_to_rb(a[0]);
    const int r = n == u"ENTMOD" ? acdbEntMod(rb) : acdbEntMake(rb);
    acutRelRb(rb);
    // An anonymous block's end answers the block's name.
    if (r == RTKWORD && n == u"ENTMAKE") return str(editor().lastKeyword);
    return r == RTNORM ? a[0] : nil();
  }
  if (n == u"ENTDEL") {
    ads_name e;
    return name_arg(a, 0, e) && acdbEntDel(e) == RTNORM ? a[0] : nil();
  }
  if (n == u"REGAPP") return acdbRegApp(str_arg(a, 0, n).c_str()) == RTNORM ? a[0] : nil();
  if (n == u"TBLSEARCH") {
    resbuf* l = acdbTblSearch(str_arg(a, 0, n).c_str(), str_arg(a, 1, n).c_str(), 0);
    if (!l) return nil();
    std::vector<LPtr> items;
    for (const resbuf* p = l; p;) items.push_back(from_rb_item(p));
    acutRelRb(l);
    return list(items);
  }
  if (n == u"SSGET") {
    ads_name ss;
    const std::u16string mode = a.empty() || a[0]->t != LVal::Str ? u"" : a[0]->s;
    // The filter is the second argument, or the only one if that is a list, so both (ssget "X"
    // '((0 . "LINE"))) and (ssget '((0 . "LINE"))) work.
    resbuf* filter = a.size() > 1 ? entity_list_to_rb(a[1]) : (a.size() == 1 && a[0]->t == LVal::List ? entity_list_to_rb(a[0]) : nullptr);
    const int r = acedSSGet(mode.empty() ? nullptr : mode.c_str(), nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    if (r != RTNORM) return nil();
    auto v = mk(LVal::PickSet);
    // The value holds just the set's name. Dropping it does not free the set; SSFREE does.
    v->n[0] = ss[0], v->n[1] = ss[1];
    return v;
  }
  if (n == u"SSLENGTH") {
    ads_name ss;
    int32_t len = 0;
    return name_arg(a, 0, ss) && acedSSLength(ss, &len) == RTNORM ? integer(len) : nil();
  }
  if (n == u"SSNAME") {
    ads_name ss, e;
    return name_arg(a, 0, ss) && acedSSName(ss, int32_t(int_arg(a, 1, n)), e) == RTNORM ? ename_val(e) : nil();
  }
  if (n == u"SSFREE") {
    ads_name ss;
    return name_arg(a, 0, ss) && acedSSFree(ss) == RTNORM ? nil() : nil();
  }
  if (n == u"INITGET") {
    int bits = 0;
    std::u16string kw;
    // Arguments are told apart by kind and not by place, so the bits, the keywords or both may be
    // given.
    for (const LPtr& x : a) {
      if (x->t == LVal::Int) bits = int(x->i);
      else if (x->t == LVal::Str) kw = x->s;
    }
    acedInitGet(bits, kw.c_str());
    return nil();
  }
  if (n == u"GETPOINT" || n == u"GETDIST" || n == u"GETREAL" || n == u"GETINT" || n == u"GETKWORD" ||
      n == u"GETSTRING" || n == u"GETANGLE" || n == u"GETORIENT") {
    ads_point base;
    // A first argument that is not a list means no base point. base is then not filled in, and the
    // calls below pass null instead.
    const bool hasBase = point_arg(a, 0, base);
    std::u16string prompt;
    // The prompt is found by kind, so it may come first or after a base point; with several
    // strings the last one counts.
    for (const LPtr& x : a)
      if (x->t == LVal::Str) prompt = x->s;
    if (n == u"GETPOINT") {
      ads_point p;
      const int r = acedGetPoint(hasBase ? base : nullptr, prompt.c_str(), p);
      // The user typed one of INITGET's keywords instead of a point. Its text is fetched
      // separately and returned as a string.
      if (r == RTKWORD) {
        ACHAR kw[512];
        acedGetInput(kw, 512);
        return str(kw);
      }
      return r == RTNORM ? point_val(p) : nil();
    }
    if (n == u"GETKWORD") {
      ACHAR kw[512];
      return acedGetKword(prompt.c_str(), kw, 512) == RTNORM ? str(kw) : nil();
    }
    if (n == u"GETSTRING") {
      ACHAR buf[2049];
      // A first argument that is neither nil nor a string lets the input contain spaces, as in
      // (getstring T "Name: ").
      const bool cr = !a.empty() && !is_nil(a[0]) && a[0]->t != LVal::Str;
      return acedGetString(cr, prompt.c_str(), buf, 2049) == RTNORM ? str(buf) : nil();
    }
    if (n == u"GETINT") {
      int v = 0;
      return acedGetInt(prompt.c_str(), &v) == RTNORM ? integer(v) : nil();
    }
    double v = 0;
    int r = n == u"GETREAL" ? acedGetReal(prompt.c_str(), &v)
            : n == u"GETDIST" ? acedGetDist(hasBase ? base : nullptr, prompt.c_str(), &v)
                              : acedGetAngle(hasBase ? base : nullptr, prompt.c_str(), &v);
    return r == RTNORM ? real(v) : nil();
  }
  if (n == u"ARXLOAD") return acedArxLoad(str_arg(a, 0, n).c_str()) == RTNORM ? a[0] : nil();
  if (n == u"ARXUNLOAD") return acedArxUnload(str_arg(a, 0, n).c_str()) == RTNORM ? a[0] : nil();
  if (n == u"ARX") {
    resbuf* l = acedArxLoaded();
    std::vector<LPtr> items;
    for (const resbuf* p = l; p;) items.push_back(from_rb_item(p));
    acutRelRb(l);
    return list(items);
  }
  found = false;
  return nil();
}

}  // namespace

namespace {
// AutoLISP runs (CMDACTIVE bit 32; not the application context) while one of these lives.
struct LispRunning {
  // A counter and not a flag, since LISP may call a module that runs LISP again. The destructor
  // takes it back on every way out, exceptions included.
  LispRunning() { ++editor().lispDepth; }
  ~LispRunning() { --editor().lispDepth; }
  // A copy would count down a second time without having counted up.
  LispRunning(const LispRunning&) = delete;
  LispRunning& operator=(const LispRunning&) = delete;
};
}  // namespace

std::u16string lisp_print(const resbuf* value) {
  const resbuf* p = value;
  return print(from_rb(p), true);
}

// Reads the whole text before running any of it, so a syntax error anywhere means nothing is
// executed. The answer is the value of the last expression. A nil answer leaves result null;
// otherwise the caller releases it.
int lisp_evaluate(const std::u16string& text, resbuf*& result, std::u16string& printed) {
  result = nullptr;
  LispRunning running;
  try {
    LPtr v = nil();
    for (const LPtr& x : read_all(text)) v = eval(x, 0);
    printed = (v->t == LVal::Sym && v->s.empty()) ? u"" : print(v, true);
    result = is_nil(v) ? nullptr : to_rb(v);
    return RTNORM;
  } catch (const LispError& e) {
    // An error is reported as text in the place of the value, so a caller can show printed in both
    // cases.
    printed = u"; error: " + e.message;
    return RTERROR;
  }
}

// Calls a function by name for acedInvoke, trying the functions of modules first and then those
// made by DEFUN. found stays true when the function was there but failed, which lets callers tell
// the two cases apart.
int call_defined(const std::u16string& name, const resbuf* args, resbuf*& result, bool& found) {
  result = nullptr;
  found = false;
  DocState* d = current_doc();
  if (!d) return RTERROR;
  std::vector<LPtr> vals;
  {
    // Limits the mark to reading the arguments and clears it on every way out. Integers converted
    // later, such as the function's answer, are not affected.
    struct Wide {
      Wide() { t_wide_longs = true; }
      ~Wide() { t_wide_longs = false; }
    } wide;
    for (const resbuf* p = args; p;) vals.push_back(from_rb_item(p));
  }
  LispRunning running;
  try {
    for (const LispFunction& f : d->functions)
      if (iequal(f.name, name)) {
        found = true;
        LPtr v = call_defined_value(f, vals);
        // A function that answered nothing says so, so that the prompt echoes no value for it.
        result = g_answered_void ? acutNewRb(RTVOID) : is_nil(v) ? nullptr : to_rb(v);
        return RTNORM;
      }
    LPtr fn = lookup(name);
    if (fn->t == LVal::Subr) {
      found = true;
      LPtr v = apply(fn, name, vals, 0);
      result = is_nil(v) ? nullptr : to_rb(v);
      return RTNORM;
    }
  } catch (const LispError&) {
    return RTERROR;
  }
  return RTERROR;
}

// Strings and binary data are duplicated, so the copy and the original can be released
// independently. Other values are copied as they stand.
resbuf* copy_rb_chain(const resbuf* rb) {
  resbuf head{};
  resbuf* tail = &head;
  for (; rb; rb = rb->rbnext) {
    resbuf* c = acutNewRb(rb->restype);
    c->resval = rb->resval;
    const int t = rb->restype;
    // Numbers between -5000 and 5000 are group codes, whose value type has to be looked up; result
    // types lie outside that range and are compared directly.
    const bool isStr = t == RTSTR || t == RTDXF0 || (t > -5000 && t < 5000 && acdbGroupCodeToType(t) == RTSTR);
    if (isStr) c->resval.rstring = acutNewString(rb->resval.rstring);
    else if (t > -5000 && t < 5000 && acdbGroupCodeToType(t) == RTRESBUF) {
      // A negative length counts as none.
      const short len = std::max<short>(rb->resval.rbinary.clen, 0);
      c->resval.rbinary.buf = static_cast<char*>(acad_malloc(size_t(len)));
      if (len) std::memcpy(c->resval.rbinary.buf, rb->resval.rbinary.buf, size_t(len));
    }
    tail = tail->rbnext = c;
  }
  return head.rbnext;
}

// Environments are keyed by the document's address. Without this a later document at the same
// address would start with the old one's symbols.
void forget_lisp(const DocState* d) { envs().erase(d); }

int put_symbol(const std::u16string& name, const resbuf* value) {
  // Goes through sym for the upper-casing; a name stored in lower case would never be found by the
  // evaluator.
  LPtr n = sym(name);
  const resbuf* p = value;
  env().globals[n->s] = value ? from_rb(p) : nil();
  return RTNORM;
}

}  // namespace ovacad

using namespace ovacad;

// Defines the name in the current document only. A name already there, in any case, gets the new
// code and module instead of a second entry, so the searches by name meet one match.
int acedDefun(const ACHAR* name, int fcode) {
  DocState* d = current_doc();
  if (!d || !name || !*name) return RTERROR;
  for (LispFunction& f : d->functions)
    if (iequal(f.name, name)) {
      f.code = fcode;
      f.module = editor().currentModule;
      return RTNORM;
    }
  d->functions.push_back(LispFunction{name, fcode, editor().currentModule});
  return RTNORM;
}
// Name and code must both match, so a function that has since been defined anew with another code
// stays.
int acedUndef(const ACHAR* name, int fcode) {
  DocState* d = current_doc();
  if (!d || !name) return RTERROR;
  auto& v = d->functions;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (iequal(it->name, name) && it->code == fcode) {
      // erase makes the iterator invalid, so the loop must not go on after it.
      v.erase(it);
      return RTNORM;
    }
  return RTERROR;
}
int acedSetFunHelp(const ACHAR* name, const ACHAR* file, const ACHAR* topic, int command) {
  DocState* d = current_doc();
  if (!d || !name || !*name) return RTERROR;
  // A null file or topic is stored as empty text, since the strings cannot be built from null.
  OvFunHelp h{name, file ? file : u"", topic ? topic : u"", command};
  for (OvFunHelp& x : d->funHelp)
    if (iequal(x.name, name)) {
      x = h;
      return RTNORM;
    }
  d->funHelp.push_back(h);
  return RTNORM;
}
int acedGetFunHelp(const ACHAR* name, ACHAR* file, size_t fileLength, ACHAR* topic, size_t topicLength, int* command) {
  DocState* d = current_doc();
  if (!d || !name) return RTERROR;
  // Copies cut to the buffer's length, always ended.
  const auto copy = [](const std::u16string& from, ACHAR* to, size_t length) {
    if (!to || length == 0) return;
    // One place is kept for the end mark: a buffer of 8 takes at most 7 characters.
    const size_t n = std::min(from.size(), length - 1);
    std::copy_n(from.begin(), n, to);
    to[n] = 0;
  };
  for (const OvFunHelp& x : d->funHelp)
    if (iequal(x.name, name)) {
      copy(x.file, file, fileLength);
      copy(x.topic, topic, topicLength);
      if (command) *command = x.command;
      return RTNORM;
    }
  return RTERROR;
}
std::vector<OvFunHelp> ovacad_fun_help() {
  DocState* d = current_doc();
  return d ? d->funHelp : std::vector<OvFunHelp>();
}
// The key holds the module as well as the code, so two modules may use the same number. A null
// handler removes the entry, and calls go back to the module's message.
int acedRegFunc(int (*fhdl)(), int fcode) {
  Editor& e = editor();
  if (fhdl) e.regFuncs[{e.currentModule, fcode}] = fhdl;
  else e.regFuncs.erase({e.currentModule, fcode});
  return RTNORM;
}
int acedGetFunCode() { return editor().funCode; }
// The chain stays the editor's and is released when the call ends; a module must copy what it
// wants to keep.
resbuf* acedGetArgs() { return editor().args; }

namespace {
// Takes over rb in every case, so the acedRet functions never release it themselves. With a
// negative function code no call is running, and the buffer is released and refused.
int set_result(resbuf* rb) {
  Editor& e = editor();
  if (e.funCode < 0) {
    acutRelRb(rb);
    return RTERROR;
  }
  // A function may answer more than once; the last answer counts and the earlier one is released
  // here.
  acutRelRb(e.result);
  e.result = rb;
  e.resultSet = true;
  return RTNORM;
}
}  // namespace
int acedRetInt(int v) {
  resbuf* rb = acutNewRb(RTLONG);
  rb->resval.rlong = v;
  return set_result(rb);
}
int acedRetReal(ads_real v) {
  resbuf* rb = acutNewRb(RTREAL);
  rb->resval.rreal = v;
  return set_result(rb);
}
int acedRetPoint(const ads_point p) {
  resbuf* rb = acutNewRb(RT3DPOINT);
  ads_point_set(p, rb->resval.rpoint);
  return set_result(rb);
}
int acedRetStr(const ACHAR* s) {
  resbuf* rb = acutNewRb(RTSTR);
  rb->resval.rstring = acutNewString(s ? s : u"");
  return set_result(rb);
}
int acedRetName(const ads_name n, int type) {
  // Any type other than RTPICKS is taken as an entity name.
  resbuf* rb = acutNewRb(type == RTPICKS ? RTPICKS : RTENAME);
  ads_name_set(n, rb->resval.rlname);
  return set_result(rb);
}
int acedRetList(const resbuf* rb) {
  // A list: the items wrapped in a list unless the chain is one already.
  resbuf* c = copy_rb_chain(rb);
  // A chain of 1 and 2 becomes RTLB, 1, 2, RTLE. A null chain becomes an empty list, which LISP
  // reads as nil.
  if (!c || c->restype != RTLB) {
    resbuf* lb = acutNewRb(RTLB);
    lb->rbnext = c;
    resbuf* t = lb;
    while (t->rbnext) t = t->rbnext;
    t->rbnext = acutNewRb(RTLE);
    c = lb;
  }
  return set_result(c);
}
// Works on a copy, so the chain passed in remains the caller's to release.
int acedRetVal(const resbuf* rb) { return set_result(copy_rb_chain(rb)); }
int acedRetNil() { return set_result(acutNewRb(RTNIL)); }
int acedRetT() { return set_result(acutNewRb(RTT)); }
int acedRetVoid() { return set_result(acutNewRb(RTVOID)); }

// The first buffer must be a string with the function's name; the buffers after it are the
// arguments. A result handed back is the caller's to release.
int acedInvoke(const resbuf* args, resbuf** result) {
  if (!args || args->restype != RTSTR || !args->resval.rstring) return RTERROR;
  // Without a place for the result the function runs all the same and its answer is dropped.
  resbuf* dropped = nullptr;
  if (!result) result = &dropped;
  bool found = false;
  const int r = call_defined(args->resval.rstring, args->rbnext, *result, found);
  // A function that answered nothing gives the caller nil.
  if (*result && (*result)->restype == RTVOID && !(*result)->rbnext) {
    // The pointer is cleared right after the release, so a dropped result is not released again
    // below.
    acutRelRb(*result);
    *result = nullptr;
  }
  if (dropped) acutRelRb(dropped);
  return found ? r : RTERROR;
}

// Evaluates the name as a line of LISP. An unset symbol or an error gives an RTNIL buffer, so
// value is not left null once the arguments are accepted, and the caller releases it.
int acedGetSym(const ACHAR* sname, resbuf** value) {
  if (!sname || !value) return RTERROR;
  std::u16string n = sname;
  for (auto& c : n) c = u16toupper(c);
  resbuf* r = nullptr;
  std::u16string printed;
  const int st = lisp_evaluate(n, r, printed);
  *value = r ? r : acutNewRb(RTNIL);
  return st;
}
int acedPutSym(const ACHAR* sname, resbuf* value) {
  if (!sname || !*sname || !current_doc()) return RTERROR;
  return put_symbol(sname, value);
}

int acedEvaluateLisp(const ACHAR* text, resbuf*& result) {
  std::u16string printed;
  const int r = lisp_evaluate(text ? text : u"", result, printed);
  // The value or the error message is written to the transcript in either case; the return code
  // tells them apart.
  transcript(printed + u"\n");
  return r;
}
