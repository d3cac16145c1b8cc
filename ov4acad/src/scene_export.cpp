// The scene export: the drawing's render settings, layers, view and the meshes of the user's
// selection into a main file, the lights the faceting made into a companion file, for the outside
// viewer. The faceting is model loading's, with a mesh callback that writes instead of building.
#include "ov4acad/scene_export.h"

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/insert_objects.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/model_load.h"

#include <win32/commdlg.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// Exports the drawing's scene as a main file and a companion light file. ac_tarnik_export drives
// it: it writes the settings, layers, view and an include line, then lets the faceting of the
// user's selection call ac_tarnik_mesh_callback, which appends one text section per mesh to the
// file held in this global. The faceting also fills the document's light list, so the lights are
// written once it has ended and are then freed. Settings and lights share one scheme: a table of
// named offsets turned into UTF-16 lines, preceded by an ASCII heading and a byte count.
FILE* g_main_file = nullptr;

// The type code must match the member's real type and element count, because the value is later
// read from the raw offset with nothing to check it. A table ends with an entry whose name is
// null.
#define FIELD(name, type, record, member) {name, type, offsetof(record, member)}

// ---- Text in the files ---------------------------------------------------------------------------

std::string printf8(const char* fmt, ...) {
  // The text is formatted twice, first to measure it and then to fill the string. The measuring
  // pass uses up args, so the second pass needs its own copy, taken beforehand. A failed or empty
  // format gives an empty string.
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), size_t(n) + 1, fmt, again);
  va_end(again);
  return out;
}

// 8-bit text of a wide string, as the render host converts names for its 8-bit files.
std::string narrow(const WCHAR* text) {
  // Each UTF-16 unit is given four bytes of room, plus one for the terminator. The buffer starts
  // out zeroed, and a null text gives an empty string.
  if (!text) return std::string();
  std::vector<char> buffer(std::char_traits<char16_t>::length(text) * 4 + 1);
  ov_wcstombs(text, buffer.data(), int(buffer.size()));
  return buffer.data();
}

// Low byte first, whatever the byte order of the machine: u'A' (0x0041) becomes the bytes 41 00.
void append_utf16(std::string* out, const std::u16string& text) {
  for (char16_t c : text) {
    out->push_back(char(c & 0xff));
    out->push_back(char(c >> 8));
  }
}

// One byte becomes one unit with no decoding, so this holds for ASCII only. The callers here pass
// text made by printf8 from numbers.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// True only when every byte was taken. A null file gives false, and an empty string on an open
// file counts as written.
bool write(FILE* f, const std::string& bytes) {
  return f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// ---- Field blocks --------------------------------------------------------------------------------

const WCHAR* field_ptr(const void* record, size_t offset) {
  // For text stored inside the record itself (type 20). A type 21 field instead holds a pointer to
  // its text, which has to be read out first.
  return reinterpret_cast<const WCHAR*>(static_cast<const char*>(record) + offset);
}

template <class T>
T field_value(const void* record, size_t offset, int i) {
  // Copying the bytes avoids forming a typed pointer into an arbitrary record. The index counts
  // elements, not bytes: offset 8 with i = 2 and T = double reads at 8 + 2 * 8 = 24.
  T v;
  std::memcpy(&v, static_cast<const char*>(record) + offset + i * sizeof(T), sizeof(T));
  return v;
}

// One field's value as the viewer reads it; false when the line is left out.
bool field_text(const ac_tarnik_field& f, const void* record, std::u16string* value) {
  // The codes are 1 for one int, 2 for three ints, 10 to 13 for one to four doubles, 15 to 18 for
  // one to four floats, 20 for text in the record and 21 for a pointer to text. Type 17, for
  // example, loops i from 0 to 17 - 15 = 2 and so gives three floats parted by blanks. A code
  // outside these leaves the value empty but still produces a line.
  std::string text;
  if (f.type == 1) {
    text = printf8("%i", field_value<int32_t>(record, f.offset, 0));
  } else if (f.type == 2) {
    text = printf8("%i %i %i", field_value<int32_t>(record, f.offset, 0), field_value<int32_t>(record, f.offset, 1),
                   field_value<int32_t>(record, f.offset, 2));
  } else if (f.type >= 10 && f.type <= 13) {
    for (int i = 0; i <= f.type - 10; ++i)
      text += (i ? " " : "") + printf8("%.12g", field_value<double>(record, f.offset, i));
  } else if (f.type >= 15 && f.type <= 18) {
    for (int i = 0; i <= f.type - 15; ++i)
      text += (i ? " " : "") + printf8("%.12g", double(field_value<float>(record, f.offset, i)));
  } else if (f.type == 20) {
    *value = field_ptr(record, f.offset);
    return true;
  } else if (f.type == 21) {
    const WCHAR* s = field_value<const WCHAR*>(record, f.offset, 0);
    // A null pointer drops the whole line, whereas an empty string keeps the line with nothing
    // after the tab.
    if (!s) return false;
    *value = s;
    return true;
  }
  *value = widen(text);
  return true;
}

// One line with its NUL.
void add_line(std::string* block, int* length, const std::u16string& line) {
  // The length is kept in bytes and includes the NUL, because it becomes the count in the
  // section's heading. "STOP\t\n" has 6 units, so with its NUL it adds 7 * 2 = 14.
  append_utf16(block, line);
  block->append(2, '\0');
  *length += int(line.size() + 1) * 2;
}

// The closing line of a field block. Its type 0 matches no branch in field_text, so the record is
// not read, which is why callers may pass null with this table.
const ac_tarnik_field kStop[] = {{u"STOP", 0, 0}, {nullptr, 0, 0}};

}  // namespace

