// Panoramas in the drawing: the record's release and settings, the panorama entity (its class,
// filing, drawing, grips and transform), the copies between record and entity, the operations
// that make, list and load panoramas, and the insert form that hosts without the class read.
#include "ov4acad/panorama.h"

#include "acdbads.h"
#include "aced.h"
#include "acgi.h"
#include "host_parts.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/xdata.h"

#include <algorithm>
#include <cstring>

// ---- Records ---------------------------------------------------------------------------------

int ac_free_pan_record(ac_pan* record) {
  // Null counts as released, which lets callers pass on a failed read unchecked. The record's own
  // next pointer is not followed; ac_free_pan_list does that.
  if (!record) return 1;
  for (ac_pan_node* node = record->nodes; node;) {
    // The successor is read before the node is freed, as it lives inside that node.
    ac_pan_node* next = node->next;
    ov_free(node);
    node = next;
  }
  for (ac_pan_link* link = record->links; link;) {
    ac_pan_link* next = link->next;
    ov_free(link);
    link = next;
  }
  ov_free(record);
  return 1;
}

// Releases a whole chain such as ov_get_all_panoramas returns; null is an empty chain.
int ac_free_pan_list(ac_pan* first) {
  while (first) {
    ac_pan* next = first->next;
    ac_free_pan_record(first);
    first = next;
  }
  return 1;
}

// Compares addresses, not contents. A null node, or one not among the first count entries, gives
// -1, the mark for a link end without a node.
int ac_node_index(const ac_pan_node* node, ac_pan_node* const* nodes, int count) {
  if (node)
    for (int i = 0; i < count; ++i)
      if (nodes[i] == node) return i;
  return -1;
}

// Sets just these fields. The doc_ fields of the settings keep whatever they held.
int ac_init_panorama_settings(ac_pan_settings* settings) {
  settings->width = 2000;
  settings->height = 500;
  settings->raytrace_flags = 2048;
  settings->quality = 3;
  settings->render_value = 0.9f;
  settings->jitter = 0.1f;
  settings->first_bounces = 3;
  settings->second_bounces = 3;
  settings->render_value2 = 0.85f;
  return 1;
}

namespace {

// Copies up to the smaller of limit and N - 1 characters and clears the rest, so the result is
// terminated and a field filed whole carries no stray memory. With N = 256 and a limit of 64, a
// text of 100 characters keeps 64 and the other 192 places become zero. A null source gives an
// empty text.
template <size_t N>
void copy_text(WCHAR (&dst)[N], const WCHAR* src, size_t limit = N - 1) {
  size_t n = 0;
  if (src)
    while (n < limit && n < N - 1 && src[n]) dst[n] = src[n], ++n;
  std::fill(dst + n, dst + N, WCHAR(0));
}

// The record's nodes in list order (at most max), for turning link ends into indices.
int node_array(const ac_pan* record, ac_pan_node** nodes, int max) {
  // The array borrows the nodes; the record still owns them. A position in it is the index used
  // for link ends.
  int n = 0;
  for (ac_pan_node* node = record->nodes; node && n < max; node = node->next) nodes[n++] = node;
  return n;
}

// Appends to the record's lists in order.
struct RecordBuilder {
  ac_pan* record;
  ac_pan_node** node_tail;
  ac_pan_link** link_tail;
  // Each tail points at the pointer to fill next, so appending needs no walk. The record must come
  // with empty lists, since the first append overwrites the head. List order matters, because link
  // ends are filed as positions in it.
  explicit RecordBuilder(ac_pan* r) : record(r), node_tail(&r->nodes), link_tail(&r->links) {}
  ac_pan_node* node() {
    // Zeroed memory gives the new node a null next, so the list is properly ended after every step
    // and a half-built record can go straight to ac_free_pan_record.
    auto* n = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
    if (!n) return nullptr;
    *node_tail = n;
    node_tail = &n->next;
    ++record->node_count;
    return n;
  }
  // Works as node() does. Both ends stay null until the caller sets them.
  ac_pan_link* link() {
    auto* l = static_cast<ac_pan_link*>(ov_calloc(1, sizeof(ac_pan_link)));
    if (!l) return nullptr;
    *link_tail = l;
    link_tail = &l->next;
    ++record->link_count;
    return l;
  }
};

// ---- Filing ----------------------------------------------------------------------------------

constexpr int kNodeImage = 440;
constexpr int kLinkImage = 304;
// In 16-bit characters these are 256 for the name and 260 for the path, which is why dwgInFields
// terminates them at 255 and 259.
constexpr int kNameBytes = 512;
constexpr int kPathBytes = 520;

void put(uint8_t* at, const void* value, size_t size) { std::memcpy(at, value, size); }

// Lays a node out at fixed byte offsets, independent of how the compiler arranges the struct. The
// name takes bytes 4 to 131, the position 136 to 159, and the three angles end at 183. Clearing
// first makes the gaps and the remainder zero. node_from_image must use the same offsets, and
// drawings already saved rely on them.
void node_image(const OvPan::Node& node, uint8_t (&image)[kNodeImage]) {
  std::memset(image, 0, sizeof image);
  put(image + 4, node.name, 128);
  put(image + 136, node.position, 24);
  put(image + 160, &node.heading, 8);
  put(image + 168, &node.hfov, 8);
  put(image + 176, &node.vfov, 8);
}

void node_from_image(const uint8_t (&image)[kNodeImage], OvPan::Node& node) {
  // Reset first, so whatever the image does not carry takes its default instead of a previous
  // value.
  node = OvPan::Node{};
  std::memcpy(node.name, image + 4, 128);
  std::memcpy(node.position, image + 136, 24);
  std::memcpy(&node.heading, image + 160, 8);
  std::memcpy(&node.hfov, image + 168, 8);
  std::memcpy(&node.vfov, image + 176, 8);
}

// The ends go out as node indices, not pointers, so the image means something only together with
// the node order written before it. Bytes 12 to 15 are a gap that keeps the hotspot at 16.
void link_image(const OvPan::Link& link, uint8_t (&image)[kLinkImage]) {
  std::memset(image, 0, sizeof image);
  put(image + 4, &link.first, 4);
  put(image + 8, &link.second, 4);
  put(image + 16, link.hotspot, 24);
  put(image + 40, &link.width_factor, 4);
  put(image + 44, &link.height_factor, 4);
}

void link_from_image(const uint8_t (&image)[kLinkImage], OvPan::Link& link) {
  link = OvPan::Link{};
  std::memcpy(&link.first, image + 4, 4);
  std::memcpy(&link.second, image + 8, 4);
  std::memcpy(link.hotspot, image + 16, 24);
  std::memcpy(&link.width_factor, image + 40, 4);
  std::memcpy(&link.height_factor, image + 44, 4);
}

// The factory AutoCAD calls when it needs an empty OvPan, for example before dwgInFields fills one
// from a drawing.
AcRxObject* make_panorama() { return new OvPan(); }
// The class record this module made: only that one is taken away when the module unloads.
AcRxClass* g_registered = nullptr;

AcGePoint3d point(const double* p) { return AcGePoint3d(p[0], p[1], p[2]); }

}  // namespace

