#pragma once
// A point as automation carries it: a variant holding a safe array of three doubles x, y, z.
#include "gegeom.h"

#include <win32/oleauto.h>

class AcAxPoint3d : public AcGePoint3d {
 public:
  AcAxPoint3d() = default;
  AcAxPoint3d(double x, double y, double z) : AcGePoint3d(x, y, z) {}
  AcAxPoint3d(const AcGePoint3d& p) : AcGePoint3d(p) {}
  // From a variant holding an array of three doubles (VT_ARRAY | VT_R8); anything else
  // raises _com_error(E_INVALIDARG).
  explicit AcAxPoint3d(const VARIANT& value);
  AcAxPoint3d& operator=(const VARIANT& value);
  // The point into the variant (cleared first) as a new array of three doubles.
  HRESULT setVariant(VARIANT& value) const;
  VARIANT* asVariantPtr() const;  // a new variant the caller clears and deletes
};
