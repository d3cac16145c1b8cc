// Materials by colour index: the drawing's dictionary "OV3_COLORS" (one xrecord "001".."255" per
// colour holding the material and library names as chunk groups), the module's colour table read
// from it, the document's colour cells rebuilt from that, and the table the core asks for.
#include "ov4acad/materials.h"

#include "acdbads.h"
#include "dbmain.h"
#include "doc_materials.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "resbuf_util.h"

#include <win32/text.h>

#include <cstdio>
#include <vector>

namespace {

constexpr short kXOpen = 102, kXChunk = 310, kXInt = 70;
constexpr short kControl = 1002, kChunk = 1004, kInt = 1070;
const ACHAR kDictName[] = u"OV3_COLORS";

ac_material_assignment g_colour_table[256];

// What the core reads by a primitive's colour number: flags (bit 0: a plain colour material that
// gives way to the object's own) and material. The core keeps the table's address for the life of
// the process, so the table is the module's and shows the cells of the document rebuilt last.
_OV3_MATERIAL_REF g_core_table[256];
ov4::DocMaterials* g_core_owner = nullptr;

void colour_key(int colour, ACHAR key[4]) {
  char k[8];
  std::snprintf(k, sizeof k, "%.3i", colour);
  for (int i = 0; i < 4; ++i) key[i] = ACHAR(k[i]);
}

bool has_text(const WCHAR* s) { return s && *s; }

void map_codes(resbuf* chain, bool to_xdata) {
  for (resbuf* r = chain; r; r = r->rbnext) {
    if (r->restype == (to_xdata ? kXOpen : kControl)) r->restype = to_xdata ? kControl : kXOpen;
    else if (r->restype == (to_xdata ? kXChunk : kChunk)) r->restype = to_xdata ? kChunk : kXChunk;
    else if (r->restype == (to_xdata ? kXInt : kInt)) r->restype = to_xdata ? kInt : kXInt;
  }
}

bool is_close(const resbuf* r) {
  return r->restype == kControl && r->resval.rstring && r->resval.rstring[0] == u'}' && !r->resval.rstring[1];
}

// A joined text, or null for none or an empty one.
WCHAR* joined(const resbuf* first) {
  WCHAR* s = ac_xd_join_chunks(first);
  if (s && !*s) {
    ov_free(s);
    s = nullptr;
  }
  return s;
}

// The chain of one colour: both names as chunk groups, codes as xrecords have them.
resbuf* colour_chain(const ac_material_assignment& cell) {
  const ac_rb_ops* ops = ov4::default_rb_ops();
  resbuf* chain = ops->build_list(kControl, u"{", RTNONE);
  ac_rb_append(chain, ac_xd_make_chunks(ops, cell.material_name));
  ac_rb_append(chain, ops->build_list(kControl, u"}", kControl, u"{", RTNONE));
  ac_rb_append(chain, ac_xd_make_chunks(ops, cell.library));
  ac_rb_append(chain, ops->build_list(kControl, u"}", RTNONE));
  map_codes(chain, false);
  return chain;
}

void clear_names(ac_material_assignment& a) {
  ov_free(a.material_name);
  ov_free(a.library);
  a.material_name = a.library = nullptr;
}

AcDbDatabase* working() { return acdbHostApplicationServices()->workingDatabase(); }

void show_cells(ov4::DocMaterials* b) {
  for (int c = 0; c < 256; ++c) {
    // Without a rebuilt table every cell gives way to the object's own material.
    g_core_table[c].flags = b ? int(b->colours[c].flags & OV4_ENTRY_SUBSTITUTE) : OV3_MATERIAL_REF_DEFERS;
    g_core_table[c].material = b ? b->colours[c].material : nullptr;
  }
  if (!b || !b->colours[0].material) g_core_table[0].flags = OV3_MATERIAL_REF_DEFERS;
  g_core_owner = b;
}

}  // namespace

ac_material_assignment* ac_module_colour_table(void) { return g_colour_table; }

int host_get_color_table(ac_material_assignment* table) {
  for (int c = 1; c <= 255; ++c) clear_names(table[c]);
  AcDbDatabase* db = working();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObject* o = nullptr;
  if (nod->getAt(kDictName, o, AcDb::kForRead) != Acad::eOk) {
    nod->close();
    return 0;
  }
  AcDbDictionary* colours = AcDbDictionary::cast(o);
  for (int c = 1; colours && c <= 255; ++c) {
    ACHAR key[4];
    colour_key(c, key);
    AcDbObject* x = nullptr;
    if (colours->getAt(key, x, AcDb::kForRead) != Acad::eOk) continue;
    resbuf* chain = nullptr;
    if (AcDbXrecord* xr = AcDbXrecord::cast(x)) xr->rbChain(&chain);
    if (chain && chain->rbnext) {
      map_codes(chain, true);
      table[c].material_name = joined(chain->rbnext);
      const resbuf* r = chain;
      while (r && !is_close(r)) r = r->rbnext;
      if (r && r->rbnext) table[c].library = joined(r->rbnext->rbnext);
    }
    acutRelRb(chain);
    x->close();
  }
  o->close();
  nod->close();
  // An object of another kind under the name holds no colour table.
  return colours ? 1 : 0;
}