// ---- The entity ------------------------------------------------------------------------------

AcRxClass*& OvPan::gpDesc() {
  // Returned by reference, so desc and rxInit fill the same slot.
  static AcRxClass* p = nullptr;
  return p;
}
// Looked up by name once, then kept.
AcRxClass* OvPan::desc() {
  // A failed lookup leaves the slot null and is tried again at the next call.
  if (!gpDesc()) gpDesc() = static_cast<AcRxClass*>(acrxClassDictionary()->at(u"OvPan"));
  return gpDesc();
}
AcRxClass* OvPan::isA() const { return desc(); }

void OvPan::rxInit() {
  AcRxObject* registered = acrxClassDictionary()->at(u"OvPan");
  // A class already known to gpDesc is kept, so calling this again does nothing. A different class
  // under the same name stops the host instead of being shared.
  if (registered && registered == gpDesc()) return;
  if (registered) acrx_abort(u"Class mismatch");
  // The DXF name given here is the one ov_get_all_panoramas selects by, so the two must stay
  // alike.
  gpDesc() = newAcRxClass(u"OvPan", u"AcDbEntity", 29, 6, 127, &make_panorama, u"OV3_PANORAMA", u"Orvista");
  g_registered = gpDesc();
}

void ov_init_panorama_object() { OvPan::rxInit(); }

void ov_remove_panorama_object() {
  // The pointer is cleared after the deletion, so a second call finds nothing to do.
  if (!g_registered) return;
  deleteAcRxClass(g_registered);
  g_registered = nullptr;
}

// Gives a new panorama usable settings; dwgInFields and ac_make_panorama_entity overwrite them
// with the stored ones.
OvPan::OvPan() { ac_init_panorama_settings(&settings); }

bool OvPan::subWorldDraw(AcGiWorldDraw* wd) {
  assertReadEnabled();
  const double scale = ov4::host_parts().drawing_scale ? ov4::host_parts().drawing_scale() : 1.0;
  // The node circle's radius is 0.25 divided by the drawing scale, so a scale of 0.001 gives 250
  // drawing units. A missing or non-positive scale counts as 1, which also avoids dividing by
  // zero.
  const double r = 0.25 / (scale > 0 ? scale : 1.0);
  const AcGeVector3d normal(0, 0, 1);
  AcGiWorldGeometry& g = wd->geometry();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const int n = std::clamp(node_count, 0, kPanMaxNodes);
  const int m = std::clamp(link_count, 0, kPanMaxLinks);
  for (int i = 0; i < n; ++i) {
    // Nodes take markers 0 to n - 1, then each link takes two: n + 2j for its line and n + 2j + 1
    // for its hotspot. With 2 nodes and 1 link, the line is 2 and the hotspot 3.
    traits.setSelectionMarker(i);
    g.circle(point(nodes[i].position), r, normal);
  }
  for (int j = 0; j < m; ++j) {
    const Link& link = links[j];
    traits.setSelectionMarker(n + 2 * j);
    // A link whose end is not a node of the panorama has no line to draw.
    if (link.first >= 0 && link.first < n && link.second >= 0 && link.second < n) {
      // The line runs from the first node through the hotspot to the second, so it bends wherever
      // the hotspot lies off the straight path.
      const AcGePoint3d line[3] = {point(nodes[link.first].position), point(link.hotspot),
                                   point(nodes[link.second].position)};
      g.polyline(3, line, &normal);
    }
    // The hotspot is drawn even if the link has no line, so it can still be seen and picked.
    traits.setSelectionMarker(n + 2 * j + 1);
    g.circle(point(link.hotspot), r / 2, normal);
  }
  // True tells AutoCAD that the drawing is complete and no separate pass per viewport is needed.
  return true;
}

