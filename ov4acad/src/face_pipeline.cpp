// The faceting pipeline: entities of a selection set drawn through the drawing protocol into the
// face file. Traits resolution, the drawable state around each (nested) drawable, the record
// writers and the draw contexts live here; the primitives are in face_primitives.cpp.
#include "face_pipeline.h"

#include "aced.h"
#include "acdbads.h"
#include "ov3/sys.h"
#include "ov4acad/cad_util.h"
#include "resbuf_util.h"

#include <windows.h>
#include <win32/registry.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the face file is written as it lies in memory");

namespace {
AcReCallout* g_sink = nullptr;

bool read_real(const char16_t* name, double& v) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || r.restype != RTREAL) return false;
  v = r.resval.rreal;
  return true;
}
bool read_short(const char16_t* name, int& v) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || r.restype != RTSHORT) return false;
  v = r.resval.rint;
  return true;
}
bool read_point(const char16_t* name, double* p) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || (r.restype != RT3DPOINT && r.restype != RTPOINT)) return false;
  std::memcpy(p, r.resval.rpoint, sizeof(double) * 3);
  return true;
}

// The entity kind codes of the face file, by exact class.
int16_t kind_code(const AcDbEntity* e) {
  const AcRxClass* c = e->isA();
  if (c == AcDbLine::desc()) return 1;
  if (c == AcDbPoint::desc()) return 2;
  if (c == AcDbCircle::desc()) return 3;
  if (c == AcDbText::desc()) return 7;
  if (c == AcDbArc::desc()) return 8;
  if (c == AcDbTrace::desc()) return 9;
  if (c == AcDbSolid::desc()) return 11;
  if (c == AcDbBlockReference::desc()) return 14;
  if (c == AcDbPolygonMesh::desc()) return 19;
  if (c == AcDbFace::desc()) return 22;
  if (c == AcDbRegion::desc() || c == AcDbPolyline::desc() || c == AcDb3dSolid::desc() || c == AcDbHatch::desc())
    return 26;
  return 0;
}

uint32_t run_time_id(const AcDbObjectId& id) { return uint32_t(id.asOldId()); }
}  // namespace

AcReCallout* ac_face_sink() { return g_sink; }

int ac_set_face_sink(AcReCallout* sink) {
  if (g_sink && sink) return 0;
  g_sink = sink;
  return 1;
}

// ---- Traits -----------------------------------------------------------------------------------
void AcReDrawableTraits::setColor(Adesk::UInt16 index) {
  AcCmEntityColor c;
  c.setColorIndex(Adesk::Int16(index));
  setTrueColor(c);
}

int AcReDrawableTraits::copyFrom(const AcGiDrawableTraits* o) {
  if (!o) return 46;
  setTrueColor(o->trueColor());
  setLayer(o->layerId());
  setLineType(o->lineTypeId());
  setFillType(o->fillType());
  setLineWeight(o->lineWeight());
  setLineTypeScale(o->lineTypeScale());
  setThickness(o->thickness());
  setMaterial(o->materialId());
  setSelectionGeom(o->selectionGeom());
  setLayerFlags(o->layerFlags());
  return 0;
}

void AcRePipeline::setColor(Adesk::UInt16 index) {
  AcCmEntityColor c;
  c.setColorIndex(Adesk::Int16(index));
  setTrueColor(c);
}

void AcRePipeline::setTrueColor(const AcCmEntityColor& c) {
  AcReDrawableTraits::setTrueColor(c);
  switch (c.effectiveMethod()) {
    case AcCmEntityColor::kByLayer: m_resolved.setTrueColor(m_layerTraits.trueColor()); break;
    case AcCmEntityColor::kByColor:
    case AcCmEntityColor::kByACI:
    case AcCmEntityColor::kForeground: m_resolved.setTrueColor(c); break;
    default: break;  // by block: the enclosing insert's colour stays
  }
}

// An entity's own linetype, line weight or material is its effective one; what goes by layer is
// settled when the layer is set, what goes by block keeps the enclosing insert's.
void AcRePipeline::setLineType(AcDbObjectId id) {
  AcReDrawableTraits::setLineType(id);
  if (m_db && id != m_defaults.byLayerLinetype && id != m_defaults.byBlockLinetype) m_resolved.setLineType(id);
}
void AcRePipeline::setLineWeight(int w) {
  AcReDrawableTraits::setLineWeight(w);
  if (w != -1 && w != -2) m_resolved.setLineWeight(w);
}
void AcRePipeline::setMaterial(AcDbObjectId id) {
  AcReDrawableTraits::setMaterial(id);
  if (m_db && id != m_defaults.byLayerMaterial && id != m_defaults.byBlockMaterial) m_resolved.setMaterial(id);
}

void AcRePipeline::setLayer(AcDbObjectId id) {
  AcDbLayerTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return;
  rec->setAttributes(&m_layerTraits);
  rec->close();
  AcReDrawableTraits::setLayer(id);
  // A drawable inside another one (block contents) on layer "0" takes the insert's layer and
  // whatever the insert resolved by layer.
  if (m_states.size() > 1 && (m_layerTraits.layerFlags() & kLayerZero)) {
    setLayerFlags(m_resolved.layerFlags());
    return;
  }
  if (trueColor().isByLayer()) m_resolved.setTrueColor(m_layerTraits.trueColor());
  if (m_db && lineTypeId() == m_defaults.byLayerLinetype) m_resolved.setLineType(m_layerTraits.lineTypeId());
  if (lineWeight() == -1) m_resolved.setLineWeight(m_layerTraits.lineWeight());
  if (m_db && materialId() == m_defaults.byLayerMaterial) m_resolved.setMaterial(m_layerTraits.materialId());
  m_resolved.setLayer(id);
  m_resolved.setLayerFlags(m_layerTraits.layerFlags());
  setLayerFlags(m_layerTraits.layerFlags());
}

