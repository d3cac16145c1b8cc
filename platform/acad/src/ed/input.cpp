// Prompts: the document's typed input first, then the scriptable user; nothing left cancels.
// Escape, typed or the user's cancel, cancels the prompt and the command it belongs to.
#include "ed_internal.h"
#include "drag_input.h"

#include <win32/text.h>
#include <win32/kernel.h>
#include <win32/type_ahead.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>

namespace ovacad {

namespace {
constexpr char16_t kEscape = u'\x1b';
std::atomic<DWORD> g_hostThread{0};

// Keys a person types on the host's keyboard while it runs, handed over from the thread that reads
// them and not taken yet by the host's thread.
std::mutex g_keysLock;
std::u16string g_keys;

// On the host's thread: the keys typed since the last look go to the head of the current drawing's
// command line, before what a script has still to type: they are typed now.
void take_typed_keys() {
  if (GetCurrentThreadId() != g_hostThread) return;
  DocState* d = current_doc();
  if (!d) return;
  std::u16string keys;
  {
    std::lock_guard<std::mutex> hold(g_keysLock);
    keys.swap(g_keys);
  }
  if (!keys.empty()) d->typed.insert(0, keys);
}
}  // namespace

Take take_input(std::u16string& item, bool wholeLine) {
  for (;;) {
    take_typed_keys();
    DocState* d = current_doc();
    if (!d) return Take::None;
    std::u16string& in = d->typed;
    if (in.empty()) return Take::None;
    // An AutoLISP expression waiting in the input is the command line's, not a prompt's answer.
    if (in[0] == u'(') return Take::None;
    size_t end = wholeLine ? in.find(u'\n') : in.find_first_of(u" \n");
    if (end == std::u16string::npos) end = in.size();
    size_t next = std::min(in.size(), end + 1);
    bool quoted = false;
    if (!wholeLine && in[0] == u'"') {
      // A quoted item keeps its spaces.
      const size_t close = in.find(u'"', 1);
      if (close != std::u16string::npos) {
        quoted = true;
        end = close + 1;
        next = end < in.size() && (in[end] == u' ' || in[end] == u'\n') ? end + 1 : end;
      }
    }
    const size_t esc = in.find(kEscape);
    if (esc != std::u16string::npos && esc < end) {
      in.erase(0, esc + 1);
      return Take::Escape;
    }
    item = quoted ? in.substr(1, end - 2) : in.substr(0, end);
    if (!quoted && !item.empty() && item.back() == u'\r') item.pop_back();
    in.erase(0, next);
    if (!wholeLine && run_transparent(item)) continue;
    return Take::Item;
  }
}

void press_escape() {
  for (auto it = editor().commandStack.rbegin(); it != editor().commandStack.rend(); ++it)
    if (!it->cancelled) {
      it->cancelled = true;
      return;
    }
}

bool cancel_pending() {
  const auto& stack = editor().commandStack;
  return !stack.empty() && stack.back().cancelled;
}

namespace {

// An Escape typed ahead of a command that works (the next key of the command line's input while a
// command or AutoLISP runs, and no prompt takes it) is pressed when the host's thread looks at its
// empty queue, as a person's key press reaches a busy program: the focus window (else the frame)
// gets its key-down and key-up through the queue. Prompts keep reading the input themselves.
bool press_typed_ahead_escape() {
  if (GetCurrentThreadId() != g_hostThread) return false;
  take_typed_keys();
  Editor& e = editor();
  if (e.commandStack.empty() && e.lispDepth == 0) return false;
  DocState* d = current_doc();
  if (!d || d->typed.empty() || d->typed[0] != kEscape) return false;
  HWND target = GetFocus();
  if (!target) target = e.frame;
  if (!target || !IsWindow(target)) return false;
  d->typed.erase(0, 1);
  PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(target, WM_KEYUP, VK_ESCAPE, LPARAM(0xC0010001u));
  return true;
}
}  // namespace

void install_type_ahead() {
  g_hostThread = GetCurrentThreadId();
  ovw::set_type_ahead_source(press_typed_ahead_escape);
}

}  // namespace ovacad

using namespace ovacad;

