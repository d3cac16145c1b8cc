#pragma once
// The plug-in's reactor on the host's editor: the host's commands, saves and layout switches reach
// the event sinks as the event-sink manager's notifications. A save is refused while a drawing
// renders or the walkabout view picks its render window; an AutoLISP expression that names
// OV3_ENVIRONMENT has the current drawing's current environment captured again when it ends.
#include <aced.h>

class AcApDocument;

// Whether the drawing's walkabout view is picking its render window; until the walkabout window
// answers, no view is.
using OV4WalkaboutPickingQuestion = bool (*)(AcApDocument* doc);
void OV4SetWalkaboutPickingQuestion(OV4WalkaboutPickingQuestion question);

class ov4_MyEditorReactor : public AcEditorReactor {
 public:
  // With attach, joins the host's editor when there is one, and leaves it when destroyed.
  explicit ov4_MyEditorReactor(bool attach);
  ~ov4_MyEditorReactor() override;
  ov4_MyEditorReactor(const ov4_MyEditorReactor&) = delete;
  ov4_MyEditorReactor& operator=(const ov4_MyEditorReactor&) = delete;

  void commandWillStart(const ACHAR* command) override;
  void commandEnded(const ACHAR* command) override;
  // While a drawing is saved the application names it (COV4::CurrentlySavingDocument).
  void beginSave(AcDbDatabase* db, const ACHAR* fileName) override;
  void saveComplete(AcDbDatabase* db, const ACHAR* fileName) override;
  void layoutSwitched(const ACHAR* layout) override;
  void pickfirstModified() override;
  void quitWillStart() override;
  void docFrameMovedOrResized(Adesk::LongPtr window, bool moved) override;
  // The sinks hear the main frame's move, then the same as a drawing frame's move.
  void mainFrameMovedOrResized(Adesk::LongPtr window, bool moved) override;
  void lispWillStart(const ACHAR* firstLine) override;
  void lispEnded() override;
  void lispCancelled() override;
  bool IsEnvironmentCapturePending() const { return m_bCaptureEnvironment; }

 private:
  bool m_bAttached = false;
  bool m_bCaptureEnvironment = false;
};

// The second editor reactor: the plug-in's timers stand still from the moment a drawing begins to
// close until the next drawing is destroyed or created.
class ov4_MyEditorReactor2 : public AcEditorReactor2 {
 public:
  explicit ov4_MyEditorReactor2(bool attach);
  ~ov4_MyEditorReactor2() override;
  ov4_MyEditorReactor2(const ov4_MyEditorReactor2&) = delete;
  ov4_MyEditorReactor2& operator=(const ov4_MyEditorReactor2&) = delete;

  void beginDocClose(AcDbDatabase* db) override;
  void docCloseAborted(AcDbDatabase*) override {}
  void docCloseWillStart(AcDbDatabase*) override {}
  void layoutToBeSwitched(const ACHAR*, const ACHAR*) override {}
  void dwgViewResized(Adesk::LongPtr) override {}

 private:
  bool m_bAttached = false;
};
