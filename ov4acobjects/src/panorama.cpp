// A panorama of the drawing over the render host's record, and its vistas.
#include "ov4acobjects/panorama.h"

#include "ov3/memory.h"
#include "ov4acad/scene_hooks.h"

#include <new>

COv4AcPanorama::COv4AcPanorama(COv4AcDoc* doc) : doc_(doc) {
  record_ = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  if (!record_) throw std::bad_alloc();
}

COv4AcPanorama::~COv4AcPanorama() {
  if (record_) ac_free_pan(record_);
  FreeNodeList();
}

COv4AcPanorama* COv4AcPanorama::Next() { return next_; }
int COv4AcPanorama::SetNext(COv4AcPanorama* next) {
  next_ = next;
  return 1;
}

int COv4AcPanorama::FreeNodeList() {
  while (nodes_) {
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

COv4AcPanoramaNode* COv4AcPanoramaNode::Next() { return next_; }
int COv4AcPanoramaNode::SetNext(COv4AcPanoramaNode* next) {
  next_ = next;
  return 1;
}
