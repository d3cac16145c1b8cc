// The answers file of the headless host: what the person answers at prompts and does in windows,
// a line each, queued on the scriptable user in order.
#include "aced.h"

#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

bool parse_triple(const std::string& s, double v[3]) {
  v[0] = v[1] = v[2] = 0;
  return sscanf(s.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]) >= 2;
}

// A control id, key code or command number at the start of the text (decimal, or hex after "0x"),
// then what follows the space after it.
bool parse_number(const std::string& s, int& value, std::string& tail) {
  const size_t sp = s.find(' ');
  const std::string word = s.substr(0, sp);
  tail = sp == std::string::npos ? "" : s.substr(sp + 1);
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(word.c_str(), &end, 0);
  if (*end || errno || v < 0 || v > 0xFFFF) return false;
  value = int(v);
  return true;
}

// A person's action in a window ("click", "type", "choose", "key" or "menu"), queued on the
// scriptable user; false when the line is bad.
bool window_action(const std::string& kind, const std::string& rest) {
  int id = 0;
  std::string tail;
  if (!parse_number(rest, id, tail)) return false;
  if (kind == "type") ovw::script_type(id, utf8_to_utf16(tail));
  else if (kind == "choose" && !tail.empty()) ovw::script_choose(id, utf8_to_utf16(tail));
  else if (!tail.empty()) return false;
  else if (kind == "click") ovw::script_click(id);
  else if (kind == "key" && id <= 0xFF) ovw::script_key(id);
  else if (kind == "menu") ovw::script_menu_command(UINT_PTR(id));
  else return false;
  return true;
}

// A click or double click of the pointer at X,Y in a control's client area ("pointer-click ID X,Y"
// or "double-click ID X,Y"), with "ctrl" or "shift" held when named after the point.
bool pointer_action(const std::string& kind, const std::string& rest) {
  int id = 0;
  std::string tail;
  if (!parse_number(rest, id, tail)) return false;
  const size_t sp = tail.find(' ');
  const std::string held = sp == std::string::npos ? "" : tail.substr(sp + 1);
  int x = 0, y = 0;
  char extra = 0;
  if (sscanf(tail.substr(0, sp).c_str(), "%d,%d%c", &x, &y, &extra) != 2) return false;
  unsigned keys = 0;
  if (held == "ctrl") keys = ovw::PointerControl;
  else if (held == "shift") keys = ovw::PointerShift;
  else if (!held.empty()) return false;
  if (kind == "pointer-click") ovw::script_pointer_click(ovw::at_control(id, x, y), ovw::PointerButton::Left, keys);
  else ovw::script_pointer_double_click(ovw::at_control(id, x, y), ovw::PointerButton::Left, keys);
  return true;
}

}  // namespace

bool ovacad_queue_answers(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t sp = line.find(' ');
    const std::string kind = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    ovw::CadAnswer a;
    if (kind == "point") {
      a.kind = ovw::CadAnswer::Point;
      if (!parse_triple(rest, a.v)) return error = "answers line " + std::to_string(n) + ": bad point", false;
    } else if (kind == "move") {
      a.kind = ovw::CadAnswer::Move;
      if (!parse_triple(rest, a.v)) return error = "answers line " + std::to_string(n) + ": bad point", false;
    } else if (kind == "keyword") {
      a.kind = ovw::CadAnswer::Keyword;
      a.text = utf8_to_utf16(rest);
    } else if (kind == "real") {
      a.kind = ovw::CadAnswer::Real;
      char* end = nullptr;
      a.v[0] = strtod(rest.c_str(), &end);
      if (end == rest.c_str()) return error = "answers line " + std::to_string(n) + ": bad number", false;
    } else if (kind == "text") {
      a.kind = ovw::CadAnswer::Text;
      a.text = utf8_to_utf16(rest);
    } else if (kind == "pick") {
      a.kind = ovw::CadAnswer::Pick;
      const size_t sp2 = rest.find(' ');
      a.text = utf8_to_utf16(rest.substr(0, sp2));
      if (sp2 != std::string::npos) parse_triple(rest.substr(sp2 + 1), a.v);
    } else if (kind == "cancel") {
      a.kind = ovw::CadAnswer::Cancel;
    } else if (kind == "click" || kind == "type" || kind == "choose" || kind == "key" || kind == "menu") {
      if (!window_action(kind, rest)) return error = "answers line " + std::to_string(n) + ": bad " + kind, false;
      continue;
    } else if (kind == "pointer-click" || kind == "double-click") {
      if (!pointer_action(kind, rest)) return error = "answers line " + std::to_string(n) + ": bad " + kind, false;
      continue;
    } else if (kind == "wait") {
      // "wait MS": the person waits that long, so that the windows' timers come due.
      int ms = 0;
      std::string tail;
      if (!parse_number(rest, ms, tail) || !tail.empty()) return error = "answers line " + std::to_string(n) + ": bad wait", false;
      ovw::script_wait(unsigned(ms));
      continue;
    } else if (kind == "file") {
      ovw::script_file_answer(ovw_windows_path(rest));
      continue;
    } else {
      return error = "answers line " + std::to_string(n) + ": unknown answer \"" + kind + "\"", false;
    }
    ovw::script_cad_answer(a);
  }
  return true;
}

