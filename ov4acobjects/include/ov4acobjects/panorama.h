#pragma once
// A panorama of the drawing over the render host's panorama record, and its vistas as nodes that
// point into the record's vista list. The document's Panoramas builds a list of them.
#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

struct ac_pan;
struct ac_pan_node;
class COv4AcDoc;
class COv4AcPanoramaNode;

class OV4AC_API COv4AcPanorama : public COv3Base {
 public:
  // A new zeroed record.
  explicit COv4AcPanorama(COv4AcDoc* doc);
  // Hands the record to the render host and deletes the nodes.
  ~COv4AcPanorama() override;
  virtual COv4AcPanorama* Next();
  virtual int SetNext(COv4AcPanorama* next);

  ac_pan* Data() { return record_; }
  void SetData(ac_pan* record) { record_ = record; }
  COv4AcPanoramaNode* Nodes() { return nodes_; }
  void SetNodes(COv4AcPanoramaNode* first) { nodes_ = first; }
  COv4AcDoc* Doc() { return doc_; }
  // Deletes every node, taking each one's Next first. 1.
  int FreeNodeList();

 private:
  COv4AcDoc* doc_;
  ac_pan* record_ = nullptr;
  COv4AcPanorama* next_ = nullptr;
  COv4AcPanoramaNode* nodes_ = nullptr;
};

class OV4AC_API COv4AcPanoramaNode : public COv3Base {
 public:
  // A new zeroed vista record of its own.
  explicit COv4AcPanoramaNode(COv4AcPanorama* panorama);
  // The vista belongs to the panorama's record: nothing is freed here.
  ~COv4AcPanoramaNode() override = default;
  virtual COv4AcPanoramaNode* Next();
  virtual int SetNext(COv4AcPanoramaNode* next);

  ac_pan_node* Data() { return vista_; }
  void SetData(ac_pan_node* vista) { vista_ = vista; }
  COv4AcPanorama* Panorama() { return panorama_; }

 private:
  ac_pan_node* vista_ = nullptr;
  COv4AcPanoramaNode* next_ = nullptr;
  COv4AcPanorama* panorama_;
};
