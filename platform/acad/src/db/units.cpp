// Numbers as the drawing's unit texts and back: linear modes 1 scientific, 2 decimal,
// 3 engineering (feet and decimal inches), 4 architectural (feet and fractional inches),
// 5 fractional; angles in degrees, degrees/minutes/seconds, grads and radians.
#include "db_internal.h"
#include "acdbads.h"

#include <win32/text.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace ovacad;

namespace {

// Converts distances and angles between doubles and the drawing's unit texts. The formatting
// functions take -1 for unit or precision as a request for the working database's header value,
// build the text with the helpers, and let write copy it to the caller. The parsing functions go
// the other way and accept a text only if they can use all of it. Lengths that carry feet count in
// inches, and angle values are radians whichever unit the text shows. Failures return RTERROR and
// leave the caller's output untouched.
int header_int(const char* name, int dflt) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return dflt;
  const HeaderVar* v = db->impl()->headerVar(name);
  return v && !v->groups.empty() ? int(v->groups[0].i()) : dflt;
}

std::string fixed(double v, int prec) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.*f", prec, v);
  std::string s = buf;
  // With prec 2, -0.001 prints as "-0.00"; a text of only a minus, zeros and points loses its
  // sign, so a negative that rounds away reads as plain zero.
  if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
  return s;
}

// Whole units and a fraction to 1/2^prec, reduced: "15 1/2", "3/4", "15".
std::string fraction(double v, int prec, const char* joint) {
  // The clamp keeps the denominator between 1 and 256.
  const int den = 1 << std::max(0, std::min(prec, 8));
  // Rounding to whole ticks comes before the split, so a carry reaches the whole part: 15.999 at
  // prec 4 is 256 ticks of 1/16 and gives "16", not "15 16/16".
  long long ticks = llround(std::fabs(v) * den);
  long long whole = ticks / den, num = ticks % den;
  int d = den;
  while (num && num % 2 == 0) num /= 2, d /= 2;
  std::string s = v < 0 && ticks ? "-" : "";
  // A zero whole part is left out before a fraction ("3/4") but kept when it is all there is
  // ("0").
  if (whole || !num) s += std::to_string(whole);
  if (num) {
    if (whole) s += joint;
    s += std::to_string(num) + "/" + std::to_string(d);
  }
  return s;
}

// The buffer's size is not passed in, so the caller must provide room for the text and its
// terminator.
bool write(ACHAR* str, const std::string& s) {
  if (!str) return false;
  const std::u16string w = u16(s);
  std::memcpy(str, w.c_str(), (w.size() + 1) * sizeof(ACHAR));
  return true;
}

// Parses a non-negative number with an optional fraction: "3", "3.5", "3 1/2", "1/2", "3-1/2".
bool parse_amount(const std::string& s, size_t& i, double& out) {
  // Reads one number at i and moves i past it; callers that may have to give it back save i first.
  auto num = [&](double& v) {
    const size_t start = i;
    while (i < s.size() && (isdigit((unsigned char)s[i]) || s[i] == '.')) ++i;
    // An exponent is taken only when a digit follows it; otherwise the "e" stays unread for the
    // caller to judge.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E') && i > start) {
      size_t k = i + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      if (k < s.size() && isdigit((unsigned char)s[k])) {
        i = k;
        while (i < s.size() && isdigit((unsigned char)s[i])) ++i;
      }
    }
    if (i == start) return false;
    char* end = nullptr;
    const std::string t = s.substr(start, i - start);
    v = strtod(t.c_str(), &end);
    // The digit loop lets several points through; strtod stops at the second one, so "1.2.3" fails
    // here.
    return end && *end == 0;
  };
  double a = 0;
  if (!num(a)) return false;
  if (i < s.size() && s[i] == '/') {
    ++i;
    double b = 0;
    if (!num(b) || b == 0) return false;
    out = a / b;
    return true;
  }
  // A space or dash belongs to the number only if a full fraction follows: "3 1/2" gives 3 + 1/2 =
  // 3.5. For "3 5" i goes back to the space, and acdbDisToF then refuses the leftover text.
  const size_t save = i;
  if (i < s.size() && (s[i] == ' ' || s[i] == '-')) {
    ++i;
    double n = 0, dd = 0;
    const size_t ns = i;
    if (num(n) && i < s.size() && s[i] == '/') {
      ++i;
      if (num(dd) && dd != 0) {
        out = a + n / dd;
        return true;
      }
    }
    (void)ns;
    i = save;
  }
  out = a;
  return true;
}

}  // namespace