void OvPan::saveAs(AcGiWorldDraw*, AcDb::SaveType) {}

Acad::ErrorStatus OvPan::audit(AcDbAuditInfo*) { return Acad::eOk; }

// The base class data comes first, then the fixed fields, the two counts and the images. The
// stream has no keys, so dwgInFields has to read exactly this sequence with the same sizes.
Acad::ErrorStatus OvPan::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt32(version);
  filer->writeInt32(value_4002);
  filer->writeInt32(kind);
  filer->writeBytes(name, kNameBytes);
  filer->writeBytes(output_path, kPathBytes);
  // The settings go out as raw memory, which makes the layout of that struct part of the drawing
  // format.
  filer->writeBytes(&settings, sizeof settings);
  filer->writeInt32(next_node_number);
  // The clamped counts are written, so they match the number of images that follow and stay within
  // what the reader accepts.
  const int n = std::clamp(node_count, 0, kPanMaxNodes);
  const int m = std::clamp(link_count, 0, kPanMaxLinks);
  filer->writeInt32(n);
  filer->writeInt32(m);
  for (int i = 0; i < n; ++i) {
    uint8_t image[kNodeImage];
    node_image(nodes[i], image);
    filer->writeBytes(image, kNodeImage);
  }
  for (int j = 0; j < m; ++j) {
    uint8_t image[kLinkImage];
    link_image(links[j], image);
    filer->writeBytes(image, kLinkImage);
  }
  // Single writes are not checked; the filer keeps the first error and reports it here.
  return filer->filerStatus();
}

Acad::ErrorStatus OvPan::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
  Acad::ErrorStatus es = Acad::eOk;
  // Stores the status and tells whether it is good, so the chained reads below stop at the first
  // failure and es holds its cause.
  auto ok = [&](Acad::ErrorStatus s) { return (es = s) == Acad::eOk; };
  int32_t n = 0, m = 0;
  if (!ok(filer->readInt32(&version)) || !ok(filer->readInt32(&value_4002)) || !ok(filer->readInt32(&kind)) ||
      !ok(filer->readBytes(name, kNameBytes)) || !ok(filer->readBytes(output_path, kPathBytes)) ||
      !ok(filer->readBytes(&settings, sizeof settings)) || !ok(filer->readInt32(&next_node_number)) ||
      !ok(filer->readInt32(&n)) || !ok(filer->readInt32(&m)))
    return es;
  // The text came in as raw bytes, so its end is enforced here before anything reads it as a
  // string.
  name[255] = 0;
  output_path[259] = 0;
  // The counts stay zero until every image has been read. A failure on the way therefore leaves an
  // entity without nodes or links, not one that claims slots it never filled.
  node_count = link_count = 0;
  // An entity holds 32 nodes and 256 links: larger counts are damaged data.
  if (n < 0 || n > kPanMaxNodes || m < 0 || m > kPanMaxLinks) return Acad::eDwgObjectImproperlyRead;
  for (int i = 0; i < n; ++i) {
    uint8_t image[kNodeImage];
    if (!ok(filer->readBytes(image, kNodeImage))) return es;
    node_from_image(image, nodes[i]);
  }
  for (int j = 0; j < m; ++j) {
    uint8_t image[kLinkImage];
    if (!ok(filer->readBytes(image, kLinkImage))) return es;
    link_from_image(image, links[j]);
  }
  // Reached only after all images are in, so now the counts may vouch for the arrays.
  node_count = n;
  link_count = m;
  return Acad::eOk;
}

Acad::ErrorStatus OvPan::dxfInFields(AcDbDxfFiler* filer) { return AcDbEntity::dxfInFields(filer); }
Acad::ErrorStatus OvPan::dxfOutFields(AcDbDxfFiler* filer) const { return AcDbEntity::dxfOutFields(filer); }

void OvPan::subList() const { AcDbEntity::subList(); }

