// The per-drawing document's use of the drawing's document storage.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>

#include "OV4DocStorage.h"

// Each function here holds the drawing's storage in an OV4OpenStorage, gives up when s is null,
// copies values in or out, and lets the holder's destructor close the storage on every return
// path. The holder starts with the storage open for read, so OV4WriteEnvironmentExtensions and the
// force-reload reset first ask upgradeOpen for write access. Output arguments other than the
// background view are left as they were when there is no storage.
OV4OpenStorage::OV4OpenStorage(AcApDocument* drawing)
    : s(g_pOV4 ? g_pOV4->GetDocumentStorageObject(drawing, TRUE) : nullptr) {}

void OV4OpenStorage::Close() {
  if (s) s->close();
  // Makes a second Close do nothing, as when the destructor runs after an explicit Close.
  s = nullptr;
}

bool OV4TakeLoadFlags(AcApDocument* drawing, BOOL& renderSelectedOnly, int& forceReload) {
  OV4OpenStorage storage(drawing);
  if (!storage.s) return false;
  renderSelectedOnly = storage.s->GetRenderSelectedOnly();
  forceReload = storage.s->ForceReload();
  // Both flags were read above, so the caller still gets the request that is cleared here. If the
  // upgrade fails the flag stays set and the next load sees it again.
  if (storage.s->upgradeOpen() == Acad::eOk) storage.s->SetForceReload(0);
  storage.s->SetLoadedForRadiosity(0);
  return true;
}

bool OV4SetLoadedForRadiosity(AcApDocument* drawing, BOOL loaded) {
  OV4OpenStorage storage(drawing);
  if (!storage.s) return false;
  storage.s->SetLoadedForRadiosity(loaded);
  return true;
}

BOOL OV4GetLoadedForRadiosity(AcApDocument* drawing) {
  OV4OpenStorage storage(drawing);
  // A result of 0 means either not loaded or no storage; callers cannot tell the two apart.
  return storage.s ? storage.s->GetLoadedForRadiosity() : 0;
}

bool OV4GetStoredProjection(AcApDocument* drawing, int& projection) {
  OV4OpenStorage storage(drawing);
  if (!storage.s) return false;
  projection = storage.s->GetProjection();
  return true;
}

bool OV4ReadEnvironmentExtensions(AcApDocument* drawing, COV4EnvironmentExtensions& e) {
  OV4OpenStorage storage(drawing);
  if (!storage.s) return false;
  COV4DocumentStorage* s = storage.s;
  e.m_bOn = s->GetHDRBackgroundOn();
  e.m_strFilename = s->GetHDRBackgroundFilename();
  e.m_dRotation = s->GetHDRBackgroundRotation();
  e.m_dTransparency = s->GetHDRBackgroundTransparency();
  e.m_dBrightness = s->GetHDRBackgroundBrightness();
  e.m_dContrast = s->GetHDRBackgroundContrast();
  e.m_iToneOperator = s->GetHDRBackgroundToneOperator();
  e.m_iBlurSamples = s->GetHDRBackgroundBlurSamples();
  e.m_dBlurAmount = s->GetHDRBackgroundBlurAmount();
  e.m_strDomeLightHandle = s->GetHDRIDomeHandle();
  e.m_iLuminosityIndex = s->GetHDRBackgroundLuminosityIndex();
  e.m_iProjection = s->GetHDRBackgroundProjection();
  return true;
}

BOOL OV4WriteEnvironmentExtensions(AcApDocument* drawing, const COV4EnvironmentExtensions& e) {
  // Declared before the storage holder so that it is destroyed after it: the storage is closed
  // while the drawing is still locked.
  CAcadDocLock lock(drawing);
  OV4OpenStorage storage(drawing);
  // The tests run left to right: s is known to be non-null before it is used, and the upgrade is
  // tried only under a lock that was obtained.
  if (!storage.s || lock.Failed() || storage.s->upgradeOpen() != Acad::eOk) return FALSE;
  COV4DocumentStorage* s = storage.s;
  s->SetHDRBackgroundOn(e.m_bOn);
  s->SetHDRBackgroundFilename(e.m_strFilename.Wide());
  s->SetHDRBackgroundRotation(e.m_dRotation);
  s->SetHDRBackgroundTransparency(e.m_dTransparency);
  s->SetHDRBackgroundBrightness(e.m_dBrightness);
  s->SetHDRBackgroundContrast(e.m_dContrast);
  s->SetHDRBackgroundToneOperator(e.m_iToneOperator);
  s->SetHDRBackgroundBlurSamples(e.m_iBlurSamples);
  s->SetHDRBackgroundBlurAmount(e.m_dBlurAmount);
  s->SetHDRIDomeHandle(e.m_strDomeLightHandle.Wide());
  s->SetHDRBackgroundLuminosityIndex(e.m_iLuminosityIndex);
  s->SetHDRBackgroundProjection(e.m_iProjection);
  return TRUE;
}

bool OV4GetHDRBackgroundView(AcApDocument* drawing, bool on, COv3View*& view) {
  view = nullptr;
  OV4OpenStorage storage(drawing);
  if (!storage.s) return false;
  // Nothing is loaded when on is false. True with a null view therefore means the storage is there
  // but gives no background.
  if (on && storage.s->LoadHDRBackground()) view = storage.s->GetHDRBackgroundView();
  return true;
}
