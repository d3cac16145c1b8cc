#pragma once
// The render settings of a document as "key=value" lines, one per key the store reads, in the key
// table's order: numbers with nine significant digits, texts in UTF-8 ("-" for none). The settings
// tests compare such lines between documents, processes and files.
#include "settings_keys.h"

#include <win32/text.h>

#include <cstdio>
#include <string>

inline std::string settings_dump(_OV3_DOCUMENT* doc) {
  std::string out;
  for (auto rows : {ov4::settings_rows(), ov4::last_view_rows()}) {
    for (const ov4::SettingRow& row : rows) {
      if ((row.flags & ov4::kSettingNoRead) || !row.field) continue;
      out += std::to_string(row.key) + "=";
      if (row.kind == ov4::SettingKind::Text || row.kind == ov4::SettingKind::OwnedText) {
        const WCHAR* t = ov4::setting_text(row, doc);
        out += t ? utf16_to_utf8(t) : "-";
      } else {
        double v[3];
        ov4::setting_values(row, doc, v);
        const int n = row.kind == ov4::SettingKind::Point || row.kind == ov4::SettingKind::Vec3f ? 3
                      : row.kind == ov4::SettingKind::Float2                                      ? 2
                                                                                                  : 1;
        for (int i = 0; i < n; ++i) {
          char b[40];
          std::snprintf(b, sizeof b, "%s%.9g", i ? " " : "", v[i]);
          out += b;
        }
      }
      out += "\n";
    }
  }
  return out;
}