Acad::ErrorStatus OvPan::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  // Converts a stored triple to a point and back. As a point, not a vector, it takes the matrix's
  // translation as well as its rotation and scale.
  auto move = [&](double* p) {
    const AcGePoint3d q = xform * point(p);
    p[0] = q.x, p[1] = q.y, p[2] = q.z;
  };
  for (int i = 0; i < std::clamp(node_count, 0, kPanMaxNodes); ++i) move(nodes[i].position);
  for (int j = 0; j < std::clamp(link_count, 0, kPanMaxLinks); ++j) move(links[j].hotspot);
  return Acad::eOk;
}

// Grips are listed nodes first, then hotspots. subMoveGripPointsAt decodes its indices by this
// order, so the two must change together.
Acad::ErrorStatus OvPan::subGetGripPoints(AcGePoint3dArray& grips, AcDbIntArray&, AcDbIntArray&) const {
  assertReadEnabled();
  for (int i = 0; i < std::clamp(node_count, 0, kPanMaxNodes); ++i) grips.push_back(point(nodes[i].position));
  for (int j = 0; j < std::clamp(link_count, 0, kPanMaxLinks); ++j) grips.push_back(point(links[j].hotspot));
  return Acad::eOk;
}

Acad::ErrorStatus OvPan::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const int n = std::clamp(node_count, 0, kPanMaxNodes);
  const int m = std::clamp(link_count, 0, kPanMaxLinks);
  for (int i : indices) {
    // Undoes the grip order: with 3 nodes, index 1 is node 1 and index 4 is the hotspot of link 1.
    // An index beyond both ranges gives null and is skipped.
    double* p = i >= 0 && i < n ? nodes[i].position : i >= n && i - n < m ? links[i - n].hotspot : nullptr;
    if (!p) continue;
    p[0] += offset.x, p[1] += offset.y, p[2] += offset.z;
  }
  return Acad::eOk;
}

// ---- Record and entity -----------------------------------------------------------------------

OvPan* ac_make_panorama_entity(const ac_pan* record) {
  // The result is a new entity that is not yet in the drawing, and the record is only read. Nodes
  // and links beyond the entity's capacity are left out.
  if (!record) return nullptr;
  auto* e = new OvPan();
  e->settings = record->settings;
  copy_text(e->name, record->name);
  copy_text(e->output_path, record->output_path, 255);
  e->value_4002 = record->value_4002;
  e->kind = record->kind;
  e->next_node_number = record->next_node_number;
  // Remembers which record node went into which slot, so that the links below can turn their
  // pointers into slot numbers.
  ac_pan_node* taken[kPanMaxNodes];
  const int n = node_array(record, taken, kPanMaxNodes);
  for (int i = 0; i < n; ++i) {
    OvPan::Node& slot = e->nodes[i];
    copy_text(slot.name, taken[i]->name, 64);
    std::memcpy(slot.position, taken[i]->position, sizeof slot.position);
    slot.heading = taken[i]->heading;
    slot.hfov = taken[i]->hfov;
    slot.vfov = taken[i]->vfov;
  }
  e->node_count = n;
  int m = 0;
  for (const ac_pan_link* link = record->links; link && m < kPanMaxLinks; link = link->next, ++m) {
    OvPan::Link& slot = e->links[m];
    // An end that is null, or whose node did not fit, becomes -1; subWorldDraw then draws that
    // link without a line.
    slot.first = ac_node_index(link->first, taken, n);
    slot.second = ac_node_index(link->second, taken, n);
    std::memcpy(slot.hotspot, link->hotspot, sizeof slot.hotspot);
    slot.width_factor = link->width_factor;
    slot.height_factor = link->height_factor;
  }
  e->link_count = m;
  return e;
}

// The counterpart of ac_make_panorama_entity. The caller owns the record and releases it with
// ac_free_pan_record. The drawing entity is not named in it here, because an open object is read;
// callers fill that in afterwards.
ac_pan* ac_read_panorama_entity(const OvPan* e) {
  auto* record = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  if (!record) return nullptr;
  record->settings = e->settings;
  copy_text(record->name, e->name);
  copy_text(record->output_path, e->output_path);
  record->value_4002 = e->value_4002;
  record->kind = e->kind;
  record->next_node_number = e->next_node_number;
  RecordBuilder b(record);
  ac_pan_node* made[kPanMaxNodes] = {};
  const int n = std::clamp(e->node_count, 0, kPanMaxNodes);
  for (int i = 0; i < n; ++i) {
    ac_pan_node* node = made[i] = b.node();
    // Whatever was built so far already hangs on the record, so releasing the record is the whole
    // cleanup.
    if (!node) return ac_free_pan_record(record), nullptr;
    copy_text(node->name, e->nodes[i].name, 64);
    std::memcpy(node->position, e->nodes[i].position, sizeof node->position);
    node->heading = e->nodes[i].heading;
    node->hfov = e->nodes[i].hfov;
    node->vfov = e->nodes[i].vfov;
  }
  for (int j = 0; j < std::clamp(e->link_count, 0, kPanMaxLinks); ++j) {
    ac_pan_link* link = b.link();
    if (!link) return ac_free_pan_record(record), nullptr;
    const OvPan::Link& slot = e->links[j];
    // Slot numbers become pointers to the new nodes, which is why all nodes are made before the
    // first link. A number outside the node range becomes a null end.
    link->first = slot.first >= 0 && slot.first < n ? made[slot.first] : nullptr;
    link->second = slot.second >= 0 && slot.second < n ? made[slot.second] : nullptr;
    std::memcpy(link->hotspot, slot.hotspot, sizeof link->hotspot);
    link->width_factor = slot.width_factor;
    link->height_factor = slot.height_factor;
  }
  return record;
}