void ovacad_type_keys(const std::u16string& keys) {
  if (keys.empty()) return;
  {
    std::lock_guard<std::mutex> hold(g_keysLock);
    g_keys += keys;
  }
  // The host's thread takes them when it next looks at its queue: this wakes a thread that waits.
  if (const DWORD host = g_hostThread) PostThreadMessageW(host, WM_NULL, 0, 0);
}

namespace {

struct Answer {
  enum Kind { None, Text, Point, Real, Keyword, Pick, Cancel, Move } kind = None;
  std::u16string text;
  double v[3] = {0, 0, 0};
};

// Pointer moves reach a drag only: a prompt does not see the pointer pass.
Answer next_answer(bool wholeLine, bool moves = false) {
  Answer a;
  if (cancel_pending()) {
    a.kind = Answer::Cancel;
    return a;
  }
  std::u16string item;
  for (;;) {
    const Take t = take_input(item, wholeLine);
    if (t == Take::Escape) {
      press_escape();
      a.kind = Answer::Cancel;
      return a;
    }
    // A "\\" in the typed input (acedCommand's pause) leaves this answer to the user.
    if (t == Take::Item && item != u"\\") {
      a.kind = Answer::Text;
      a.text = item;
      return a;
    }
    ovw::CadAnswer c;
    if (!ovw::script_take_cad_answer(c)) return a;  // nobody to ask: cancelled
    switch (c.kind) {
      case ovw::CadAnswer::Point: a.kind = Answer::Point; break;
      case ovw::CadAnswer::Keyword: a.kind = Answer::Keyword; break;
      case ovw::CadAnswer::Real: a.kind = Answer::Real; break;
      case ovw::CadAnswer::Text: a.kind = Answer::Text; break;
      case ovw::CadAnswer::Pick: a.kind = Answer::Pick; break;
      case ovw::CadAnswer::Cancel: a.kind = Answer::Cancel; break;
      case ovw::CadAnswer::Move:
        if (!moves) continue;
        a.kind = Answer::Move;
        break;
      case ovw::CadAnswer::Look: continue;  // run by the script as it is taken
    }
    std::memcpy(a.v, c.v, sizeof a.v);
    a.text = c.text;
    if (a.kind == Answer::Cancel) {
      press_escape();  // the Escape key
      return a;
    }
    if (a.kind == Answer::Text) {
      const size_t esc = a.text.find(kEscape);
      if (esc != std::u16string::npos) {
        // Typed keys: Escape throws away what was typed before it and cancels the prompt; the keys
        // after it are typed on, as the command line's input.
        if (DocState* d = current_doc()) d->typed.insert(0, a.text.substr(esc + 1));
        press_escape();
        a.kind = Answer::Cancel;
        return a;
      }
      if (!wholeLine && run_transparent(a.text)) continue;
    }
    return a;
  }
}

}  // namespace

int ovacad::take_pause_answer(std::u16string& item) {
  const Answer a = next_answer(false);
  char b[120];
  switch (a.kind) {
    case Answer::Text:
    case Answer::Keyword:
    case Answer::Pick: item = a.text; return RTNORM;
    case Answer::Real: snprintf(b, sizeof b, "%.17g", a.v[0]); break;
    case Answer::Point: snprintf(b, sizeof b, "%.17g,%.17g,%.17g", a.v[0], a.v[1], a.v[2]); break;
    case Answer::Cancel: return RTCAN;
    default: return RTNONE;
  }
  item = u16(b);
  return RTNORM;
}

namespace {

struct GetState {
  int flags;
  std::u16string keywords;
};
// The initget of a prompt applies to that prompt only.
GetState take_initget() {
  Editor& e = editor();
  GetState s{e.initGetFlags, e.keywords};
  e.initGetFlags = 0;
  e.keywords.clear();
  return s;
}

// Matches an input against the keyword list: the whole keyword or its capital letters (at least
// them); global names after "_" are what the program gets.
bool match_keyword(const std::u16string& list, const std::u16string& in, std::u16string& out,
                   size_t* index = nullptr) {
  if (in.empty()) return false;
  std::vector<std::u16string> local, global;
  std::vector<std::u16string>* cur = &local;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == u' ') ++i;
    size_t e = list.find(u' ', i);
    if (e == std::u16string::npos) e = list.size();
    if (e > i) {
      const std::u16string w = list.substr(i, e - i);
      if (w == u"_") cur = &global;
      else cur->push_back(w);
    }
    i = e;
  }
  std::u16string input = in;
  bool wantGlobal = false;
  if (!input.empty() && input[0] == u'_') input.erase(0, 1), wantGlobal = true;
  const std::vector<std::u16string>& names = wantGlobal && !global.empty() ? global : local;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::u16string& w = names[k];
    size_t caps = 0;
    for (char16_t ch : w)
      if (ch >= u'A' && ch <= u'Z') ++caps;
        else break;
    if (caps == 0) caps = w.size();
    if (input.size() < caps || input.size() > w.size()) continue;
    if (iequal(input, w.substr(0, input.size()))) {
      out = k < global.size() ? global[k] : w;
      if (index) *index = k;
      return true;
    }
  }
  return false;
}