int acdbRToS(ads_real value, int unit, int prec, ACHAR* str) {
  if (unit == -1) unit = header_int("$LUNITS", 2);
  if (prec == -1) prec = header_int("$LUPREC", 4);
  if (prec < 0 || prec > 8 || !std::isfinite(value)) return RTERROR;
  std::string s;
  switch (unit) {
    case 1: {
      char buf[64];
      snprintf(buf, sizeof buf, "%.*E", prec, value);
      s = buf;
      break;
    }
    case 2: s = fixed(value, prec); break;
    case 3: {
      const double a = std::fabs(value);
      long long feet = (long long)std::floor(a / 12);
      double inches = a - double(feet) * 12;
      // Inches can round up to a full foot: 11.999 at prec 2 prints as "12.00", so it becomes
      // 1'-0.00" instead of 0'-12.00".
      if (std::stod(fixed(inches, prec)) >= 12) ++feet, inches = 0;
      s = (value < 0 ? "-" : "") + std::to_string(feet) + "'-" + fixed(inches, prec) + "\"";
      break;
    }
    case 4: {
      const double a = std::fabs(value);
      const int den = 1 << prec;
      // Feet are split off after rounding to ticks, so the inches stay below 12. For 15.5 at prec
      // 4, 248 ticks less one foot of 192 leaves 56, or 3.5 inches: 1'-3 1/2".
      long long ticks = llround(a * den);
      const long long feet = ticks / (12LL * den);
      const double inches = double(ticks - feet * 12LL * den) / den;
      s = (value < 0 && ticks ? "-" : "") + std::to_string(feet) + "'-" + fraction(inches, prec, " ") + "\"";
      break;
    }
    case 5: s = fraction(value, prec, " "); break;
    default: return RTERROR;
  }
  return write(str, s) ? RTNORM : RTERROR;
}

int acdbDisToF(const ACHAR* str, int unit, ads_real* value) {
  if (!str || !value) return RTERROR;
  if (unit == -1) unit = header_int("$LUNITS", 2);
  if (unit < 1 || unit > 5) return RTERROR;
  std::string s = u8(str);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  double sign = 1;
  size_t i = 0;
  // The sign is taken here because parse_amount reads only non-negative amounts, and it covers
  // feet and inches together: -1'-3" is -15.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  double a = 0;
  if (!parse_amount(s, i, a)) return RTERROR;
  double total = a;
  if (i < s.size() && s[i] == '\'') {
    // Feet, then optionally inches ("1'-3 1/2\"", "1'3.5\"", "1'").
    ++i;
    total = a * 12;
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size()) {
      double in = 0;
      if (!parse_amount(s, i, in)) return RTERROR;
      total += in;
      if (i < s.size() && s[i] == '"') ++i;
    }
  } else if (i < s.size() && s[i] == '"') {
    ++i;
  }
  if (i != s.size()) return RTERROR;
  *value = sign * total;
  return RTNORM;
}

int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str) {
  if (unit == -1) unit = header_int("$AUNITS", 0);
  if (prec == -1) prec = header_int("$AUPREC", 0);
  if (prec < 0 || prec > 8 || !std::isfinite(value)) return RTERROR;
  // fmod keeps the sign of its argument, so a negative angle needs one more turn to land in the
  // range from 0: -90 degrees becomes 270.
  double a = std::fmod(value, 2 * M_PI);
  if (a < 0) a += 2 * M_PI;
  a += 0.0;  // no "-0" for a negative zero
  std::string s;
  switch (unit) {
    case 0: s = fixed(a * 180 / M_PI, prec); break;
    case 1: {
      const double deg = a * 180 / M_PI;
      // Rounding once to whole seconds keeps minutes and seconds below 60: 30.5 degrees is 109800
      // seconds, hence 30d30'0".
      long long totalSec = llround(deg * 3600);
      const long long d = totalSec / 3600, m = totalSec / 60 % 60, sec = totalSec % 60;
      s = std::to_string(d) + "d";
      if (prec >= 1) s += std::to_string(m) + "'";
      if (prec >= 3) s += std::to_string(sec) + "\"";
      break;
    }
    case 2: s = fixed(a * 200 / M_PI, prec) + "g"; break;
    case 3: s = fixed(a, prec) + "r"; break;
    default: return RTERROR;
  }
  return write(str, s) ? RTNORM : RTERROR;
}

int acdbAngToF(const ACHAR* str, int unit, ads_real* value) {
  if (!str || !value) return RTERROR;
  if (unit == -1) unit = header_int("$AUNITS", 0);
  std::string s = u8(str);
  char* end = nullptr;
  const double v = strtod(s.c_str(), &end);
  if (end == s.c_str()) return RTERROR;
  std::string rest = end;
  // A suffix outranks the unit, which only decides for a bare number: "100g" is a quarter turn
  // even when unit asks for degrees.
  if (rest == "g" || (rest.empty() && unit == 2)) *value = v * M_PI / 200;
  else if (rest == "r" || (rest.empty() && unit == 3)) *value = v;
  else if (rest.empty() || rest == "d") *value = v * M_PI / 180;
  else return RTERROR;
  return RTNORM;
}