// ---- The layer -------------------------------------------------------------------------------

int ac_ensure_panorama_layer(void) {
  // The answer is 1 only if the layer was made by this call. An existing layer and a failed
  // attempt both give 0.
  ads_name en;
  if (acdbTblObjName(u"LAYER", u"OV3_PAN", en) == RTNORM) return 0;
  resbuf* layer = acutBuildList(RTDXF0, u"LAYER", 2, u"OV3_PAN", 70, 0, 62, 7, 6, u"CONTINUOUS", RTNONE);
  const int made = acdbEntMake(layer) == RTNORM ? 1 : 0;
  acutRelRb(layer);
  return made;
}

int ac_unlock_panorama_layer(void) {
  if (ac_layer_is_locked(u"OV3_PAN")) ac_set_layer_locked(u"OV3_PAN", 0);
  return 1;
}

// ---- Making, listing and loading -------------------------------------------------------------

namespace {

// Puts a new entity on the layer "OV3_PAN" in model space and names it in the record. Without an
// entity nothing is appended and the record names none (a caller erasing the named entity would
// otherwise erase whatever the drawing made last).
int write_panorama(ac_pan* record) {
  // The entity is built before the old name is cleared and before the drawing is touched, so a
  // failure here changes no drawing data.
  OvPan* e = ac_make_panorama_entity(record);
  ads_name_clear(record->entity);
  if (!e) return 0;
  // A layer just made is not locked; an existing one may be, and a locked layer would refuse
  // changes to the entity.
  if (!ac_ensure_panorama_layer()) ac_unlock_panorama_layer();
  if (!ac_append_to_model_space(e)) return 0;
  // The entity appended a moment ago is the last one in the drawing, so nothing may be added
  // between the two calls.
  ads_name last;
  if (acdbEntLast(last) != RTNORM) return 0;
  // If it cannot be opened, the entity keeps the layer it was given on appending and the call
  // still succeeds.
  if (AcDbEntity* ent = ac_open_entity(last, true)) {
    ent->setLayer(u"OV3_PAN");
    ent->close();
  }
  ads_name_set(last, record->entity);
  return 1;
}

}  // namespace

int ov_panorama(ac_pan* record) { return record ? write_panorama(record) : 0; }
int ov_panorama2(ac_pan* record) { return record ? write_panorama(record) : 0; }

// Asks for a point and hands it to the caller without placing a node there. The new entity has
// default settings and no nodes, and ov_get_all_panoramas erases such panoramas, so a node has to
// be added before the next listing. Cancelling the prompt returns 0 and makes nothing.
int ov_new_panorama(const WCHAR* name, double* point_out, int) {
  ads_point p;
  if (acedGetPoint(nullptr, u"Node point: ", p) != RTNORM) return 0;
  if (point_out) point_out[0] = p[0], point_out[1] = p[1], point_out[2] = p[2];
  auto* e = new OvPan();
  copy_text(e->name, name);
  return ac_append_to_model_space(e);
}

// Builds a list the caller releases with ac_free_pan_list. It also changes the drawing: a panorama
// without nodes is erased on the way. No match gives null.
ac_pan* ov_get_all_panoramas(void) {
  resbuf* filter = acutBuildList(RTDXF0, u"OV3_PANORAMA", RTNONE);
  ads_name ss;
  // The _X mode searches the whole drawing by the filter, without asking the user and regardless
  // of what is visible.
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) return nullptr;
  int32_t count = 0;
  acedSSLength(ss, &count);
  ac_pan* head = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    ads_name en;
    if (acedSSName(ss, i, en) != RTNORM) continue;
    AcDbObjectId id;
    OvPan* e = nullptr;
    if (acdbGetObjectId(id, en) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
    ac_pan* record = ac_read_panorama_entity(e);
    // Closed before any erasing below, since an entity still open for reading could not be opened
    // for that.
    e->close();
    if (!record) continue;
    // Lets the holder of the record find its entity again, as panoramas_to_inserts does to erase
    // it.
    ads_name_set(en, record->entity);
    if (record->node_count > 0) {
      // Put in front, so the list runs opposite to the selection order.
      record->next = head;
      head = record;
    } else {
      ac_free_pan_record(record);
      acdbEntDel(en);
    }
  }
  // AutoCAD allows only a limited number of selection sets at a time, so each one is given back.
  acedSSFree(ss);
  return head;
}