bool parse_point(const std::u16string& t, const double* base, double out[3]) {
  std::u16string s = t;
  bool relative = false;
  if (!s.empty() && s[0] == u'@') relative = true, s.erase(0, 1);
  double v[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (n < 3) {
    const size_t e = s.find(u',', i);
    const std::u16string part = s.substr(i, e == std::u16string::npos ? std::u16string::npos : e - i);
    ads_real r = 0;
    if (acdbDisToF(part.c_str(), 2, &r) != RTNORM) return false;
    v[n++] = r;
    if (e == std::u16string::npos) break;
    i = e + 1;
  }
  if (n < 2) return false;
  for (int k = 0; k < 3; ++k) out[k] = v[k] + (relative && base ? base[k] : 0);
  return true;
}

std::string n_text(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.6g", v);
  return b;
}

void echo(const ACHAR* prompt, const std::u16string& answer) {
  transcript(std::u16string(prompt ? prompt : u"") + answer + u"\n");
}

enum class Want { Point, Dist, Angle, Real, Int, Kword };

// The one prompt loop: an answer of the wrong kind asks again (taking the next answer).
int get_value(Want want, const double* base, const ACHAR* prompt, double* point, double* real, ACHAR* kwOut,
              size_t kwLen) {
  const GetState st = take_initget();
  // A point, distance or angle from a base point shows a rubber band from the base to the pointer
  // while the prompt waits.
  const bool band = base && (want == Want::Point || want == Want::Dist || want == Want::Angle);
  struct BandOff {
    bool on;
    ~BandOff() {
      if (on) set_rubber_band(nullptr, nullptr);
    }
  } bandOff{band};
  for (int tries = 0; tries < 64; ++tries) {
    Answer a = next_answer(false, band);
    if (a.kind == Answer::Move) {
      set_rubber_band(base, a.v);
      --tries;  // the pointer passing is no answer
      continue;
    }
    if (a.kind == Answer::None || a.kind == Answer::Cancel) {
      echo(prompt, u"*Cancel*");
      return RTCAN;
    }
    std::u16string kw;
    if (a.kind == Answer::Text && a.text.empty()) {
      if (st.flags & RSG_NONULL) continue;
      echo(prompt, u"");
      return RTNONE;
    }
    if ((a.kind == Answer::Keyword || a.kind == Answer::Text) && match_keyword(st.keywords, a.text, kw)) {
      editor().lastKeyword = kw;
      if (kwOut) {
        if (kw.size() + 1 > kwLen) return RTERROR;
        u16cpy(kwOut, kw.c_str());
      }
      echo(prompt, a.text);
      return RTKWORD;
    }
    if (want == Want::Kword) {
      if (a.kind == Answer::Text && (st.flags & RSG_OTHER)) {
        editor().lastKeyword = a.text;
        echo(prompt, a.text);
        return RTKWORD;
      }
      transcript(u"Invalid option keyword.\n");
      continue;
    }
    double p[3];
    double value = 0;
    bool havePoint = false, haveValue = false;
    if (a.kind == Answer::Point) {
      std::memcpy(p, a.v, sizeof p);
      havePoint = true;
    } else if (a.kind == Answer::Real) {
      value = a.v[0];
      haveValue = true;
    } else if (a.kind == Answer::Text) {
      if (a.text.find(u',') != std::u16string::npos && parse_point(a.text, base, p)) havePoint = true;
      else if (want == Want::Angle) haveValue = acdbAngToF(a.text.c_str(), -1, &value) == RTNORM;
      else haveValue = acdbDisToF(a.text.c_str(), -1, &value) == RTNORM;
    }
    if (!havePoint && !haveValue) {
      if (a.kind == Answer::Text && (st.flags & RSG_OTHER)) {
        editor().lastKeyword = a.text;
        echo(prompt, a.text);
        return RTKWORD;
      }
      transcript(want == Want::Point ? u"Invalid point.\n" : u"Requires numeric value.\n");
      continue;
    }
    switch (want) {
      case Want::Point:
        if (!havePoint) {
          transcript(u"Invalid point.\n");
          continue;
        }
        std::memcpy(point, p, sizeof p);
        echo(prompt, a.kind == Answer::Text ? a.text : u16(n_text(p[0]) + "," + n_text(p[1]) + "," + n_text(p[2])));
        return RTNORM;
      case Want::Dist:
      case Want::Angle:
        if (havePoint) {
          // A point answers with its distance (or direction) from the base point.
          const double b[3] = {base ? base[0] : 0, base ? base[1] : 0, base ? base[2] : 0};
          if (want == Want::Dist) value = std::sqrt((p[0] - b[0]) * (p[0] - b[0]) + (p[1] - b[1]) * (p[1] - b[1]) + (p[2] - b[2]) * (p[2] - b[2]));
          else value = std::atan2(p[1] - b[1], p[0] - b[0]);
          if (want == Want::Angle && value < 0) value += 2 * M_PI;
        } else if (want == Want::Angle && a.kind == Answer::Real) {
          value = value * M_PI / 180;
        }
        [[fallthrough]];
      case Want::Real:
      case Want::Int:
        if (!havePoint || want == Want::Dist || want == Want::Angle) {
          if ((st.flags & RSG_NOZERO) && value == 0) continue;
          if ((st.flags & RSG_NONEG) && value < 0) continue;
          if (want == Want::Int && value != std::floor(value)) {
            transcript(u"Requires an integer value.\n");
            continue;
          }
          *real = value;
          echo(prompt, a.kind == Answer::Text ? a.text : u16(n_text(value)));
          return RTNORM;
        }
        transcript(u"Requires numeric value.\n");
        continue;
      default: break;
    }
  }
  return RTCAN;
}

}  // namespace