// ---- Building -----------------------------------------------------------------------------------
AcRePipeline::AcRePipeline(AcDbDatabase* db) : m_db(db) {
  m_world = new AcReWorldDraw(*this);
  double viewSize = 0, screen[3] = {0, 0, 0};
  if (read_real(u"VIEWSIZE", viewSize) && read_point(u"SCREENSIZE", screen) && viewSize != 0)
    m_pixelScale[0] = m_pixelScale[1] = screen[0] / viewSize;
  if (m_db) {
    m_facetres = m_db->facetres();
    m_isolines = Adesk::UInt32(m_db->isolines());
    m_defaults.color = m_db->cecolor();
    m_defaults.layer = m_db->clayer();
    m_defaults.linetype = m_db->celtype();
    m_defaults.lineWeight = m_db->celweight();
    m_defaults.linetypeScale = m_db->celtscale();
    m_defaults.material = m_db->cmaterial();
    m_defaults.byLayerLinetype = m_db->byLayerLinetype();
    m_defaults.byBlockLinetype = m_db->byBlockLinetype();
    m_defaults.byLayerMaterial = m_db->byLayerMaterial();
    m_defaults.byBlockMaterial = m_db->byBlockMaterial();
  }
  Adesk::Int16 sides = 0;
  if (acedGetCurrentViewportCircleSides(&sides) == RTNORM) m_circleSides = sides;
  m_viewport = new AcReViewportDraw(*this);
  m_state = DrawableState();
  m_state.record.tag = 'E';
}

AcRePipeline::~AcRePipeline() {
  if (m_file) std::fclose(m_file);
  delete m_viewport;
  delete m_world;
}

AcGiSubEntityTraits& AcRePipeline::subEntityTraits() const {
  return const_cast<AcReDrawableTraits&>(static_cast<const AcReDrawableTraits&>(*this));
}
AcGiGeometry* AcRePipeline::rawGeometry() const {
  return const_cast<AcGiGeometry*>(static_cast<const AcGiGeometry*>(this));
}

double AcRePipeline::deviation(const AcGiDeviationType type, const AcGePoint3d&) const {
  const double s = m_pixelScale[0];
  const double x = type == kAcGiMaxDevForCircle ? 0.5 : type == kAcGiMaxDevForFacet ? m_facetres * 0.5 : 1.0;
  return 1.0 / (x * s);
}
Adesk::UInt32 AcRePipeline::numberOfIsolines() const { return m_isolines; }

// ---- The run ------------------------------------------------------------------------------------
int ac_ent2face(const ads_name ss, WCHAR** out_name) {
  AcDbHostApplicationServices* s = acdbHostApplicationServices();
  const int major = s->releaseMajorVersion(), minor = s->releaseMinorVersion();
  const bool before172 = major < 17 || (major == 17 && minor < 2);
  acedSetEnv(u"acrecallout", before172 ? u"ACAD.EXE" : u"");
  return ac_run_face_pipeline(ss, out_name, 0);
}

int ac_run_face_pipeline(const ads_name ss, WCHAR** out_name, int normals) {
  if (out_name) *out_name = nullptr;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return 2;
  auto pipeline = std::make_unique<AcRePipeline>(db);
  return pipeline->DrawSelectionSet(ss, out_name, normals);
}

int AcRePipeline::DrawSelectionSet(const ads_name ss, WCHAR** outName, int normals) {
  int32_t length = 0;
  if (acedSSLength(ss, &length) != RTNORM) return 3;
  if (outName) *outName = nullptr;
  WCHAR name[MAX_PATH] = {0};
  WCHAR folder[260] = {0};
  bool named = false;
  if (!g_sink || g_sink->write_file == 1) {
    if (acdbHostApplicationServices()->getTempPath(260, folder) != Acad::eOk) return 7;
    // The facility makes the name and creates the empty file under it, failing rather than
    // taking a file that exists.
    if (GetTempFileNameW(folder, u"ENT2FACE", 0, name) == 0) return 3;
    named = true;
  }
  m_normals = normals;
  m_faceBudget = ac_face_budget(named ? folder : nullptr);
  OpenFaceFile(named ? name : nullptr);
  // The file is the one just made for this run; a read-only attribute must not keep it behind.
  auto remove_file = [&] {
    SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name);
  };
  if (named && !m_file) {
    // Without the file the loading pass would read an empty model as if all went well.
    remove_file();
    return 3;
  }
  WriteLayers();
  for (int32_t i = 0; i < length && !userBreak(); ++i) {
    ads_name ent;
    AcDbEntity* e = nullptr;
    if (acedSSName(ss, i, ent) != RTNORM || !(e = ac_open_entity(ent))) continue;
    m_world->geometry().draw(e);
    e->close();
  }
  m_layers.clear();
  CloseFaceFile();
  for (const auto& [kind, count] : m_passedOver) acutPrintf(u"%d %s passed over.\n", count, kind.c_str());
  m_passedOver.clear();
  for (const auto& [block, depth] : m_tooDeep)
    acutPrintf(u"Insert of block %s nested %d deep passed over: inserts nest at most %d deep.\n", block.c_str(), depth,
               kMaxInsertNesting);
  m_tooDeep.clear();
  if (m_stop) {
    // A model cut short is not rendered as if it were the drawing.
    if (named) remove_file();
    return m_stop;
  }
  if (named && outName) *outName = acutNewString(name);
  return 0;
}

