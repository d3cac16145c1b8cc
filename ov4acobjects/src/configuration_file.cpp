// Reading the render host's settings files into a drawing's scene document: any number of blocks
// in any order, each applied as it ends (layer and colour materials, the sun switch, sun and sky,
// environment, exposure and the render settings). The values read are kept for the library, so a
// block that leaves a value out leaves it as the last file gave it.
#include "ov4acobjects/document.h"

#include "library_state.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/memory.h"
#include "ov3/settings_lines.h"
#include "ov3/strings.h"
#include "ov3/sunsky_data.h"
#include "ov3/sys.h"
#include "ov3objects/view.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/materials.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"

#include <win32/files.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kLineUnits = 512;         // a read takes at most 511 units of a line
constexpr int kMaterialUnits = 512;     // 511 characters
constexpr int kLibraryUnits = 256;      // 255 characters
constexpr int kLayerBytes = 256;        // 255 bytes in the system's code page
constexpr int kFileNameUnits = 262;     // 261 characters
constexpr int kSunOn = 0x1;             // the render document's daylight flags

enum class Block { None, Materials, Lights, Environment, Exposure, Sunsky, Render };

// The headers in the order they are tried, each in its two spellings.
struct Header {
  Block block;
  const char16_t* underscore;
  const char16_t* blank;
  int section;  // the bit that selects it; 0: read whatever the sections
};
constexpr Header kHeaders[] = {
    {Block::Materials, u"#OV3_MATERIALS", u"#OV3 MATERIALS", OV4AC_CONFIG_MATERIALS},
    {Block::Lights, u"#OV3_LIGHTS", u"#OV3 LIGHTS", 0},
    {Block::Environment, u"#OV3_ENVIRONMENT", u"#OV3 ENVIRONMENT", OV4AC_CONFIG_ENVIRONMENT},
    {Block::Exposure, u"#OV3_EXPOSURE", u"#OV3 EXPOSURE", OV4AC_CONFIG_EXPOSURE},
    {Block::Sunsky, u"#OV3_SUNSKY", u"#OV3 SUNSKY", OV4AC_CONFIG_SUNSKY},
    {Block::Render, u"#OV3_RENDER", u"#OV3 RENDER", OV4AC_CONFIG_RENDER},
};

struct RenderValues {
  int width, height, flags, projection, quality, reflections, refractions, acad, autosave;
  float aspect, noise, shadows, f_stop;
  double focal_distance;
  WCHAR file_name[kFileNameUnits];
};

// The library's records: zero when the library loads, kept from call to call.
struct Records {
  ac_material_assignment colours[256];
  _OV3_SUNSKY_DATA sunsky;
  _OV3_ENV_SETTINGS environment;
  _OV3_ENV_IMAGE image;
  RenderValues render;
};
Records g_records;

