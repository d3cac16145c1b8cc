#pragma once
// A panorama of the drawing over the render host's panorama record, and its vistas as nodes that
// point into the record's vista list. The document's Panoramas builds a list of them. A panorama is
// made and edited through the render host's panorama dialogs, kept in the drawing as a panorama
// entity (Load, Store), and rendered vista by vista: SetupView on a view, a ray trace of it, then
// WriteFrame with the same view.
#include <windows.h>

#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

struct ac_pan;
struct ac_pan_node;
class AcDbObjectId;
class COv3View;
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
  // The render host's dialog on the record: a new panorama (its name, first vista and entity), or
  // the sheet on this one. The node list is made again from the record either way; the dialog's
  // result.
  virtual int UINewPanorama(HWND parent);
  virtual int Edit(HWND parent);
  // The record of the panorama entity with the id, under the drawing's write lock: 1; 0 when the
  // lock is refused or the id is no panorama (the previous record and nodes stay).
  virtual int Load(AcDbObjectId* id);
  // A new entity from the record under the write lock, and then the previous one erased; the id
  // of the new one. The new one's result (0 without a record or when the lock is refused: the
  // drawing stays as it was; 0 when the entity cannot be made: the previous one stays).
  virtual int Store(AcDbObjectId* id);
  virtual const WCHAR* Name();
  virtual int SetName(const WCHAR* name);
  // The record's two entity-name words.
  virtual int EntityName(long out[2]);
  virtual int WritePanoramaInfo();

  ac_pan* Data() { return record_; }
  void SetData(ac_pan* record) { record_ = record; }
  COv4AcPanoramaNode* Nodes() { return nodes_; }
  void SetNodes(COv4AcPanoramaNode* first) { nodes_ = first; }
  COv4AcDoc* Doc() { return doc_; }
  // A node for each of the record's vistas, in list order, each pointing at its vista. 1.
  int CreateNodeList();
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
  // Frees the vista only while it is the node's own; a vista of the panorama's record is the
  // record's.
  ~COv4AcPanoramaNode() override;
  virtual COv4AcPanoramaNode* Next();
  virtual int SetNext(COv4AcPanoramaNode* next);
  // The view set up for the vista with the panorama's render settings: tone values, size, quality,
  // bounces, the projection of the panorama's kind, the vista's eye point and direction, jitter. 1.
  virtual int SetupView(COv3View* view);
  // The view's rendered image written as the vista's output file (the render host's panorama run
  // writes the same files): 1 written, 0 not.
  virtual int WriteFrame(COv3View* view);

  ac_pan_node* Data() { return vista_; }
  // Points the node at a vista of the panorama's record; its own vista, while it has one, is freed.
  void SetData(ac_pan_node* vista);
  COv4AcPanorama* Panorama() { return panorama_; }
  // The vista's name, null without a vista.
  const WCHAR* Name();

 private:
  ac_pan_node* vista_ = nullptr;
  bool owns_vista_ = true;
  COv4AcPanoramaNode* next_ = nullptr;
  COv4AcPanorama* panorama_;
};

// Kept for links between vistas.
class OV4AC_API COv4AcPanoramaLink : public COv3Base {
 public:
  COv4AcPanoramaLink() = default;
  ~COv4AcPanoramaLink() override = default;
};