// ---- Limits -------------------------------------------------------------------------------------
namespace {
const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";
// What one face costs at the least: in the face file its record, three index records and a vertex;
// once read, its share of the render mesh, its normals and the render core's structures over it.
constexpr uint64_t kFaceFileBytes = 32 + 3 * 8 + 24;
constexpr uint64_t kLoadedFaceBytes = 256;
// The face file counts faces and records in 32-bit fields.
constexpr uint64_t kMostFaces = INT32_MAX;
// Work counts saturate here, far above any budget and far below overflow.
constexpr uint64_t kMostWork = uint64_t(1) << 62;
uint64_t work_sum(uint64_t a, uint64_t b) { return std::min(kMostWork, a + b); }
uint64_t work_product(uint64_t a, uint64_t b) { return a && b > kMostWork / a ? kMostWork : std::min(kMostWork, a * b); }
}  // namespace

uint64_t ac_face_budget(const WCHAR* folder) {
  HKEY key = nullptr;
  DWORD set = 0;
  if (ov_RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) == 0) {
    DWORD kind = 0, size = sizeof set, value = 0;
    if (ov_RegQueryValueEx(key, u"FACE_BUDGET", nullptr, &kind, reinterpret_cast<LPBYTE>(&value), &size) == 0 &&
        kind == REG_DWORD && size == sizeof value)
      set = value;
    RegCloseKey(key);
  }
  if (set > 0) return std::min<uint64_t>(set, kMostFaces);
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  uint64_t faces = uint64_t(memory.dwAvailPhys) / kLoadedFaceBytes;
  ULARGE_INTEGER space{};
  if (folder && GetDiskFreeSpaceExW(folder, &space, nullptr, nullptr))
    faces = std::min<uint64_t>(faces, space.QuadPart / kFaceFileBytes);
  return std::min(faces, kMostFaces);
}

void AcRePipeline::stop(int code, const std::u16string& why) {
  if (m_stop) return;
  m_stop = code;
  if (!why.empty()) acutPrintf(u"%s\n", why.c_str());
}

// The user's Escape reaches a faceting that runs long between the entities, the array cells and
// the block contents it draws.
bool AcRePipeline::userBreak() {
  if (m_stop) return true;
  if (!acedUsrBrk()) return false;
  stop(kFacetingCancelled, u"Faceting cancelled.");
  return true;
}

Adesk::Boolean AcRePipeline::regenAbort() const { return const_cast<AcRePipeline*>(this)->userBreak() ? 1 : 0; }

namespace {
std::u16string block_name_of(AcGiDrawable* d) {
  auto* ref = dynamic_cast<AcDbBlockReference*>(d);
  AcDbBlockTableRecord* btr = nullptr;
  if (!ref || acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk || !btr) return {};
  std::u16string name = btr->getName() ? btr->getName() : u"";
  btr->close();
  return name;
}
}  // namespace

// Inserts deeper than the limit are passed over; so is anything a drawable draws into itself below
// the contents of the deepest insert, which no drawing of the CAD program's own kinds does.
bool AcRePipeline::passedOverByNesting(AcGiDrawable* d) {
  if (m_depth < kMaxInsertNesting) return false;
  if (m_state.attributes & kDrawableIsCompoundObject) {
    std::u16string block = block_name_of(d);
    if (block.empty()) block = d->isA() ? d->isA()->name() : u"?";
    auto [at, fresh] = m_tooDeep.emplace(block, m_depth + 1);
    if (!fresh) at->second = std::min(at->second, m_depth + 1);
    return true;
  }
  if (m_depth == kMaxInsertNesting) return false;
  ++m_passedOver[u"drawables nested too deep"];
  return true;
}

// Entity drawings of a block's contents: one for each entity, and for an insert its own plus its
// cells times its block's. Found without recursion and kept for the run; a block met again on its
// own path counts nothing more (it is drawn once there). Saturates far above any budget.
uint64_t AcRePipeline::blockWork(AcDbObjectId root) {
  if (auto known = m_blockWork.find(root); known != m_blockWork.end()) return known->second;
  struct Frame {
    AcDbObjectId block;
    AcDbObjectIdArray entities;
    size_t next = 0;
    uint64_t work = 0;
    uint64_t cells = 1;  // of the insert whose block is being counted above this frame
  };
  std::vector<Frame> path;
  auto enter = [&](AcDbObjectId block) {
    Frame f;
    f.block = block;
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, block, AcDb::kForRead) == Acad::eOk && btr) {
      f.entities = btr->entityIds();
      btr->close();
    }
    m_blockWork[block] = 0;  // on the path
    path.push_back(std::move(f));
  };
  enter(root);
  uint64_t total = 0;
  while (!path.empty()) {
    Frame& f = path.back();
    if (f.next == f.entities.size()) {
      const uint64_t work = f.work;
      m_blockWork[f.block] = work;
      path.pop_back();
      if (path.empty()) total = work;
      else path.back().work = work_sum(path.back().work, work_sum(1, work_product(path.back().cells, work)));
      continue;
    }
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, f.entities[f.next++], AcDb::kForRead) != Acad::eOk || !e) continue;
    AcDbObjectId inner;
    uint64_t cells = 1;
    if (auto* ref = AcDbBlockReference::cast(e)) {
      inner = ref->blockTableRecord();
      if (auto* array = AcDbMInsertBlock::cast(e)) cells = uint64_t(array->rows()) * array->columns();
    }
    e->close();
    if (inner.isNull()) {
      f.work = work_sum(f.work, 1);
    } else if (auto known = m_blockWork.find(inner); known != m_blockWork.end()) {
      f.work = work_sum(f.work, work_sum(1, work_product(cells, known->second)));
    } else {
      f.cells = cells;
      enter(inner);  // f is not used after this
    }
  }
  return total;
}

