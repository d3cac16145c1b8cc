#pragma once
// The environments of one drawing (manager kind 2). A drawing keeps any number of named
// environments in its dictionary "OV4ENVIRONMENTSTORAGEDICT"; one is flagged current, and that one
// is what the drawing's render document carries and every rendering uses. A camera names an
// environment by its code and makes it current for the length of one rendering; the one current
// before comes back when the rendering stops.
//
// Dictionary and storage work is done on the host's current document; the manager's own document
// is the one whose render document is updated and for which notifications are raised. Callers use
// the manager of the current document (COV4::GetEnvironmentManager).
#include <browser2/OV4Docker.h>

#include "dbmain.h"

class AcApDocument;
class COv4AcDoc;
class COV4EnvironmentExtensions;

#define OV4_ENVIRONMENT_MANAGER_TEMPLATE 2520

class COV4EnvironmentManager : public COV4Docker {
 public:
  // Without window: the docker manager creates it when the drawing's tab is first shown.
  explicit COV4EnvironmentManager(AcApDocument* doc, CWnd* parent = nullptr);
  ~COV4EnvironmentManager() override;
  // The factory of kind 2, registered with the docker manager.
  static COV4Docker* Make(AcApDocument* doc);
  static void RegisterManagerKind();

  BOOL IsDocumentIndependent() override { return FALSE; }
  AcApDocument* GetAcadDocument() const { return m_pDoc; }

  // The first entry flagged current, null when none is (or there is no dictionary).
  AcDbObjectId& GetCurrentEnvironment(AcDbObjectId& out);
  // Flags the entry current and every other one not, announces the change and applies it to the
  // render document. An id that is not valid changes nothing.
  void SetEnvironmentAsCurrent(AcDbObjectId id);
  // The first entry of that name (letter case aside) made current: 1, else 0.
  int SetEnvironmentAsCurrent(const WCHAR* name);
  // The current environment applied to the render document, its HDR dome kept in step, and the
  // document stored into the drawing.
  void UpdateDocumentFromCurrentEnvironment();
  // The camera's own environment made current for the coming rendering: 0 when the camera does
  // not open, else 1.
  int SetEnvironmentFromCamera(AcDbObjectId camera);
  // The environment current before the camera's put back: 1.
  int ResetEnvironmentToSaved();
  // A drawing without environments gets its present one as its first, current: 1 when made.
  int AddOV3Environment();
  // A new entry captured from the source document (not made current); null when it cannot be
  // stored, and never without a code of its own.
  AcDbObjectId& AddEnvironmentToDWG(AcDbObjectId& out, const WCHAR* name, const WCHAR* description, COv4AcDoc* source,
                                    COV4EnvironmentExtensions* extensions);
  // The next code: the counter's value, the counter advanced; 0 when the counter cannot be written.
  int GetNextEnvironmentCode();
  BOOL IsEnvironmentNameExisting(const WCHAR* name);
  // Deletes the previous environment's dome and inserts the stored one's (its handle put into the
  // stored record): true when the dome changed, false when nothing was to do or it failed.
  bool UpdateHDRIDome(COV4EnvironmentExtensions* previous, COV4EnvironmentExtensions* stored);

 private:
  // The counter's value into code, the counter advanced past it; false when it cannot be written.
  bool TakeNextEnvironmentCode(int& code);

  AcApDocument* m_pDoc = nullptr;
  AcDbObjectId m_savedEnvironment;
  int m_bSkipNextUpdate = 0;
};
