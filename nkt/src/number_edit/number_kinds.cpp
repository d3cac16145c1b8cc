// The two kinds of number edit (real and integer): text format and parsing, accepted characters,
// the increment, open bounds and their limits, the drag rules; and the dialog data exchange.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_edit_internal.h"

namespace {

// The text in the ANSI code page, at most 127 bytes of it.
std::string ansi_prefix(const WCHAR* text) {
  if (!text) return std::string();
  // With a length of -1 the count includes the terminating zero; the resize below drops it again.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string ansi(size_t(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), bytes, nullptr, nullptr);
  ansi.resize(std::min(std::strlen(ansi.c_str()), size_t(127)));  // a longer text is cut
  return ansi;
}

// The part of the text the platform's number readers take: blanks, a sign, digits with one point,
// an exponent. Nothing else is read (no "inf", "nan" or hexadecimal forms), so a text is either a
// plain number or 0, whatever the host's C library would also accept.
std::string number_prefix(const std::string& s, bool real) {
  // Collects the accepted characters in order and stops at the first that does not fit: "12.5kg"
  // gives "12.5", ".5" stays ".5", and "." gives nothing. For an integer, "12.9" gives "12".
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
  std::string out;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out += s[i++], ++digits;
  if (!real) return digits ? out : std::string();
  if (i < s.size() && s[i] == '.') {
    out += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) out += s[i++], ++digits;
  }
  if (!digits) return std::string();
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is gathered apart and added only once it has a digit, so "12e" and "12e+" both
    // read as 12.
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) exponent += s[j++];
      out += exponent;
    }
  }
  return out;
}

// Finds the control object behind a dialog item. FromHandlePermanent makes no temporary wrapper,
// so an item with no attached object gives null, and so does one of the other kind through the
// cast. The exchange functions then return without touching the variable.
template <typename Edit>
Edit* number_edit_of(CDataExchange* dx, int id) {
  if (!dx || !dx->m_pDlgWnd) return nullptr;
  HWND control = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  return control ? dynamic_cast<Edit*>(CWnd::FromHandlePermanent(control)) : nullptr;
}

}  // namespace

// Rounds halves away from zero, or cuts the fraction if round is false. The extra 1e-10 makes up
// for binary error: 0.29 * 100 is 28.999999999999996, which would be cut to 28 but comes out as
// 29. With rounding, 2.5 gives 3 and -2.5 gives -3.
int NKTRoundToInt(double x, bool round) {
  const double s = x < 0 ? -1.0 : 1.0;
  const double h = round ? 0.5 : 0.0;
  return int(std::trunc(x + s * (h + 1e-10)));
}

void NKTTrimTrailingZeros(CString& text) {
  // A whole number has no point, and its zeros count: "100" must stay "100".
  if (text.Find(u'.') < 0 && text.Find(u',') < 0) return;
  int n = text.GetLength();
  while (n > 0 && text[n - 1] == u'0') --n;
  text = text.Left(n);
  // One zero goes back after a bare point: "2.500" becomes "2.5" but "2.000" becomes "2.0".
  if (n > 0 && (text[n - 1] == u'.' || text[n - 1] == u',')) text += u'0';
}

// Moves the value once for a mouse movement, where negative pixels raise it. With a drag step set,
// the value changes by that step whatever the distance; otherwise it grows or shrinks by a tenth
// of its size.
void CNKTNumberEdit::DragByRules(int pixels, double percentScale) {
  if (m_dragStep != 0.0) {
    double step = pixels < 0 ? m_dragStep : -m_dragStep;
    step *= percentScale;
    UpdateValue(m_value + ApplyShiftCtrl(step), true);
    return;
  }
  // A value near 0 first takes one step so that the multiplication can move it.
  if (GetIncrement() > std::fabs(m_value)) StepBy(pixels < 0 ? 1.0 : -1.0);
  // The sign is looked at after the step above, which may have changed it. From 0 with an
  // increment of 1, dragging down gives -1, the direction is then flipped, and the factor 1.1
  // gives -1.1, so the value keeps falling.
  int dy = pixels;
  if (m_value < 0) dy = -dy;
  const double factor = dy < 0 ? 1.1 : 1.0 / 1.1;
  UpdateValue(m_value * factor, true);
}

// ---- Real -----------------------------------------------------------------------------------------

CNKTRealNumberEdit::CNKTRealNumberEdit() {
  // These exact numbers mean "no bound" to ValidateBounds.
  m_lower = -1e300;
  m_upper = 1e300;
}

