// String tables read from ".uni" files: UTF-16LE text, one entry "[NNNNN] text" a line, lines ended
// by CR (the unit after it is dropped unseen), comments after ";", a byte-order mark allowed at the
// start of any line, and optional FONT / FONT_NT lines that set the dialog font.
#include "ov3/strings.h"

#include <cstdint>
#include <cstring>

#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/sys.h"

namespace {

const WCHAR kMissing[] = u"???";

// The dialog font that string files set. The face name holds at most 31 characters.
WCHAR g_font_face[32] = u"MS Sans Serif";
int g_font_size = -13;

_OV3_STRING_TABLE g_main_table = nullptr;

// The table pointer points just past a hidden word that holds the slot count, so that a lookup with
// an out-of-range number yields "???" instead of reading past the array.
struct TableHead {
  intptr_t slots;
};

TableHead* head_of(_OV3_STRING_TABLE table) {
  return reinterpret_cast<TableHead*>(reinterpret_cast<char*>(table) - sizeof(TableHead));
}

// Source of UTF-16 units for the line reader. A trailing odd byte is no unit and ends the file.
class HandleUnits {
 public:
  explicit HandleUnits(HANDLE file) : file_(file) {}
  bool next(WCHAR* unit) {
    BYTE bytes[2];
    DWORD got = 0;
    if (!ReadFile(file_, bytes, 2, &got, nullptr) || got != 2) return false;
    *unit = static_cast<WCHAR>(bytes[0] | (bytes[1] << 8));
    return true;
  }