// A shell that would take the faces written past the budget stops the run; the line names the
// outermost drawable being drawn, the insert the user placed or the entity itself.
void AcRePipeline::stopOverBudget() {
  const DrawableState& outer = m_states.size() >= 2 ? m_states[1] : m_state;
  std::u16string what = u"a drawable";
  AcDbEntity* e = nullptr;
  if (!outer.id.isNull() && acdbOpenAcDbEntity(e, outer.id, AcDb::kForRead) == Acad::eOk && e) {
    if (AcDbBlockReference::cast(e)) what = u"the insert of block " + block_name_of(e);
    else if (e->isA()) what = std::u16string(u"a ") + (e->isA()->dxfName()[0] ? e->isA()->dxfName() : e->isA()->name());
    e->close();
  }
  WCHAR line[640];
  u16snprintf(line, 640, u"Faceting stopped at %s: it would make more than the %I64u faces allowed.", what.c_str(),
              m_faceBudget);
  stop(kFacetingOverBudget, line);
}

// An outermost insert is weighed before anything of it is drawn: one whose entity drawings (each
// counted as at least one face) would take the faces written past the budget stops the run, so
// that an array of millions of cells or blocks that double at each level neither hang the
// faceting nor fill the disk.
bool AcRePipeline::insertWithinBudget(AcGiDrawable* d) {
  auto* ref = dynamic_cast<AcDbBlockReference*>(d);
  if (!ref) return true;
  uint64_t cells = 1;
  if (auto* array = AcDbMInsertBlock::cast(ref)) cells = uint64_t(array->rows()) * array->columns();
  const uint64_t inner = blockWork(ref->blockTableRecord());
  const uint64_t work = work_sum(1, work_product(cells, inner));
  if (uint64_t(m_header.face_count) + work <= m_faceBudget) return true;
  WCHAR line[640];
  u16snprintf(line, 640, u"Faceting stopped at the insert of block %s: it would make more than the %I64u faces allowed.",
              block_name_of(d).c_str(), m_faceBudget);
  stop(kFacetingOverBudget, line);
  return false;
}

// An entity that was asked to draw and made no call on its geometry could not draw itself: a
// proxy, a solid kept as its modeler's data, a kind the CAD program keeps as its groups. It is
// counted under the name files give its kind (a proxy's under its original class's). Curves, points
// and text draw, though they leave no faces.
void AcRePipeline::NotePassedOver(AcGiDrawable* d) {
  std::u16string kind;
  const AcRxObject* object = d;
  // An object of a class a module defines (its class names the application) draws what it decides
  // to: a camera switched off, or one that shows only in a viewport's lines, has nothing to face.
  if (object && object->isA() && object->isA()->appName()[0] && !AcDbProxyEntity::cast(object)) return;
  if (const AcDbProxyEntity* proxy = AcDbProxyEntity::cast(object)) {
    kind = proxy->originalDxfName() && proxy->originalDxfName()[0] ? proxy->originalDxfName() : u"ACAD_PROXY_ENTITY";
  } else if (ads_name en; acdbGetAdsName(en, d->id()) == Acad::eOk) {
    if (resbuf* list = acdbEntGet(en)) {
      if (const resbuf* type = ov4::ac_rb_assoc(list, 0); type && type->resval.rstring) kind = type->resval.rstring;
      acutRelRb(list);
    }
  }
  // A drawable outside the drawing goes by its own class.
  if (kind.empty() && object && object->isA())
    kind = object->isA()->dxfName()[0] ? object->isA()->dxfName() : object->isA()->name();
  ++m_passedOver[kind];
}

// ---- Drawables ----------------------------------------------------------------------------------
Adesk::Boolean AcRePipeline::draw(AcGiDrawable* d) const { return const_cast<AcRePipeline*>(this)->drawNested(d); }

Adesk::Boolean AcRePipeline::drawNested(AcGiDrawable* d) {
  if (!d || userBreak()) return 1;
  if (BeginDrawable(d) == 1) {
    ++m_depth;
    const uint64_t before = m_drawnCalls;
    if (!d->worldDraw(m_world)) d->viewportDraw(m_viewport);
    if (m_drawnCalls == before && (m_state.attributes & kDrawableIsAnEntity)) NotePassedOver(d);
    --m_depth;
  }
  EndDrawable();
  return 1;
}

