#pragma once
// The palette rows the module knows, as data: one row per property id with its category, name
// text, value type, meta type, value list, dialog and marks.
#include <cstddef>

struct OpmValueList {
  const int (*pairs)[2];  // each choice: its UI text id and the value stored for it
  int count;
};

struct OpmPropertyDef {
  int id;
  int categoryText;  // UI text id of the category (1000 to 1012)
  int nameId;        // UI text id of the name; the description is name + 200
  int valueType;     // DXF code: 1000 text, 1040 real, 1070 integer, 1010/1020/1030 a point's X/Y/Z
  int metaType;      // -1 none, 0 "ACAD_NOUNITS", 1 "ACAD_DISTANCE", 2 "ACAD_ANGLE"
  const OpmValueList* list;
  int dialogRef;  // -1: a plain property
  bool readOnly;
  bool notAdded;  // known but not added at start
};

struct OpmCategoryDef {
  int textId;
  const char16_t* className;
};

// The category table by category number (the first argument of Initialize).
extern const OpmCategoryDef kOpmCategories[13];
// The category number of a category text id; -1 when none.
int OpmCategoryOfText(int textId);
// The table's row of an id; null for an id the table does not have.
const OpmPropertyDef* OpmFindProperty(int id);

// The rows added at start, in order; dialog properties marked.
struct OpmStartEntry {
  int id;
  bool dialog;
};
extern const OpmStartEntry kOpmStartOrder[];
extern const size_t kOpmStartCount;
