// Content objects: the file's information, the billboard or content mesh handed to the core, the
// previews and edit dialogs, and the record with the vendor's parameter block.
#include "ov3objects/rpc.h"

#include "core_entry.h"
#include "ov3/document.h"
#include "ov3/matrix.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/rpc_content.h"
#include "ov3/search_paths.h"
#include "ov3/sys.h"
#include "ov3/vdplane.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/toolkit.h"
#include "param_record.h"
#include "vectors.h"

#include <cstring>
#include <vector>

namespace {

// Metres in an inch. Content sizes and vertices are multiplied by it and then divided by the
// document's scale where model units are wanted: a width of 72 stays 72 at a scale of 0.0254 and
// becomes 1.8288 at a scale of 1.
constexpr double kInch = 0.0254;
// The content client takes the point a mesh is seen from in its own units.
constexpr double kRequestUnits = 48.685491723466406;
// The "STOP" line: "STOP" TAB LF NUL in UTF-16.
constexpr int kStopLineBytes = 14;
// Marks the parameter block that may follow the record's text. All four bytes are written and
// compared, the zero included, so the block's length starts four bytes after the tag does.
constexpr char kBlockTag[4] = {'G', 'O', 'O', '\0'};

// Copies at most capacity - 1 characters and the terminator.
void copy_text(WCHAR* out, int capacity, const WCHAR* in) {
  // A null text comes out empty and a long one is cut: a capacity of 512 keeps at most 511
  // characters. The capacity must be at least 1, as the terminator is written in any case.
  int n = 0;
  if (in)
    for (; n < capacity - 1 && in[n]; ++n) out[n] = in[n];
  out[n] = 0;
}

int text_length(const WCHAR* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// The older content dialog, the core's own or the host program's.
typedef int (*EditRpcFn)(HWND parent, _OV3_DOCUMENT* document, WCHAR* path, double* width, double* height,
                         int nameOnly);

// Name, value kind and, for the text, its capacity in characters. ParamTable pairs these with the
// fields by position, so a key added or moved here needs the same change there.
constexpr ov3_param_key kRpcKeys[] = {
    {u"FileName", 20, 512}, {u"Location", 12, 0}, {u"Frame", 1, 0},   {u"FrameOffset", 1, 0}, {u"FrameRate", 10, 0},
    {u"Offset", 12, 0},     {u"Width", 10, 0},    {u"Height", 10, 0}, {u"UpVector", 12, 0},   {u"AcrossVector", 12, 0}};
constexpr int kRpcKeyCount = sizeof(kRpcKeys) / sizeof(kRpcKeys[0]);

}  // namespace

// The plane belongs to this object and holds size, origin, offset and axes for billboards and
// content meshes alike. A width or height of 0 means "not set yet", which Init replaces with the
// content's own size.
COv3Rpc::COv3Rpc(COv3Doc* doc) : COv3Entity(doc), billboard_(new COv3ViewDependentPlane(doc)) {
  billboard_->SetWidth(0.0);
  billboard_->SetHeight(0.0);
}

COv3Rpc::~COv3Rpc() {
  ReleasePreviewMesh();
  ov_free(parameters_);
  delete billboard_;
}

const char* COv3Rpc::IdString() { return "* RPC *"; }

// ---- Plain values -------------------------------------------------------------------------------------
int COv3Rpc::Location(double out[3]) {
  ov3_copy3(out, location_);
  return 1;
}
// Init works the plane's origin out from this point, so a new location shows in Origin only after
// the next Init.
int COv3Rpc::SetLocation(const double p[3]) {
  ov3_copy3(location_, p);
  return 1;
}
const WCHAR* COv3Rpc::FileName() { return file_name_; }
// Only the text changes here. The version, the size and the object's name go on describing the
// earlier file until Init reads the new one.
int COv3Rpc::SetFileName(const WCHAR* name) {
  copy_text(file_name_, 512, name);
  return 1;
}
const WCHAR* COv3Rpc::ObjectName() { return object_name_; }
int COv3Rpc::SetObjectName(const WCHAR* name) {
  copy_text(object_name_, 256, name);
  return 1;
}
int COv3Rpc::FileVersion() { return file_version_; }
int COv3Rpc::SetFileVersion(int version) {
  file_version_ = version;
  return 1;
}
int COv3Rpc::Frame() { return frame_; }
int COv3Rpc::SetFrame(int frame) {
  frame_ = frame;
  return 1;
}
double COv3Rpc::FrameRate() { return frame_rate_; }
int COv3Rpc::SetFrameRate(double rate) {
  frame_rate_ = rate;
  return 1;
}
int COv3Rpc::FrameOffset() { return frame_offset_; }
int COv3Rpc::SetFrameOffset(int offset) {
  frame_offset_ = offset;
  return 1;
}
int COv3Rpc::Origin(double out[3]) { return billboard_->Origin(out); }
// An Init that finds the file sets the origin again from the location and the offset from the
// content's pivot. Attach and Edit both call Init, so values set by hand do not outlast them.
int COv3Rpc::SetOrigin(const double p[3]) { return billboard_->SetOrigin(p); }
int COv3Rpc::Offset(double out[3]) { return billboard_->Offset(out); }
int COv3Rpc::SetOffset(const double p[3]) { return billboard_->SetOffset(p); }
double COv3Rpc::Width() { return billboard_->Width(); }
// Any value other than 0 keeps Init from putting in the content's own width; setting 0 asks for
// that again. The height works the same way.
int COv3Rpc::SetWidth(double width) { return billboard_->SetWidth(width); }
double COv3Rpc::Height() { return billboard_->Height(); }
int COv3Rpc::SetHeight(double height) { return billboard_->SetHeight(height); }
int COv3Rpc::UpVector(double out[3]) { return billboard_->UpVector(out); }
int COv3Rpc::SetUpVector(const double v[3]) { return billboard_->SetUpVector(v); }
int COv3Rpc::AcrossVector(double out[3]) { return billboard_->AcrossVector(out); }
int COv3Rpc::SetAcrossVector(const double v[3]) { return billboard_->SetAcrossVector(v); }
// In core units, since AttachMesh takes the point through the inverse of a frame that maps into
// core space. It takes effect at the next Attach.
void COv3Rpc::SetViewPoint(const double p[3]) { ov3_copy3(view_point_, p); }

// Takes the block over: it must come from the core's allocator, as it is released with ov_free.
// The old block is freed first, so the new one must not be the block already held.
void COv3Rpc::SetParameters(void* block, int length) {
  ov_free(parameters_);
  parameters_ = block;
  parameter_length_ = block ? length : 0;
}

// The path buffer is emptied before the search, and an empty file name is not looked for. Callers
// here pass MAX_PATH characters.
int COv3Rpc::FindFile(WCHAR* path) {
  path[0] = 0;
  return file_name_[0] && ov_findfile(nullptr, file_name_, path) ? 1 : 0;
}

// ---- Information ------------------------------------------------------------------------------------
int COv3Rpc::Init() {
  // Returns 1 when the content was read, 0 when the file was not found and -100 when it was found
  // but gave no information. In the last case the rest still runs with zeros, which leaves version
  // 0 and a pivot of 0. The stored name becomes the path that was found.
  WCHAR path[MAX_PATH];
  if (!FindFile(path)) return 0;
  copy_text(file_name_, 512, path);

  int32_t info[OV3_RPC_INFO_WORDS] = {};
  int result = 1;
  if (!ov_rpc_get_info(file_name_, info)) {
    result = -100;
    std::memset(info, 0, sizeof info);
  }
  double width, height, pivot;
  // The doubles lie inside an array of 32-bit words, where they may not be aligned for direct
  // access, so they are copied out byte by byte.
  std::memcpy(&width, info + OV3_RPC_INFO_WIDTH, sizeof width);
  std::memcpy(&height, info + OV3_RPC_INFO_HEIGHT, sizeof height);
  std::memcpy(&pivot, info + OV3_RPC_INFO_PIVOT, sizeof pivot);

  const double offset[3] = {pivot, 0.0, 0.0};
  billboard_->SetOffset(offset);
  const double scale = doc_ ? doc_->Scale() : 1.0;
  // A size already set, by the caller or read from a record, wins over the content's own. Inches
  // become metres and then model units.
  if (billboard_->Width() == 0.0) billboard_->SetWidth(width * kInch / scale);
  if (billboard_->Height() == 0.0) billboard_->SetHeight(height * kInch / scale);

  std::memcpy(info_ints_, info + OV3_RPC_INFO_VIEWS, sizeof info_ints_);
  file_version_ = info[OV3_RPC_INFO_VERSION];

  // The core turns the plane about base + offset x width along the across vector: the base is put
  // where that pivot is the object's location, in whatever unit the drawing is kept.
  double across[3], origin[3];
  billboard_->AcrossVector(across);
  // With a location of (10, 0, 0), a pivot of 0.5, a width of 2 and an across vector of (1, 0, 0)
  // the origin is (9, 0, 0), and origin + 0.5 x 2 along across gives the location back. The width
  // must be final by now, hence the order after the size.
  for (int a = 0; a < 3; ++a) origin[a] = location_[a] - pivot * billboard_->Width() * across[a];
  billboard_->SetOrigin(origin);

  char name[256];
  std::memcpy(name, info + OV3_RPC_INFO_NAME, sizeof name);
  name[255] = 0;
  if (COv3Toolkit* toolkit = ov3_toolkit()) toolkit->MbsToWcs(name, object_name_, sizeof object_name_);
  else ov_mbstowcs(name, object_name_, sizeof object_name_);
  object_name_[255] = 0;

  // Content objects take no part in radiosity.
  SetRaytraceOnly(1);
  return result;
}

// ---- Geometry ---------------------------------------------------------------------------------------
int COv3Rpc::Attach() {
  // An Init result below 1 goes straight back to the caller, so -100 can come out of here as well
  // as 0. Init also sets the version that picks the path: below 5 a flat billboard, from 5 on a
  // mesh.
  if (!doc_) return 0;
  const int init = Init();
  if (init < 1) return init;
  const int result = file_version_ < 5 ? AttachBillboard() : AttachMesh();
  if (result != 0) {
    // A mesh object is attached again whenever its view point moves; it joins the chain once.
    bool listed = false;
    for (COv3Entity* e = doc_->EntityList(); e && !listed; e = e->Next()) listed = e == this;
    if (!listed) COv3Entity::Attach();
  }
  return result;
}

// Hands the core a plane in its own units: the origin goes through ModelToOv and the sizes are
// multiplied by the scale. The axes are three rows: across, up and their cross product. The offset
// passed on is the pivot along the across vector, a fraction of the width, so it is not scaled.
int COv3Rpc::AttachBillboard() {
  double up[3], across[3], axes[9], origin[3], base[3];
  billboard_->UpVector(up);
  billboard_->AcrossVector(across);
  ov3_copy3(axes, across);
  ov3_copy3(axes + 3, up);
  ov3_cross(across, up, axes + 6);
  const double scale = doc_->Scale();
  billboard_->Origin(origin);
  doc_->ModelToOv(origin, base);
  double offset[3];
  billboard_->Offset(offset);
  // The plane keeps 259 characters of the name: a longer one would name another file.
  if (text_length(file_name_) >= 260) return 0;
  _OV3_VDPLANE_CONTENT content{};
  copy_text(content.file, 260, file_name_);
  content.frame = frame_;
  content.offset = frame_offset_;
  content.rate = frame_rate_;
  return ov_vdplane_create(doc_->Data(), doc_->EntityContext(), OV3_VDPLANE_CONTENT, base,
                           billboard_->Width() * scale, billboard_->Height() * scale, axes, offset[0], &content);
}

// Asks the content client for the mesh as seen from the view point, turns it into a mesh
// description in core units and lets the core build it through the document's shared entity
// context. All that is borrowed from the document on the way is put back before the return.
int COv3Rpc::AttachMesh() {
  const double scale = doc_->Scale();
  double up[3], across[3], normal[3], origin_model[3], origin[3];
  billboard_->UpVector(up);
  billboard_->AcrossVector(across);
  ov3_cross(up, across, normal);
  billboard_->Origin(origin_model);
  doc_->ModelToOv(origin_model, origin);

  // The object's frame: the content's own x along the across vector, its y along up x across and
  // its z (the content's up) along the up vector, in core units; row-major, points as columns.
  double frame[16] = {};
  for (int r = 0; r < 3; ++r) {
    frame[4 * r + 0] = across[r] * scale;
    frame[4 * r + 1] = normal[r] * scale;
    frame[4 * r + 2] = up[r] * scale;
    frame[4 * r + 3] = origin[r];
  }
  frame[15] = 1.0;
  double inverse[16], reciprocal = 0.0, pivot = 0.0;
  // The inverse takes the view point from core space into the object's own frame, where the client
  // expects it.
  InvertMatrix(frame, inverse, &reciprocal, &pivot);
  double request[3];
  for (int r = 0; r < 3; ++r)
    request[r] = (inverse[4 * r] * view_point_[0] + inverse[4 * r + 1] * view_point_[1] +
                  inverse[4 * r + 2] * view_point_[2] + inverse[4 * r + 3]) *
                 kRequestUnits;

  _OV3_RPCPREVIEWMESH* mesh = nullptr;
  // Without a mesh the method leaves here, before the document's records have been touched.
  if (!ov_rpc_get_render_mesh(file_name_, request, &mesh, nullptr, parameters_, parameter_length_, doc_->Frame()) ||
      !mesh)
    return 0;

  const int nv = mesh->vertex_count, nf = mesh->face_count;
  std::vector<double> vertices(3 * static_cast<size_t>(nv > 0 ? nv : 0));
  _OV3_MESH_DESC desc{};
  // Starting values far outside the expected coordinates, minimum high and maximum low, so that
  // the first vertex replaces both.
  for (int a = 0; a < 3; ++a) desc.bounds[a] = 1e12, desc.bounds[a + 3] = -1e15;
  // Vertices come in inches and the frame's columns already hold the scale, so the two scales
  // cancel. A vertex 10 along x at a scale of 0.3048 gives 0.8333 model units and, through the
  // frame, 0.254 core units from the origin.
  const double to_model = kInch / scale;
  for (int i = 0; i < nv; ++i) {
    const double* v = mesh->vertices + 3 * i;
    for (int r = 0; r < 3; ++r) {
      double p = frame[4 * r + 3];
      for (int c = 0; c < 3; ++c) p += frame[4 * r + c] * v[c] * to_model;
      vertices[3 * i + r] = p;
      if (p < desc.bounds[r]) desc.bounds[r] = p;
      if (p > desc.bounds[r + 3]) desc.bounds[r + 3] = p;
    }
  }
  // All three arrays get their full size at once: polygons point into the indices and nodes into
  // the polygons, and a later growth would leave those pointers dangling.
  std::vector<int> indices(3 * static_cast<size_t>(nf > 0 ? nf : 0));
  std::vector<_OV3_MESH_POLYGON> polygons(nf > 0 ? nf : 0);
  std::vector<_OV3_MESH_POLYGON_NODE> nodes(nf > 0 ? nf : 0);
  _OV3_MESH_POLYGON_NODE* head = nullptr;
  // Each node goes in front of the list, so running backwards leaves the faces in ascending order.
  for (int f = nf - 1; f >= 0; --f) {
    const int* face = mesh->faces + 6 * f;
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && face[k] >= 0 && face[k] < nv;
    // A face naming a vertex that does not exist is left out of the list; the others keep their
    // own number f.
    if (!inside) continue;
    std::memcpy(&indices[3 * f], face, 3 * sizeof(int));
    polygons[f] = {0, 3, &indices[3 * f], 0, f};
    nodes[f] = {head, {}, &polygons[f]};
    head = &nodes[f];
  }
  desc.vertex_count = nv;
  desc.vertices = vertices.data();
  desc.polygons = head;
  desc.flags |= 0x3;
  desc.face_count = nf;

  // The document's properties record carries the content object's settings for this one build and
  // is given back as it was, with the entity context's content fields.
  _OV3_OBJECT_PROPERTIES* props = doc_->EntityProperties();
  _OV3_ENTITY* context = doc_->EntityContext();
  std::vector<BYTE> saved(sizeof(_OV3_OBJECT_PROPERTIES));
  std::memcpy(saved.data(), props, saved.size());
  _OV3_MESH_DESC* saved_mesh = context->mesh;
  const BYTE saved_build = context->build_flags;
  const int saved_faces = context->face_count;

  std::memset(props, 0, sizeof *props);
  props->break_angle = -1.0;
  props->radiosity_params[0] = -1.0;
  props->flags = OV3_PROP_RENDER_MESH;
  copy_text(props->content_file, 512, file_name_);
  props->content_frame = frame_;
  std::memcpy(props->transform, frame, sizeof frame);
  // The description takes its own copy of the properties, so this has to follow the last change to
  // them.
  desc.properties = *props;
  context->mesh = &desc;
  context->build_flags = 0x2;  // a face table for the content mesh record
  context->face_count = nf;

  _OV3_DOCUMENT* core = doc_->Data();
  // The old head of the list is kept to tell whether the build put a new content mesh record in
  // front.
  _OV3_RPC_MESH* before = core->rpc_meshes;
  const int result = ov_create_mesh(core, context);
  // The content mesh record keeps its own copy of the parameter block for the updates at each
  // ray-trace start.
  if (result && core->rpc_meshes != before && parameters_ && parameter_length_ > 0) {
    _OV3_RPC_MESH* entry = core->rpc_meshes;
    entry->block = ov_malloc(parameter_length_);
    if (entry->block) {
      std::memcpy(entry->block, parameters_, parameter_length_);
      entry->length = parameter_length_;
    }
  }

  // Runs whether or not the build succeeded. The context points at a local description, which is
  // gone once this method returns.
  std::memcpy(props, saved.data(), saved.size());
  context->mesh = saved_mesh;
  context->build_flags = saved_build;
  context->face_count = saved_faces;
  ov_rpc_destroy_render_mesh(mesh, nullptr);
  return result;
}

// ---- Previews ---------------------------------------------------------------------------------------
const _OV3_RPCPREVIEWMESH* COv3Rpc::GetPreviewMesh() {
  // The mesh stays the object's own: it is valid until the next call, ReleasePreviewMesh or the
  // destructor, and the caller must not destroy it.
  ReleasePreviewMesh();
  WCHAR path[MAX_PATH];
  if (!FindFile(path)) return nullptr;
  preview_mesh_ = ov_rpc_get_preview_mesh(path, billboard_->Width(), billboard_->Height(), doc_ ? doc_->Scale() : 1.0);
  return preview_mesh_;
}

int COv3Rpc::ReleasePreviewMesh() {
  if (preview_mesh_) ov_rpc_destroy_preview_mesh(preview_mesh_);
  preview_mesh_ = nullptr;
  return 1;
}

// Unlike the preview mesh, the image is not kept here; the caller gives it back through
// ReleaseRawPreviewImage.
unsigned char* COv3Rpc::GetRawPreviewImage(int* width, int* height) {
  WCHAR path[MAX_PATH];
  if (!FindFile(path)) return nullptr;
  return ov_rpc_get_raw_preview_image(path, width, height);
}

int COv3Rpc::ReleaseRawPreviewImage(unsigned char* image) { return ov_rpc_destroy_raw_preview_image(image); }

// ---- Editing ----------------------------------------------------------------------------------------
int COv3Rpc::Edit(HWND parent, int nameOnly) {
  // Init is called for the version and the size; its result is not looked at, so a dialog can open
  // for an object that has no file yet.
  Init();
  const double units = kInch / (doc_ ? doc_->Scale() : 1.0);
  auto vendor_editor = [&]() {
    void* block = nullptr;
    int length = 0;
    const int result = ov_rpc3_edit(parent, 0, file_name_, units, parameters_, parameter_length_, &block, &length);
    // The client hands its block back whatever the editor answered; only a confirmed edit keeps it.
    if (result > 0) SetParameters(block, length);
    else ov_free(block);
    return result;
  };
  if (file_version_ > 4) return vendor_editor();

  const auto edit = ov3_core_entry_as<EditRpcFn>("ov_edit_rpc_ex");
  if (!edit) return 0;
  double width = billboard_->Width(), height = billboard_->Height();
  int result = edit(parent, doc_ ? doc_->Data() : nullptr, file_name_, &width, &height, nameOnly);
  file_name_[511] = 0;
  billboard_->SetWidth(width);
  billboard_->SetHeight(height);
  // An answer above 4 from the older dialog leads on to the vendor's editor, with the file name
  // the dialog left behind.
  if (result > 4) result = vendor_editor();
  return result;
}

// ---- Record -----------------------------------------------------------------------------------------
void COv3Rpc::ParamTable(_OV3_PARAM_DESC* table) {
  // Same order as kRpcKeys. The last five entries are plain copies of the plane's values, since
  // the table needs addresses; InitSerializing and Read keep the two in step.
  const void* fields[kRpcKeyCount] = {file_name_, location_, &frame_,  &frame_offset_, &frame_rate_,
                                      offset_,    &width_,   &height_, up_,            across_};
  ov3_fill_param_table(kRpcKeys, this, fields, table);
}

int COv3Rpc::InitSerializing(int fromBillboard) {
  if (fromBillboard) {
    billboard_->Offset(offset_);
    billboard_->UpVector(up_);
    billboard_->AcrossVector(across_);
    width_ = billboard_->Width();
    height_ = billboard_->Height();
  }
  return 1;
}

int COv3Rpc::Write(COv3WriteBuffer* buffer) {
  // Returns the bytes written, or -1. The plane's values are copied to the record fields before
  // the table is used, otherwise old ones would be written.
  if (!buffer || ov3_grow_failed(buffer->Grow(102400))) return -1;
  InitSerializing(1);
  _OV3_PARAM_DESC table[kRpcKeyCount + 1] = {};
  ParamTable(table);
  const int start = buffer->Offset();
  const int text = ov3_write_param_record(table, this, buffer);
  if (text < 0) return -1;
  int position = start + text;
  if (!parameters_ || parameter_length_ <= 0) return text;

  // Growing may move the buffer, so its address is fetched only afterwards. Behind the text come
  // the 4-byte tag, a 32-bit length and the block: a text of 600 bytes and a block of 100 make
  // 708.
  if (ov3_grow_failed(buffer->Grow(8 + parameter_length_))) return -1;
  BYTE* out = static_cast<BYTE*>(buffer->Buffer()) + position;
  std::memcpy(out, kBlockTag, 4);
  const int32_t n = parameter_length_;
  std::memcpy(out + 4, &n, 4);
  std::memcpy(out + 8, parameters_, parameter_length_);
  // The block is part of the record: the next record goes behind it.
  position += 8 + parameter_length_;
  buffer->SetOffset(position);
  return position - start;
}

int COv3Rpc::Read(const void* data, int length) {
  // Returns the bytes used up, or 0 on failure. The old parameter block is dropped first, so a
  // record without one leaves the object with none.
  if (!data || length < 0) return 0;
  InitSerializing(0);
  SetParameters(nullptr, 0);
  _OV3_PARAM_DESC table[kRpcKeyCount + 1] = {};
  ParamTable(table);
  const int lines = ReadParamText(table, data, this, length);
  if (lines < 0) return 0;
  billboard_->SetOffset(offset_);
  billboard_->SetUpVector(up_);
  billboard_->SetAcrossVector(across_);
  billboard_->SetWidth(width_);
  billboard_->SetHeight(height_);

  // 64-bit sums keep a huge length in the data from wrapping past the checks. With 586 bytes of
  // lines the tag is looked for at 600, the length at 604 and the block at 608; a block of 100
  // ends the record at 708.
  const int64_t p = static_cast<int64_t>(lines) + kStopLineBytes;
  // A "STOP" line cut short would send the reader of the next record into the middle of this one.
  if (p > length) return 0;
  const auto* bytes = static_cast<const BYTE*>(data);
  if (p + 4 > length || std::memcmp(bytes + p, kBlockTag, 4) != 0) return static_cast<int>(p);
  // The block's length comes from the data: one reaching past the record is refused.
  if (p + 8 > length) return 0;
  int32_t n;
  std::memcpy(&n, bytes + p + 4, 4);
  if (n <= 0) return static_cast<int>(p);
  if (p + 8 + n > length) return 0;
  void* block = ov_malloc(n);
  if (!block) return 0;
  std::memcpy(block, bytes + p + 8, n);
  SetParameters(block, n);
  return static_cast<int>(p + 8 + n);
}