int AcRePipeline::BeginDrawable(AcGiDrawable* d) {
  m_states.push_back(m_state);
  m_state.kind = int(d->drawableType());
  m_state.id = d->id();
  m_state.attributes = 0;
  m_state.wroteInsert = false;
  if (m_state.kind != 0) return 0;
  if (m_states.size() == 1) {
    if (m_db) {
      setTrueColor(m_defaults.color);
      setLayer(m_defaults.layer);
      setLineType(m_defaults.linetype);
      setLineWeight(m_defaults.lineWeight);
      setLineTypeScale(m_defaults.linetypeScale);
      setPlotStyleName(0, AcDbObjectId());
      setMaterial(m_defaults.material);
    }
  } else {
    m_traitsStack.push_back(m_resolved);
  }
  m_state.attributes = d->setAttributes(this);
  if (layerFlags() & kLayerFrozen) return 0;
  if (insertsMissingBlock(d)) {
    ++m_passedOver[u"inserts of missing blocks"];
    return 0;
  }
  if (passedOverByNesting(d)) return 0;
  if (m_states.size() == 1 && (m_state.attributes & kDrawableIsCompoundObject) && !insertWithinBudget(d)) return 0;
  if (m_state.attributes & kDrawableIsAnEntity) {
    ac_face_object_record& r = m_state.record;
    r.tag = 'E';
    r.flags = 0;
    r.kind = 0;
    if (auto* ent = dynamic_cast<AcDbEntity*>(d)) {
      if (resbuf* xd = ent->xData()) {
        r.flags = 4;
        acutRelRb(xd);
      }
      r.kind = kind_code(ent);
    }
    ads_name en;
    if (!m_state.id.isNull() && acdbGetAdsName(en, m_state.id) == Acad::eOk) {
      r.name[0] = int32_t(en[0]);
      r.name[1] = int32_t(en[1]);
    }
    r.face_count = r.vertex_count = 0;
    fillColour(r.color_index, r.color);
    r.layer_index = layerIndex();
    r.material = run_time_id(m_resolved.materialId());
    markColour(r.color_index);
    if (m_state.attributes & kDrawableIsCompoundObject) WriteInsert(d);
  }
  return (m_state.attributes & kDrawableIsInvisible) ? 0 : 1;
}