// ---- The field tables ----------------------------------------------------------------------------

const ac_tarnik_field ac_tarnik_document_fields[] = {
    FIELD(u"Scale", 10, _OV3_DOCUMENT, scale),
    FIELD(u"Daylight Method", 1, _OV3_DOCUMENT, daylight),
    FIELD(u"Season", 1, _OV3_DOCUMENT, season),
    FIELD(u"Env:Flags", 1, _OV3_DOCUMENT, env_flags),
    FIELD(u"Env:Background Mode", 1, _OV3_DOCUMENT, environment.color_mode),
    FIELD(u"Env:Background Color0", 17, _OV3_DOCUMENT, environment.color),
    FIELD(u"Env:Background Color1", 17, _OV3_DOCUMENT, environment.lower_color),
    FIELD(u"Env:Background Color2", 17, _OV3_DOCUMENT, environment.middle_color),
    FIELD(u"Env:Background Angles", 12, _OV3_DOCUMENT, environment.gradient_angles),
    FIELD(u"Env:GP Height", 10, _OV3_DOCUMENT, ground_height),
    FIELD(u"Env:GP Material Name", 21, _OV3_DOCUMENT, ground_material),
    FIELD(u"Env:GP Material Lib", 21, _OV3_DOCUMENT, ground_library),
    FIELD(u"Env:Fog Type", 1, _OV3_DOCUMENT, fog_type),
    FIELD(u"Env:Fog Color", 17, _OV3_DOCUMENT, fog_color),
    FIELD(u"Env:Fog Distance", 10, _OV3_DOCUMENT, fog_distance),
    FIELD(u"Env:Fog Strength", 15, _OV3_DOCUMENT, fog_strength),
    FIELD(u"Env:Cloud Flags", 1, _OV3_DOCUMENT, environment.cloud_flags),
    FIELD(u"Env:Cloud Rotation", 15, _OV3_DOCUMENT, environment.cloud_rotation),
    FIELD(u"Env:Cloud Offset", 17, _OV3_DOCUMENT, environment.cloud_offset),
    FIELD(u"Env:Cloud Seed", 1, _OV3_DOCUMENT, environment.cloud_seed),
    FIELD(u"Env:Cloud Cumulus Color", 17, _OV3_DOCUMENT, environment.cu_color),
    FIELD(u"Env:Cloud Cumulus Scale", 17, _OV3_DOCUMENT, environment.cu_scale),
    FIELD(u"Env:Cloud Cumulus Scale +/-", 15, _OV3_DOCUMENT, environment.cu_scale_variation),
    FIELD(u"Env:Cloud Cumulus Count", 1, _OV3_DOCUMENT, environment.cu_number),
    FIELD(u"Env:Cloud Cirrus Color", 17, _OV3_DOCUMENT, environment.ci_color),
    FIELD(u"Env:Cloud Cirrus Scale", 17, _OV3_DOCUMENT, environment.ci_scale),
    FIELD(u"Env:Cloud Cirrus Density", 15, _OV3_DOCUMENT, environment.ci_density),
    FIELD(u"Env:Cloud Cirrus Transparency", 15, _OV3_DOCUMENT, environment.ci_transparency),
    FIELD(u"Env:Cloud Cirrus Horizon", 15, _OV3_DOCUMENT, environment.ci_horizon),
    FIELD(u"Env:Image Flags", 1, _OV3_DOCUMENT, environment.image_flags),
    FIELD(u"Env:Image Projection", 1, _OV3_DOCUMENT, environment.image_projection),
    FIELD(u"Env:Image Name", 20, _OV3_DOCUMENT, environment.image_file),
    FIELD(u"Env:Image Opacity", 15, _OV3_DOCUMENT, environment.image_opacity),
    FIELD(u"Env:Image Mask Type", 1, _OV3_DOCUMENT, environment.mask_type),
    FIELD(u"Env:Image Mask Flags", 1, _OV3_DOCUMENT, environment.mask_flags),
    FIELD(u"Env:Image Mask Color", 17, _OV3_DOCUMENT, environment.mask_color),
    FIELD(u"Env:Image Mask Sensitivity", 15, _OV3_DOCUMENT, environment.mask_range),
    FIELD(u"Env:Image Mask Blend", 15, _OV3_DOCUMENT, environment.mask_blur),
    FIELD(u"Env:Image Planar Scale", 16, _OV3_DOCUMENT, environment.planar_scale),
    FIELD(u"Env:Image Planar Offset", 16, _OV3_DOCUMENT, environment.planar_offset),
    FIELD(u"Env:Image Cylindrical Angles", 18, _OV3_DOCUMENT, environment.cylindrical_angles),
    FIELD(u"Env:Image Spherical Angles", 18, _OV3_DOCUMENT, environment.spherical_angles),
    {nullptr, 0, 0},
};