// The wait cursor while the file is read; the cursor that was showing comes back after.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// An integer field: the number truncated toward zero, kept inside the field's width.
int whole(const WCHAR* field) {
  const double v = u16tod(field, nullptr);
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A copy on the core's heap of at most units - 1 characters of the text.
WCHAR* cut_copy(const WCHAR* text, int units) {
  WCHAR cut[kMaterialUnits];
  lstrcpynW(cut, text, std::min(units, kMaterialUnits));
  return ov_dupestring(cut);
}

class Reader {
 public:
  Reader(COv4AcDoc* doc, COv3View* view, int sections, FILE* file)
      : doc_(doc), view_(view), sections_(sections), file_(file) {}

  void run() {
    WCHAR line[kLineUnits];
    while (u16fgets(line, kLineUnits, file_)) {
      const Header* header = header_of(line);
      if (!header) continue;
      if (header->section && !(sections_ & header->section)) {
        skip();
        continue;
      }
      switch (header->block) {
        case Block::Materials: materials(); break;
        case Block::Lights: lights(); break;
        case Block::Environment: environment(); break;
        case Block::Exposure: exposure(); break;
        case Block::Sunsky: sunsky(); break;
        case Block::Render: render(); break;
        case Block::None: break;
      }
    }
  }

 private:
  static const Header* header_of(const WCHAR* line) {
    for (const Header& h : kHeaders)
      if (u16ncmp(line, h.underscore, u16len(h.underscore)) == 0 || u16ncmp(line, h.blank, u16len(h.blank)) == 0)
        return &h;
    return nullptr;
  }

  // The block's next line: false at its end marker or at the end of the file.
  bool next(WCHAR* line) { return u16fgets(line, kLineUnits, file_) && u16ncmp(line, u"#END", 4) != 0; }

  void skip() {
    WCHAR line[kLineUnits];
    while (next(line)) {
    }
  }

  void materials() {
    Records& r = g_records;
    host_get_color_table(r.colours);
    bool changed = false;
    WCHAR line[kLineUnits];
    while (next(line)) {
      WCHAR* at = line;
      const WCHAR* layer = ov_next_settings_field(&at);
      const WCHAR* material = ov_next_settings_field(&at);
      const WCHAR* library = ov_next_settings_field(&at);
      if (!library) continue;
      if (u16ncmp(layer, u"##", 2) == 0) {
        const int colour = u16toi(layer + 2);
        if (colour < 1 || colour > 255) continue;
        ac_material_assignment& cell = r.colours[colour];
        cell.flags |= OV4_ASSIGN_APPLY;
        ov_free(cell.material_name);
        ov_free(cell.library);
        cell.material_name = cut_copy(material, kMaterialUnits);
        cell.library = cut_copy(library, kLibraryUnits);
        if (cell.library) u16upr(cell.library);
        changed = true;
        continue;
      }
      char narrow[kLayerBytes];
      ov_wcstombs(layer, narrow, kLayerBytes);
      WCHAR material_cut[kMaterialUnits], library_cut[kLibraryUnits];
      lstrcpynW(material_cut, material, kMaterialUnits);
      lstrcpynW(library_cut, library, kLibraryUnits);
      doc_->SetLayerMaterial(narrow, material_cut, library_cut);
    }
    // The colour table goes into the drawing only under its write lock; refused, it stays unwritten.
    if (changed && ov4ac::lock_active_drawing()) {
      host_save_color_table(r.colours);
      ov4ac::unlock_active_drawing();
    }
  }

  // Only the sun switch of the first line is taken; the lights and zones after it are passed over.
  void lights() {
    WCHAR line[kLineUnits];
    if (!u16fgets(line, kLineUnits, file_)) return;
    if (u16ncmp(line, u"#END", 4) == 0) return;
    WCHAR* at = line;
    const WCHAR* sun = ov_next_settings_field(&at);
    if (!sun) return;
    if (_OV3_DOCUMENT* core = doc_->Data()) {
      const bool on = u16cmp(sun, u"ON") == 0;
      if (on != ((core->daylight & kSunOn) != 0)) {
        core->daylight ^= kSunOn;
        doc_->SetLightsDirty();
      }
    }
    skip();
  }

  // Each line goes into the document's current sun and sky at once.
  void sunsky() {
    Records& r = g_records;
    _OV3_DOCUMENT* core = doc_->Data();
    WCHAR line[kLineUnits];
    while (next(line)) {
      if (!core || !core->sunsky) continue;
      ov_get_sunsky_data(&r.sunsky, core->sunsky, core);
      if (ov_parse_sunsky_line(line, &r.sunsky)) ov_store_sunsky_data(&r.sunsky, core->sunsky, core);
    }
  }

  // Starts from the values the library kept, not from the drawing's environment.
  void environment() {
    Records& r = g_records;
    WCHAR line[kLineUnits];
    while (next(line)) ov_parse_environment_line(line, &r.environment, &r.image);
    if (_OV3_DOCUMENT* core = doc_->Data()) ov_store_environment_info(&r.environment, &r.image, core);
  }

  // The tone-operator lock of the view is not consulted.
  void exposure() {
    _OV3_DOCUMENT* core = doc_->Data();
    _OV3_RENDER_VIEW* record = view_ ? view_->Data() : nullptr;
    WCHAR line[kLineUnits];
    while (next(line))
      if (core) ov_parse_exposure_line(line, core, record);
  }

  void render() {
    RenderValues& v = g_records.render;
    struct IntKey {
      const char16_t* key;
      int* field;
    } ints[] = {{u"FLAGS", &v.flags},           {u"PROJECTION", &v.projection},   {u"QUALITY", &v.quality},
                {u"REFLECTIONS", &v.reflections}, {u"REFRACTIONS", &v.refractions}, {u"ACAD", &v.acad},
                {u"AUTOSAVE", &v.autosave}};
    struct FloatKey {
      const char16_t* key;
      float* field;
    } floats[] = {{u"ASPECT", &v.aspect}, {u"NOISE", &v.noise}, {u"SHADOWS", &v.shadows}, {u"FSTOP", &v.f_stop}};
    WCHAR line[kLineUnits];
    while (next(line)) {
      WCHAR* at = line;
      const WCHAR* key = ov_next_settings_field(&at);
      if (!key) continue;
      const WCHAR* value = ov_next_settings_field(&at);
      if (!value) continue;
      if (u16cmp(key, u"RES") == 0) {
        v.width = whole(value);
        if (const WCHAR* height = ov_next_settings_field(&at)) v.height = whole(height);
      } else if (u16cmp(key, u"FOCAL DISTANCE") == 0) {
        v.focal_distance = u16tod(value, nullptr);
      } else if (u16cmp(key, u"FILENAME") == 0) {
        lstrcpynW(v.file_name, value, kFileNameUnits);
      } else {
        for (IntKey& k : ints)
          if (u16cmp(key, k.key) == 0) *k.field = whole(value);
        for (FloatKey& k : floats)
          if (u16cmp(key, k.key) == 0) *k.field = static_cast<float>(u16tod(value, nullptr));
      }
    }
    if (view_) apply_render();
  }

  // SHADOWS and ACAD are kept and not applied.
  void apply_render() {
    const RenderValues& v = g_records.render;
    _OV3_DOCUMENT* core = doc_->Data();
    if (!core) return;
    if (_OV3_RENDER_VIEW* record = view_->Data()) {
      record->projection = v.projection;
      record->pixel_aspect = v.aspect;
    }
    view_->SetProjection(v.projection);
    core->raytrace_flags = v.flags;
    view_->SetRaytraceFlags(v.flags);
    doc_->SetDefaultResolution(v.width, v.height);
    if (v.width > 0) view_->SetResolution(v.width, v.height);
    core->quality = v.quality;
    set_aa_params_from_quality(core);
    view_->SetQualityLevel(v.quality);
    core->f_stop = v.f_stop;
    view_->SetFStop(v.f_stop);
    core->focal_distance = v.focal_distance;
    const double scale = doc_->Scale();
    view_->SetFocalDistance(scale != 0.0 ? v.focal_distance / scale : v.focal_distance);
    core->reflection_bounces = v.reflections;
    core->refraction_bounces = v.refractions;
    view_->SetMaxReflectionBounces(v.reflections);
    view_->SetMaxRefractionBounces(v.refractions);
    doc_->SetDefaultJitter(v.noise);
    if (ac_doc_settings* settings = ac_get_doc_settings(core))
      for (double& jitter : settings->noise) jitter = v.noise;
    doc_->SetAutosaveMode(v.autosave);
    doc_->SetAutosaveName(v.file_name);
  }

  COv4AcDoc* doc_;
  COv3View* view_;
  int sections_;
  FILE* file_;
};

}  // namespace

int COv4AcDoc::ReadOv3ConfigurationFile(const WCHAR* path, int sections, COv3View* view) {
  FILE* file = path ? ac_wfopen(path, u"rb") : nullptr;
  if (!file) return 0;
  {
    WaitCursor wait;
    Reader(this, view, sections, file).run();
  }
  std::fclose(file);
  return 1;
}