// A block reference whose block the drawing does not hold (a file that lost its definition) has
// nothing to facet; its record would only open an empty level.
bool AcRePipeline::insertsMissingBlock(AcGiDrawable* d) const {
  auto* ref = dynamic_cast<AcDbBlockReference*>(d);
  if (!ref) return false;
  AcDbBlockTableRecord* btr = nullptr;
  if (acdbOpenObject(btr, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk || !btr) return true;
  btr->close();
  return false;
}

int AcRePipeline::EndDrawable() {
  if (m_state.kind == 0) {
    if (m_state.wroteInsert) WriteObjectMark();
    if (m_states.size() > 1 && !m_traitsStack.empty()) {
      m_resolved = m_traitsStack.back();
      m_traitsStack.pop_back();
    }
  }
  if (!m_states.empty()) {
    m_state = m_states.back();
    m_states.pop_back();
  }
  return 1;
}

int AcRePipeline::layerIndex() const {
  for (size_t i = 0; i < m_layers.size(); ++i)
    if (m_layers[i].id == m_resolved.layerId()) return int(i);
  return 0;
}
void AcRePipeline::fillColour(int16_t& index, uint32_t& value) const {
  const AcCmEntityColor c = m_resolved.trueColor();
  index = c.colorIndex();
  value = c.color();
}
void AcRePipeline::markColour(int index) {
  if (index >= 0 && index <= 255) m_map[index / 8] |= uint8_t(1u << (index % 8));
}
bool AcRePipeline::hidden() const {
  return (m_resolved.layerFlags() & (kLayerOff | kLayerFrozen)) || m_resolved.selectionGeom();
}

// ---- Record writers -----------------------------------------------------------------------------
void AcRePipeline::write(const void* data, size_t size) {
  if (m_file) std::fwrite(data, 1, size, m_file);
}

void AcRePipeline::OpenFaceFile(const WCHAR* name) {
  m_header = ac_face_header{};
  m_header.tag = 'H';
  m_header.map_length = 32;
  std::memset(m_map, 0, sizeof m_map);
  if (!name) return;
  // The name was just created empty by the temporary-name facility: open it without creating.
  m_file = _wfopen(name, u"r+b");
  if (!m_file) return;
  write(&m_header, sizeof m_header);
  write(m_map, sizeof m_map);
}

void AcRePipeline::WriteLayers() {
  if (!m_db) return;
  AcDbLayerTable* table = nullptr;
  if (m_db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
  for (const AcDbObjectId& id : table->recordIds()) {
    AcDbLayerTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
    LayerEntry entry{id, rec->getName() ? rec->getName() : u""};
    rec->close();
    m_layers.push_back(entry);
    ++m_header.layer_count;
    const std::u16string& n = m_layers.back().name;
    ac_face_layer_record lr{'L', int16_t(std::min<size_t>(n.size(), 32767)), n.c_str()};
    if (g_sink) g_sink->layer(lr);
    write(&lr.tag, 1);
    write(&lr.length, 2);
    write(n.c_str(), size_t(lr.length) * 2);
    const uint16_t zero = 0;
    write(&zero, 2);
  }
  table->close();
}

// The face file counts its records in a 32-bit field: a run that would write more stops.
bool AcRePipeline::roomForRecord() {
  if (m_stop) return false;
  if (m_header.record_count < INT32_MAX) return true;
  stop(kFacetingOverBudget, u"Faceting stopped: the drawing makes more objects than a face file holds.");
  return false;
}

void AcRePipeline::WriteInsert(AcGiDrawable* d) {
  if (!roomForRecord()) return;
  ac_face_object_record& r = m_state.record;
  r.tag = 'U';
  r.flags |= 2;
  AcGeMatrix3d m = m_model;
  if (!(m_state.attributes & kDrawableIsInvisible)) {
    AcGeMatrix3d compound;
    d->getCompoundObjectTransform(compound);
    m = m * compound;
  }
  ac_face_insert_ext ext{};
  std::memcpy(ext.xform, m.entry, sizeof ext.xform);
  if (g_sink) g_sink->object(r, &ext);
  write(&r, sizeof r);
  write(&ext, sizeof ext);
  ++m_header.record_count;
  m_state.wroteInsert = true;
}

void AcRePipeline::WriteObjectMark() {
  if (m_stop) return;
  ac_face_object_record& r = m_state.record;
  r.tag = 'O';
  if (g_sink) g_sink->object(r, nullptr);
  write(&r, sizeof r);
  ++m_header.record_count;
}

void AcRePipeline::WriteShell(AcReShellData& s) {
  if (s.faceSizes.empty() || !roomForRecord()) return;
  // A face's index count is a 16-bit field: a longer face goes out as several fans from its first
  // index, each of at most 32767 indices, which cover the same polygon.
  constexpr int32_t kMaxIndices = 32767;
  std::vector<int32_t> indices, sizes;
  bool split = false;
  for (int32_t n : s.faceSizes) split |= n > kMaxIndices;
  if (split) {
    size_t at = 0;
    for (int32_t n : s.faceSizes) {
      const int32_t* f = s.indices.data() + at;
      at += size_t(n);
      if (n <= kMaxIndices) {
        indices.insert(indices.end(), f, f + n);
        sizes.push_back(n);
        continue;
      }
      for (int32_t first = 1; first < n - 1;) {
        const int32_t last = std::min(n - 1, first + kMaxIndices - 2);
        indices.push_back(f[0]);
        indices.insert(indices.end(), f + first, f + last + 1);
        sizes.push_back(last - first + 2);
        first = last;
      }
    }
    s.indices.swap(indices);
    s.faceSizes.swap(sizes);
  }

  if (uint64_t(m_header.face_count) + s.faceSizes.size() > m_faceBudget) {
    stopOverBudget();
    return;
  }
  const bool withNormals = m_normals && !s.normals.empty() && s.normals.size() == s.points.size();
  ac_face_object_record r{};
  r.tag = 'E';
  r.flags = withNormals ? 8 : 0;
  r.kind = m_state.record.kind;
  r.name[0] = m_state.record.name[0];
  r.name[1] = m_state.record.name[1];
  r.face_count = int32_t(s.faceSizes.size());
  r.vertex_count = int32_t(s.points.size());
  fillColour(r.color_index, r.color);
  r.layer_index = layerIndex();
  r.material = run_time_id(m_resolved.materialId());
  markColour(r.color_index);

  bool identity = true;
  const AcGeMatrix3d I;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) identity &= m_model.entry[i][j] == I.entry[i][j];
  if (!identity) {
    for (AcGePoint3d& p : s.points) p = m_model * p;
    for (AcGeVector3d& v : s.normals) v = m_model * v;
  }
  ++m_header.record_count;
  m_header.face_count += r.face_count;

  ac_face_polygon proto{};
  proto.tag = 'P';
  proto.name[0] = r.name[0];
  proto.name[1] = r.name[1];
  proto.layer_index = r.layer_index;
  proto.color_index = r.color_index;
  proto.true_color = m_resolved.trueColor().trueColor();
  std::vector<ac_face_polygon> faces(s.faceSizes.size(), proto);
  for (size_t i = 0; i < faces.size(); ++i) faces[i].index_count = int16_t(s.faceSizes[i]);

  if (g_sink) {
    g_sink->shell(r);
    g_sink->vertices(&s.points[0].x, r.vertex_count);
    if (withNormals) g_sink->normals(&s.normals[0].x, r.vertex_count);
    g_sink->faces(faces.data(), r.face_count, s.indices.data());
  }
  if (!m_file) return;
  write(&r, sizeof r);
  const uint8_t v = 'V';
  write(&v, 1);
  write(s.points.data(), s.points.size() * sizeof(AcGePoint3d));
  if (withNormals) write(s.normals.data(), s.normals.size() * sizeof(AcGeVector3d));
  std::vector<ac_face_index> run;
  size_t at = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    write(&faces[i], sizeof faces[i]);
    run.assign(size_t(s.faceSizes[i]), ac_face_index{'X', {0, 0, 0}, 0});
    for (size_t k = 0; k < run.size(); ++k) run[k].index = s.indices[at + k];
    at += run.size();
    write(run.data(), run.size() * sizeof(ac_face_index));
  }
}

void AcRePipeline::CloseFaceFile() {
  if (g_sink) g_sink->header(m_header, m_map);
  if (!m_file) return;
  std::fseek(m_file, 0, SEEK_SET);
  write(&m_header, sizeof m_header);
  write(m_map, sizeof m_map);
  std::fclose(m_file);
  m_file = nullptr;
}

