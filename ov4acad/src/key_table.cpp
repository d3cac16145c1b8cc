// The keys scripts may set and read, with their kinds, group codes, limits and what follows a
// set. Keys 1375 and 1401 take the kinds the settings store keeps them in (a triple and a real),
// so that a value set here is the value the render document reads.
#include "lisp_functions.h"

#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"

#include <algorithm>
#include <iterator>

namespace {

// Holds one row per key in ascending key order, closed by a zero row, and ac_find_key looks rows
// up by binary search. A row names the kind, the group code, a hook for after a set, flags, and
// the low and high limits. Hooks take no argument, so they work from the current document or raise
// a mark in an int shared by the whole process. Integers go with 1070, reals with 1040, texts with
// 999 and points with 1010, 1011 or 1013, so kind and code have to change together.
constexpr int32_t kInt = RTSHORT, kReal = RTREAL, kPoint = RT3DPOINT, kText = RTSTR;
constexpr int kLightsReloadFlag = 0x40;  // document flag: the lights are loaded again

// The drawing's units and scale follow the settings just written, and the settings block keeps
// the scale they give.
void unit_scale() {
  // Hook of keys 1001 and 1002. A zero answer from ac_apply_document_units ends it here, so the
  // settings are not stored and the ignore switch is not touched.
  if (!ac_apply_document_units()) return;
  // The earlier value is saved and put back, not reset to 0, because the hook may run while a
  // caller already ignores changes. If it was 1 on entry it is still 1 on leaving; if it was 0,
  // changes count again once the store is done.
  const int ignored = ac_changes_ignored();
  ac_ignore_changes(1);
  // This write has to sit between the two ac_ignore_changes calls, or storing the settings could
  // itself be taken for a change to the drawing.
  ac_store_doc(host_get_current_doc());
  ac_ignore_changes(ignored);
}
// The control window refreshes its menu and display state at its next tick.
void control_refresh() { ov4::control_refresh_flag() = 1; }
void lights_reload() {
  // The flag goes on whichever document is current when the hook runs; with none, the hook does
  // nothing.
  if (_OV3_DOCUMENT* doc = host_get_current_doc()) ov_document_set_flags(doc, kLightsReloadFlag, true);
}
// Hook of keys 1301 and 1302. It writes a fixed 1, so setting both keys before the mark is looked
// at leaves the same single request as setting one.
void view_reread() { ov4::view_reread_mark() = 1; }

}  // namespace