// These lines go into the same [DOCUMENT] block, straight after the document's own fields, and
// only when the document has a sun and sky record.
const ac_tarnik_field ac_tarnik_sun_fields[] = {
    FIELD(u"Sun:Flags", 1, _OV3_SUNSKY, flags),
    FIELD(u"Sun:Direction", 12, _OV3_SUNSKY, sun_direction),
    FIELD(u"Sun:North", 10, _OV3_SUNSKY, north),
    FIELD(u"Sun:Cloudiness", 10, _OV3_SUNSKY, cloudiness),
    FIELD(u"Sun:Sun Intensity", 15, _OV3_SUNSKY, sun_intensity),
    FIELD(u"Sun:Sky Intensity", 15, _OV3_SUNSKY, sky_intensity),
    FIELD(u"Sun:City", 20, _OV3_SUNSKY, city),
    FIELD(u"Sun:Latitude", 10, _OV3_SUNSKY, latitude),
    FIELD(u"Sun:Longitude", 10, _OV3_SUNSKY, longitude),
    FIELD(u"Sun:Date", 1, _OV3_SUNSKY, date),
    FIELD(u"Sun:Time", 1, _OV3_SUNSKY, time),
    FIELD(u"Sun:Time Zone", 10, _OV3_SUNSKY, time_zone),
    FIELD(u"Sun:Daylight Time", 1, _OV3_SUNSKY, daylight_time),
    FIELD(u"Sun:Sun Color Temp", 16, _OV3_SUNSKY, sun_color_temp),
    FIELD(u"Sun:Sky Color Temp", 16, _OV3_SUNSKY, sky_color_temp),
    FIELD(u"Sun:Sky Cloudy Color Temp", 15, _OV3_SUNSKY, cloudy_color_temp),
    FIELD(u"Sun:Sun RGB Color", 17, _OV3_SUNSKY, sun_rgb),
    FIELD(u"Sun:Sky RGB Color", 17, _OV3_SUNSKY, sky_rgb),
    FIELD(u"Sun:Azimuth", 15, _OV3_SUNSKY, azimuth),
    FIELD(u"Sun:Altitude", 15, _OV3_SUNSKY, altitude),
    {nullptr, 0, 0},
};