// ---- The viewport -------------------------------------------------------------------------------
AcReViewportDraw::AcReViewportDraw(AcRePipeline& p) : AcGiCommonDrawT(p), m_geometry(p) {
  int v = 0;
  if (read_short(u"CVPORT", v)) m_number = Adesk::Int16(v);
  int tile = 0;
  if (read_short(u"TILEMODE", tile) && tile) m_viewportId = acedActiveViewportId();
  if (AcDbDatabase* db = p.database()) {
    m_extents[0] = db->extmin();
    m_extents[1] = db->extmax();
  }
  double t[3], d[3];
  if (read_point(u"TARGET", t)) m_target = AcGePoint3d(t[0], t[1], t[2]);
  if (read_point(u"VIEWDIR", d)) m_viewDir = AcGeVector3d(d[0], d[1], d[2]);
  read_real(u"VIEWTWIST", m_twist);
  m_up = m_viewDir.perpVector();
  m_up.rotateBy(m_twist, m_viewDir);
  double size = 0, screen[3];
  if (read_real(u"VIEWSIZE", size)) {
    m_height = size;
    m_width = (read_point(u"SCREENSIZE", screen) && screen[1] != 0) ? size * screen[0] / screen[1] : size;
  }
  read_short(u"PERSPECTIVE", m_perspective);
  // VIEWDIR points from the target towards the camera (a plan view's is +z, the camera above).
  m_camera = m_target + m_viewDir;
  m_viewDir = m_viewDir.normal();
  // Near and far: the extents box's corners measured from the plane through the camera across
  // the view direction, positive in front of the camera (towards the target).
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    const AcGePoint3d c(m_extents[i & 1].x, m_extents[(i >> 1) & 1].y, m_extents[(i >> 2) & 1].z);
    const double dist = (m_camera - c).dotProduct(m_viewDir);
    if (first || dist < m_near) m_near = dist;
    if (first || dist > m_far) m_far = dist;
    first = false;
  }
  if (m_near < 0.1) m_near = 0.1;
  if (m_near >= m_far) m_far = m_near + 1;
}

// Eye coordinates: the camera at the origin looking down the negative z axis, the up vector as y
// (the view direction points from the scene towards the camera). A zero view direction or up
// vector leaves the axes of the world.
void AcReViewportDraw::getWorldToEyeTransform(AcGeMatrix3d& m) const {
  AcGeVector3d z = m_viewDir.normal(), y = m_up.normal();
  if (z.length() == 0 || y.length() == 0) {
    m.setToTranslation(AcGeVector3d(-m_camera.x, -m_camera.y, -m_camera.z));
    return;
  }
  const AcGeVector3d x = y.crossProduct(z).normal();
  y = z.crossProduct(x);
  AcGeMatrix3d r;
  const AcGeVector3d* axes[3] = {&x, &y, &z};
  for (int i = 0; i < 3; ++i) {
    r.entry[i][0] = axes[i]->x, r.entry[i][1] = axes[i]->y, r.entry[i][2] = axes[i]->z;
    r.entry[i][3] = -(axes[i]->x * m_camera.x + axes[i]->y * m_camera.y + axes[i]->z * m_camera.z);
  }
  m = r;
}
void AcReViewportDraw::getEyeToWorldTransform(AcGeMatrix3d& m) const {
  AcGeMatrix3d w;
  getWorldToEyeTransform(w);
  m = w.inverse();
}

double AcReViewportDraw::linetypeScaleMultiplier() const {
  AcDbViewport* vp = nullptr;
  if (m_viewportId.isNull() || acdbOpenObject(vp, m_viewportId, AcDb::kForRead) != Acad::eOk) return 1.0;
  const double s = vp->linetypeScale();
  vp->close();
  return s;
}

// ---- The adapters -------------------------------------------------------------------------------
template <class T> AcGiRegenType AcGiCommonDrawT<T>::regenType() const { return m_p.regenType(); }
template <class T> Adesk::Boolean AcGiCommonDrawT<T>::regenAbort() const { return m_p.regenAbort(); }
template <class T> AcGiSubEntityTraits& AcGiCommonDrawT<T>::subEntityTraits() const { return m_p.subEntityTraits(); }
template <class T> AcGiGeometry* AcGiCommonDrawT<T>::rawGeometry() const { return m_p.rawGeometry(); }
template <class T> Adesk::Boolean AcGiCommonDrawT<T>::isDragging() const { return m_p.isDragging(); }
template <class T> double AcGiCommonDrawT<T>::deviation(const AcGiDeviationType t, const AcGePoint3d& p) const {
  return m_p.deviation(t, p);
}
template <class T> Adesk::UInt32 AcGiCommonDrawT<T>::numberOfIsolines() const { return m_p.numberOfIsolines(); }
template <class T> AcGiContext* AcGiCommonDrawT<T>::context() { return m_p.context(); }
template <class T> bool AcGiCommonDrawT<T>::secondaryCall() const { return m_p.secondaryCall(); }
template class AcGiCommonDrawT<AcGiWorldDraw>;
template class AcGiCommonDrawT<AcGiViewportDraw>;

