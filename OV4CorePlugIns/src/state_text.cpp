// The state text of the module's effects: "<key = value>" items written and read in the C numeric
// notation, so that a state saved under one locale reads the same under any other.
#include "core_plugins.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The C locale as an object of its own: formatting and parsing take it per call, never changing
// the process's locale, which belongs to the host.
locale_t c_numeric() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

int append_item(std::string& text, const char* key, const std::string& value) {
  text += '<';
  text += key ? key : "";
  text += " = ";
  text += value;
  text += '>';
  return 1;
}

// printf's "%g" or "%f" in the C notation (to_chars follows printf with a precision).
std::string format_double(double value, std::chars_format format) {
  char buffer[400];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
  return std::string(buffer, done.ptr);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int AppendStateInt(std::string& text, const char* key, int value) { return append_item(text, key, std::to_string(value)); }

int AppendStateDouble(std::string& text, const char* key, double value) {
  return append_item(text, key, format_double(value, std::chars_format::general));
}

int AppendStateFloat(std::string& text, const char* key, float value) {
  return append_item(text, key, format_double(double(value), std::chars_format::fixed));
}

int AppendStateString(std::string& text, const char* key, const char* value) {
  return append_item(text, key, value ? value : "");
}

bool FindStateValue(const char* state, const char* key, std::string& value) {
  if (!state || !key || !*key) return false;
  const size_t keyLength = std::strlen(key);
  // A key counts only where an item begins: "<", the key, optional blanks, "=". A key found
  // inside a longer key or a value is passed over.
  for (const char* open = std::strchr(state, '<'); open; open = std::strchr(open + 1, '<')) {
    if (std::strncmp(open + 1, key, keyLength) != 0) continue;
    const char* p = open + 1 + keyLength;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '=') continue;
    const char* begin = p + 1;
    const char* end = std::strchr(begin, '>');
    if (!end) return false;
    while (begin < end && is_blank(*begin)) ++begin;
    while (end > begin && is_blank(end[-1])) --end;
    if (begin == end) return false;
    value.assign(begin, end);
    return true;
  }
  return false;
}

bool ReadStateInt(const char* state, const char* key, int& value) {
  std::string text;
  if (!FindStateValue(state, key, text)) return false;
  // atoi's reading, without its undefined result past the range of int.
  const long long n = strtoll_l(text.c_str(), nullptr, 10, c_numeric());
  value = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int(n);
  return true;
}

bool ReadStateBool(const char* state, const char* key, bool& value) {
  int n = 0;
  if (!ReadStateInt(state, key, n)) return false;
  value = n != 0;
  return true;
}

bool ReadStateDouble(const char* state, const char* key, double& value) {
  std::string text;
  if (!FindStateValue(state, key, text)) return false;
  value = strtod_l(text.c_str(), nullptr, c_numeric());
  return true;
}

bool ReadStateFloat(const char* state, const char* key, float& value) {
  double d = 0.0;
  if (!ReadStateDouble(state, key, d)) return false;
  // Past the range of float the value becomes infinite, as the processor narrows it.
  constexpr double kMax = 3.4028234663852886e38;
  value = d > kMax ? HUGE_VALF : d < -kMax ? -HUGE_VALF : float(d);
  return true;
}

bool ReadStateString(const char* state, const char* key, std::string& value) { return FindStateValue(state, key, value); }

bool CopyStateText(const std::string& text, void* buffer, ULONG& length) {
  length = ULONG(text.size() + 5);
  if (buffer) {
    std::memcpy(buffer, text.data(), text.size());
    std::memset(static_cast<char*>(buffer) + text.size(), 0, 5);
  }
  return true;
}

double MaxPhotometricLuminance(const COV4PostEffectPlugIn* plugIn) {
  if (!plugIn) return 0.0;
  static const GUID channels[3] = {OV4PepChannelPhotometricRed, OV4PepChannelPhotometricGreen,
                                   OV4PepChannelPhotometricBlue};
  double m = 0.0;
  const int width = int(plugIn->Width()), height = int(plugIn->Height());
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      float v[3];
      if (!plugIn->GetChannelValues(channels, x, y, v, 3)) continue;
      m = std::max(m, 0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2]);
    }
  return m;
}