int acedInitGet(int val, const ACHAR* kwl) {
  editor().initGetFlags = val;
  editor().keywords = kwl ? kwl : u"";
  return RTNORM;
}
int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result) {
  if (!result) return RTERROR;
  return get_value(Want::Point, pt, prompt, result, nullptr, nullptr, 0);
}
int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result) { return acedGetPoint(pt, prompt, result); }
int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result) {
  if (!result) return RTERROR;
  return get_value(Want::Dist, pt, prompt, nullptr, result, nullptr, 0);
}
int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result) {
  if (!result) return RTERROR;
  return get_value(Want::Angle, pt, prompt, nullptr, result, nullptr, 0);
}
int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result) { return acedGetAngle(pt, prompt, result); }
int acedGetReal(const ACHAR* prompt, ads_real* result) {
  if (!result) return RTERROR;
  return get_value(Want::Real, nullptr, prompt, nullptr, result, nullptr, 0);
}
int acedGetInt(const ACHAR* prompt, int* result) {
  if (!result) return RTERROR;
  double v = 0;
  const int r = get_value(Want::Int, nullptr, prompt, nullptr, &v, nullptr, 0);
  if (r == RTNORM) {
    if (v < -32768 || v > 32767) return RTERROR;
    *result = int(v);
  }
  return r;
}
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen) {
  // The keyword is what this prompt asks for: it answers RTNORM with it.
  const int r = get_value(Want::Kword, nullptr, prompt, nullptr, nullptr, result, bufLen);
  return r == RTKWORD ? RTNORM : r;
}
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen) {
  take_initget();
  if (!result) return RTERROR;
  Answer a = next_answer(cronly != 0);
  if (a.kind == Answer::None || a.kind == Answer::Cancel) {
    echo(prompt, u"*Cancel*");
    return RTCAN;
  }
  if (a.text.size() + 1 > bufLen) return RTERROR;
  u16cpy(result, a.text.c_str());
  echo(prompt, a.text);
  return RTNORM;
}
namespace {
// An anonymous block made through acdbEntMake answers its name as the last keyword.
const bool g_block_sink_set = [] {
  ovacad::g_block_name_sink = [](const std::u16string& name) { ovacad::editor().lastKeyword = name; };
  return true;
}();
}  // namespace

