#pragma once
// The plug-in's drop target, handed to the host for the drawing windows while a drag from the
// content browser runs: a material dropped on an entity is assigned to its layer, the entity or its
// colour; lights, plants, content objects, cameras and clipping planes are inserted at the drop
// point; an image becomes a decal on the entity under the cursor or a raster image of the drawing.
// Over an entity the drag highlights it and names it in a tip beside the cursor.
#include <browser2/OV4BaseDropTarget.h>
#include <browser2/OV4DropTooltip.h>

#include <adscodes.h>
#include <dbmain.h>

// Drop actions: 0 a left-button drop; 1-3 a material to the layer, the entity, the colour; 4 an
// image as a raster image; 5-7 a planar, cylindrical, spherical decal; 8-10 a material made from
// the image, to the layer, the entity, the colour.
enum {
  OV4_DROP_ACTION_LEFT = 0,
  OV4_DROP_ACTION_LAYER = 1,
  OV4_DROP_ACTION_OBJECT = 2,
  OV4_DROP_ACTION_COLOUR = 3,
  OV4_DROP_ACTION_RASTER = 4,
  OV4_DROP_ACTION_PLANAR = 5,
  OV4_DROP_ACTION_CYLINDRICAL = 6,
  OV4_DROP_ACTION_SPHERICAL = 7,
  OV4_DROP_ACTION_IMAGE_LAYER = 8,
  OV4_DROP_ACTION_IMAGE_OBJECT = 9,
  OV4_DROP_ACTION_IMAGE_COLOUR = 10,
};

// What a drop reaches that stands elsewhere: the placing and editing of a decal. The standing
// answer is the decal's own (OV4AttachDecal); a test can answer for it.
struct OV4DropTargetServices {
  // A decal of the image with the projection (1 planar, 2 cylindrical, 3 spherical) on the entity:
  // the user places and edits it over the view window. Positive when it was stored on the entity.
  int (*attachDecal)(AcDbObjectId entity, const WCHAR* image, int projection, HWND view);
};
const OV4DropTargetServices& OV4DropServices();
// Puts the services in place (a null member keeps the standing answer); null restores them.
void OV4SetDropTargetServices(const OV4DropTargetServices* services);

class CMyDropTarget : public COV4BaseDropTarget {
 public:
  CMyDropTarget();
  ~CMyDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* window) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;

  int GetDropAction() const { return m_nDropAction; }
  BOOL IsHighlighting() const { return m_bHighlighted; }
  COV4DropTooltip& GetTooltip() { return m_tooltip; }

 protected:
  void ProcessDrop(COleDataObject* data);

  // Inserting at the world point under the drop point (z 0).
  void InsertPlant(LPCITEMIDLIST item);
  void InsertLight(LPCITEMIDLIST item);
  void InsertRPC(LPCITEMIDLIST item);
  void InsertCamera();
  void InsertClippingPlane();
  void InsertImage(LPCITEMIDLIST item);

  // Materials: by the action, to the layer, the entity or the colour of the entity under the point.
  void AttachMaterial(LPCITEMIDLIST item);
  void AssignToLayer(LPCITEMIDLIST item);
  void AssignToObject(LPCITEMIDLIST item);
  void AssignToACI(LPCITEMIDLIST item);
  void AssignToLayer(const WCHAR* layer, const WCHAR* library, const WCHAR* material);
  void AssignToObject(AcDbObjectId entity, const WCHAR* library, const WCHAR* material);
  void AssignToACI(int colour, const WCHAR* library, const WCHAR* material);

  // Images: a decal, a raster image or a material made from the image.
  void AttachImage(LPCITEMIDLIST item);
  void AttachDecal(LPCITEMIDLIST item, int projection);
  void AttachImageAsMaterial(LPCITEMIDLIST item, int action);

  void MaterialRightClick(COleDataObject* data);
  void ImageRightClick(COleDataObject* data);

  // Picking at the drop point: the entity itself (nested in blocks or not; a vertex gives its
  // polyline), RTNORM when found.
  int GetEnameFromPoint(ads_name entity);
  // The vertex's polyline or mesh: TRUE when found.
  BOOL GetParentEntity(const ads_name vertex, ads_name parent);
  // The top-level object at the drop point (the block reference holding a nested entity): RTNORM.
  int GetObjectIdFromPoint(AcDbObjectId& id);
  // The entity's layer, or the holding reference's when the user chooses it; FALSE when the choice
  // is dismissed.
  BOOL ChooseLayer(const ads_name entity, CString& layer);
  int HighlightEntityUnderCursor();
  void HighlightEntity();
  void UnhighlightEntity();

 private:
  // The drop point in the target window's client coordinates, in the world (z as the view shows
  // it) and in screen coordinates.
  bool DropPointInWorld(ads_point world);
  // The world point under the drop point on the ground (z 0), where content is inserted.
  bool DropPointOnGround(ads_point world);
  POINT DropPointOnScreen() const;
  // The pop-up menu at the drop point, owned by the target window: the command chosen, 0 when
  // dismissed. The menu is destroyed.
  UINT ShowMenu(HMENU menu);
  BOOL ItemNames(LPCITEMIDLIST item, WCHAR* library, WCHAR* material);
  void Assigned(const CString& line);

  int m_bRightButton = 0;
  int m_nDropAction = OV4_DROP_ACTION_LAYER;
  int m_nDropX = 0;
  int m_nDropY = 0;
  CWnd* m_pTargetWnd = nullptr;
  ads_name m_highlighted = {0, 0};
  int m_bHighlighted = 0;
  COV4DropTooltip m_tooltip;
};
