#pragma once
// A toolkit object's settings written as one record: its parameter lines and the "STOP" line; and
// the table of a record whose fields are found per object.
#include "ov3objects/param_text.h"

#include <cstddef>
#include <cstring>

// A key of such a record in its stored order: its name, kind and longest text.
struct ov3_param_key {
  const WCHAR* name;
  int kind;
  int max_length;
};

// Fills table (N entries and the end) from the keys and the addresses of the object's fields, the
// i-th field for the i-th key.
template <size_t N>
void ov3_fill_param_table(const ov3_param_key (&keys)[N], const void* object, const void* const* fields,
                          _OV3_PARAM_DESC* table) {
  const auto* base = static_cast<const BYTE*>(object);
  for (size_t i = 0; i < N; ++i)
    table[i] = {keys[i].name, keys[i].kind, static_cast<int>(static_cast<const BYTE*>(fields[i]) - base),
                keys[i].max_length, 0};
  table[N] = {nullptr, 0, 0, 0, 0};
}

// Writes the record at the buffer's offset and moves the offset past it: the record's bytes, or -1
// when a line could not be written (the offset then stays).
inline int ov3_write_param_record(const _OV3_PARAM_DESC* table, const void* object, COv3WriteBuffer* buffer) {
  const int start = buffer->Offset();
  int position = start;
  if (WriteParamText(table, object, buffer, &position) < 0) return -1;
  if (WriteParamText(ov3_param_stop, nullptr, buffer, &position) < 0) return -1;
  buffer->SetOffset(position);
  return position - start;
}

// Writes a whole settings text: "Version\t1.0\n" at the start of the buffer (its offset must be 0),
// the table's lines and the "STOP" line, and leaves the offset behind them. The offset, or -1 when
// the buffer could not grow.
inline int ov3_write_versioned_record(const _OV3_PARAM_DESC* table, const void* object, COv3WriteBuffer* buffer) {
  if (ov3_grow_failed(buffer->Grow(102400))) return -1;
  static const WCHAR version[] = u"Version\t1.0\n";
  std::memcpy(buffer->Buffer(), version, sizeof(version));
  int position = sizeof(version);
  if (WriteParamText(table, object, buffer, &position) < 0) return -1;
  if (WriteParamText(ov3_param_stop, nullptr, buffer, &position) < 0) return -1;
  buffer->SetOffset(position);
  return position;
}
