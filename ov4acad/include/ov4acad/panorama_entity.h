#pragma once
// The panorama entity: a panorama's nodes and links kept in the drawing, drawn as circles around
// the nodes and the hot spots and polylines from node to hot spot to node, moved by its grips
// (the nodes, then the hot spots).
#include "dbmain.h"
#include "ov4acad/panorama.h"

class OvPan : public AcDbEntity {
  ACRX_DECLARE_MEMBERS(OvPan);

 public:
  struct Node {
    WCHAR name[66];  // the first 64 characters are kept
    double position[3];
    double heading;
    double hfov;
    double vfov;
  };
  struct Link {
    int32_t first;  // node indices, -1 for a node not in the panorama
    int32_t second;
    double hotspot[3];
    float width_factor;
    float height_factor;
  };

  OvPan();
  bool subWorldDraw(AcGiWorldDraw* wd) override;
  void saveAs(AcGiWorldDraw* mode, AcDb::SaveType st) override;
  Acad::ErrorStatus audit(AcDbAuditInfo* info) override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  void subList() const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

  int32_t version = 1;
  int32_t value_4002 = 0;
  int32_t kind = 1;
  WCHAR name[256] = {};
  WCHAR output_path[260] = {};
  int32_t node_count = 0;
  Node nodes[kPanMaxNodes] = {};
  int32_t link_count = 0;
  int32_t unused = 0;
  Link links[kPanMaxLinks] = {};
  ac_pan_settings settings = {};
  int32_t next_node_number = 0;
};

// Registers the class at the module's start ("Class mismatch" stops the module when another class
// has the name) and takes it out of the registry when the module unloads.
void ov_init_panorama_object();
void ov_remove_panorama_object();

// A new entity (not in a database) from the record: at most 32 nodes and 256 links.
OvPan* ac_make_panorama_entity(const ac_pan* record);
// A new record from the entity (its entity name not set); null when out of memory.
ac_pan* ac_read_panorama_entity(const OvPan* entity);

// The insert form: an insert of the block "OV3_PANORAMA" whose keyed values carry the record.
int ac_write_panorama_insert(const ac_pan* record);
// A new record from an insert's data list (with its "Orvista3" data); null when out of memory.
ac_pan* ac_read_panorama_insert(resbuf* data);

namespace ov4 {
// The entries the module puts into its table of later parts: the conversions between entities and
// inserts (both 1 when done; inserts_to_panoramas 0 when the drawing has no panorama insert).
int panoramas_to_inserts();
int inserts_to_panoramas();
}  // namespace ov4
