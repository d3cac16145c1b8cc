#pragma once
// What a rendering asks of a drawing's environment manager: the drawing brought up to date with the
// environment shown in the panel, the environment of a camera applied, and the saved environment
// put back when the rendering ends. The managers live in the docking-panel manager's per-document
// lists; COV4::GetEnvironmentManager answers null for a drawing without one.
#include "dbmain.h"

class COV4EnvironmentManager {
 public:
  virtual ~COV4EnvironmentManager() = default;
  virtual void UpdateDocumentFromCurrentEnvironment() = 0;
  virtual void SetEnvironmentFromCamera(AcDbObjectId camera) = 0;
  virtual void ResetEnvironmentToSaved() = 0;
};
