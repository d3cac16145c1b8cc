// The developer library builders: the luminaire and material catalogue trees walked with their
// keyword languages, and the importers of tab-separated text files.
#include "ov3/dev_builders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "files/library_blocks.h"
#include "materials/dev_catalogues.h"
#include "ov3/keywords.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/mapping.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"

namespace {

constexpr int kLineChars = 1024;
// Folder names beyond this count are dropped by the "f" keyword.
constexpr int kMaxFolders = 21;

// A command text read token by token; past its end every token is empty, which ends the text.
struct Commands {
  const char* cursor;
  // Points at the terminating zero of the text, so a cursor beyond it means the text is used up.
  const char* end;
  // Sized by run_commands to the whole text plus its zero, so a token of any length fits. Each
  // call of next overwrites it, so a caller must copy a token it wants to keep.
  std::vector<char> field;
  const _OV3_DEV_NODE* node;
  const char* next() {
    if (cursor > end) {
      field[0] = 0;
    } else {
      ov_next_token(&cursor, field.data());
    }
    return field.data();
  }
  // A missing or non-numeric token reads as 0.
  double number() { return std::atof(next()); }
};

// Handlers take their own arguments from c, which moves the shared cursor. For "sc 2 rh 0.5" the
// loop reads sc, its handler consumes 2, and the loop goes on at rh.
template <class Table, size_t N>
void run_commands(const Table (&table)[N], const _OV3_DEV_NODE* node, void* state) {
  if (!node->commands) return;
  Commands c{node->commands, node->commands + std::strlen(node->commands), {}, node};
  c.field.resize(std::strlen(node->commands) + 1);
  // A keyword not in the table is skipped; its arguments are then read as keywords.
  for (const char* word = c.next(); *word; word = c.next()) ov_dispatch_keyword(table, int(N), word, state, &c);
}

std::u16string widen(const char* text) {
  std::vector<WCHAR> out(std::strlen(text) + 1);
  // The size is given in bytes here, while narrow passes its count of chars.
  ov_mbstowcs(text, out.data(), int(out.size() * sizeof(WCHAR)));
  return out.data();
}

std::string narrow(const WCHAR* text) {
  std::vector<char> out(u16len(text) * 2 + 1);
  ov_wcstombs(text, out.data(), int(out.size()));
  return out.data();
}

// Text that does not fit is cut and still terminated: a 64 char field keeps 63 characters.
void copy_narrow(char* target, size_t size, const char* text) {
  std::snprintf(target, size, "%s", text);
}

FILE* open_text(const std::u16string& path, const WCHAR* mode) { return _wfopen(path.c_str(), mode); }

// ---- Luminaires ---------------------------------------------------------------------------------

struct LumBuild {
  int flags;
  // Borrowed from the tree node, like the folder names below; nothing here is to be freed.
  const WCHAR* name;
  char model[64];
  double scale;
  double sizes[2];
  double offset[3];
  // Zero means not set and is written as a space.
  char kind, second_kind;
  char ies[64];
  double rh, lum;
  double temperature;
  char material_library[64];
  char material[64];
  const WCHAR* folders[kMaxFolders];
  int folder_count;
};

// The keyword table hands both arguments over untyped. The casts hold only while run_commands
// passes the state first and the Commands second.
LumBuild* lb(void* p) { return static_cast<LumBuild*>(p); }
Commands* cmd(void* p) { return static_cast<Commands*>(p); }

// "f" and "n" take no argument but use the node's own name. "f" appends to the inherited folders
// and "flags" adds bits to the inherited ones, while the other keywords replace the inherited
// value.
const _OV3_KEYWORD kLumKeywords[] = {
    {"f", [](void* b, void* c) { if (lb(b)->folder_count < kMaxFolders) lb(b)->folders[lb(b)->folder_count++] = cmd(c)->node->name; return 1; }},
    {"n", [](void* b, void* c) { lb(b)->name = cmd(c)->node->name; return 1; }},
    {"model", [](void* b, void* c) { copy_narrow(lb(b)->model, 64, cmd(c)->next()); return 1; }},
    {"ies", [](void* b, void* c) { copy_narrow(lb(b)->ies, 64, cmd(c)->next()); return 1; }},
    {"rh", [](void* b, void* c) { lb(b)->rh = cmd(c)->number(); return 1; }},
    {"lum", [](void* b, void* c) { lb(b)->lum = cmd(c)->number(); return 1; }},
    {"sc", [](void* b, void* c) { lb(b)->scale = cmd(c)->number(); return 1; }},
    {"off", [](void* b, void* c) { for (double& v : lb(b)->offset) v = cmd(c)->number(); return 1; }},
    {"dim", [](void* b, void* c) { for (double& v : lb(b)->sizes) v = cmd(c)->number(); return 1; }},
    {"geo", [](void* b, void* c) { lb(b)->second_kind = cmd(c)->next()[0]; return 1; }},
    {"type", [](void* b, void* c) { lb(b)->kind = cmd(c)->next()[0]; return 1; }},
    {"flags", [](void* b, void* c) { lb(b)->flags |= int(cmd(c)->number()); return 1; }},
};

// Writes 17 fixed fields and then the folders. store_luminaire_line reads them back by position,
// so a field added, removed or moved here has to change there too.
void write_lum_line(const LumBuild& b, FILE* text) {
  std::fprintf(text, "%s;%s;%c;%c;", narrow(b.name ? b.name : u"").c_str(), b.model, b.kind ? b.kind : ' ',
               b.second_kind ? b.second_kind : ' ');
  std::fprintf(text, "%f;%f;%f;%f;%f;%f;", b.scale, b.sizes[0], b.sizes[1], b.offset[0], b.offset[1], b.offset[2]);
  // A blank field would merge with its neighbours when the line is split, so it is written as a space.
  std::fprintf(text, "%s;%f;%f;%s;%s;%f;%i;", b.ies[0] ? b.ies : " ", b.rh, b.lum, b.material_library, b.material,
               b.temperature, b.flags);
  for (int i = 0; i < b.folder_count; ++i) std::fprintf(text, "%s;", narrow(b.folders[i]).c_str());
  std::fputc('\n', text);
}

int walk_luminaires(const _OV3_DEV_NODE* list, const LumBuild& parent, FILE* text) {
  int count = 0;
  // A list ends at the first node without a name.
  for (const _OV3_DEV_NODE* node = list; node && node->name; ++node) {
    // Each node works on its own copy, so its settings reach its children but not its siblings.
    LumBuild b = parent;
    run_commands(kLumKeywords, node, &b);
    // Only leaves become lines; a node with children just passes its settings down.
    if (node->children) {
      count += walk_luminaires(node->children, b, text);
    } else {
      write_lum_line(b, text);
      ++count;
    }
  }
  return count;
}

// The fields of a split line: each starts after the previous terminator, up to the line's end.
std::vector<const char*> fields_of(char* line, int length) {
  std::vector<const char*> fields;
  // length counts the final zero. The line "a;b;" has length 5 after splitting and gives fields at
  // 0 and 2; the loop stops at 4, so a closing separator adds no empty field. The pointers lead
  // into line and last only as long as it does.
  for (int at = 0; at < length - 1;) {
    fields.push_back(line + at);
    at += int(std::strlen(line + at)) + 1;
  }
  return fields;
}

// The photometric file of a "G" fixture, or null when it cannot be read.
_OV3_GONIOMETRY* read_distribution(const std::u16string& path) {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  // A file that cannot be read releases the empty record, so the caller sees either a filled
  // distribution or null.
  if (g && !ov_read_ies_file(path.c_str(), g)) {
    ov_free_goniometry(g);
    return nullptr;
  }
  return g;
}

// One luminaire text line into the library; 1 when it was stored.
int store_luminaire_line(const std::vector<const char*>& f, HANDLE library, const std::u16string& ies_folder,
                         bool importer, FILE* errors) {
  const size_t s = importer ? 1 : 0;  // the importer's fields come one later
  // Both layouts need 17 entries: the builder reads up to field 17 at index 16, and the importer
  // up to field 16, which the shift also puts at index 16.
  const size_t fixed = importer ? 17 : 17;
  if (f.size() < fixed) return 0;
  auto field = [&](size_t n) { return f[n - 1 + s]; };  // 1-based, as the layout counts them
  // Importer rows with an empty or blank name are passed over.
  if (importer && (!field(1)[0] || field(1)[0] == ' ')) return 0;
  // lum only points into these strings, so they have to live until the record has been added. The
  // material strings are declared outside their condition for the same reason.
  std::u16string name = widen(field(1)), model = widen(field(2));
  _OV3_LUMINAIRE lum = {};
  lum.model = lum.image = model.data();
  std::u16string material, material_library;
  // In the builder's layout "D" leaves both material pointers null. ov_dev_write_lightlib_text
  // starts every luminaire with it.
  if (importer || std::strcmp(field(15), "D") != 0) {
    material = widen(field(15));
    material_library = widen(field(14));
    lum.material = material.data();
    lum.material_library = material_library.data();
  }
  const double scale = std::atof(field(5));
  // Builder lines give sizes and offsets before scaling, importer lines give them as final. With
  // scale 2, a size of 0.5 is stored as 1.0 from the builder and as 0.5 from the importer.
  const double factor = importer ? 1.0 : scale;
  lum.scale = float(scale);
  lum.sizes[0] = float(std::atof(field(6)) * factor);
  lum.sizes[1] = float(std::atof(field(7)) * factor);
  for (int i = 0; i < 3; ++i) lum.light_offset[i] = std::atof(field(8 + i)) * factor;
  lum.factors[0] = float(std::atof(field(12)));
  lum.factors[1] = float(std::atof(field(13)));
  lum.color_temperature = float(std::atof(field(16)));
  lum.flags = importer ? 0 : int(std::atof(field(17)));
  lum.kind = field(3)[0];
  lum.second_kind = field(4)[0];
  // The folder parts, joined with "\" (the builder leaves it out after a part ending with ",").
  std::u16string key;
  // Both start at index 17, the first entry after the fixed ones. In the builder's layout the
  // parts "Lamps" and "Desk," with the name "A" give "Lamps\Desk,A".
  for (size_t n = importer ? 17 : 18; n - 1 + s < f.size(); ++n) {
    std::u16string part = widen(field(n));
    key += part;
    if (importer || part.empty() || part.back() != u',') key += u'\\';
  }
  key += name;
  if (lum.kind == 'G') {
    // The builder's text holds the bare file name, the importer's the name with its extension.
    std::u16string ies = ies_folder + widen(field(11)) + (importer ? u"" : u".ies");
    lum.distribution = read_distribution(ies);
    // A fixture without its distribution is reported and refused by the importer, while the
    // builder stores it without one.
    if (!lum.distribution && importer) {
      if (errors) std::fprintf(errors, "%s\t%s\n", narrow(ies.c_str()).c_str(), narrow(name.c_str()).c_str());
      return 0;
    }
  }
  int stored = ov_lightfile_add_record(library, key.c_str(), &lum) > 0 ? 1 : 0;
  // Released only after the record has been added, since lum points at it until then.
  ov_free_goniometry(lum.distribution);
  return stored;
}

std::u16string home_folder(const WCHAR* sub) { return std::u16string(ov_home_dir) + sub; }

// ---- Materials ----------------------------------------------------------------------------------

struct MatBuild {
  // Held through a structure so that "complex" and "template" can put another material in its
  // place and walk_materials then stores and frees the new one.
  _OV3_MATERIAL* m;
};
MatBuild* mb(void* p) { return static_cast<MatBuild*>(p); }

// One image for "mask" and one for "cmask", made at first use and pointed to by the materials that
// ask for it. Naming another file rewrites the same record.
_OV3_MAT_IMAGE* g_shared_mask[2] = {};

// False for null as well, so the setters below quietly ignore a child that does not exist.
bool simple(const _OV3_MATERIAL* m) { return m && !(m->Flags & OV3_MATERIAL_BLENDED); }
// Null for a simple material and for an index other than 0 or 1, which makes the "ch_" and "gc_"
// keywords do nothing there.
_OV3_MATERIAL* child(_OV3_MATERIAL* m, int i) {
  return m && (m->Flags & OV3_MATERIAL_BLENDED) && i >= 0 && i < 2 ? m->Children[i] : nullptr;
}

// The colour and share keywords change simple materials only: a blended material's record holds
// its blend there instead.
void set_col(_OV3_MATERIAL* m, const double* rgb) {
  if (!simple(m)) return;
  for (int c = 0; c < 3; ++c) {
    // The transmission colours take the value as given, while Color is raised to 2.2: 0.5 is
    // stored as about 0.218. A metallic material uses its own colour for the specular part too, so
    // the metallic flag has to be set before the colour.
    m->TranslucentColor[c] = m->TransparentColor[c] = float(rgb[c]);
    m->Color[c] = float(std::pow(rgb[c], 2.2));
    if (m->Flags & OV3_MATERIAL_METALLIC) m->SpecularColor[c] = m->Color[c];
  }
}

void set_ksr(_OV3_MATERIAL* m, double s) {
  if (!simple(m)) return;
  m->SpecularShare = float(s);
  m->DiffuseShare = float(1.0 - s);
  // The reflectances follow from opacity and share: an opacity of 0.8 with s = 0.25 gives 0.6
  // diffuse and 0.2 specular. They must be worked out again whenever either changes.
  m->DiffuseReflectance = m->Opacity * m->DiffuseShare;
  m->SpecularReflectance = m->Opacity * m->SpecularShare;
}

void set_kt(_OV3_MATERIAL* m, double t) {
  if (!simple(m)) return;
  m->Transparency = float(t);
  m->Opacity = float(1.0 - t);
  // Opacity is already new here, so calling set_ksr with the unchanged share brings the
  // reflectances up to date before the transmission is derived.
  set_ksr(m, m->SpecularShare);
  ov_set_material_transmission(m);
}

// Takes three tokens even when the material will not use them, which keeps the cursor at the next
// keyword.
void read_rgb(Commands* c, double* rgb) {
  for (int i = 0; i < 3; ++i) rgb[i] = c->number();
}

void set_bump(_OV3_MATERIAL* m, const char* word) {
  if (!simple(m)) return;
  // The old bump goes first, so a word that matches none of the kinds leaves the material without
  // a bump.
  ov_free_bump_list(m->BumpList);
  m->BumpList = nullptr;
  struct Kind {
    const char* word;
    const WCHAR* name;
    OV3_BUMP_PROC procedure;
    double scale;
    int flags;
  } kinds[] = {{"rubble", u"^Rubble", ov_bump_rubble, 64, 0},
               {"sandpaper", u"^Sandpaper", ov_bump_sandpaper, 128, 0},
               {"pyramid", u"^Pyramid", ov_bump_pyramid, 16, OV3_BUMP_ON_TEXTURE}};
  for (const Kind& k : kinds) {
    if (std::strcmp(word, k.word) != 0) continue;
    auto* b = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
    if (!b) return;
    lstrcpynW(b->name, k.name, OV3_BUMP_NAME_CHARS);
    b->procedure = k.procedure;
    b->amplitude = 0.75;
    for (double& f : b->Frequency) f = k.scale;
    b->flags = k.flags;
    b->axis[2] = 1.0;
    // Needs the axis set just before it.
    ov_build_matrix(b->axis, b->origin, 0.0, b->matrix);
    m->BumpList = b;
  }
}

// Wraps a material into a new blended one whose second child is a default material.
_OV3_MATERIAL* wrap(_OV3_MATERIAL* inner, const char* word) {
  _OV3_MATERIAL* blend = new_complex_material();
  _OV3_MATERIAL* other = ov_new_default_material();
  // On failure inner is untouched and still belongs to the caller.
  if (!blend || !other) {
    free_material(blend);
    free_material(other);
    return nullptr;
  }
  // The blend takes inner's place under its parent and now holds inner. The caller must store the
  // result where inner was: "complex" puts it in the state, "gc" in the first child slot.
  blend->Parent = inner->Parent;
  blend->Children[0] = inner;
  blend->Children[1] = other;
  inner->Parent = other->Parent = blend;
  ov_set_blend_procedure_by_name(widen(word).c_str(), blend);
  // Defaults that later keywords such as "tex_sc" and "tex_wt" can replace.
  for (double& f : blend->Frequency) f = 4.0;
  for (float& p : blend->ProcedureParams.p) p = 0.9f;
  blend->axis[0] = blend->axis[1] = 0.0;
  blend->axis[2] = 1.0;
  ov_build_matrix(blend->axis, blend->origin, 0.0, blend->matrix);
  return blend;
}

void set_shared_mask(_OV3_MATERIAL* m, int which, const char* file) {
  // Only a blended material has a mask here, so "mask" must come after "complex", and "cmask"
  // after "gc".
  if (!m || !(m->Flags & OV3_MATERIAL_BLENDED)) return;
  if (!g_shared_mask[which] && !(g_shared_mask[which] = ov_new_mat_image())) return;
  lstrcpynW(g_shared_mask[which]->file_name, widen(file).c_str(), OV3_MAT_IMAGE_PATH_CHARS);
  m->ProcedureParams.mask_image = g_shared_mask[which];
}

// Each handler reads its arguments before it tests whether the keyword applies. Otherwise the
// arguments of a keyword that does nothing would be taken for keywords. For the same reason a new
// handler should read first and test afterwards.
const _OV3_KEYWORD kMatKeywords[] = {
    {"col", [](void* s, void* c) { double rgb[3]; read_rgb(cmd(c), rgb); set_col(mb(s)->m, rgb); return 1; }},
    {"col*", [](void* s, void* c) {
       const float k = float(cmd(c)->number());
       _OV3_MATERIAL* m = mb(s)->m;
       if (!simple(m)) return 1;
       for (int i = 0; i < 3; ++i) {
         // Scales the stored values, so Color is multiplied after its power of 2.2 and not before.
         // A following "col" replaces the result.
         m->Color[i] *= k, m->TranslucentColor[i] *= k, m->TransparentColor[i] *= k;
         if (m->Flags & OV3_MATERIAL_METALLIC) m->SpecularColor[i] *= k;
       }
       return 1;
     }},
    {"kSr", [](void* s, void* c) { set_ksr(mb(s)->m, cmd(c)->number()); return 1; }},
    {"t_kSr", [](void* s, void* c) {
       const double v = cmd(c)->number();
       _OV3_MATERIAL* c0 = child(mb(s)->m, 0);
       // When the first child is itself a blend, made by "gc", both grandchildren get the share;
       // otherwise the child itself does.
       if (c0 && (c0->Flags & OV3_MATERIAL_BLENDED)) {
         set_ksr(child(c0, 0), v);
         set_ksr(child(c0, 1), v);
       } else {
         set_ksr(c0, v);
       }
       return 1;
     }},
    {"ch_kSr", [](void* s, void* c) { int i = int(cmd(c)->number()); set_ksr(child(mb(s)->m, i), cmd(c)->number()); return 1; }},
    {"kt", [](void* s, void* c) { set_kt(mb(s)->m, cmd(c)->number()); return 1; }},
    {"kDt", [](void* s, void* c) {
       const double f = cmd(c)->number();
       _OV3_MATERIAL* m = mb(s)->m;
       if (!simple(m)) return 1;
       m->TransparentFinish = float(f);
       m->ClearShare = float(1.0 - f);
       // Calls set_kt with the present transparency only to have the transmission derived again
       // from the new finish.
       set_kt(m, m->Transparency);
       return 1;
     }},
    {"ior", [](void* s, void* c) { const double v = cmd(c)->number(); if (simple(mb(s)->m)) mb(s)->m->IOR = float(v); return 1; }},
    {"ch_col", [](void* s, void* c) { int i = int(cmd(c)->number()); double rgb[3]; read_rgb(cmd(c), rgb); set_col(child(mb(s)->m, i), rgb); return 1; }},
    {"gc_col", [](void* s, void* c) { int i = int(cmd(c)->number()); double rgb[3]; read_rgb(cmd(c), rgb); set_col(child(child(mb(s)->m, 0), i), rgb); return 1; }},
    {"complex", [](void* s, void* c) {
       const char* word = cmd(c)->next();
       // What was set so far becomes the first child, so order matters: "col" before "complex"
       // colours that child, while after it "col" does nothing and "ch_col" is needed. When
       // wrapping fails the material stays as it was.
       if (_OV3_MATERIAL* blend = wrap(mb(s)->m, word)) mb(s)->m = blend;
       return 1;
     }},
    {"gc", [](void* s, void* c) {
       const char* word = cmd(c)->next();
       _OV3_MATERIAL* m = mb(s)->m;
       if (!child(m, 0)) return 1;
       if (_OV3_MATERIAL* blend = wrap(m->Children[0], word)) {
         // The inner blend takes over the outer one's frequencies in place of the defaults from
         // wrap, so a "tex_sc" given before "gc" counts for both.
         for (int i = 0; i < 3; ++i) blend->Frequency[i] = m->Frequency[i];
         m->Children[0] = blend;
       }
       return 1;
     }},
    {"mask", [](void* s, void* c) { set_shared_mask(mb(s)->m, 0, cmd(c)->next()); return 1; }},
    {"cmask", [](void* s, void* c) { set_shared_mask(child(mb(s)->m, 0), 1, cmd(c)->next()); return 1; }},
    {"flags", [](void* s, void* c) { mb(s)->m->Flags |= DWORD(int(cmd(c)->number())); return 1; }},
    {"ps", [](void* s, void* c) { mb(s)->m->Flags |= DWORD(int(cmd(c)->number())) << 16; return 1; }},
    {"tex_sc", [](void* s, void* c) {
       double v[3];
       read_rgb(cmd(c), v);
       // The text gives the size of a repeat and the material stores its reciprocal: 0.5 becomes a
       // frequency of 2.
       if (!simple(mb(s)->m))
         for (int i = 0; i < 3; ++i) mb(s)->m->Frequency[i] = ovmat::guarded_reciprocal(v[i]);
       return 1;
     }},
    {"tile_offset", [](void* s, void* c) { const double v = cmd(c)->number(); if (!simple(mb(s)->m)) mb(s)->m->ProcedureParams.d[0] = v; return 1; }},
    {"tex_wt", [](void* s, void* c) {
       // The two reads are declarators of one statement and so run from left to right. As
       // arguments of a single call their order would not be fixed.
       const double a = cmd(c)->number(), b = cmd(c)->number();
       if (!simple(mb(s)->m)) mb(s)->m->ProcedureParams.p[0] = float(a), mb(s)->m->ProcedureParams.p[1] = float(b);
       return 1;
     }},
    {"tex_rotate", [](void* s, void*) {
       _OV3_MATERIAL* m = mb(s)->m;
       if (simple(m)) return 1;
       // Swaps the two directions of the pattern, frequencies and weights together, so it belongs
       // after "tex_sc" and "tex_wt".
       std::swap(m->Frequency[0], m->Frequency[1]);
       std::swap(m->ProcedureParams.p[0], m->ProcedureParams.p[1]);
       return 1;
     }},
    {"tex2d", [](void* s, void*) { if (!simple(mb(s)->m)) mb(s)->m->BlendFlags |= 0x2; return 1; }},
    {"rand_col", [](void* s, void* c) {
       double v[3];
       read_rgb(cmd(c), v);
       _OV3_MATERIAL* m = mb(s)->m;
       if (simple(m)) return 1;
       for (int i = 0; i < 3; ++i) m->ProcedureParams.e[i] = v[i];
       // Marks the three values above as set.
       m->BlendFlags |= 0x4;
       return 1;
     }},
    {"bump", [](void* s, void* c) { set_bump(mb(s)->m, cmd(c)->next()); return 1; }},
    {"bump_w", [](void* s, void* c) { const double v = cmd(c)->number(); if (simple(mb(s)->m) && mb(s)->m->BumpList) mb(s)->m->BumpList->amplitude = v; return 1; }},
    {"bump_sc", [](void* s, void* c) {
       const double v = cmd(c)->number();
       // Adjusts the bump that "bump" made and so must follow it; without one, the number is read
       // and dropped.
       if (simple(mb(s)->m) && mb(s)->m->BumpList)
         for (double& f : mb(s)->m->BumpList->Frequency) f = ovmat::guarded_reciprocal(v);
       return 1;
     }},
    {"ch_bump", [](void* s, void* c) { int i = int(cmd(c)->number()); set_bump(child(mb(s)->m, i), cmd(c)->next()); return 1; }},
    {"template", [](void* s, void* c) {
       std::u16string key = widen(cmd(c)->next());
       HANDLE dev = ov_matfile_open(u"c:\\velmora3\\development\\materials\\dev.mlib", GENERIC_READ, FILE_SHARE_READ,
                                    OPEN_EXISTING);
       if (dev == INVALID_HANDLE_VALUE) return 1;
       if (_OV3_MATERIAL* found = ov_matfile_read_record(dev, key.c_str())) {
         // The record found replaces the present material completely, so keywords given before
         // "template" are lost. It takes over the parent link before the old material is released.
         // A missing library or key leaves the material as it is.
         found->Parent = mb(s)->m->Parent;
         free_material(mb(s)->m);
         mb(s)->m = found;
       }
       CloseHandle(dev);
       return 1;
     }},
};

int walk_materials(const _OV3_DEV_NODE* list, const std::u16string& parent_key, const _OV3_MATERIAL* parent,
                   HANDLE library) {
  int count = 0;
  for (const _OV3_DEV_NODE* node = list; node && node->name; ++node) {
    std::u16string key = parent_key;
    // A name that starts with a comma is joined without a backslash: "Wood" and "Oak" give
    // "Wood\Oak", while "Wood" and ",dark" give "Wood,dark".
    if (!key.empty() && node->name[0] != u',') key += u'\\';
    key += node->name;
    // Each node changes its own copy of the parent's material. If the copy fails, the node is left
    // out with all its children.
    MatBuild state{dupe_material(parent)};
    if (!state.m) continue;
    run_commands(kMatKeywords, node, &state);
    if (node->children)
      count += walk_materials(node->children, key, state.m, library);
    else if (ov_matfile_add_record(library, key.c_str(), state.m))
      ++count;
    // Released after the children are done, because they copy from it. By now state.m may be
    // another material than the copy made above.
    free_material(state.m);
  }
  return count;
}

}  // namespace