// A null id, or an object that does not open as an OvPan, gives null. The caller owns the record.
ac_pan* ac_load_panorama(const AcDbObjectId* id) {
  OvPan* e = nullptr;
  if (!id || acdbOpenObject(e, *id, AcDb::kForRead) != Acad::eOk) return nullptr;
  ac_pan* record = ac_read_panorama_entity(e);
  e->close();
  if (record) acdbGetAdsName(record->entity, *id);
  return record;
}

// ---- The insert form -------------------------------------------------------------------------

namespace {

constexpr WCHAR kBlock[] = u"OV3_PANORAMA";
// The raytrace flags have no key of the insert form's table: they travel under this free one.
constexpr int kRaytraceFlagsKey = 4024;
// A 1004 chunk holds at most 127 bytes: a node name keeps 63 characters in this form.
constexpr int kInsertNameUnits = 63;

// Group 1070 holds a 16-bit integer, so the value must lie between -32768 and 32767. The raytrace
// flags use the 32-bit group 1071 instead.
resbuf* integer(int v) { return acutBuildList(1070, short(v), RTNONE); }
resbuf* real(double v) { return acutBuildList(1040, v, RTNONE); }

// The order name, position, heading, hfov, vfov is what ac_read_panorama_insert steps through; the
// items carry no keys of their own.
resbuf* node_items(const ac_pan_node* node) {
  int units = 0;
  while (units < kInsertNameUnits && node->name[units]) ++units;
  // The length is in bytes without a terminator: 63 characters make 126, within the 127 allowed.
  ads_binary chunk{short(2 * units), reinterpret_cast<char*>(const_cast<WCHAR*>(node->name))};
  return acutBuildList(1004, &chunk, 1010, node->position, 1040, node->heading, 1040, node->hfov, 1040, node->vfov,
                       RTNONE);
}

// The ends are filed as positions in the node array, with -1 for none, so the array must be in the
// order in which the node groups are keyed.
resbuf* link_items(const ac_pan_link* link, ac_pan_node* const* nodes, int count) {
  return acutBuildList(1070, short(ac_node_index(link->first, nodes, count)), 1070,
                       short(ac_node_index(link->second, nodes, count)), 1010, link->hotspot, 1040,
                       double(link->width_factor), 1040, double(link->height_factor), RTNONE);
}

// The items of the keyed group (after its key), up to its end.
const resbuf* group_items(int key, resbuf* data) {
  // The search returns the item in front of the group. From there one step reaches the opening
  // brace, two the key and three the first item. A missing group gives null.
  resbuf* before = ac_xd_find_group(key, data);
  if (!before || !before->rbnext || !before->rbnext->rbnext) return nullptr;
  return before->rbnext->rbnext->rbnext;
}

// A closing brace, the next application's name or the end of the list ends the items. Readers test
// this before looking at a value.
bool is_end(const resbuf* r) { return !r || r->restype == 1002 || r->restype == 1001; }

int block_exists() {
  ads_name en;
  return acdbTblObjName(u"BLOCK", kBlock, en) == RTNORM;
}

}  // namespace