// Applied to a copy of the light in which Target has already been turned into a point. IdLen is
// the number that a mesh's LIGHT line refers to, so it ties the two files together.
const ac_tarnik_field ac_tarnik_light_fields[] = {
    FIELD(u"Flags", 1, _OV3_LIGHT, Flags),
    FIELD(u"Type", 1, _OV3_LIGHT, Type),
    FIELD(u"IdLen", 1, _OV3_LIGHT, IdLen),
    FIELD(u"Location", 12, _OV3_LIGHT, Location),
    FIELD(u"AxisX", 12, _OV3_LIGHT, AxisX),
    FIELD(u"AxisY", 12, _OV3_LIGHT, AxisY),
    FIELD(u"AxisZ", 12, _OV3_LIGHT, AxisZ),
    FIELD(u"Length", 10, _OV3_LIGHT, Length),
    FIELD(u"Width", 10, _OV3_LIGHT, Width),
    FIELD(u"Radius", 10, _OV3_LIGHT, Radius),
    FIELD(u"Area", 10, _OV3_LIGHT, Area),
    FIELD(u"NumSides", 1, _OV3_LIGHT, NumSides),
    FIELD(u"V0", 12, _OV3_LIGHT, V0),
    FIELD(u"V1", 12, _OV3_LIGHT, V1),
    FIELD(u"V2", 12, _OV3_LIGHT, V2),
    FIELD(u"V3", 12, _OV3_LIGHT, V3),
    FIELD(u"Name", 20, _OV3_LIGHT, Name),
    FIELD(u"BrightnessType", 1, _OV3_LIGHT, BrightnessType),
    FIELD(u"Flux", 15, _OV3_LIGHT, Flux),
    FIELD(u"Intensity", 15, _OV3_LIGHT, Intensity),
    FIELD(u"Elec", 15, _OV3_LIGHT, Elec),
    FIELD(u"LampType", 1, _OV3_LIGHT, LampType),
    FIELD(u"Rheostat", 15, _OV3_LIGHT, Rheostat),
    FIELD(u"Luminance", 15, _OV3_LIGHT, Luminance),
    FIELD(u"MaxCdPerLm", 15, _OV3_LIGHT, MaxCdPerLm),
    FIELD(u"LmPerMaxCd", 15, _OV3_LIGHT, LmPerMaxCd),
    FIELD(u"LampColor", 15, _OV3_LIGHT, LampColor),
    FIELD(u"Color", 17, _OV3_LIGHT, Color),
    FIELD(u"Distribution", 1, _OV3_LIGHT, Distribution),
    FIELD(u"Beam", 15, _OV3_LIGHT, Beam),
    FIELD(u"Field", 15, _OV3_LIGHT, Field),
    FIELD(u"Target", 12, _OV3_LIGHT, Target),
    FIELD(u"Exponent", 15, _OV3_LIGHT, Exponent),
    FIELD(u"CosField", 15, _OV3_LIGHT, CosField),
    FIELD(u"Goniometry Name", 20, _OV3_LIGHT, GoniometryName),
    FIELD(u"FalloffExponent", 10, _OV3_LIGHT, FalloffExponent),
    FIELD(u"ShadowDarkness", 10, _OV3_LIGHT, ShadowDarkness),
    FIELD(u"Accuracy", 10, _OV3_LIGHT, Accuracy),
    {nullptr, 0, 0},
};

// Appends to the block and adds to the length rather than setting it, so several tables can be
// written one after another under a single count. The caller starts the length at zero and ends
// the block with kStop.
void ac_tarnik_write_fields(const ac_tarnik_field* table, const void* record, std::string* block, int* length) {
  for (const ac_tarnik_field* f = table; f && f->name; ++f) {
    std::u16string value;
    if (!field_text(*f, record, &value)) continue;
    add_line(block, length, std::u16string(f->name) + u"\t" + value + u"\n");
  }
}

// Non-null only while ac_tarnik_export is running the faceting. The export keeps ownership and
// closes the file, so a caller must not.
FILE* ac_scene_export_file(void) { return g_main_file; }

// ---- Lights --------------------------------------------------------------------------------------

