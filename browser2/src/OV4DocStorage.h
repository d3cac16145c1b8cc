#pragma once
// The per-drawing document's reads and writes of the drawing's document storage, each opening the
// storage (made when missing), taking what it needs and closing it again. False (or 0) when the
// drawing has no storage object.
#include <browser2/OV4Doc.h>

class AcApDocument;
class COv3View;
class COV4DocumentStorage;

// The drawing's storage open for read (made when missing), closed when the holder goes or when
// Close is called; s is null when the drawing has none.
struct OV4OpenStorage {
  explicit OV4OpenStorage(AcApDocument* drawing);
  ~OV4OpenStorage() { Close(); }
  OV4OpenStorage(const OV4OpenStorage&) = delete;
  OV4OpenStorage& operator=(const OV4OpenStorage&) = delete;
  void Close();
  COV4DocumentStorage* s;
};

// The render-selected-only flag and the force-reload flag; force reload is then cleared (when the
// storage can be opened for write) and so is loaded-for-radiosity.
bool OV4TakeLoadFlags(AcApDocument* drawing, BOOL& renderSelectedOnly, int& forceReload);
bool OV4SetLoadedForRadiosity(AcApDocument* drawing, BOOL loaded);
BOOL OV4GetLoadedForRadiosity(AcApDocument* drawing);
bool OV4GetStoredProjection(AcApDocument* drawing, int& projection);
bool OV4ReadEnvironmentExtensions(AcApDocument* drawing, COV4EnvironmentExtensions& out);
BOOL OV4WriteEnvironmentExtensions(AcApDocument* drawing, const COV4EnvironmentExtensions& in);
// The storage's HDR background view when on and it can be prepared, else null; false without
// storage.
bool OV4GetHDRBackgroundView(AcApDocument* drawing, bool on, COv3View*& view);
