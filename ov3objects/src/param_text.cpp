// Parameter text: writing and reading the UTF-16 key and value lines of the toolkit's records.
#include "ov3objects/param_text.h"

#include "ov3/memory.h"
#include "ov3/strings.h"

#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <vector>

const _OV3_PARAM_DESC ov3_param_stop[2] = {{u"STOP", 0, 0, 0, 0}, {nullptr, 0, 0, 0, 0}};

namespace {

constexpr int kGrowStep = 65536;

// "%.12g" of each value, space separated, appended at out[len]; false when it would not fit.
template <class T>
bool append_numbers(WCHAR* out, int cap, int& len, const BYTE* field, int count, bool integer) {
  for (int i = 0; i < count; ++i) {
    T v;
    std::memcpy(&v, field + i * sizeof(T), sizeof(T));
    const int n = integer ? u16snprintf(out + len, cap - len, i ? u" %i" : u"%i", static_cast<int>(v))
                          : u16snprintf(out + len, cap - len, i ? u" %.12g" : u"%.12g", static_cast<double>(v));
    if (n < 0) return false;
    len += n;
  }
  return true;
}

// The line of one entry without its NUL: 0 when the entry writes nothing, -1 when it is too long.
int format_line(const _OV3_PARAM_DESC& entry, const BYTE* object, WCHAR* line, int cap) {
  const BYTE* field = object + entry.position;
  int len = u16snprintf(line, cap, u"%s\t", entry.name);
  if (len < 0) return -1;
  bool ok = true;
  switch (entry.kind) {
    case 1: ok = append_numbers<int32_t>(line, cap, len, field, 1, true); break;
    case 2: ok = append_numbers<int32_t>(line, cap, len, field, 3, true); break;
    case 10: case 11: case 12: case 13:
      ok = append_numbers<double>(line, cap, len, field, entry.kind - 9, false);
      break;
    case 15: case 16: case 17: case 18:
      ok = append_numbers<float>(line, cap, len, field, entry.kind - 14, false);
      break;
    case 20: {
      // The field is a character array of max_length units at most; never read past it.
      const auto* text = reinterpret_cast<const WCHAR*>(field);
      const int limit = entry.max_length > 0 ? entry.max_length : cap;
      int n = 0;
      while (n < limit && text[n]) ++n;
      if (len + n >= cap) return -1;
      std::memcpy(line + len, text, n * sizeof(WCHAR));
      len += n;
      break;
    }
    case 21: {
      const WCHAR* text;
      std::memcpy(&text, field, sizeof(text));
      if (!text) return 0;
      const int n = static_cast<int>(u16len(text));
      if (len + n >= cap) return -1;
      std::memcpy(line + len, text, n * sizeof(WCHAR));
      len += n;
      break;
    }
    default: break;
  }
  if (!ok || len + 1 >= cap) return -1;
  line[len++] = u'\n';
  line[len] = 0;
  return len;
}

// Reads up to count numbers, each parse going on one character after the previous number ended.
void read_numbers(const WCHAR* value, double* out, int count) {
  const WCHAR* p = value;
  for (int i = 0; i < count; ++i) {
    WCHAR* end = nullptr;
    out[i] = u16tod(p, &end);
    if (!end || !*end) {
      for (int k = i + 1; k < count; ++k) out[k] = 0.0;
      return;
    }
    p = end + 1;
  }
}

// A text pointer set earlier in the same read is this read's own copy: a repeated line replaces it
// rather than leaving it lost.
void store_value(const _OV3_PARAM_DESC& entry, BYTE* object, const WCHAR* value, int value_len, bool repeated) {
  BYTE* field = object + entry.position;
  double v[4];
  switch (entry.kind) {
    case 1: case 2: {
      const int n = entry.kind == 1 ? 1 : 3;
      read_numbers(value, v, n);
      for (int i = 0; i < n; ++i) {
        // Truncated as the format has it; values no int holds are clamped rather than undefined.
        const double d = v[i] != v[i] ? 0.0 : v[i] > 2147483647.0 ? 2147483647.0 : v[i] < -2147483648.0 ? -2147483648.0 : v[i];
        const int32_t x = static_cast<int32_t>(d);
        std::memcpy(field + i * 4, &x, 4);
      }
      break;
    }
    case 10: case 11: case 12: case 13:
      read_numbers(value, v, entry.kind - 9);
      std::memcpy(field, v, (entry.kind - 9) * sizeof(double));
      break;
    case 15: case 16: case 17: case 18:
      read_numbers(value, v, entry.kind - 14);
      for (int i = 0; i < entry.kind - 14; ++i) {
        const float f = static_cast<float>(v[i]);
        std::memcpy(field + i * 4, &f, 4);
      }
      break;
    case 20: {
      // Only into a field of known size: at most max_length - 1 characters and the terminator.
      if (entry.max_length <= 0) break;
      const int n = value_len < entry.max_length - 1 ? value_len : entry.max_length - 1;
      auto* out = reinterpret_cast<WCHAR*>(field);
      std::memcpy(out, value, n * sizeof(WCHAR));
      out[n] = 0;
      break;
    }
    case 21: {
      if (repeated) {
        WCHAR* previous;
        std::memcpy(&previous, field, sizeof(previous));
        ov_free(previous);
      }
      WCHAR* copy = ov_dupestring(value);
      std::memcpy(field, &copy, sizeof(copy));
      break;
    }
    default: break;
  }
}

}  // namespace