// Files the whole record as extended data on a block reference and leaves the record as it is.
// Returns 1 only when the insert was made, which panoramas_to_inserts relies on before erasing the
// entity.
int ac_write_panorama_insert(const ac_pan* record) {
  if (!record) return 0;
  if (!block_exists()) {
    const double origin[3] = {0, 0, 0};
    // The block is empty and serves only as something to insert. A definition takes two calls,
    // BLOCK and then ENDBLK, and the second is made only if the first went well.
    resbuf* block = acutBuildList(RTDXF0, u"BLOCK", 2, kBlock, 3, kBlock, 10, origin, 70, 0, RTNONE);
    resbuf* end = acutBuildList(RTDXF0, u"ENDBLK", RTNONE);
    const bool made = acdbEntMake(block) == RTNORM && acdbEntMake(end) == RTNORM;
    acutRelRb(block);
    acutRelRb(end);
    if (!made) return 0;
  }
  const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  // The insert sits at the origin; the real positions are in the node and link groups, not in the
  // insertion point.
  resbuf* chain = acutBuildList(RTDXF0, u"INSERT", 2, kBlock, 8, u"0", 10, origin, 210, up, RTNONE);
  if (!chain) return 0;
  const ac_pan_settings& s = record->settings;
  ac_xd_set_string(4000, chain, record->output_path);
  ac_xd_set(4001, chain, integer(record->value_4001));
  ac_xd_set(4002, chain, integer(record->value_4002));
  ac_xd_set(4003, chain, integer(record->next_node_number));
  ac_xd_set(4004, chain, integer(record->node_count));
  ac_xd_set(4005, chain, integer(record->link_count));
  ac_xd_set_string(4006, chain, record->name);
  ac_xd_set(4007, chain, integer(record->kind));
  ac_xd_set(4010, chain, integer(s.width));
  ac_xd_set(4011, chain, integer(s.height));
  ac_xd_set(4012, chain, integer(s.quality));
  ac_xd_set(4013, chain, real(s.render_value));
  ac_xd_set(4014, chain, real(s.jitter));
  ac_xd_set(4015, chain, integer(s.first_bounces));
  ac_xd_set(4016, chain, integer(s.second_bounces));
  ac_xd_set(4017, chain, real(s.render_value2));
  ac_xd_set(4020, chain, real(s.doc_1060));
  ac_xd_set(4021, chain, real(s.doc_1061));
  ac_xd_set(4022, chain, integer(s.doc_1070));
  ac_xd_set(4023, chain, real(s.doc_1062));
  ac_xd_set(kRaytraceFlagsKey, chain, acutBuildList(1071, s.raytrace_flags, RTNONE));
  // Indices of the nodes in list order; a record may hold more than the keys' counts say.
  int count = 0;
  for (const ac_pan_node* n = record->nodes; n; n = n->next) ++count;
  // Room for at least one pointer is requested, so that a null result means lack of memory and not
  // a record without nodes.
  auto** nodes = static_cast<ac_pan_node**>(ov_calloc(size_t(count ? count : 1), sizeof(ac_pan_node*)));
  if (!nodes) return acutRelRb(chain), 0;
  int i = 0;
  for (ac_pan_node* n = record->nodes; n; n = n->next, ++i) {
    nodes[i] = n;
    // Nodes are keyed from 4100 and links from 4200 by position, so the third node is found under
    // 4102.
    ac_xd_set_group(4100 + i, chain, node_items(n));
  }
  int j = 0;
  for (const ac_pan_link* l = record->links; l; l = l->next, ++j) ac_xd_set_group(4200 + j, chain, link_items(l, nodes, count));
  ov_free(nodes);
  const int made = acdbEntMake(chain) == RTNORM ? 1 : 0;
  acutRelRb(chain);
  return made;
}