template <class T>
AcRePipeline& AcGiGeomertyT<T>::noted() const {
  m_p.noteDrawn();
  return m_p;
}
#define G(T) template <class T>
G(T) void AcGiGeomertyT<T>::getModelToWorldTransform(AcGeMatrix3d& m) const { m_p.getModelToWorldTransform(m); }
G(T) void AcGiGeomertyT<T>::getWorldToModelTransform(AcGeMatrix3d& m) const { m_p.getWorldToModelTransform(m); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::pushModelTransform(const AcGeMatrix3d& x) { return noted().pushModelTransform(x); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::pushModelTransform(const AcGeVector3d& n) { return noted().pushModelTransform(n); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::popModelTransform() { return noted().popModelTransform(); }
G(T) AcGeMatrix3d AcGiGeomertyT<T>::pushPositionTransform(int b, const AcGePoint3d& o) { return noted().pushPositionTransform(b, o); }
G(T) AcGeMatrix3d AcGiGeomertyT<T>::pushPositionTransform(int b, const AcGePoint2d& o) { return noted().pushPositionTransform(b, o); }
G(T) AcGeMatrix3d AcGiGeomertyT<T>::pushScaleTransform(int b, const AcGePoint3d& e) { return noted().pushScaleTransform(b, e); }
G(T) AcGeMatrix3d AcGiGeomertyT<T>::pushScaleTransform(int b, const AcGePoint2d& e) { return noted().pushScaleTransform(b, e); }
G(T) AcGeMatrix3d AcGiGeomertyT<T>::pushOrientationTransform(int b) { return noted().pushOrientationTransform(b); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::circle(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& c) const {
  return noted().circle(a, b, c);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::circle(const AcGePoint3d& c, double r, const AcGeVector3d& n) const {
  return noted().circle(c, r, n);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::circularArc(const AcGePoint3d& s, const AcGePoint3d& p, const AcGePoint3d& e,
                                                  AcGiArcType t) const {
  return noted().circularArc(s, p, e, t);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::circularArc(const AcGePoint3d& c, double r, const AcGeVector3d& n,
                                                  const AcGeVector3d& sv, double sweep, AcGiArcType t) const {
  return noted().circularArc(c, r, n, sv, sweep, t);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::polyline(const AcGiPolyline& pl) const { return noted().polyline(pl); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::polyPolyline(Adesk::UInt32 n, const AcGiPolyline* p) const {
  return noted().polyPolyline(n, p);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::polyline(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d* nrm,
                                               intptr_t m) const {
  return noted().polyline(n, p, nrm, m);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::polygon(Adesk::UInt32 n, const AcGePoint3d* p) const { return noted().polygon(n, p); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::polyPolygon(Adesk::UInt32 a, const Adesk::UInt32* b, const AcGePoint3d* c,
                                                  const Adesk::UInt32* d, const AcGePoint3d* e) const {
  return noted().polyPolygon(a, b, c, d, e);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::mesh(Adesk::UInt32 r, Adesk::UInt32 c, const AcGePoint3d* p,
                                           const AcGiEdgeData* ed, const AcGiFaceData* fd, const AcGiVertexData* vd,
                                           bool an) const {
  return noted().mesh(r, c, p, ed, fd, vd, an);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::shell(Adesk::UInt32 nv, const AcGePoint3d* p, Adesk::UInt32 fls,
                                            const Adesk::Int32* fl, const AcGiEdgeData* ed, const AcGiFaceData* fd,
                                            const AcGiVertexData* vd, const resbuf* xd, bool an) const {
  return noted().shell(nv, p, fls, fl, ed, fd, vd, xd, an);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::text(const AcGePoint3d& p, const AcGeVector3d& n, const AcGeVector3d& d,
                                           double h, double w, double o, const ACHAR* msg) const {
  return noted().text(p, n, d, h, w, o, msg);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::text(const AcGePoint3d& p, const AcGeVector3d& n, const AcGeVector3d& d,
                                           const ACHAR* msg, Adesk::Int32 len, Adesk::Boolean raw,
                                           const AcGiTextStyle& st) const {
  return noted().text(p, n, d, msg, len, raw, st);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::xline(const AcGePoint3d& a, const AcGePoint3d& b) const { return noted().xline(a, b); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::ray(const AcGePoint3d& a, const AcGePoint3d& b) const { return noted().ray(a, b); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::pline(const AcDbPolyline& pl, Adesk::UInt32 f, Adesk::UInt32 n) const {
  return noted().pline(pl, f, n);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::draw(AcGiDrawable* d) const { return noted().draw(d); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::image(const AcGiImageBGRA32& i, const AcGePoint3d& p, const AcGeVector3d& u,
                                            const AcGeVector3d& v) {
  return noted().image(i, p, u, v);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::rowOfDots(int c, const AcGePoint3d& s, const AcGeVector3d& st) const {
  return noted().rowOfDots(c, s, st);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::ellipticalArc(const AcGePoint3d& c, const AcGeVector3d& n, double a, double b,
                                                    double s, double e, double tilt, AcGiArcType t) const {
  return noted().ellipticalArc(c, n, a, b, s, e, tilt, t);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::pushClipBoundary(const AcGePoint3d* p, Adesk::UInt32 c) {
  return noted().pushClipBoundary(p, c);
}
G(T) void AcGiGeomertyT<T>::popClipBoundary() { noted().popClipBoundary(); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::worldLine(const AcGePoint3d p[2]) { return noted().worldLine(p); }
G(T) Adesk::Boolean AcGiGeomertyT<T>::polypoint(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d* nr,
                                                const intptr_t* m) const {
  return noted().polypoint(n, p, nr, m);
}
G(T) Adesk::Boolean AcGiGeomertyT<T>::edge(Adesk::UInt32 n, const AcGePoint3d* p) const { return noted().edge(n, p); }
#undef G
template class AcGiGeomertyT<AcGiWorldGeometry>;
template class AcGiGeomertyT<AcGiViewportGeometry>;
