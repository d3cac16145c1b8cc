#pragma once
// The plug-in's reactor on the host's document manager: documents created, made current and
// about to be destroyed reach the event sinks, the database reactor follows the current document,
// and while a document renders the commands that would disturb it are refused.
#include <acdocman.h>

class ov4_DocManagerReactor : public AcApDocManagerReactor {
 public:
  // With attach, joins the host's document manager and leaves it when destroyed; either way the
  // current document's database is watched from now on.
  explicit ov4_DocManagerReactor(bool attach);
  ~ov4_DocManagerReactor() override;
  ov4_DocManagerReactor(const ov4_DocManagerReactor&) = delete;
  ov4_DocManagerReactor& operator=(const ov4_DocManagerReactor&) = delete;

  // While a drawing is being created the plug-in's timers stand still and the application knows
  // it is in the creation phase; a cancelled creation ends the phase and leaves the timers as they are.
  void documentCreateStarted(AcApDocument* doc) override;
  void documentCreated(AcApDocument* doc) override;
  void documentCreateCanceled(AcApDocument* doc) override;
  void documentToBeDestroyed(AcApDocument* doc) override;
  // The sinks hear of a drawing activated or deactivated unless it is on its way out.
  void documentToBeActivated(AcApDocument* doc) override;
  void documentToBeDeactivated(AcApDocument* doc) override;
  // While any document renders, a lock for PLOT, REGEN, RENDER, HIDE, SHADE, NEW, OPEN or TABLET
  // (any letter case) is vetoed; releases ("#" names) never are.
  void documentLockModeChanged(AcApDocument* doc, int previousMode, int myCurrentMode, int currentMode,
                               const ACHAR* globalCommand) override;
  // Watches the new current document's database and tells the sinks, unless the document is on
  // its way out.
  void documentBecameCurrent(AcApDocument* doc) override;

  AcApDocument* WatchedDocument() const { return m_pWatched; }

 private:
  bool m_bAttached = false;
  AcApDocument* m_pWatched = nullptr;
};