std::string ac_tarnik_light_section(const _OV3_LIGHT* light) {
  // The distribution is tested before the shape, so a spot light with an area shape is headed
  // Spot, not Rectangular. A light that matches none of the cases gives an empty section and
  // leaves no trace in the file.
  if (!light) return std::string();
  const char* header = nullptr;
  if (light->Distribution == 4) header = "[LIGHT:Goniometric]\n";
  else if (light->Distribution == 2) header = "[LIGHT:Spot]\n";
  else if (light->Type == OV3_LIGHT_AREA) header = "[LIGHT:Rectangular]\n";
  else if (light->Type == OV3_LIGHT_CYLINDRICAL) header = "[LIGHT:Linear]\n";
  else if (light->Type == OV3_LIGHT_SPHERICAL) header = "[LIGHT:Spherical]\n";
  else if (light->Type == OV3_LIGHT_PORTAL) header = "[LIGHT:Daylight]\n";
  if (!header) return std::string();

  // The viewer takes the point aimed at; the light keeps its own target, so a second export of the
  // same lights writes the same file.
  _OV3_LIGHT aimed = *light;
  // Target is an offset from Location in the light and an absolute point in the copy: a height of
  // 3 with an offset of -1 is written as 2.
  for (int i = 0; i < 3; ++i) aimed.Target[i] = light->Location[i] + light->Target[i];
  std::string block;
  int length = 0;
  ac_tarnik_write_fields(ac_tarnik_light_fields, &aimed, &block, &length);
  ac_tarnik_write_fields(kStop, nullptr, &block, &length);
  // The photometric data follows the STOP line as raw 4-byte values in the machine's byte order:
  // six header values, the vertical angles, the horizontal angles, then one row of vertical_count
  // values for each horizontal angle.
  if (const _OV3_GONIOMETRY* g = light->Goniometry) {
    append_utf16(&block, u"GONIOMETRY");
    auto put = [&block](const void* p) { block.append(static_cast<const char*>(p), 4); };
    put(&g->lumens);
    put(&g->max_candela);
    put(&g->lumens_per_max_cd);
    put(&g->vertical_count);
    put(&g->horizontal_count);
    put(&g->symmetry);
    // A negative count is taken as zero for the loops, while the header above carries the count as
    // it stands.
    const int v = g->vertical_count > 0 ? g->vertical_count : 0;
    const int h = g->horizontal_count > 0 ? g->horizontal_count : 0;
    for (int i = 0; i < v && g->vertical_angles; ++i) put(&g->vertical_angles[i]);
    for (int i = 0; i < h && g->horizontal_angles; ++i) put(&g->horizontal_angles[i]);
    for (int r = 0; r < h && g->rows; ++r)
      for (int i = 0; i < v && g->rows[r]; ++i) put(&g->rows[r][i]);
    // The binary part bypasses the running length, so the count is taken again from the block.
    // With 2 vertical angles and 1 horizontal one, the part adds 20 bytes for the word, 24 for the
    // header and (2 + 1 + 2) * 4 = 20 of data, 64 in all.
    length = int(block.size());
  }
  return header + printf8("%i\n", length) + block;
}