// Splits the line in place and returns its length with the final zero: "a;b" and a newline become
// two strings and the result is 4. fields_of expects this count.
OV3_API int process_lightlib_line(char* line, int separator) {
  int length = 0;
  while (line[length] && line[length] != '\n') {
    if (line[length] == char(separator)) line[length] = 0;
    ++length;
  }
  line[length] = 0;
  return length + 1;
}

int ov_dev_write_lightlib_text(const _OV3_DEV_NODE* root, FILE* text) {
  // The starting values for the whole tree. They hold for each luminaire whose path of nodes does
  // not replace them.
  LumBuild b = {};
  b.scale = 1.0, b.rh = 1.0, b.lum = 1.0, b.kind = 'G', b.second_kind = 'R';
  b.offset[2] = -0.005;
  b.temperature = 5000.0;
  std::strcpy(b.material_library, "D");
  std::strcpy(b.material, "D");
  return walk_luminaires(root, b, text);
}

int ov_dev_read_lightlib_text(FILE* text, int separator, HANDLE library, const WCHAR* ies_folder, int importer,
                              FILE* errors) {
  int count = 0;
  char line[kLineChars];
  while (std::fgets(line, sizeof line, text)) {
    // A line cut by the buffer ends where it was cut; the rest of it is not a line of its own.
    const bool whole = std::strchr(line, '\n') || std::feof(text);
    int length = process_lightlib_line(line, separator);
    // Reads up to the next newline, so the loop starts again at the beginning of a real line.
    if (!whole) {
      int ch;
      while ((ch = std::fgetc(text)) != EOF && ch != '\n') {
      }
    }
    // The count includes the final zero, so lines of fewer than four characters, empty ones among
    // them, are skipped. The test comes after the rest of a cut line has been read away.
    if (length < 5) continue;
    count += store_luminaire_line(fields_of(line, length), library, ies_folder, importer != 0, errors);
  }
  return count;
}