 private:
  HANDLE file_;
};

// Loading reads the file in large chunks; the units are the same as read_unicode_line sees.
class BufferedUnits {
 public:
  explicit BufferedUnits(HANDLE file) : file_(file) {}
  bool next(WCHAR* unit) {
    if (end_ - pos_ < 2) {
      // Keep a split unit's first byte across the refill.
      DWORD keep = end_ - pos_;
      if (keep) buf_[0] = buf_[pos_];
      DWORD got = 0;
      if (!ReadFile(file_, buf_ + keep, sizeof(buf_) - keep, &got, nullptr)) got = 0;
      pos_ = 0;
      end_ = keep + got;
      if (end_ < 2) return false;
    }
    *unit = static_cast<WCHAR>(buf_[pos_] | (buf_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }

 private:
  HANDLE file_;
  BYTE buf_[65536];
  DWORD pos_ = 0;
  DWORD end_ = 0;
};

template <class Units>
int read_line(WCHAR* buffer, Units& units) {
  int n = 0;
  bool any = false;
  WCHAR c;
  while (units.next(&c)) {
    any = true;
    if (c == u'\r') {
      WCHAR dropped;
      units.next(&dropped);  // the LF of a CR LF pair, not examined
      break;
    }
    // A line longer than the format allows keeps its first units; the rest up to its CR is dropped
    // so that it cannot be read as a line of its own.
    if (n < OV_UNICODE_LINE_UNITS - 1) buffer[n++] = c;
  }
  buffer[n] = 0;
  if (!any) return -1;
  return n;
}

bool starts_with(const WCHAR* s, const char16_t* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

bool is_any(WCHAR c, const char16_t* set) {
  for (; *set; ++set)
    if (c == *set) return true;
  return false;
}

// "size face": the size is the first token delimited by space, comma, CR, LF or tab; the face name
// the next token delimited by comma, CR, LF or tab, so it may hold spaces. Both must be present.
void apply_font_settings(const WCHAR* s) {
  const char16_t* size_delims = u" ,\r\n\t";
  const char16_t* face_delims = u",\r\n\t";
  while (*s && is_any(*s, size_delims)) ++s;
  if (!*s) return;
  const WCHAR* size_start = s;
  while (*s && !is_any(*s, size_delims)) ++s;
  WCHAR size_text[32];
  size_t size_len = static_cast<size_t>(s - size_start);
  if (size_len >= 32) size_len = 31;
  std::memcpy(size_text, size_start, size_len * sizeof(WCHAR));
  size_text[size_len] = 0;
  if (!*s) return;
  ++s;  // the delimiter that ended the size
  while (*s == u' ' || *s == u'\t') ++s;
  while (*s && is_any(*s, face_delims)) ++s;
  const WCHAR* face_start = s;
  while (*s && !is_any(*s, face_delims)) ++s;
  size_t face_len = static_cast<size_t>(s - face_start);
  if (face_len == 0) return;
  if (face_len > 31) face_len = 31;
  std::memcpy(g_font_face, face_start, face_len * sizeof(WCHAR));
  g_font_face[face_len] = 0;
  g_font_size = u16toi(size_text);
}

// "[NNNNN]text": the number is read from after "[", the text from the eighth unit on.
void store_entry(_OV3_STRING_TABLE table, int slots, const WCHAR* line, int length) {
  int number = u16toi(line + 1);
  if (number < 0 || number >= slots) return;
  if (length <= 7) return;
  const WCHAR* s = line + 7;
  while (*s == u' ' || *s == u'\t') ++s;
  while (*s && is_any(*s, u"\"\r\n\t")) ++s;
  const WCHAR* start = s;
  while (*s && !is_any(*s, u"\"\r\n\t")) ++s;
  int text_len = static_cast<int>(s - start);
  if (text_len == 0) return;
  WCHAR* text = static_cast<WCHAR*>(ov_malloc((text_len + 1) * static_cast<int>(sizeof(WCHAR))));
  if (!text) return;
  std::memcpy(text, start, text_len * sizeof(WCHAR));
  text[text_len] = 0;
  if (table[number] != kMissing) ov_free(const_cast<WCHAR*>(table[number]));
  table[number] = text;
}

void load_table(_OV3_STRING_TABLE table, int slots, HANDLE file, bool fonts) {
  auto* units = new BufferedUnits(file);
  WCHAR line[OV_UNICODE_LINE_UNITS];
  int length;
  while ((length = read_line(line, *units)) >= 0) {
    if (length == 0) continue;
    const WCHAR* p = line;
    if (*p == 0xFEFF) {
      ++p;
      --length;
    }
    if (*p == u';') continue;
    if (fonts) {
      if (starts_with(p, u"FONT_NT")) {
        // A font meant for the NT family; Windows 9x sets its font from FONT lines only.
        if (ov_get_os_version() == OV_OS_NT) {
          if (length > 8) apply_font_settings(p + 8);
          fonts = false;
        }
        continue;
      }
      if (starts_with(p, u"FONT")) {
        if (length > 5) apply_font_settings(p + 5);
        continue;
      }
    }
    if (*p == u'[') store_entry(table, slots, p, length);
  }
  delete units;
}

}  // namespace

OV3_API _OV3_STRING_TABLE ov_create_string_table(const WCHAR* path, int slots, int fonts) {
  constexpr int kMostSlots = static_cast<int>((0x7fffffff - sizeof(TableHead)) / sizeof(const WCHAR*));
  if (!path || slots <= 0 || slots > kMostSlots) return nullptr;
  HANDLE file = ov_CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto* head = static_cast<TableHead*>(
      ov_malloc(static_cast<int>(sizeof(TableHead) + sizeof(const WCHAR*) * static_cast<size_t>(slots))));
  if (!head) {
    CloseHandle(file);
    return nullptr;
  }
  head->slots = slots;
  auto table = reinterpret_cast<_OV3_STRING_TABLE>(head + 1);
  for (int i = 0; i < slots; ++i) table[i] = kMissing;
  load_table(table, slots, file, fonts != 0);
  CloseHandle(file);
  return table;
}

OV3_API void ov_free_string_table(_OV3_STRING_TABLE table, int slots) {
  if (!table) return;
  // The table knows its own size; a caller's differing count can neither overrun nor leak it.
  (void)slots;
  TableHead* head = head_of(table);
  for (intptr_t i = 0; i < head->slots; ++i)
    if (table[i] && table[i] != kMissing) ov_free(const_cast<WCHAR*>(table[i]));
  ov_free(head);
}

OV3_API _OV3_STRING_TABLE ov_reinit_string_tables(_OV3_STRING_TABLE table, const WCHAR* path, int slots) {
  ov_free_string_table(g_main_table, OV_STRING_TABLE_SLOTS);
  WCHAR main_path[MAX_PATH + 16];
  u16snprintf(main_path, MAX_PATH + 16, u"%sov3.uni", ov_string_dir);
  g_main_table = ov_create_string_table(main_path, OV_STRING_TABLE_SLOTS, 1);
  ov_free_string_table(table, slots);
  return ov_create_string_table(path, OV_STRING_TABLE_SLOTS, 0);
}

OV3_API int ov_set_main_string_table(_OV3_STRING_TABLE table) {
  g_main_table = table;
  return 1;
}

OV3_API _OV3_STRING_TABLE ov_main_string_table(void) { return g_main_table; }

OV3_API const WCHAR* ov_get_message(_OV3_STRING_TABLE table, int n) {
  if (!table) table = g_main_table;
  if (!table || n < 0 || n >= head_of(table)->slots) return kMissing;
  return table[n] ? table[n] : kMissing;
}

OV3_API int read_unicode_line(WCHAR* buffer, HANDLE file) {
  HandleUnits units(file);
  return read_line(buffer, units);
}

OV3_API int ov_get_string_table_font(WCHAR* face, int* size) {
  if (face) u16cpy(face, g_font_face);
  if (size) *size = g_font_size;
  return 1;
}

OV3_API WCHAR* ov_dupestring(const WCHAR* text) {
  if (!text) return nullptr;
  size_t bytes = (u16len(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(ov_malloc(static_cast<int>(bytes)));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}
