#pragma once
// The drawable: anything the graphics system can draw (database objects among them). Kept apart
// from the rest of the drawing protocol so that the database's object class can derive from it.
#include "adesk.h"
#include "adscodes.h"
#include "gegeom.h"
#include "rxobject.h"

class AcDbObjectId;
class AcGiDrawableTraits;
class AcGiWorldDraw;
class AcGiViewportDraw;

// ---- Drawables --------------------------------------------------------------------------------
class AcGiDrawable : public AcRxObject {
 public:
  enum DrawableType { kGeometry = 0, kDistantLight = 1, kPointLight = 2, kSpotLight = 3, kAmbientLight = 4 };
  // The drawable's kind; only plain geometry (0) is drawn as faces.
  virtual DrawableType drawableType() const { return kGeometry; }
  // Its database object (null for one that is not in a database).
  virtual AcDbObjectId id() const = 0;
  virtual bool isPersistent() const { return false; }
  // Writes its properties into the traits and answers AcGiDrawableFlags.
  virtual Adesk::UInt32 setAttributes(AcGiDrawableTraits* traits) = 0;
  // True when it drew everything; false asks for the viewport form.
  virtual Adesk::Boolean worldDraw(AcGiWorldDraw* wd) = 0;
  virtual void viewportDraw(AcGiViewportDraw* vd) = 0;
  // A compound object's transform from its contents' coordinates to its own space (false: none).
  virtual bool getCompoundObjectTransform(AcGeMatrix3d& xform) const { xform = AcGeMatrix3d(); return false; }
};

