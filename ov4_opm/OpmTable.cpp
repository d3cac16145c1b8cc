// The palette rows the module knows, their categories and the order they are added in.
#include "OpmTable.h"

namespace {

// The braces of the pairs reach the macro as several arguments, since the preprocessor splits at
// commas inside braces; the variadic part joins them again. The pairs become a named array at
// namespace scope because the list only points at them, so they must live as long as the table
// does. The count comes from the array's size: kMethod has three pairs of two ints, so it gets 3,
// and adding a pair needs no other change. The macro ends its own declarations, so uses take no
// semicolon.
#define OPM_LIST(name, ...)                    \
  const int name##_pairs[][2] = {__VA_ARGS__}; \
  const OpmValueList name = {name##_pairs, int(sizeof name##_pairs / sizeof name##_pairs[0])};

// In each pair the UI text id comes first and the stored value second. The value is not the
// position: in kLightType the pair at index 7 stores 20 and the one at index 8 stores 999, and
// kDistribution goes from 2 to 5. kOnOff and kOffOn share the texts 1545 and 1546 with opposite
// values: 1545 stores 0 in the first and 1 in the second. Giving a row the other list would
// therefore reverse what its choices write.
OPM_LIST(kScale, {1570, 0}, {1571, 1}, {1572, 2}, {1573, 3}, {1574, 4})
OPM_LIST(kMethod, {1587, 0}, {1588, 1}, {1589, 2})
OPM_LIST(kSeason, {1547, 0}, {1548, 1}, {1549, 2}, {1550, 3}, {1551, 4}, {1552, 5}, {1553, 6})
OPM_LIST(kOnOff, {1545, 0}, {1546, 1})
OPM_LIST(kOffOn, {1546, 0}, {1545, 1})
OPM_LIST(kProjection, {1595, 1}, {1596, 2}, {1597, 3}, {1598, 4}, {1599, 5}, {1600, 6})
OPM_LIST(kFlag2000, {1576, 1}, {1575, 0})
OPM_LIST(kQuality, {1580, 1}, {1581, 2}, {1582, 3}, {1583, 4}, {1584, 5})
OPM_LIST(kLightType, {1510, 1}, {1511, 2}, {1512, 3}, {1513, 4}, {1514, 5}, {1515, 6}, {1516, 7}, {1518, 20}, {1517, 999})
OPM_LIST(kBrightness, {1520, 1}, {1521, 2}, {1522, 3})
OPM_LIST(kLamp, {1525, 1}, {1526, 2}, {1527, 3}, {1528, 4}, {1529, 5}, {1530, 6})
OPM_LIST(kDistribution, {1531, 1}, {1532, 2}, {1533, 5}, {1534, 6})
OPM_LIST(kModuleWide, {1593, 0}, {1592, 1})
OPM_LIST(kMesh, {1630, 1}, {1631, 2}, {1632, 3}, {1633, 4})
OPM_LIST(kAssignment, {1500, 1}, {1501, 2}, {1502, 3})
OPM_LIST(kBreakMode, {1537, 0}, {1538, 1}, {1539, 2})
OPM_LIST(kCircle, {1541, 0}, {1542, 1})
OPM_LIST(kSelfLuminance, {1505, 0}, {1506, 1}, {1507, 2}, {1508, 3})
OPM_LIST(kFlagChoice, {1555, 0}, {1556, 1}, {1557, 2})
OPM_LIST(kMapping, {1560, 0}, {1561, 1}, {1562, 2}, {1563, 3}, {1564, 4})
OPM_LIST(kDetail, {1605, 1}, {1606, 2}, {1607, 3})


constexpr int I = 1070, R = 1040, T = 1000, X = 1010, Y = 1020, Z = 1030;
// NONE fills both the meta type and the dialog column. It has to be negative because zero is a
// real entry in each: NOUNITS is meta type 0 and DECALS is dialog reference 0. A test for nonzero
// would take row 2011 for one without a meta type and row 5007 for one without a dialog; compare
// with -1 instead.
constexpr int NONE = -1, NOUNITS = 0, DISTANCE = 1, ANGLE = 2;
// Dialog references.
constexpr int DECALS = 0, COLOR = 1, MATERIAL = 2, MAPPING = 3, PLANT = 4, RPC = 6, SKYDOME = 7, PANORAMA = 8;

// Fields are filled by position, in the order OpmPropertyDef declares them, so a new field in the
// middle of the struct shifts the columns after it. Ids must stay unique, as the lookup stops at
// the first match. Name ids may repeat: 2011, 2013 and 2014 all use 1118, so a name alone does not
// identify a row. Each category text must also stand in kOpmCategories. The last mark must agree
// with kOpmStartOrder by hand: the eight rows that carry true there, such as 1020 and 2070, are
// absent from that list.
const OpmPropertyDef kTable[] = {
    // Drawing properties.
    {1001, 1006, 1250, I, NONE, &kScale, NONE, false, false},
    {1002, 1006, 1254, R, NONE, nullptr, NONE, false, false},
    {1010, 1006, 1259, I, NONE, &kMethod, NONE, false, false},
    {1020, 1006, 1251, R, NONE, nullptr, NONE, false, true},
    {1021, 1006, 1252, R, NONE, nullptr, NONE, false, false},
    {1022, 1006, 1253, R, NONE, nullptr, NONE, false, false},
    {1023, 1006, 1255, I, NONE, &kSeason, NONE, false, false},
    {1201, 1008, 1285, I, NONE, nullptr, NONE, false, false},
    {1206, 1008, 1287, R, NONE, nullptr, NONE, false, false},
    {1300, 1007, 1260, I, NONE, &kOnOff, NONE, false, false},
    {1301, 1007, 1266, I, NONE, nullptr, NONE, false, false},
    {1302, 1007, 1267, I, NONE, nullptr, NONE, false, false},
    {1304, 1011, 1272, I, NONE, nullptr, NONE, false, false},
    {1305, 1011, 1273, I, NONE, nullptr, NONE, false, false},
    {1306, 1007, 1275, I, NONE, &kProjection, NONE, false, false},
    {1308, 1011, 1261, I, NONE, &kOffOn, NONE, false, false},
    {1309, 1011, 1262, I, NONE, &kOffOn, NONE, false, false},
    {1310, 1007, 1263, I, NONE, &kOffOn, NONE, false, false},
    {1311, 1007, 1264, I, NONE, &kOffOn, NONE, false, false},
    {1312, 1006, 1265, I, NONE, &kFlag2000, NONE, false, false},
    {1313, 1011, 1282, I, NONE, nullptr, NONE, false, false},
    {1314, 1011, 1283, R, NONE, nullptr, NONE, false, false},
    {1315, 1011, 1284, I, NONE, nullptr, NONE, false, false},
    {1316, 1011, 1288, R, NONE, nullptr, NONE, false, false},
    {1320, 1007, 1274, R, NONE, nullptr, NONE, false, false},
    {1325, 1007, 1271, I, NONE, &kQuality, NONE, false, false},
    {1326, 1007, 1269, R, NOUNITS, nullptr, NONE, false, false},
    {1327, 1007, 1270, R, NONE, nullptr, NONE, false, false},
    // Lights.
    {2000, 1003, 1110, I, NONE, &kLightType, NONE, true, false},
    {2001, 1003, 1111, T, NONE, nullptr, NONE, false, false},
    {2002, 1003, 1112, I, NONE, &kOffOn, NONE, false, false},
    {2003, 1003, 1113, I, NONE, &kOffOn, NONE, false, false},
    {2004, 1003, 1114, R, NONE, nullptr, NONE, false, false},
    {2005, 1003, 1116, R, NONE, nullptr, NONE, false, false},
    {2006, 1003, 1115, R, NONE, nullptr, NONE, false, false},
    {2010, 1003, 1117, I, NONE, &kBrightness, NONE, false, false},
    {2011, 1003, 1118, R, NOUNITS, nullptr, NONE, false, false},
    {2012, 1003, 1119, I, NONE, &kLamp, NONE, false, false},
    {2013, 1003, 1118, R, NOUNITS, nullptr, NONE, false, false},
    {2014, 1003, 1118, R, NOUNITS, nullptr, NONE, false, false},
    {2015, 1003, 1120, R, NOUNITS, nullptr, NONE, false, false},
    {2016, 1003, 1121, R, NOUNITS, nullptr, NONE, false, false},
    {2030, 1004, 1100, R, NOUNITS, nullptr, COLOR, false, false},
    {2031, 1004, 1139, I, NONE, nullptr, NONE, false, false},
    {2032, 1004, 1144, R, NOUNITS, nullptr, NONE, false, false},
    {2033, 1004, 1145, R, NOUNITS, nullptr, NONE, false, false},
    {2040, 1003, 1130, I, NONE, nullptr, NONE, false, false},
    {2041, 1003, 1131, I, NONE, nullptr, NONE, false, false},
    {2042, 1003, 1132, I, NONE, nullptr, NONE, false, false},
    {2043, 1003, 1133, I, NONE, nullptr, NONE, false, false},
    {2044, 1003, 1134, T, NONE, nullptr, SKYDOME, false, false},
    {2045, 1003, 1135, I, NONE, &kOffOn, NONE, false, false},
    {2046, 1003, 1136, R, NOUNITS, nullptr, NONE, false, false},
    {2047, 1003, 1137, R, NOUNITS, nullptr, NONE, false, false},
    {2048, 1003, 1138, R, NOUNITS, nullptr, NONE, false, false},
    {2070, 1003, 1122, I, NONE, &kDistribution, NONE, false, true},
    {2071, 1004, 1123, R, ANGLE, nullptr, NONE, false, false},
    {2072, 1004, 1124, R, ANGLE, nullptr, NONE, false, false},
    {2080, 1004, 1125, R, NOUNITS, nullptr, NONE, false, false},
    {2095, 1004, 1126, R, NOUNITS, nullptr, NONE, false, false},
    {2096, 1004, 1127, R, NOUNITS, nullptr, NONE, false, false},
    {2102, 1003, 1128, T, NONE, nullptr, NONE, true, false},
    // Render properties of any entity.
    {0, 1000, 1199, I, NONE, &kModuleWide, NONE, false, false},
    {3000, 1000, 1162, I, NONE, &kOffOn, NONE, false, false},
    {3001, 1000, 1163, I, NONE, &kOffOn, NONE, false, false},
    {3002, 1000, 1164, I, NONE, &kOffOn, NONE, false, false},
    {3003, 1000, 1165, I, NONE, &kOffOn, NONE, false, false},
    {3004, 1000, 1166, I, NONE, &kOffOn, NONE, false, false},
    {3005, 1000, 1168, I, NONE, &kOffOn, NONE, false, false},
    {3006, 1000, 1169, I, NONE, &kOffOn, NONE, false, false},
    {3007, 1000, 1170, I, NONE, &kOffOn, NONE, false, false},
    {3008, 1000, 1167, I, NONE, &kOffOn, NONE, false, false},
    {3009, 1005, 1146, I, NONE, &kMesh, NONE, false, false},
    {3010, 1000, 1160, I, NONE, &kAssignment, NONE, false, false},
    {3012, 1000, 1104, T, NONE, nullptr, MATERIAL, false, false},
    {3013, 1000, 1173, I, NONE, &kOffOn, NONE, false, true},
    {3021, 1005, 1141, R, ANGLE, nullptr, NONE, false, false},
    {3022, 1005, 1140, I, NONE, &kBreakMode, NONE, false, false},
    {3028, 1005, 1143, I, NONE, nullptr, NONE, false, false},
    {3029, 1005, 1142, I, NONE, &kCircle, NONE, false, false},
    {3040, 1000, 1171, I, NONE, &kSelfLuminance, NONE, false, false},
    {3041, 1000, 1172, R, NOUNITS, nullptr, NONE, false, false},
    {3043, 1000, 1161, I, NONE, &kFlagChoice, NONE, false, false},
    {3050, 1001, 1200, I, NONE, &kMapping, NONE, false, false},
    {3052, 1001, 1201, X, DISTANCE, nullptr, NONE, false, false},
    {3053, 1001, 1202, Y, DISTANCE, nullptr, NONE, false, false},
    {3054, 1001, 1203, Z, DISTANCE, nullptr, NONE, false, false},
    {3056, 1001, 1204, X, NOUNITS, nullptr, NONE, false, false},
    {3057, 1001, 1205, Y, NOUNITS, nullptr, NONE, false, false},
    {3058, 1001, 1206, Z, NOUNITS, nullptr, NONE, false, false},
    {3059, 1001, 1207, R, ANGLE, nullptr, NONE, false, false},
    {3060, 1001, 1103, T, NONE, nullptr, MAPPING, false, false},
    {5006, 1000, 1101, T, NONE, nullptr, COLOR, false, true},
    {5007, 1000, 1102, T, NONE, nullptr, DECALS, false, true},
    // Plants.
    {3201, 1002, 1105, T, NONE, nullptr, PLANT, true, false},
    {3203, 1002, 1242, T, NONE, nullptr, NONE, false, false},
    {3210, 1002, 1243, R, NONE, nullptr, NONE, false, false},
    {3211, 1002, 1246, I, NONE, &kSeason, NONE, false, false},
    {3212, 1002, 1244, I, NONE, nullptr, NONE, false, false},
    {3213, 1002, 1245, R, NONE, nullptr, NONE, false, false},
    {3214, 1002, 1248, R, NOUNITS, nullptr, NONE, false, false},
    {3215, 1002, 1249, R, NONE, nullptr, NONE, false, false},
    {3216, 1002, 1128, T, NONE, nullptr, NONE, true, false},
    {3220, 1002, 1240, I, NONE, &kOnOff, NONE, false, false},
    {3221, 1002, 1247, I, NONE, &kDetail, NONE, false, false},
    {3222, 1002, 1241, I, NONE, &kOnOff, NONE, false, false},
    // RPC objects, clipping planes and zones.
    {4000, 1009, 1292, R, NONE, nullptr, NONE, false, false},
    {4001, 1009, 1291, R, NONE, nullptr, NONE, false, false},
    {4002, 1009, 1290, T, NONE, nullptr, RPC, false, false},
    {4006, 1009, 1128, T, NONE, nullptr, NONE, true, true},
    {4100, 1010, 1298, T, NONE, nullptr, NONE, false, false},
    {4101, 1010, 1299, I, NONE, &kOffOn, NONE, false, false},
    {4102, 1010, 1128, T, NONE, nullptr, NONE, true, false},
    {4130, 1012, 1298, T, NONE, nullptr, NONE, false, true},
    {4131, 1012, 1120, T, NONE, nullptr, PANORAMA, false, true},
};

}  // namespace

// The position in this array is the category number, and it does not follow the text ids: 1003 is
// number 0 and 1000 is number 4. Moving an entry renumbers categories for callers that pass a
// number directly, so a new one belongs at the end. The class name decides which objects show the
// rows: light and plant categories sit on block references, the general ones on entities, and the
// drawing's settings on Ov4DocumentProperty. The size 13 is repeated in the header and in the loop
// below, and all three must change together.
const OpmCategoryDef kOpmCategories[13] = {
    {1003, u"AcDbBlockReference"},  {1004, u"AcDbBlockReference"},  {1001, u"AcDbEntity"},
    {1005, u"AcDbEntity"},          {1000, u"AcDbEntity"},          {1002, u"AcDbBlockReference"},
    {1006, u"Ov4DocumentProperty"}, {1007, u"Ov4DocumentProperty"}, {1008, u"Ov4DocumentProperty"},
    {1009, u"AcDbBlockReference"},  {1010, u"AcDbBlockReference"},  {1011, u"Ov4DocumentProperty"},
    {1012, u"AcDbEntity"},
};

// The result is an index into kOpmCategories, not a text id: 1006 gives 6, but 1001 gives 2. Text
// 1003 gives 0, which is a valid category, so a caller must test for a negative result and not for
// zero.
int OpmCategoryOfText(int textId) {
  for (int i = 0; i < 13; ++i)
    if (kOpmCategories[i].textId == textId) return i;
  // The result -1 must be checked before it is used as an index. Every category text in kTable has
  // an entry, so a lookup made from a table row does not get here.
  return -1;
}

// The scan compares ids and does not rely on the table's order, which is not sorted: row 0 stands
// between the lights and 3000. Id 0 is an ordinary property here, not a mark for a missing one.
// The pointer leads into the constant table, so the caller must not free it, and it stays valid
// while the module is loaded.
const OpmPropertyDef* OpmFindProperty(int id) {
  for (const OpmPropertyDef& d : kTable)
    if (d.id == id) return &d;
  // Ids such as 2999 or 1299 end here; callers must check for null before reading the row.
  return nullptr;
}

// Within one class the palette shows rows in the order they were added, so this order is visible
// to the user and differs from kTable's. It matters most for the three rows named 1118: 2014, 2011
// and 2013 come in the order of brightness types 1, 2 and 3, and only their place tells them
// apart. The mark chooses between AddDialogProperty and AddProperty and must match the table: the
// six entries marked true are the listed rows with a dialog reference.
const OpmStartEntry kOpmStartOrder[] = {
    {2000, false}, {2001, false}, {2002, false}, {2003, false}, {2004, false}, {2006, false}, {2005, false},
    {2010, false}, {2012, false}, {2014, false}, {2011, false}, {2013, false}, {2015, false}, {2016, false},
    {2030, true},  {2071, false}, {2072, false}, {2080, false}, {2095, false}, {2096, false}, {2031, false},
    {2032, false}, {2033, false}, {2040, false}, {2041, false}, {2042, false}, {2043, false}, {2047, false},
    {2048, false}, {2045, false}, {2044, true},  {2046, false}, {2102, false}, {0, false},    {3010, false},
    {3012, true},  {3043, false}, {3000, false}, {3001, false}, {3002, false}, {3008, false}, {3003, false},
    {3004, false}, {3005, false}, {3006, false}, {3007, false}, {3040, false}, {3041, false}, {3022, false},
    {3029, false}, {3028, false}, {3021, false}, {3009, false}, {3050, false}, {3060, true},  {3052, false},
    {3053, false}, {3054, false}, {3056, false}, {3057, false}, {3058, false}, {3059, false}, {3203, false},
    {3201, true},  {3220, false}, {3222, false}, {3211, false}, {3210, false}, {3213, false}, {3221, false},
    {3212, false}, {3214, false}, {3215, false}, {3216, false}, {4002, true},  {4001, false}, {4000, false},
    {4100, false}, {4101, false}, {4102, false}, {1001, false}, {1002, false}, {1010, false}, {1021, false},
    {1022, false}, {1023, false}, {1201, false}, {1206, false}, {1300, false}, {1308, false}, {1309, false},
    {1310, false}, {1311, false}, {1312, false}, {1306, false}, {1301, false}, {1302, false}, {1304, false},
    {1305, false}, {1325, false}, {1320, false}, {1326, false}, {1327, false}, {1313, false}, {1314, false},
    {1315, false}, {1316, false},
};
// The header declares the array without a size, so other sources cannot apply sizeof to it and
// need this count to end their loops. It is 107 now, the table's 115 rows less the eight not added
// at start, and it follows the list by itself.
const size_t kOpmStartCount = sizeof kOpmStartOrder / sizeof kOpmStartOrder[0];
