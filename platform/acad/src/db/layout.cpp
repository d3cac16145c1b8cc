// Which subclass section each group of a built-in type belongs to. Entity lists made by programs
// carry no subclass markers; files written for other programs need them.
#include "db_internal.h"

#include <algorithm>
#include <initializer_list>

namespace ovacad {
namespace {

// One subclass section as it is to be written: a group 100 with the marker, then the groups it
// claims. normalize_groups looks a type up in layouts(), sends the common entity groups to the
// front, and then shares out the others among the type's sections in table order.
struct Section {
  const char* marker;
  std::vector<int> codes;  // empty: every group no other section claims
};
struct Layout {
  const char* type;
  std::vector<Section> sections;
};

// Groups of the common "AcDbEntity" section. They are pulled out for entity types only; in a
// LAYER, group 62 stays with the record's own data.
const std::vector<int> kEntityCodes = {6, 8, 48, 60, 62, 67, 92, 284, 310, 347, 348, 370, 390, 420, 430, 440};

const std::vector<Layout>& layouts() {
  // An ARC sends 50 and 51 to "AcDbArc" and everything else to "AcDbCircle". The -999 entries give
  // a section a non-empty list, so that its marker is written but it does not become the one that
  // takes the rest.
  static const std::vector<Layout> l = {
      {"LINE", {{"AcDbLine", {}}}},
      {"POINT", {{"AcDbPoint", {}}}},
      {"SPLINE", {{"AcDbSpline", {}}}},
      {"CIRCLE", {{"AcDbCircle", {}}}},
      {"ARC", {{"AcDbCircle", {}}, {"AcDbArc", {50, 51}}}},
      {"3DFACE", {{"AcDbFace", {}}}},
      {"SOLID", {{"AcDbTrace", {}}}},
      {"TRACE", {{"AcDbTrace", {}}}},
      {"LWPOLYLINE", {{"AcDbPolyline", {}}}},
      {"TEXT", {{"AcDbText", {}}, {"AcDbText", {73}}}},
      {"INSERT", {{"AcDbBlockReference", {}}}},
      {"BLOCK", {{"AcDbBlockBegin", {}}}},
      {"ENDBLK", {{"AcDbBlockEnd", {}}}},
      {"SEQEND", {}},
      {"BLOCK_RECORD", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbBlockTableRecord", {}}}},
      {"LAYER", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbLayerTableRecord", {}}}},
      {"LTYPE", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbLinetypeTableRecord", {}}}},
      {"STYLE", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbTextStyleTableRecord", {}}}},
      {"VIEW", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbViewTableRecord", {}}}},
      {"UCS", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbUCSTableRecord", {}}}},
      {"VPORT", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbViewportTableRecord", {}}}},
      {"APPID", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbRegAppTableRecord", {}}}},
      {"DIMSTYLE", {{"AcDbSymbolTableRecord", {-999}}, {"AcDbDimStyleTableRecord", {}}}},
      {"DICTIONARY", {{"AcDbDictionary", {}}}},
      {"XRECORD", {{"AcDbXrecord", {}}}},
      {"GROUP", {{"AcDbGroup", {}}}},
      {"TABLE", {{"AcDbSymbolTable", {}}}},
  };
  return l;
}

// Works by exclusion: a type not listed here counts as an entity, so a new kind of non-graphical
// object has to be added.
bool is_entity_type(std::string_view t) {
  static const char* const kObjects[] = {"BLOCK_RECORD", "LAYER", "LTYPE", "STYLE", "VIEW", "UCS", "VPORT",
                                         "APPID", "DIMSTYLE", "DICTIONARY", "XRECORD", "TABLE", "GROUP", ""};
  for (const char* o : kObjects)
    if (t == o) return false;
  return true;
}

}  // namespace

// A list that already has a marker comes back unchanged. Otherwise LINE with 10, 8 and 11 becomes
// 100 "AcDbEntity", 8, 100 "AcDbLine", 10, 11.
Groups normalize_groups(std::string_view type, Groups in) {
  for (const Group& g : in)
    if (g.code == 100) return in;
  const Layout* layout = nullptr;
  for (const Layout& l : layouts())
    if (type == l.type) layout = &l;
  Groups out;
  const bool entity = is_entity_type(type);
  if (entity) {
    out.push_back(Group::str(100, "AcDbEntity"));
    bool hasLayer = false;
    for (const Group& g : in)
      if (std::find(kEntityCodes.begin(), kEntityCodes.end(), g.code) != kEntityCodes.end()) {
        hasLayer |= g.code == 8;
        out.push_back(g);
      }
    // Every entity needs a layer; position 1 is directly behind the "AcDbEntity" marker.
    if (!hasLayer) out.insert(out.begin() + 1, Group::str(8, "0"));
  }
  auto isEntityCommon = [&](int code) {
    return entity && std::find(kEntityCodes.begin(), kEntityCodes.end(), code) != kEntityCodes.end();
  };
  // With no layout known, the remaining groups follow in their given order and no marker is made
  // up for them.
  if (!layout) {
    for (const Group& g : in)
      if (!isEntityCommon(g.code)) out.push_back(g);
    return out;
  }
  // The section of every group: the first that lists its code, else the one that takes the rest.
  int restSection = -1;
  for (size_t i = 0; i < layout->sections.size(); ++i)
    if (layout->sections[i].codes.empty() && restSection < 0) restSection = int(i);
  // An array insert files its data under a marker of its own.
  const bool array = type == "INSERT" && is_multi_insert(in);
  for (size_t i = 0; i < layout->sections.size(); ++i) {
    const Section& s = layout->sections[i];
    out.push_back(Group::str(100, array ? "AcDbMInsertBlock" : s.marker));
    // The whole input is walked once per section, so groups keep their given order within it.
    // Repeated codes, such as the vertices of an LWPOLYLINE, depend on that.
    for (const Group& g : in) {
      if (isEntityCommon(g.code)) continue;
      int owner = restSection;
      for (size_t k = 0; k < layout->sections.size(); ++k) {
        const auto& c = layout->sections[k].codes;
        if (std::find(c.begin(), c.end(), g.code) != c.end()) owner = int(k);
      }
      if (owner == int(i)) out.push_back(g);
    }
  }
  return out;
}

}  // namespace ovacad
