#pragma once
// The settings store's key table, shared by its reader and writer and by the utility layer's
// look-ups of a setting by key. Not exported.
#include <windows.h>

#include "adscodes.h"

#include <cstddef>
#include <span>

struct _OV3_DOCUMENT;
struct ac_doc_settings;

namespace ov4 {

// How a key's value is kept in the drawing and in its field.
enum class SettingKind : unsigned char {
  Int,       // 1070, an int32 field
  Real,      // 1040, a double field
  Float,     // 1040 narrowed to single precision, a float field
  FloatD,    // 1040 narrowed to single precision, a double field
  Point,     // 1010, three doubles
  Vec3f,     // 1010 of three single-precision values
  Float2,    // 1010 whose third coordinate is written 0 and ignored
  Text,      // a chunked wide string into a buffer of `capacity` units
  OwnedText  // a chunked wide string copied into an owned pointer (null: none)
};

enum : unsigned {
  kSettingHost = 0x1,       // the field is in the host's settings record
  kSettingNoWrite = 0x2,    // read only (recomputed elsewhere, or written on its own)
  kSettingNoRead = 0x4,     // written only
  kSettingPerScale = 0x8,   // default: metres (first value metric, second not) over the scale
  kSettingCity = 0x10,      // default: the registry's city
  kSettingIfSet = 0x20,     // written only when set (a text not empty, an owned text present), else removed
  kSettingDropEmpty = 0x40  // an empty text removes the key
};

struct SettingRow {
  short key;
  SettingKind kind;
  void* (*field)(_OV3_DOCUMENT* doc, ac_doc_settings* s);  // null: the record is missing
  double dflt[3];
  short capacity;  // text units, terminator included
  unsigned flags;
  void (*after)(struct SettingsRead& r);  // the reader's step after the key, or null
  void* (*write_field)(_OV3_DOCUMENT* doc, ac_doc_settings* s);  // when written from elsewhere
};

// The keys in reading order: the document, environment and sun keys, then the last view's.
std::span<const SettingRow> settings_rows();
std::span<const SettingRow> last_view_rows();
const SettingRow* settings_row(int key);

// A numeric field as up to three doubles (Int, Real, Float and FloatD fill one); 0 for text kinds
// or a missing record.
int setting_values(const SettingRow& row, _OV3_DOCUMENT* doc, double out[3]);
int set_setting_values(const SettingRow& row, _OV3_DOCUMENT* doc, const double in[3]);
// A text field (null for none); set copies at most capacity - 1 units (owned texts: a copy).
const WCHAR* setting_text(const SettingRow& row, _OV3_DOCUMENT* doc);
int set_setting_text(const SettingRow& row, _OV3_DOCUMENT* doc, const WCHAR* text);

// The reader and the writer on a fetched "Orvista3" chain (null reads every default).
void read_settings_chain(_OV3_DOCUMENT* doc, resbuf* chain, int keep_axes);
void write_settings_chain(_OV3_DOCUMENT* doc, resbuf* chain);

}  // namespace ov4