int host_save_color_table(ac_material_assignment* table) {
  AcDbDatabase* db = working();
  AcDbDictionary* nod = nullptr;
  if (!db || db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return 0;
  AcDbDictionary* colours = nullptr;
  AcDbObject* o = nullptr;
  bool made = false;
  if (nod->getAt(kDictName, o, AcDb::kForWrite) == Acad::eOk) {
    colours = AcDbDictionary::cast(o);
    if (!colours) o->close();
  } else {
    colours = new AcDbDictionary;
    AcDbObjectId id;
    if (nod->setAt(kDictName, colours, id) != Acad::eOk) {
      delete colours;
      colours = nullptr;
    }
    made = true;
  }
  if (!colours) {
    nod->close();
    return 0;
  }
  // Each colour's former record is remembered, so that a store that cannot finish puts the whole
  // former table back rather than leave it half replaced.
  struct Stored {
    int colour;
    AcDbObjectId former;
  };
  std::vector<Stored> stored;
  bool complete = true;
  for (int c = 1; c <= 255; ++c) {
    ACHAR key[4];
    colour_key(c, key);
    AcDbObjectId former;
    colours->getAt(key, former);
    auto* x = new AcDbXrecord;
    if (has_text(table[c].material_name) && has_text(table[c].library)) {
      resbuf* chain = colour_chain(table[c]);
      x->setFromRbChain(*chain);
      acutRelRb(chain);
    }
    AcDbObjectId id;
    if (colours->setAt(key, x, id) != Acad::eOk) {
      if (x->database()) x->erase();
      x->close();
      complete = false;
      break;
    }
    x->close();
    stored.push_back({c, former});
  }
  if (!complete) {
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
      ACHAR key[4];
      colour_key(it->colour, key);
      AcDbObject* former = nullptr;
      if (!it->former.isNull() && acdbOpenAcDbObject(former, it->former, AcDb::kForWrite, true) == Acad::eOk) {
        former->erase(false);
        AcDbObjectId id;
        colours->setAt(key, former, id);
        former->close();
      } else {
        AcDbObjectId added;
        if (colours->remove(key, added) == Acad::eOk && acdbOpenAcDbObject(o, added, AcDb::kForWrite) == Acad::eOk) {
          o->erase();
          o->close();
        }
      }
    }
    if (made) {
      nod->remove(kDictName);
      colours->erase();
    }
  }
  colours->close();
  nod->close();
  return complete ? 1 : 0;
}

int ac_build_color_materials(void) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b) return 1;
  for (int c = 1; c <= 255; ++c) {
    ac_material_entry& cell = b->colours[c];
    const ac_material_assignment& a = g_colour_table[c];
    ov4::clear_entry(b, &cell);
    cell.flags = 0;
    if (has_text(a.material_name) && has_text(a.library)) {
      cell.material_name = ov4::dup_wide(a.material_name);
      cell.library = ov4::dup_wide(a.library);
      cell.material = ac_load_library_material(a.material_name, a.library);
    }
    if (!cell.material) {
      cell.material = ov4::new_colour_material(c);
      cell.flags = OV4_ENTRY_SUBSTITUTE;
    }
  }
  show_cells(b);
  return 1;
}

void ov4::forget_core_colour_table(DocMaterials* block) {
  if (g_core_owner == block) show_cells(nullptr);
}

void* host_get_color_material_table(void) {
  // Null until a table was built, so that the core asks again rather than keep an empty one.
  return g_core_owner ? g_core_table : nullptr;
}

void ov4::free_colour_table_names() {
  for (ac_material_assignment& a : g_colour_table) clear_names(a);
}

int ac_free_color_materials(void) {
  ov4::DocMaterials* b = ov4::current_doc_materials();
  if (!b) return 1;
  ov4::forget_core_colour_table(b);
  for (int c = 1; c <= 255; ++c) {
    ov4::clear_entry(b, &b->colours[c]);
    b->colours[c].flags = 0;
  }
  return 1;
}

int ac_free_color_numbers(void) {
  for (ac_material_assignment& a : g_colour_table) {
    ov_free(a.name);
    a.name = nullptr;
  }
  return 1;
}
