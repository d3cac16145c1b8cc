// A panorama of the drawing over the render host's record, and its vistas.
#include "ov4acobjects/panorama.h"

#include "library_state.h"

#include "ov3/memory.h"
#include "ov3objects/view.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_dialogs.h"
#include "ov4acad/panorama_render.h"
#include "ov4acad/scene_hooks.h"

#include "acdbads.h"
#include "dbmain.h"

#include <win32/text.h>

#include <cmath>
#include <new>

// Keeps a render host panorama record together with a linked list of nodes, where each node points
// at one vista inside that record. Load, Edit and UINewPanorama replace or change the record and
// then rebuild the list, so a node pointer kept from before such a call is dead afterwards. Store
// goes the other way and makes a drawing entity from the record. A node borrows its vista and uses
// the shared record's settings to set up a view and write that vista's image.
COv4AcPanorama::COv4AcPanorama(COv4AcDoc* doc) : doc_(doc) {
  record_ = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  if (!record_) throw std::bad_alloc();
}

COv4AcPanorama::~COv4AcPanorama() {
  // The nodes go first because they point into the record freed on the next line.
  FreeNodeList();
  if (record_) ac_free_pan(record_);
}

COv4AcPanorama* COv4AcPanorama::Next() { return next_; }
int COv4AcPanorama::SetNext(COv4AcPanorama* next) {
  next_ = next;
  return 1;
}

int COv4AcPanorama::UINewPanorama(HWND parent) {
  const int result = ac_panorama(parent, record_, 1);
  // The list is rebuilt whatever the dialog answers, since it works directly on record_ and the
  // vistas may no longer be the ones the nodes point at.
  CreateNodeList();
  return result;
}

int COv4AcPanorama::Edit(HWND parent) {
  const int result = ac_panorama(parent, record_, 0);
  CreateNodeList();
  return result;
}

int COv4AcPanorama::Load(AcDbObjectId* id) {
  if (!ov4ac::lock_active_drawing()) return 0;
  ac_pan* loaded = ac_load_panorama(id);
  ov4ac::unlock_active_drawing();
  // A failed load returns before anything is freed, so the present record and its nodes stay
  // usable.
  if (!loaded) return 0;
  FreeNodeList();
  if (record_) ac_free_pan(record_);
  record_ = loaded;
  CreateNodeList();
  return 1;
}

// The new entity is made before the old one goes: when it cannot be made, the drawing keeps the
// panorama it had.
int COv4AcPanorama::Store(AcDbObjectId* id) {
  if (!record_ || !ov4ac::lock_active_drawing()) return 0;
  ads_name previous;
  ads_name_set(record_->entity, previous);
  // The old name is set aside and the field cleared, because after the call the field is read as
  // the name of the new entity.
  ads_name_clear(record_->entity);
  const int result = ov_panorama(record_);
  if (result) {
    if (previous[0] || previous[1]) ov_delete_object(previous);
    if (id) acdbGetObjectId(*id, record_->entity);
  } else {
    // On failure the record names its old entity again, which is still in the drawing.
    ads_name_set(previous, record_->entity);
  }
  ov4ac::unlock_active_drawing();
  return result;
}

const WCHAR* COv4AcPanorama::Name() { return record_ ? record_->name : nullptr; }

int COv4AcPanorama::SetName(const WCHAR* name) {
  if (!record_) return 0;
  // The limit counts characters, not bytes, and includes the terminator, so a longer name is cut.
  // A null name empties the field.
  lstrcpynW(record_->name, name ? name : u"", int(sizeof record_->name / sizeof record_->name[0]));
  return 1;
}

int COv4AcPanorama::EntityName(long out[2]) {
  if (!record_) return 0;
  out[0] = long(record_->entity[0]);
  out[1] = long(record_->entity[1]);
  return 1;
}

int COv4AcPanorama::WritePanoramaInfo() { return 1; }

int COv4AcPanorama::CreateNodeList() {
  FreeNodeList();
  COv4AcPanoramaNode* last = nullptr;
  for (ac_pan_node* vista = record_ ? record_->nodes : nullptr; vista; vista = vista->next) {
    auto* node = new COv4AcPanoramaNode(this);
    // This swaps the blank vista the node was made with for the record's own, which the node must
    // not free.
    node->SetData(vista);
    if (last) last->SetNext(node);
    else nodes_ = node;
    last = node;
  }
  return 1;
}

int COv4AcPanorama::FreeNodeList() {
  while (nodes_) {
    // The link has to be read before the node holding it is deleted.
    COv4AcPanoramaNode* next = nodes_->Next();
    delete nodes_;
    nodes_ = next;
  }
  return 1;
}

COv4AcPanoramaNode::COv4AcPanoramaNode(COv4AcPanorama* panorama) : panorama_(panorama) {
  vista_ = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
  if (!vista_) throw std::bad_alloc();
}

COv4AcPanoramaNode::~COv4AcPanoramaNode() {
  if (owns_vista_) ov_free(vista_);
}

COv4AcPanoramaNode* COv4AcPanoramaNode::Next() { return next_; }
int COv4AcPanoramaNode::SetNext(COv4AcPanoramaNode* next) {
  next_ = next;
  return 1;
}

void COv4AcPanoramaNode::SetData(ac_pan_node* vista) {
  // Without this test, setting an owned vista again would free it and then keep the dead pointer.
  if (vista == vista_) return;
  if (owns_vista_) ov_free(vista_);
  owns_vista_ = false;
  vista_ = vista;
}

const WCHAR* COv4AcPanoramaNode::Name() { return vista_ ? vista_->name : nullptr; }

int COv4AcPanoramaNode::SetupView(COv3View* view) {
  const ac_pan* record = panorama_ ? panorama_->Data() : nullptr;
  if (!view || !record || !vista_) return 0;
  const ac_pan_settings& s = record->settings;
  view->SetIndirect(s.doc_1062);
  view->SetBrightness(s.doc_1060);
  view->SetContrast(s.doc_1061);
  view->SetToneOperator(s.doc_1070);
  view->SetToneOperatorFlags(0);
  view->SetResolution(s.width, s.height);
  view->SetQualityLevel(s.quality);
  view->SetMaxReflectionBounces(s.first_bounces);
  view->SetMaxRefractionBounces(s.second_bounces);
  const int kind = record->kind;
  // Kinds 2, 4 and 5 give projection 5, and every other kind gives 4.
  view->SetProjection(kind == 2 || kind == 4 || kind == 5 ? 5 : 4);
  view->SetEyePoint(vista_->position);
  // The heading is in radians from the x axis and the look is level: 0 gives (1, 0, 0) and a
  // quarter turn gives (0, 1, 0).
  const double direction[3] = {std::cos(vista_->heading), std::sin(vista_->heading), 0.0};
  view->SetViewDirection(direction);
  view->SetJitter(s.jitter);
  return 1;
}

int COv4AcPanoramaNode::WriteFrame(COv3View* view) {
  const ac_pan* record = panorama_ ? panorama_->Data() : nullptr;
  if (!view || !record) return 0;
  return ac_write_pan_vista_image(view->Data(), record, vista_);
}
