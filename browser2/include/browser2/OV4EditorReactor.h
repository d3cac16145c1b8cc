#pragma once
// The plug-in's reactor on the host's editor: the host's commands, saves and layout switches reach
// the event sinks as the event-sink manager's notifications.
#include <aced.h>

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

 private:
  bool m_bAttached = false;
};