namespace {

// The lights of the list and of the folders in it: a folder's own record is not a light the viewer
// shows, its members are.
void write_lights(FILE* f, const _OV3_LIGHT* list) {
  // Folders are walked recursively in list order, so their members appear where the folder stood.
  // A light without a section writes zero bytes.
  for (const _OV3_LIGHT* l = list; l; l = l->Next) {
    if (l->Child) {
      write_lights(f, l->Child);
      continue;
    }
    write(f, ac_tarnik_light_section(l));
  }
}

// ---- The main file's sections --------------------------------------------------------------------

std::string document_section(const _OV3_DOCUMENT* doc) {
  std::string block;
  int length = 0;
  // The version line passes through add_line like the fields, so it too is NUL-terminated and
  // counted: 12 units and the NUL make 26 bytes.
  add_line(&block, &length, u"Version\t1.0\n");
  ac_tarnik_write_fields(ac_tarnik_document_fields, doc, &block, &length);
  if (doc->sunsky) ac_tarnik_write_fields(ac_tarnik_sun_fields, doc->sunsky, &block, &length);
  ac_tarnik_write_fields(kStop, nullptr, &block, &length);
  return printf8("[DOCUMENT]\n%i\n", length) + block;
}

std::string layer_entry(const std::u16string& layer) {
  // The material lookup takes the 8-bit name and the colour lookup the wide one. The two buffers
  // below are read only after the lookup has answered 1.
  const std::string eight = narrow(layer.c_str());
  WCHAR name[1024], library[256];
  std::u16string line;
  if (host_get_layer_material(eight.c_str(), name, library) == 1 && name[0]) {
    BYTE rgb[3] = {0, 0, 0};
    // The layer's colour index is turned into bytes and then into fractions of one, so a component
    // of 128 is written as 0.502.
    ac_aci_to_rgb(ac_get_layer_color(layer.c_str()), rgb);
    line = layer + u"\t" + name + u"\t" + library +
           widen(printf8("\t%.3f\t%.3f\t%.3f\n", rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0));
  } else {
    // Stands for a layer with no material, so every layer still has an entry.
    line = layer + u"\t*?*\n";
  }
  // Layer lines carry no NUL, so the count is just two bytes per unit. Layer "0" without a
  // material gives "0\t*?*\n", 6 units, and the count 12.
  std::string out = printf8("%i\n", int(line.size() * 2));
  append_utf16(&out, line);
  return out;
}

std::string layers_section() {
  std::string out = "[LAYERS]\n";
  // The names are gathered first, so the lookups in layer_entry run after the walk through the
  // layer table has ended. Passing 1 restarts that walk and 0 continues it. Each name is copied
  // out of its result buffer chain before the chain is released.
  std::vector<std::u16string> names;
  for (resbuf* r = acdbTblNext(u"LAYER", 1); r; r = acdbTblNext(u"LAYER", 0)) {
    for (const resbuf* g = r; g; g = g->rbnext)
      if (g->restype == 2 && g->resval.rstring) names.emplace_back(g->resval.rstring);
    acutRelRb(r);
  }
  for (const std::u16string& n : names) out += layer_entry(n);
  return out + "[END]\n";
}

std::string view_section(const _OV3_DOCUMENT* doc) {
  // Without this document flag the section is left out altogether, and the main file goes from the
  // layers to the include line.
  if (!(ov_document_flags(doc) & 0x80)) return std::string();
  const double* e = doc->views[0].eye;
  const double* t = doc->views[0].target;
  return "[VIEW]\n" + printf8("EYE %.12g %.12g %.12g\n", e[0], e[1], e[2]) +
         printf8("TARGET %.12g %.12g %.12g\n", t[0], t[1], t[2]) + "[END]\n";
}

// A unit vector from a to b and the distance; a zero distance leaves the difference as it is.
double direction(const double a[3], const double b[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = b[i] - a[i];
  const double d = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (d > 0)
    for (int i = 0; i < 3; ++i) out[i] /= d;
  return d;
}

std::string decal_section(const _OV3_DECAL* decal, double scale) {
  double up[3], across[3];
  // The decal is given by its origin and two further points. Each pair yields a unit direction and
  // a size; lengths and the origin are divided by the drawing scale, directions are not. With
  // scale 2, a height point 10 units from the origin gives YSCALE 5. The scale must not be zero,
  // which the mesh section sees to.
  const double height = direction(decal->origin, decal->height_point, up);
  const double width = direction(decal->origin, decal->width_point, across);
  const double* o = decal->origin;
  return "DECAL\n" + printf8("FILENAME %s\n", narrow(decal->picture.path).c_str()) +
         printf8("FLAGS %i\n", decal->flags) +
         printf8("ORIGIN %.5f %.5f %.5f\n", o[0] / scale, o[1] / scale, o[2] / scale) +
         printf8("UP %.4f %.4f %.4f\n", up[0], up[1], up[2]) + printf8("YSCALE %.5f\n", height / scale) +
         printf8("ACROSS %.4f %.4f %.4f\n", across[0], across[1], across[2]) +
         printf8("XSCALE %.5f\n", width / scale) + "DECAL_END\n";
}

std::u16string base_name_and_light_extension(const std::u16string& main, std::u16string* light_path) {
  // A dot counts as the start of an extension only if it comes after the last slash. "C:\a.b\room"
  // therefore gives the light path "C:\a.b\room.tarnik0" and the returned name "room.tarnik0". The
  // bare name goes into the include line, so the pair of files can be moved together.
  const size_t slash = main.find_last_of(u"\\/");
  const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = main.rfind(u'.');
  const size_t stem_end = dot != std::u16string::npos && dot >= start ? dot : main.size();
  *light_path = main.substr(0, stem_end) + u".tarnik0";
  return main.substr(start, stem_end - start) + u".tarnik0";
}

// Asks for the main file: its name, or empty when the user cancels.
std::u16string ask_main_file() {
  // The dialog expects pairs of strings closed by an extra NUL; the literal's own terminator
  // supplies that last one.
  static const WCHAR filter[] = u"Tarnik (*.tarnik)\0*.tarnik\0";
  WCHAR file[257] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = adsw_acadMainWnd();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 256;
  ofn.lpstrDefExt = u"tarnik";
  ofn.lpstrTitle = u"Save As";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!ov_GetSaveFileName(&ofn)) return std::u16string();
  return file;
}

}  // namespace