// Missing keys take defaults, so a record comes back even from data that holds no panorama; only
// lack of memory gives null. Callers have to check for extended data first, and they own the
// result.
ac_pan* ac_read_panorama_insert(resbuf* data) {
  auto* record = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  if (!record) return nullptr;
  ac_pan_settings& s = record->settings;
  // Kept apart from the record's own counts, which the builder raises with each item really found.
  int node_count = 0, link_count = 0;
  ac_xd_get_wstring(4000, data, record->output_path, u"", 256);
  ac_xd_get_int(4001, data, &record->value_4001, 0);
  ac_xd_get_int(4002, data, &record->value_4002, 0);
  ac_xd_get_int(4003, data, &record->next_node_number, 0);
  ac_xd_get_int(4004, data, &node_count, 0);
  ac_xd_get_int(4005, data, &link_count, 0);
  ac_xd_get_wstring(4006, data, record->name, u"", 256);
  if (!record->name[0]) {
    // The output file's name without folder and extension.
    const WCHAR* path = record->output_path;
    // From "C:\out\hall.v2.pan" the base is "hall.v2.pan". Only the last dot after the folder part
    // ends the name, which gives "hall.v2"; without a dot the whole base is kept.
    const WCHAR* base = path;
    for (const WCHAR* c = path; *c; ++c)
      if (*c == u'\\' || *c == u'/' || *c == u':') base = c + 1;
    const WCHAR* dot = nullptr;
    for (const WCHAR* c = base; *c; ++c)
      if (*c == u'.') dot = c;
    size_t len = 0;
    while (base[len]) ++len;
    copy_text(record->name, base, dot ? size_t(dot - base) : len);
  }
  ac_xd_get_int(4007, data, &record->kind, 1);
  ac_xd_get_int(4010, data, &s.width, 0);
  ac_xd_get_int(4011, data, &s.height, 0);
  ac_xd_get_int(4012, data, &s.quality, 3);
  ac_xd_get_float(4013, data, &s.render_value, 0);
  ac_xd_get_float(4014, data, &s.jitter, 0);
  ac_xd_get_int(4015, data, &s.first_bounces, 3);
  ac_xd_get_int(4016, data, &s.second_bounces, 3);
  ac_xd_get_float(4017, data, &s.render_value2, 0.8);
  const ov4::HostParts& parts = ov4::host_parts();
  // Settings missing from the insert fall back to the current document's values, or to 0 where the
  // host offers no way to read them.
  auto doc = [&](int key) { return parts.doc_real ? parts.doc_real(key, 0) : 0.0; };
  ac_xd_get_float(4020, data, &s.doc_1060, doc(1060));
  ac_xd_get_float(4021, data, &s.doc_1061, doc(1061));
  ac_xd_get_int(4022, data, &s.doc_1070, int(doc(1070)));
  ac_xd_get_float(4023, data, &s.doc_1062, doc(1062));
  ac_xd_get_long(kRaytraceFlagsKey, data, &s.raytrace_flags, 0);

  RecordBuilder b(record);
  ac_pan_node** made = nullptr;
  if (node_count > 0) {
    // Node groups are keyed 4100 on: no more than the keys up to the link groups.
    node_count = std::min(node_count, 100);
    // Zeroed, so a node whose group is missing keeps a null slot.
    made = static_cast<ac_pan_node**>(ov_calloc(size_t(node_count), sizeof(ac_pan_node*)));
    if (!made) return ac_free_pan_record(record), nullptr;
  }
  int found = 0;
  for (int i = 0; i < node_count; ++i) {
    // The slot number stays tied to the key. If 4101 is missing among three nodes, the record gets
    // two nodes, yet a link to index 2 still finds the third.
    const resbuf* item = group_items(4100 + i, data);
    if (!item) continue;
    ac_pan_node* node = b.node();
    if (!node) return ov_free(made), ac_free_pan_record(record), nullptr;
    made[i] = node;
    ++found;
    // The items are taken in order, each only if it has the expected type. One that is absent
    // leaves its field zero and the next test looks at the same item.
    if (!is_end(item) && item->restype == 1004) {
      // The length is held to 0 to 128 bytes and rounded down to whole 16-bit characters, so 127
      // becomes 126. No terminator is stored; the zeroed node provides it.
      const int bytes = std::clamp<int>(item->resval.rbinary.clen, 0, 128) & ~1;
      if (item->resval.rbinary.buf) std::memcpy(node->name, item->resval.rbinary.buf, size_t(bytes));
      item = item->rbnext;
    }
    if (!is_end(item) && item->restype == 1010) {
      std::memcpy(node->position, item->resval.rpoint, sizeof node->position);
      item = item->rbnext;
    }
    double* reals[3] = {&node->heading, &node->hfov, &node->vfov};
    for (double* r : reals) {
      // Stops at the first missing value, and the angles after it stay zero.
      if (is_end(item) || item->restype != 1040) break;
      *r = item->resval.rreal;
      item = item->rbnext;
    }
  }
  (void)found;
  // The same limit of 100 keys as for nodes. A negative count simply skips the loop.
  link_count = std::min(link_count, 100);
  for (int j = 0; j < link_count; ++j) {
    const resbuf* item = group_items(4200 + j, data);
    if (!item) continue;
    ac_pan_link* link = b.link();
    if (!link) return ov_free(made), ac_free_pan_record(record), nullptr;
    ac_pan_node** ends[2] = {&link->first, &link->second};
    for (ac_pan_node** end : ends) {
      if (is_end(item) || item->restype != 1070) break;
      // With no nodes, made is null, but the range test then fails for every index, so it is not
      // read.
      const int index = item->resval.rint;
      *end = index >= 0 && index < node_count ? made[index] : nullptr;
      item = item->rbnext;
    }
    if (!is_end(item) && item->restype == 1010) {
      std::memcpy(link->hotspot, item->resval.rpoint, sizeof link->hotspot);
      item = item->rbnext;
    }
    float* reals[2] = {&link->width_factor, &link->height_factor};
    for (float* r : reals) {
      if (is_end(item) || item->restype != 1040) break;
      *r = float(item->resval.rreal);
      item = item->rbnext;
    }
  }
  // Only the lookup array goes; the nodes belong to the record.
  ov_free(made);
  return record;
}

namespace ov4 {

// Turns each panorama into an insert, which a host without the class can keep. One whose insert
// fails stays as an entity, and the answer is 1 in any case.
int panoramas_to_inserts() {
  ac_pan* list = ov_get_all_panoramas();
  for (ac_pan* record = list; record; record = record->next)
    // The entity goes only once its insert exists.
    if (ac_write_panorama_insert(record)) acdbEntDel(record->entity);
  // Released after the loop, because the entity names needed for erasing live in the records.
  ac_free_pan_list(list);
  return 1;
}

// The way back from panoramas_to_inserts. The result tells whether such inserts were found, not
// whether all were converted.
int inserts_to_panoramas() {
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, kBlock, RTNONE);
  ads_name ss;
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) return 0;
  int32_t count = 0;
  acedSSLength(ss, &count);
  for (int32_t i = 0; i < count; ++i) {
    ads_name en;
    if (acedSSName(ss, i, en) != RTNORM) continue;
    resbuf* data = acdbEntGetX(en, RegappRb());
    bool has_data = false;
    // A -3 item marks the start of extended data. Without this check the reader would return a
    // record of mere defaults and an empty panorama would be made.
    for (const resbuf* r = data; r; r = r->rbnext) has_data |= r->restype == -3;
    ac_pan* record = has_data ? ac_read_panorama_insert(data) : nullptr;
    acutRelRb(data);
    // The insert goes once its entity exists, or when it carries no panorama.
    if (!has_data || (record && ov_panorama2(record))) acdbEntDel(en);
    // The record may be null here, which the release accepts.
    ac_free_pan_record(record);
  }
  acedSSFree(ss);
  return count > 0 ? 1 : 0;
}

}  // namespace ov4