int acedGetInput(ACHAR* str, size_t bufLen) {
  if (!str || editor().lastKeyword.size() + 1 > bufLen) return RTERROR;
  u16cpy(str, editor().lastKeyword.c_str());
  return RTNORM;
}
int acedEntSel(const ACHAR* prompt, ads_name ent, ads_point pt) {
  take_initget();
  for (int tries = 0; tries < 64; ++tries) {
    Answer a = next_answer(false);
    if (a.kind == Answer::None || a.kind == Answer::Cancel) {
      echo(prompt, u"*Cancel*");
      return RTCAN;
    }
    if (a.kind == Answer::Text && a.text.empty()) return RTERROR;  // nothing picked
    // A pick names its entity by handle (the picked point comes with it); typed text may too.
    if (a.kind == Answer::Pick || a.kind == Answer::Text) {
      if (acdbHandEnt(a.text.c_str(), ent) == RTNORM) {
        if (pt) std::memcpy(pt, a.v, sizeof(double) * 3);
        echo(prompt, a.text);
        return RTNORM;
      }
    }
    transcript(u"Nothing selected.\n");
  }
  return RTCAN;
}

int acedGrRead(int, int* type, resbuf* result) {
  if (!type || !result) return RTERROR;
  Answer a = next_answer(false);
  switch (a.kind) {
    case Answer::Point:
    case Answer::Pick:
      *type = 3;
      result->restype = RT3DPOINT;
      std::memcpy(result->resval.rpoint, a.v, sizeof a.v);
      return RTNORM;
    case Answer::Text:
    case Answer::Keyword:
    case Answer::Real:
      *type = 2;
      result->restype = RTSHORT;
      result->resval.rint = short(a.kind == Answer::Real ? u'0' + int(a.v[0]) % 10 : (a.text.empty() ? u'\r' : a.text[0]));
      return RTNORM;
    default: return RTCAN;
  }
}

namespace ovacad {

DragEvent take_drag_event(const std::u16string& keywords, const double* baseUcs, bool nullAccepted,
                          const std::u16string& prompt, bool otherAccepted) {
  DragEvent ev;
  for (int tries = 0; tries < 64; ++tries) {
    Answer a = next_answer(false, true);
    switch (a.kind) {
      case Answer::None:
      case Answer::Cancel: echo(prompt.c_str(), u"*Cancel*"); return ev;
      case Answer::Move:
        ev.kind = DragEvent::Move;
        std::memcpy(ev.v, a.v, sizeof ev.v);
        return ev;
      case Answer::Point:
      case Answer::Pick:
        ev.kind = DragEvent::Point;
        std::memcpy(ev.v, a.v, sizeof ev.v);
        echo(prompt.c_str(), u16(n_text(a.v[0]) + "," + n_text(a.v[1]) + "," + n_text(a.v[2])));
        return ev;
      case Answer::Text:
      case Answer::Keyword: {
        if (a.kind == Answer::Text && a.text.empty()) {
          if (!nullAccepted && otherAccepted) {
            ev.kind = DragEvent::Other;
            echo(prompt.c_str(), u"");
            return ev;
          }
          if (!nullAccepted) continue;
          ev.kind = DragEvent::Null;
          echo(prompt.c_str(), u"");
          return ev;
        }
        std::u16string kw;
        size_t index = 0;
        if (match_keyword(keywords, a.text, kw, &index)) {
          ev.kind = DragEvent::Keyword;
          ev.keywordIndex = int(index);
          editor().lastKeyword = kw;
          echo(prompt.c_str(), a.text);
          return ev;
        }
        if (a.kind == Answer::Text && parse_point(a.text, baseUcs, ev.v)) {
          ev.kind = DragEvent::Point;
          echo(prompt.c_str(), a.text);
          return ev;
        }
        if (a.kind == Answer::Text && otherAccepted) {
          ev.kind = DragEvent::Other;
          echo(prompt.c_str(), a.text);
          return ev;
        }
        transcript(u"Invalid point.\n");
        continue;
      }
      default: transcript(u"Invalid point.\n"); continue;
    }
  }
  return ev;
}

}  // namespace ovacad