std::string ac_tarnik_mesh_section(const ac_face_mesh* mesh, const ac_translate_ctx* ctx) {
  if (!mesh || !ctx) return std::string();
  const _OV3_DOCUMENT* doc = ctx->document;
  // Falls back to 1 when there is no document or its scale is zero, since coordinates and decal
  // sizes are divided by it.
  const double scale = doc && doc->scale != 0 ? doc->scale : 1.0;
  const ac_object_properties& p = mesh->properties;
  std::string out = "[MESH]\nFLAGS 0\n" + printf8("NUMVERTS %i\n", mesh->vertex_count) +
                    printf8("LAYER %s\n", narrow(p.layer_name).c_str()) +
                    printf8("PRIMFLAGS %i\n", int(p.flags));
  // The object's own light wins over one from a folder, and for a folder its first member is
  // named. Without either, the mesh has no LIGHT line.
  if (ctx->own_light) {
    out += printf8("LIGHT %i\n", ctx->own_light->IdLen) + printf8("LIGHTSCALE %.3g\n", double(ctx->light_scale));
  } else if (ctx->folder_light && ctx->folder_light->Child) {
    out += printf8("LIGHT %i\n", ctx->folder_light->Child->IdLen);
    out += p.self_lum_type == 2 ? "LIGHTSCALE 1.0\n" : "LIGHTSCALE 0.0\n";
  }
  // Decals last first: the viewer lays them in the order read, and the list holds the newest first.
  std::vector<const _OV3_DECAL*> decals;
  for (const _OV3_DECAL* d = p.decals; d; d = d->next) decals.push_back(d);
  for (auto d = decals.rbegin(); d != decals.rend(); ++d) out += decal_section(*d, scale);
  // Vertex numbers start again at 0 in each mesh, and the F lines refer to these numbers.
  for (int i = 0; i < mesh->vertex_count; ++i) {
    const double* v = mesh->vertices + 3 * i;
    out += printf8("V %i %.12g %.12g %.12g\n", i, v[0] / scale, v[1] / scale, v[2] / scale);
  }
  int face = 0;
  for (const ac_mesh_group* g = mesh->groups; g; g = g->next)
    for (const ac_mesh_face* fc = g->first; fc; fc = fc->next) {
      // A face with fewer than three corners or no indices is skipped without using up a number,
      // so the written faces stay numbered without gaps.
      if (fc->count < 3 || !fc->indices) continue;
      out += printf8("F %i %i %i %i\n", face++, fc->indices[0], fc->indices[1], fc->indices[2]);
    }
  return out + "[END]\n";
}

int ac_tarnik_mesh_callback(ac_face_mesh* mesh, ac_translate_ctx* ctx) {
  // Answers 1 only when the whole section was written. Outside the faceting the file is null and
  // the answer is 0.
  return g_main_file && mesh && ctx && write(g_main_file, ac_tarnik_mesh_section(mesh, ctx)) ? 1 : 0;
}