int WriteParamText(const _OV3_PARAM_DESC* table, const void* object, COv3WriteBuffer* buffer, int* position) {
  WCHAR line[2 * (OV3_PARAM_LINE_MAX + 1)];
  const auto* base = static_cast<const BYTE*>(object);
  for (const _OV3_PARAM_DESC* e = table; e->name; ++e) {
    const int len = format_line(*e, base, line, sizeof(line) / sizeof(line[0]));
    if (len == 0) continue;
    // The format has no line longer than this; a longer one is refused, never cut or overrun.
    if (len < 0 || len - 1 > OV3_PARAM_LINE_MAX) return -1;
    const long long bytes = (static_cast<long long>(len) + 1) * 2;
    while (static_cast<long long>(*position) + bytes > buffer->BufferSize()) {
      const int grown = buffer->BufferSize() + kGrowStep;
      if (grown < buffer->BufferSize() || !buffer->Allocate(grown)) return -1;
    }
    std::memcpy(static_cast<BYTE*>(buffer->Buffer()) + *position, line, bytes);
    *position += static_cast<int>(bytes);
  }
  return 1;
}

int ReadParamText(const _OV3_PARAM_DESC* table, const void* text, void* object, int length) {
  if (!text || length <= 0) return -1;
  const auto* bytes = static_cast<const BYTE*>(text);
  const long long units = length / 2;
  long long pos = 0;  // in characters
  int counted = 0;
  WCHAR line[OV3_PARAM_LINE_MAX + 1];
  std::vector<const _OV3_PARAM_DESC*> texts_set;
  for (;;) {
    // The next LF within the text.
    long long lf = pos;
    WCHAR c = 0;
    for (; lf < units; ++lf) {
      std::memcpy(&c, bytes + lf * 2, 2);
      if (c == u'\n') break;
    }
    if (lf >= units) return -1;
    const long long full = lf - pos;
    // Longer lines are cut to the line buffer, never copied past it.
    const int n = static_cast<int>(full < OV3_PARAM_LINE_MAX ? full : OV3_PARAM_LINE_MAX);
    std::memcpy(line, bytes + pos * 2, n * 2);
    line[n] = 0;
    if (n > 0) {
      int tab = 0;
      while (tab < n && line[tab] != u'\t') ++tab;
      if (tab < n) {
        line[tab] = 0;
        if (u16cmp(line, u"STOP") == 0) return counted;
        for (const _OV3_PARAM_DESC* e = table; e && e->name; ++e) {
          if (u16cmp(e->name, line) == 0) {
            bool repeated = false;
            if (e->kind == 21) {
              repeated = std::find(texts_set.begin(), texts_set.end(), e) != texts_set.end();
              if (!repeated) texts_set.push_back(e);
            }
            store_value(*e, static_cast<BYTE*>(object), line + tab + 1, n - tab - 1, repeated);
            break;
          }
        }
      }
    }
    // Past the line, its LF and its NUL.
    pos = lf + 2;
    const long long add = full * 2 + 4;
    if (counted + add > 0x7fffffff) return -1;
    counted += static_cast<int>(add);
    if (pos > units) return -1;
  }
}