void CNKTRealNumberEdit::Format(double value, CString& text) {
  char buffer[400];
  if (m_decimals < 0) {
    // Negative decimals select the general format with six significant digits. Tiny remainders of
    // arithmetic are shown as 0 rather than in exponent form.
    std::snprintf(buffer, sizeof buffer, "%g", std::fabs(value) < 1e-10 ? 0.0 : value);
    text = CString(buffer);
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%.*f", std::min(m_decimals, 100), value);
  text = CString(buffer);
  if (m_trimZeros) NKTTrimTrailingZeros(text);
}

double CNKTRealNumberEdit::Parse(const WCHAR* text) {
  const std::string number = number_prefix(ansi_prefix(text), true);
  if (number.empty()) return 0.0;
  // A number beyond a double's range reads as the largest one: an infinite operand would make
  // "*=1e999" on 0 a value that is no number, which no bound could clamp.
  const double v = std::strtod(number.c_str(), nullptr);
  return std::isfinite(v) ? v : std::copysign(DBL_MAX, v);
}

bool CNKTRealNumberEdit::IsValidChar(UINT ch) {
  return CNKTNumberEdit::IsValidChar(ch) || ch == u',' || ch == u'.' || ch == u'E' || ch == u'e';
}

double CNKTRealNumberEdit::GetIncrement() const {
  if (HasExplicitIncrement()) return m_increment;
  // The default step is one unit of the last decimal shown: 0.01 for two decimals.
  return m_decimals < 0 ? 1.0 : std::pow(10.0, -m_decimals);
}

void CNKTRealNumberEdit::AdjustByDrag(int dy) {
  if (!(m_accelerated && m_dragStep == 0.0)) {
    DragByRules(dy, m_percent ? 0.01 : 1.0);
    return;
  }
  double o = m_value;
  // A fast drag (more than 32 pixels at once) in a field with an open upper bound turns to steps
  // of 100 and first drops the part below 100: 1234 becomes 1200, then 1300 going up. The flag
  // stays until EndTracking, so slower movement later in the same drag keeps the coarse step.
  if (std::abs(dy) > 32 && m_accelCounter > 0 && m_upper > 1e100) {
    m_coarseDrag = true;
    o = std::trunc(m_value / 100.0) * 100.0;
  }
  // An upper bound of 0 or below has no logarithm: it starts as an open one does.
  const int e = m_upper > 0 ? std::min(2, int(std::trunc(std::log10(m_upper) + 1))) : 2;
  double step = std::pow(10.0, -e);
  if (dy >= 0) step = -step;
  if (m_coarseDrag) {
    step = dy < 0 ? 100.0 : -100.0;
  } else {
    // The step doubles after each 32 movements: counts 1 to 31 use it as it is, 32 to 63 twice
    // that, and the limit of 256 gives 256 times.
    step *= std::pow(2.0, std::trunc(m_accelCounter / 32));
    m_accelCounter = std::min(m_accelCounter + 1, 256);
  }
  step = ApplyShiftCtrl(step);
  if (m_percent) step *= 0.01;
  UpdateValue(o + step, true);
  // Turning round starts the acceleration over, so the user can settle on a value. This takes
  // effect from the next movement.
  if (m_lastDragDelta != 0 && dy != 0 && ((m_lastDragDelta < 0) != (dy < 0))) m_accelCounter = 1;
  m_lastDragDelta = dy;
}

void CNKTRealNumberEdit::EndTracking(int x, int y) {
  // Acceleration and the coarse step belong to one drag; the next begins slowly again.
  m_accelCounter = 1;
  m_lastDragDelta = 0;
  m_coarseDrag = false;
  CNKTNumberEdit::EndTracking(x, y);
}

void CNKTRealNumberEdit::ValidateBounds() {
  // A bound beyond the limit is not moved to the limit but opened altogether: -2e9 becomes -1e300.
  // The test for equality is exact because the open value is assigned as this same constant.
  if (m_lower != -1e300 && m_lower < -999999990.0) {
    NKTNumberEditDiagnostic(u"Lower bound can't be < -999999990 unless it is -1e300 (i.e., Unbounded)");
    m_lower = -1e300;
  }
  if (m_upper != 1e300 && m_upper > 999999990.0) {
    NKTNumberEditDiagnostic(u"Upper bound can't be > 999999990 unless it is 1e300 (i.e., Unbounded)");
    m_upper = 1e300;
  }
}

void CNKTRealNumberEdit::SetPercent(bool on) {
  // Replaces any suffix set before; switching off leaves the sign in place. The stored value stays
  // a fraction, so 0.25 is shown as 25.
  if (on) m_suffix = u"%";
  m_percent = on;
  if (m_hWnd) UpdateText();
}

double CNKTRealNumberEdit::GetValue() const {
  // With automatic scaling the caller works in whole percent: a stored 0.29 is returned as 29, and
  // 0.256 as 25, since the fraction is cut. SetValue divides by 100 on the way in.
  return m_autoPercent ? double(NKTRoundToInt(m_value * 100.0, false)) : m_value;
}

bool CNKTRealNumberEdit::SetValue(double v, bool clearIndeterminate) {
  if (m_autoPercent) v /= 100.0;
  return SetRawValue(v, clearIndeterminate);
}

void CNKTRealNumberEdit::SetDecimalPlaces(int decimals) {
  m_decimals = decimals;
  if (m_hWnd) UpdateText();
}

void CNKTRealNumberEdit::SetTrimZeros(bool on) {
  m_trimZeros = on;
  if (m_hWnd) UpdateText();
}

void CNKTRealNumberEdit::SetAutoPercent(bool on) {
  // SetPercent(true) has to come first; otherwise the request is dropped with a note.
  if (!m_percent) {
    NKTNumberEditDiagnostic(u"Cannot set auto percentile scaling when control is not set as percentile");
    return;
  }
  m_autoPercent = on;
}

void CNKTRealNumberEdit::Setup(int decimals, const WCHAR* suffix, bool percent, double* linked) {
  SetDecimalPlaces(decimals);
  SetSuffix(suffix);
  // Comes after SetSuffix so that a percent field ends up with "%" whatever suffix was passed.
  SetPercent(percent);
  SetLinkedValue(linked);
}

void CNKTRealNumberEdit::Setup(double lower, double upper, double increment, int decimals, const WCHAR* suffix,
                               bool percent) {
  SetBounds(lower, upper);
  SetIncrement(increment);
  SetDecimalPlaces(decimals);
  SetSuffix(suffix);
  SetPercent(percent);
}

// ---- Integer --------------------------------------------------------------------------------------

CNKTIntegerNumberEdit::CNKTIntegerNumberEdit() {
  m_increment = 1.0;
  // As in the real kind, these two values stand for open bounds.
  m_lower = -99999999.0;
  m_upper = 99999999.0;
}

void CNKTIntegerNumberEdit::Format(double value, CString& text) { text.Format(u"%d", NKTRoundToInt(value, true)); }

double CNKTIntegerNumberEdit::Parse(const WCHAR* text) {
  const std::string number = number_prefix(ansi_prefix(text), false);
  if (number.empty()) return 0.0;
  // Numbers beyond an int's range stop at its ends rather than wrap.
  const long long n = std::strtoll(number.c_str(), nullptr, 10);
  return double(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

double CNKTIntegerNumberEdit::GetIncrement() const { return HasExplicitIncrement() ? m_increment : 1.0; }

void CNKTIntegerNumberEdit::AdjustByDrag(int pixels) { DragByRules(pixels, 1.0); }

void CNKTIntegerNumberEdit::ValidateBounds() {
  if (m_lower != -99999999.0 && m_lower < -99999990.0) {
    NKTNumberEditDiagnostic(u"Lower bound can't be < -99999990 unless it is -99999999 (i.e., Unbounded)");
    m_lower = -99999999.0;
  }
  if (m_upper != 99999999.0 && m_upper > 99999990.0) {
    NKTNumberEditDiagnostic(u"Upper bound can't be > 99999990 unless it is 99999999 (i.e., Unbounded)");
    m_upper = 99999999.0;
  }
}

void CNKTIntegerNumberEdit::Setup(int lower, int upper, int increment, const WCHAR* suffix) {
  SetBounds(lower, upper);
  SetIncrement(increment);
  SetSuffix(suffix);
}

// ---- Data exchange --------------------------------------------------------------------------------

void DDX_NKTRealNumber(CDataExchange* dx, int id, double& v) {
  CNKTRealNumberEdit* edit = number_edit_of<CNKTRealNumberEdit>(dx, id);
  if (!edit) return;
  // Loading leaves an indeterminate mark in place. Saving from an indeterminate field leaves the
  // variable as it was, so the caller's value is not replaced by one the user could not see.
  if (!dx->m_bSaveAndValidate) edit->SetValue(v, false);
  else if (!edit->IsIndeterminate()) v = edit->GetValue();
}

void DDX_NKTRealNumber(CDataExchange* dx, int id, float& v) {
  CNKTRealNumberEdit* edit = number_edit_of<CNKTRealNumberEdit>(dx, id);
  if (!edit) return;
  if (!dx->m_bSaveAndValidate) edit->SetValue(double(v), false);
  else if (!edit->IsIndeterminate()) v = float(edit->GetValue());
}

void DDX_NKTIntegerNumber(CDataExchange* dx, int id, int& v) {
  CNKTIntegerNumberEdit* edit = number_edit_of<CNKTIntegerNumberEdit>(dx, id);
  if (!edit) return;
  if (!dx->m_bSaveAndValidate) edit->SetValue(v, false);
  else if (!edit->IsIndeterminate()) v = edit->GetValue();
}

void DDX_NKTIntegerNumber(CDataExchange* dx, int id, UINT& v) {
  // Starting from v matters: if the control is missing or indeterminate, n comes back unchanged
  // and v keeps its value.
  int n = int(v);
  DDX_NKTIntegerNumber(dx, id, n);
  v = UINT(n);
}