int ac_tarnik_export(void) {
  // Cancelling the dialog counts as success and touches no file; 0 is returned only when one of
  // the two files can't be opened.
  const std::u16string main_path = ask_main_file();
  if (main_path.empty()) return 1;
  std::u16string light_path;
  const std::u16string include = base_name_and_light_extension(main_path, &light_path);
  // Binary mode matters: text mode on Windows would turn each newline byte into two, which would
  // break the UTF-16 text and the byte counts.
  FILE* main_file = ac_wfopen(main_path.c_str(), u"wb");
  FILE* light_file = main_file ? ac_wfopen(light_path.c_str(), u"wb") : nullptr;
  if (!main_file || !light_file) {
    // This exit comes before enter_ov, so it must not call leave_ov. Each exit below has to.
    if (main_file) std::fclose(main_file);
    return 0;
  }

  enter_ov();
  _OV3_DOCUMENT* doc = host_get_current_doc();
  // The sun and sky are computed before the settings are written, so the block carries the sun's
  // direction of these settings rather than of an earlier rendering.
  if (doc) ov_set_sun_and_sky(doc);
  write(main_file, "1\n");
  write(light_file, "1\n");
  if (doc) {
    write(main_file, document_section(doc));
    write(main_file, layers_section());
    write(main_file, view_section(doc));
  }
  write(main_file, "[INCLUDE] " + narrow(include.c_str()) + "\n");

  ads_name selection;
  ads_name_clear(selection);
  // With no document the user isn't asked to select anything. Either way both files are closed as
  // they stand, with the light file holding just its first line, and the result is still 1.
  if (!doc || acedSSGet(nullptr, nullptr, nullptr, nullptr, selection) != RTNORM) {
    std::fclose(main_file);
    std::fclose(light_file);
    leave_ov();
    return 1;
  }

  // Numbering must be on before the faceting creates lights, and it is switched off again after
  // it.
  ac_set_light_numbering(1);
  ac_translate_ctx ctx;
  ac_init_translate_context(&ctx, doc);
  // Both names now refer to one selection set, so it is freed once, through selection, at the end.
  ads_name_set(selection, ctx.pipeline_set);
  ctx.flags |= OV4_CTX_PIPELINE_SET;
  // The light list starts empty: lights of an earlier load are not the selection's and would be
  // written twice.
  ov_document_set_flags(doc, 0x40, true);
  ac_reset_model_groups(doc);
  ov_lights_free(doc, 1);
  ac_compute_model_offset(doc);
  ac_init_translate_matrices(&ctx);
  ac_use_object_group(&ctx, 1);
  // Entity 0 is loaded here by hand, so the next index to fetch is 1.
  acedSSName(ctx.pipeline_set, 0, ctx.entity);
  ctx.next_index = 1;
  acedSSLength(ctx.pipeline_set, &ctx.set_length);
  // The faceting sees the daylight as a rendering does; the document keeps its own word.
  const int daylight = doc->daylight;
  doc->daylight |= 0x2;

  // The callback writes wherever this points, so it is set just before the faceting and cleared
  // right after, well before the file is closed.
  g_main_file = main_file;
  ac_set_lights_pass(1);
  ac_facet_selection(&ctx, ac_tarnik_mesh_callback);
  ac_set_lights_pass(0);
  g_main_file = nullptr;
  doc->daylight = daylight;
  __atomic_store_n(&doc->progress.state, LONG(OV3_PROGRESS_CANCELLED), __ATOMIC_RELEASE);
  // The progress display belongs to a part of the host that may be absent, hence the test. The
  // state is stored first, so the display is handed the ended state.
  if (ov4::host_parts().show_progress) ov4::host_parts().show_progress(&doc->progress);
  leave_ov();
  ac_set_light_numbering(0);

  // Must come after the faceting, which fills this list, and before the list is freed below.
  write_lights(light_file, doc->lights);
  // They were the selection's lights, numbered for the viewer: the next rendering reads its own.
  ov_lights_free(doc, 1);
  ov_document_set_flags(doc, 0x40, true);

  if (HWND main_window = adsw_acadMainWnd()) {
    EnableWindow(main_window, TRUE);
    SetForegroundWindow(main_window);
  }
  acedSSFree(selection);
  std::fclose(main_file);
  std::fclose(light_file);
  return 1;
}
