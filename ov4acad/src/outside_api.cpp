// The interface other modules bind by name: ovacad_api_dispatch and ovacad_api_set_scale.
#include "ov4acad/outside_api.h"

#include "acdocman.h"
#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/sys.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/settings_store.h"

#include <win32/messagebox.h>
#include <win32/text.h>

#include <cmath>
#include <cstring>

namespace {

// Keys of an object's render properties.
constexpr int kObjectFlagsKey = 3000, kAssignmentKey = 3010, kLibraryKey = 3011, kMaterialKey = 3012;
constexpr int kMappingTypeKey = 3050, kMappingAxisKey = 3051, kMappingOffsetKey = 3052, kMappingScaleKey = 3053,
              kMappingRotationKey = 3054;
// Only an assignment of this value makes get_object_xdata_W file the material and library names.
constexpr int kNamedMaterial = 3;
// Document flags of the render host: a radiosity solution is held.
constexpr int kDocHasSolution = 0x10;

// 8-bit text of the code page into a wide field, cut to it.
template <size_t N>
void widen(const char* text, WCHAR (&out)[N]) {
  // The field is emptied first, so a conversion that writes nothing leaves an empty string. The
  // size passed on is in bytes, twice the number of characters, whereas narrow passes its element
  // count.
  out[0] = 0;
  ov_mbstowcs(text, out, int(sizeof out));
  out[N - 1] = 0;
}
// Wide text into an 8-bit field of the code page, cut to it.
template <size_t N>
void narrow(const WCHAR* text, char (&out)[N]) {
  out[0] = 0;
  ov_wcstombs(text, out, int(N));
  out[N - 1] = 0;
}

int get_version(ac_api_version* v) {
  const int* version = ov4::module_version();
  v->major = version[0];
  v->minor = version[1];
  v->build = version[2];
  return 1;
}

// The material library browser on the record's names, which it leaves the choice in.
int browse_materials(HWND parent, WCHAR* material, WCHAR* library) {
  // Both host parts are needed. With either one absent the names stay as they came and the answer
  // is still 1, so a caller cannot tell from the result whether a choice was made.
  ov4::HostParts& parts = ov4::host_parts();
  if (parts.set_browser_buffers && parts.run_dialog_session) {
    // The browser works directly on these buffers, so they have to outlive the dialog session that
    // follows.
    parts.set_browser_buffers(parent, material, library);
    parts.run_dialog_session(2);
  }
  return 1;
}

// The names make a round trip through wide buffers, because the browser edits wide text in place.
// They are written back whether or not the choice changed.
int browse_materials_A(ac_api_library_A* r) {
  WCHAR material[1024], library[256];
  widen(r->material, material);
  widen(r->library, library);
  browse_materials(r->parent, material, library);
  narrow(material, r->material);
  narrow(library, r->library);
  return 1;
}

int set_layer_material_A(const ac_api_layer_material_A* r) {
  WCHAR material[1024], library[256];
  widen(r->material, material);
  widen(r->library, library);
  host_attach_material_to_layer(r->layer, material, library);
  return 1;
}

// Only the layer name is converted here. It is cut to 255 bytes plus the terminator, while the
// wide material and library names go through as they are.
int set_layer_material_W(const ac_api_layer_material_W* r) {
  char layer[256];
  narrow(r->layer, layer);
  host_attach_material_to_layer(layer, r->material, r->library);
  return 1;
}

int get_layer_material_A(ac_api_layer_material_A* r) {
  // Zeroed, so that a lookup that writes no name hands back empty strings instead of stack
  // contents.
  WCHAR material[1024] = {}, library[256] = {};
  host_get_layer_material(r->layer, material, library);
  narrow(material, r->material);
  narrow(library, r->library);
  return 1;
}

int get_layer_material_W(ac_api_layer_material_W* r) {
  char layer[256];
  narrow(r->layer, layer);
  r->material[0] = r->library[0] = 0;
  host_get_layer_material(layer, r->material, r->library);
  return 1;
}

// Appends what the caller's builder made at the end of the chain.
void append(resbuf*& head, resbuf* more) {
  // A null list adds nothing and leaves the chain as it is.
  if (!more) return;
  if (!head) {
    head = more;
    return;
  }
  // The end is searched for on each call, since an appended list may hold several items and no
  // tail is kept.
  resbuf* tail = head;
  while (tail->rbnext) tail = tail->rbnext;
  tail->rbnext = more;
}

// Builds the extended data with the caller's own list functions and hands the chain over in the
// record's result; nothing here releases it. With no flags set the chain is just the application
// name, which has to come first in extended data.
int get_object_xdata_W(const ac_rb_ops* ops, ac_api_object_xdata_W* r) {
  resbuf* chain = nullptr;
  append(chain, ops->build_list(1001, u"Orvista3", RTNONE));
  if (r->flags & AC_XDATA_MATERIAL) {
    // A plain property is a key and a value side by side: assignment 3 is filed as 1070 3010
    // followed by 1070 3.
    append(chain, ops->build_list(1070, short(kAssignmentKey), 1070, short(r->assignment), RTNONE));
    if (r->assignment == kNamedMaterial) {
      // The last character of both fields is overwritten in the caller's record, so the chunk
      // maker meets a terminator even in a completely filled field.
      r->material[1023] = r->library[255] = 0;
      // A name may need several chunks, so it is filed as a group: an opening brace, its key, the
      // chunks and a closing brace. The braces must balance for AutoCAD to accept the data.
      append(chain, ops->build_list(1002, u"{", 1070, short(kMaterialKey), RTNONE));
      append(chain, ac_xd_make_chunks(ops, r->material));
      append(chain, ops->build_list(1002, u"}", RTNONE));
      append(chain, ops->build_list(1002, u"{", 1070, short(kLibraryKey), RTNONE));
      append(chain, ac_xd_make_chunks(ops, r->library));
      append(chain, ops->build_list(1002, u"}", RTNONE));
    }
  }
  if (r->flags & AC_XDATA_MAPPING) {
    // The group codes decide how AutoCAD treats the values when the object is transformed: a 1013
    // direction turns with it, a 1011 position moves, scales and turns with it, and a 1010 triple
    // stays as filed.
    append(chain, ops->build_list(1070, short(kMappingTypeKey), 1070, short(r->mapping_type), 1070,
                                  short(kMappingAxisKey), 1013, r->mapping_z_axis, 1070, short(kMappingOffsetKey), 1011,
                                  r->mapping_offset, 1070, short(kMappingScaleKey), 1010, r->mapping_scale, 1070,
                                  short(kMappingRotationKey), 1040, r->mapping_rotation, RTNONE));
  }
  // Flag 4 wins over flag 1, while 0x80 combines with either. All three together give 0x84; if
  // none is set, the key is left out altogether.
  int object_flags = (r->flags & AC_XDATA_OBJECT_FLAG_80) ? 0x80 : 0;
  if (r->flags & AC_XDATA_OBJECT_FLAG_4) object_flags |= 4;
  else if (r->flags & AC_XDATA_OBJECT_FLAG_1) object_flags |= 1;
  if (object_flags) append(chain, ops->build_list(1070, short(kObjectFlagsKey), 1070, short(object_flags), RTNONE));
  r->result = chain;
  return 1;
}

// Widens the record and lets get_object_xdata_W do the building, so both forms yield the same
// chain. Only the result pointer is copied back.
int get_object_xdata_A(const ac_rb_ops* ops, ac_api_object_xdata_A* a) {
  ac_api_object_xdata_W w{};
  w.flags = a->flags;
  w.assignment = a->assignment;
  widen(a->material, w.material);
  widen(a->library, w.library);
  w.mapping_type = a->mapping_type;
  std::memcpy(w.mapping_z_axis, a->mapping_z_axis, sizeof w.mapping_z_axis);
  w.mapping_rotation = a->mapping_rotation;
  std::memcpy(w.mapping_offset, a->mapping_offset, sizeof w.mapping_offset);
  std::memcpy(w.mapping_scale, a->mapping_scale, sizeof w.mapping_scale);
  const int result = get_object_xdata_W(ops, &w);
  a->result = w.result;
  return result;
}

// A raytrace of the radiosity method needs a solution: without one the user is told and nothing runs.
int raytrace(void* request) {
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  // Both the flag and a nonzero step count are required. Without a current document the test is
  // skipped and the request goes on to the host.
  if (doc && doc->render_method == 1 && (!(ov_document_flags(doc) & kDocHasSolution) || doc->radiosity_step == 0)) {
    WCHAR text[1024];
    u16snprintf(text, 1024, u"%s\n%s", ac_text(2600), ac_text(2601));
    MessageBoxW(adsw_acadMainWnd(), text, ac_text(2602), MB_ICONEXCLAMATION);
    return 0;
  }
  ov4::HostParts& parts = ov4::host_parts();
  return parts.run_raytrace_request ? parts.run_raytrace_request(request) : 0;
}

// The record is cleared first, so fields not named below are zero; any default has to be set after
// that.
int spherical_panorama_defaults(ac_spherical_panorama_record* r) {
  std::memset(r, 0, sizeof *r);
  r->projection = 5;
  r->view_direction[0] = 1.0;
  // The extents are in radians and cover the full sphere. At 1400 by 700 pixels each pixel spans
  // the same angle both ways: 360 / 1400 and 180 / 700 are both about 0.257 degrees.
  r->horizontal_extent = 2 * M_PI;
  r->vertical_extent = M_PI;
  r->angle_value = 30.0;
  r->width = 1400;
  r->height = 700;
  r->quality = 2;
  r->jitter = 0.1f;
  r->reflections = 3;
  r->refractions = 3;
  r->focal_distance = 3.0;
  r->f_stop = 3.5f;
  r->further_value = 1.0f;
  r->contrast = 0.5;
  r->ambient = 0.8;
  r->option_bits = 2;
  return 1;
}

int spherical_panorama_settings(void* record) {
  ov4::HostParts& parts = ov4::host_parts();
  return parts.run_spherical_panorama_session ? parts.run_spherical_panorama_session(record) : 0;
}

using Operation = int (*)(intptr_t first, void* second);

// The operation receives both dispatch arguments unchanged and casts the second to its own record
// type, so the caller must pass the record that belongs to the name.
struct NamedOperation {
  const char* name;
  Operation run;
};

const NamedOperation kOperations[] = {
    {"get_version", [](intptr_t, void* r) { return get_version(static_cast<ac_api_version*>(r)); }},
    {"material_library_A", [](intptr_t, void* r) { return browse_materials_A(static_cast<ac_api_library_A*>(r)); }},
    {"material_library_W",
     [](intptr_t, void* r) {
       auto* w = static_cast<ac_api_library_W*>(r);
       // The browser gets this record's own buffers, so they are terminated in place before it
       // reads them.
       w->material[1023] = w->library[255] = 0;
       return browse_materials(w->parent, w->material, w->library);
     }},
    {"set_layer_material_A",
     [](intptr_t, void* r) { return set_layer_material_A(static_cast<ac_api_layer_material_A*>(r)); }},
    {"set_layer_material_W",
     [](intptr_t, void* r) { return set_layer_material_W(static_cast<ac_api_layer_material_W*>(r)); }},
    {"get_layer_material_A",
     [](intptr_t, void* r) { return get_layer_material_A(static_cast<ac_api_layer_material_A*>(r)); }},
    {"get_layer_material_W",
     [](intptr_t, void* r) { return get_layer_material_W(static_cast<ac_api_layer_material_W*>(r)); }},
    {"get_object_xdata_A",
     [](intptr_t ops, void* r) {
       // The xdata operations are the ones that use the first argument: it carries the address of
       // the caller's list functions.
       return get_object_xdata_A(reinterpret_cast<const ac_rb_ops*>(ops), static_cast<ac_api_object_xdata_A*>(r));
     }},
    {"get_object_xdata_W",
     [](intptr_t ops, void* r) {
       return get_object_xdata_W(reinterpret_cast<const ac_rb_ops*>(ops), static_cast<ac_api_object_xdata_W*>(r));
     }},
    {"raytrace", [](intptr_t, void* r) { return raytrace(r); }},
    {"get_spherical_panorama_defaults",
     [](intptr_t, void* r) { return spherical_panorama_defaults(static_cast<ac_spherical_panorama_record*>(r)); }},
    {"get_spherical_panorama_settings", [](intptr_t, void* r) { return spherical_panorama_settings(r); }},
};

}  // namespace

// Units are settled before the name is looked at, so this happens even for a null or unknown name,
// both of which answer -1. Otherwise the operation's own result is returned.
int ovacad_api_dispatch(intptr_t first, const char* name, void* second) {
  ac_ensure_units(get_current_document());
  if (!name) return -1;
  for (const NamedOperation& op : kOperations) {
    if (std::strcmp(op.name, name) != 0) continue;
    // Entered only once a name has matched, and left on the single path out, so the two calls stay
    // paired.
    enter_ov();
    const int result = op.run(first, second);
    leave_ov();
    return result;
  }
  return -1;
}

// Units of -1 keep the document's units and ignore the scale; the call then just stores the
// document. The test for -1 comes first, so that value never reaches the units table.
int ovacad_api_set_scale(int32_t units, double scale) {
  // A kind outside the units table would index past it: refused, nothing stored.
  if (units != -1 && ov4::unit_metres(units) == 0) return 0;
  enter_ov();
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (units != -1) ac_set_document_units(doc, units, scale);
  // Stored after the units are set, so that the new values are included. Without a document
  // nothing is stored, yet the answer is 1.
  if (doc) ac_store_doc(doc);
  leave_ov();
  return 1;
}
