// UNITS at the command line: the report format of lengths (LUNITS) and its precision (LUPREC),
// asked one after the other; an empty answer keeps the current setting. Angles are not asked.
#include "ed_internal.h"

#include <adscodes.h>

#include <string>

namespace ovacad {

namespace {

short current(const ACHAR* name, short fallback) {
  resbuf rb{};
  return acedGetVar(name, &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : fallback;
}

std::u16string number_text(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

int set(const ACHAR* name, int value) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = short(value);
  return acedSetVar(name, &rb);
}

// An integer answer within what the question allows, asked again after a wrong one; RTNONE keeps
// the default.
int ask(const std::u16string& prompt, const std::u16string& wrong, bool (*fits)(int), int& value) {
  for (;;) {
    acedInitGet(RSG_NONEG, nullptr);
    int answer = 0;
    const int r = acedGetInt(prompt.c_str(), &answer);
    if (r == RTNONE) return RTNORM;
    if (r != RTNORM) return r;
    if (fits(answer)) {
      value = answer;
      return RTNORM;
    }
    transcript(wrong);
  }
}

}  // namespace

int cmd_units(Args&) {
  int unit = current(u"LUNITS", 2);
  transcript(u"Report formats:\n  1. Scientific\n  2. Decimal\n  3. Engineering\n  4. Architectural\n  5. Fractional\n");
  int r = ask(u"Enter choice, 1 to 5 <" + number_text(unit) + u">: ",
              u"Requires an integer between 1 and 5.\n", [](int v) { return v >= 1 && v <= 5; }, unit);
  if (r != RTNORM) return r;
  int prec = current(u"LUPREC", 4);
  if (unit == 4 || unit == 5) {
    // Fractions are asked as the smallest denominator shown: 2 to the power of the precision.
    int denominator = 1 << prec;
    r = ask(u"Enter denominator of smallest fraction to display\n(1, 2, 4, 8, 16, 32, 64, 128, or 256) <" +
                number_text(denominator) + u">: ",
            u"Requires a power of 2 between 1 and 256.\n",
            [](int v) { return v >= 1 && v <= 256 && (v & (v - 1)) == 0; }, denominator);
    if (r != RTNORM) return r;
    prec = 0;
    while ((1 << prec) < denominator) ++prec;
  } else {
    r = ask(u"Enter number of digits to right of decimal point (0 to 8) <" + number_text(prec) + u">: ",
            u"Requires an integer between 0 and 8.\n", [](int v) { return v >= 0 && v <= 8; }, prec);
    if (r != RTNORM) return r;
  }
  if (set(u"LUNITS", unit) != RTNORM || set(u"LUPREC", prec) != RTNORM) return RTERROR;
  return RTNORM;
}

}  // namespace ovacad