namespace ov4 {

// clang-format off
const ac_key_row ac_key_table[] = {
    {1001, kInt, 1070, unit_scale, kKeyClampMin | kKeyClampMax, 0, {0}, {4}},
    {1002, kReal, 1040, unit_scale, kKeyClampMin, 0, {1e-08}, {0}},
    {1010, kInt, 1070, control_refresh, kKeyClampMin | kKeyClampMax, 0, {0}, {2}},
    {1020, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1051, kInt, 1070, lights_reload, 0, 0, {}, {}},
    {1060, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {-4}, {4}},
    {1061, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0.0001}, {1}},
    {1062, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {2}},
    {1070, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1110, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1120, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1121, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1122, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1130, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1131, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1132, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1133, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1201, kInt, 1070, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1205, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1206, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1300, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1301, kInt, 1070, view_reread, 0, 0, {}, {}},
    {1302, kInt, 1070, view_reread, 0, 0, {}, {}},
    {1304, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {20}},
    {1305, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {20}},
    {1307, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {2}},
    {1310, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1311, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1320, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {0.25}},
    {1325, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {1}, {5}},
    {1326, kReal, 1040, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1327, kReal, 1040, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1330, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1331, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1332, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1333, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1350, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1351, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1352, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1353, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1354, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1355, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1360, kReal, 1040, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1361, kText, 999, nullptr, 0, 0, {}, {}},
    {1362, kText, 999, nullptr, 0, 0, {}, {}},
    {1365, kInt, 1070, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1366, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1367, kReal, 1040, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1368, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1369, kReal, 1040, nullptr, kKeyClampMin, 0, {0}, {0}},
    {1370, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1371, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1372, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1373, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1374, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1375, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1376, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1377, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1378, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1379, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1380, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1381, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1382, kText, 999, nullptr, 0, 0, {}, {}},
    {1383, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1384, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1385, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1386, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {1387, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1388, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1389, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1390, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1391, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1392, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1393, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {1394, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1399, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1401, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1402, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {1405, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {4}},
    {1406, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {4}},
    {1410, kText, 999, nullptr, 0, 0, {}, {}},
    {1411, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1412, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1420, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {1}, {365}},
    {1421, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1440}},
    {1422, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1423, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1430, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {1431, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {1432, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {1433, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {1434, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {1435, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax, 0, {0, 0, 0}, {1, 1, 1}},
    {1436, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax, 0, {0, 0, 0}, {1, 1, 1}},
    {1440, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1441, kReal, 1040, nullptr, 0, 0, {}, {}},
    {1500, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1510, kInt, 1070, nullptr, 0, 0, {}, {}},
    {1511, kText, 999, nullptr, 0, 0, {}, {}},
    {2000, kInt, 1070, nullptr, 0, 0, {}, {}},
    {2001, kText, 999, nullptr, 0, 0, {}, {}},
    {2002, kInt, 1070, nullptr, 0, 0, {}, {}},
    {2003, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {2004, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2005, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2006, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2010, kInt, 1070, nullptr, 0, 0, {}, {}},
    {2011, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2012, kInt, 1070, nullptr, 0, 0, {}, {}},
    {2013, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2014, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2015, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2016, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2030, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {1000}, {14000}},
    {2031, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {2050, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {2051, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2052, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2070, kInt, 1070, nullptr, 0, 0, {}, {}},
    {2071, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2072, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2075, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {2076, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {2078, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {2080, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2095, kReal, 1040, nullptr, 0, 0, {}, {}},
    {2096, kReal, 1040, nullptr, 0, 0, {}, {}},
    {3000, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3010, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3011, kText, 999, nullptr, 0, 0, {}, {}},
    {3012, kText, 999, nullptr, 0, 0, {}, {}},
    {3021, kReal, 1040, nullptr, 0, 0, {}, {}},
    {3028, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3040, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3041, kReal, 1040, nullptr, 0, 0, {}, {}},
    {3042, kPoint, 1010, nullptr, kKeyClampMin | kKeyClampMax | kKeyGamma, 0, {0, 0, 0}, {1, 1, 1}},
    {3050, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3051, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {3052, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {3053, kPoint, 1010, nullptr, 0, 0, {}, {}},
    {3054, kReal, 1040, nullptr, 0, 0, {}, {}},
    {3055, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {3200, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3201, kText, 999, nullptr, 0, 0, {}, {}},
    {3202, kText, 999, nullptr, 0, 0, {}, {}},
    {3203, kText, 999, nullptr, 0, 0, {}, {}},
    {3204, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {3205, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {3210, kReal, 1040, nullptr, 0, 0, {}, {}},
    {3211, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3212, kInt, 1070, nullptr, 0, 0, {}, {}},
    {3213, kReal, 1040, nullptr, kKeyClampMin | kKeyClampMax, 0, {0}, {1}},
    {3214, kInt, 1070, nullptr, kKeyClampMin | kKeyClampMax, 0, {3}, {4}},
    {3215, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {3216, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {3217, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {3218, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {8000, kInt, 1070, nullptr, 0, 0, {}, {}},
    {8001, kInt, 1070, nullptr, 0, 0, {}, {}},
    {8005, kText, 999, nullptr, 0, 0, {}, {}},
    {8010, kPoint, 1011, nullptr, 0, 0, {}, {}},
    {8011, kReal, 1040, nullptr, 0, 0, {}, {}},
    {8012, kReal, 1040, nullptr, 0, 0, {}, {}},
    {8013, kReal, 1040, nullptr, 0, 0, {}, {}},
    {8020, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {8021, kPoint, 1013, nullptr, 0, 0, {}, {}},
    {8030, kInt, 1070, nullptr, 0, 0, {}, {}},
    {8031, kInt, 1070, nullptr, 0, 0, {}, {}},
    {8032, kReal, 1040, nullptr, 0, 0, {}, {}},
    {0, 0, 0, nullptr, 0, 0, {}, {}},
};
// clang-format on
static_assert(std::size(ac_key_table) == kKeyTableRows + 1);

// Returns the key's row, or null when the table has none, so callers must test the result. The row
// lies in the constant table and stays valid for the life of the program. A limit in it counts
// only when its flag is set: key 1326 has kKeyClampMin alone, so the 0 in its high column is a
// filler, and taking it as a maximum would force every value down to 0. Key 1002 likewise has a
// floor of 1e-08 and no ceiling. Integer and real rows give their limits in the first component;
// points use all three.
const ac_key_row* ac_find_key(int key) {
  // Leaves the closing zero row out of the search. With it inside, 0 would follow 8032 and break
  // the ascending order that a binary search relies on. The static_assert above checks the number
  // of rows, not their order, so a new row has to go in at its sorted place and kKeyTableRows has
  // to grow with it.
  const ac_key_row* end = ac_key_table + kKeyTableRows;
  // Finds the first row whose key is not below the one asked for, which need not be the same key.
  // Asking for 1003 lands on 1010, the row after 1002; asking for 9000 runs past 8032 and gives
  // end.
  const ac_key_row* row =
      std::lower_bound(ac_key_table, end, key, [](const ac_key_row& r, int k) { return r.key < k; });
  // So the key is compared again: 1003 against 1010 gives null, and end gives null before its key
  // is looked at. Zero or a negative key lands on the first row, 1001, and fails the same
  // comparison.
  return row != end && row->key == key && key != 0 ? row : nullptr;
}

// Returns a reference, so a caller reads and sets the one shared value through the same call. The
// static inside starts from the constant 0, so it can be used even while other globals are being
// set up.
int& force_reload_switch() {
  static int on = 0;
  return on;
}
// The view_reread hook sets this to 1 and no hook of the table puts it back to 0, so whoever acts
// on the mark has to clear it to be able to notice the next set.
int& view_reread_mark() {
  static int mark = 0;
  return mark;
}
// Starts at 0 and holds a whole int, not just on or off; the value lasts until another is written
// through the reference.
int& conversion_preset() {
  static int preset = 0;
  return preset;
}

}  // namespace ov4