OV3_API int ov_dev_build_lightlib(void) {
  const std::u16string folder = home_folder(u"development\\lighting\\");
  const std::u16string text_path = folder + u"orvista.txt";
  ov_DeleteFile(text_path.c_str());
  FILE* text = open_text(text_path, u"wt");
  if (!text) return 0;
  ov_dev_write_lightlib_text(ov_dev_luminaire_tree, text);
  // Closed before it is opened again for reading, so that all lines written are in the file.
  std::fclose(text);
  text = open_text(text_path, u"rt");
  HANDLE library = ov_lightfile_open((folder + u"orvista.llib").c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  int count = 0;
  if (text && library != INVALID_HANDLE_VALUE) {
    count = ov_dev_read_lightlib_text(text, ';', library, folder.c_str(), 0, nullptr);
    // The second text is optional. It has the same fields as the first but is separated by tabs,
    // and its records go into the same library.
    if (FILE* second = open_text(folder + u"orvista2.txt", u"rt")) {
      count += ov_dev_read_lightlib_text(second, '\t', library, folder.c_str(), 0, nullptr);
      std::fclose(second);
    }
  }
  if (text) std::fclose(text);
  if (library != INVALID_HANDLE_VALUE) CloseHandle(library);
  return count;
}

OV3_API int ov_dev_lightlib_from_text(const char* directory, const char* name) {
  const std::u16string folder = widen(directory) + u"\\";
  FILE* text = open_text(folder + widen(name) + u".txt", u"rt");
  if (!text) return 0;
  // May stay null when the file cannot be made; store_luminaire_line then skips the report and
  // goes on.
  FILE* errors = open_text(folder + u"errors.txt", u"wt");
  HANDLE library =
      ov_lightfile_open((folder + widen(name) + u".llib").c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  int count = 0;
  if (library != INVALID_HANDLE_VALUE) {
    count = ov_dev_read_lightlib_text(text, '\t', library, folder.c_str(), 1, errors);
    CloseHandle(library);
  }
  if (errors) std::fclose(errors);
  std::fclose(text);
  return count;
}

int ov_dev_write_matlib_tree(const _OV3_DEV_NODE* root, HANDLE library) {
  _OV3_MATERIAL* start = ov_build_fake_material();
  int count = walk_materials(root, u"", start, library);
  // The start material is only copied from during the walk, so it is still the caller's to free.
  free_material(start);
  return count;
}

OV3_API int ov_dev_build_matlib(void) {
  const std::u16string path = home_folder(u"development\\materials\\_orvista.mlib");
  ov_DeleteFile(path.c_str());
  // OPEN_ALWAYS would keep an existing library, so starting from an empty one depends on the
  // deletion above.
  HANDLE library = ov_matfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  if (library == INVALID_HANDLE_VALUE) return 0;
  int count = ov_dev_write_matlib_tree(ov_dev_material_tree, library);
  CloseHandle(library);
  return count;
}

OV3_API int ov_dev_matlib_mervo(const char* directory, const char* name) {
  const std::u16string folder = widen(directory) + u"\\";
  FILE* text = open_text(folder + widen(name) + u".txt", u"rt");
  if (!text) return 0;
  HANDLE library =
      ov_matfile_open((folder + widen(name) + u".mlib").c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  // One material serves for all records: each line changes its image and shares, stores it and
  // puts the shares back.
  _OV3_MATERIAL* tmpl = ov_new_default_material();
  _OV3_MAT_IMAGE* image = tmpl ? ov_new_mat_image() : nullptr;
  int count = 0;
  if (library != INVALID_HANDLE_VALUE && image) {
    // From here the image belongs to the template and goes with it.
    tmpl->ImageList = image;
    // Kept so that the "Shiny" and "Reflective" variants of one line do not carry over to the
    // next.
    const float share = tmpl->SpecularShare;
    char line[kLineChars];
    while (std::fgets(line, sizeof line, text)) {
      int length = process_lightlib_line(line, '\t');
      if (length < 5) continue;
      std::vector<const char*> f = fields_of(line, length);
      // The highest field used is f[12], hence 13 entries. The first field is not read.
      if (f.size() < 13) continue;
      std::u16string key = widen(f[1]) + u"\\" + widen(f[2]) + u"\\" + widen(f[3]);
      lstrcpynW(image->file_name, widen(f[5]).c_str(), OV3_MAT_IMAGE_PATH_CHARS);
      // Scaled down by a thousand: 600 in the text becomes 0.6. The reciprocals are stored beside
      // the sizes and must be renewed with them.
      image->tile_width = std::atof(f[8]) * 0.001;
      image->tile_height = std::atof(f[9]) * 0.001;
      image->inverse_tile_width = ovmat::guarded_reciprocal(image->tile_width);
      image->inverse_tile_height = ovmat::guarded_reciprocal(image->tile_height);
      // The alpha channel cuts the picture out where the line asks for it.
      *image->mask = {};
      if (std::atof(f[10]) != 0.0) image->mask->type = OV3_MASK_ALPHA, image->mask->flags = OV3_MASK_CUT_OUT;
      const bool shiny = std::atof(f[11]) != 0.0, reflective = std::atof(f[12]) != 0.0;
      // A line asking for no variant is stored under its plain key. With both asked for, three
      // records are made below that key: "Normal", "Shiny" with a specular share of 0.1 and
      // "Reflective" with 0.2.
      if (!shiny && !reflective) {
        count += ov_matfile_add_record(library, key.c_str(), tmpl) ? 1 : 0;
        continue;
      }
      count += ov_matfile_add_record(library, (key + u"\\Normal").c_str(), tmpl) ? 1 : 0;
      if (shiny) {
        set_ksr(tmpl, 0.1);
        count += ov_matfile_add_record(library, (key + u"\\Shiny").c_str(), tmpl) ? 1 : 0;
      }
      if (reflective) {
        set_ksr(tmpl, 0.2);
        count += ov_matfile_add_record(library, (key + u"\\Reflective").c_str(), tmpl) ? 1 : 0;
      }
      set_ksr(tmpl, share);
    }
  }
  if (library != INVALID_HANDLE_VALUE) CloseHandle(library);
  free_material(tmpl);
  std::fclose(text);
  return count;
}
