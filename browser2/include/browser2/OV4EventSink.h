#pragma once
// The plug-in's one notification interface. Whatever must hear of the host (drawings made,
// activated and destroyed; objects appended, changed and erased; commands; saving; layouts; frame
// moves) or of the renderer (rendering started and ended, progress, new image data, settings
// changed, model loaded) derives from IOV4EventSink, overrides what it cares about and registers
// with the application's event-sink manager, which alone calls the notifications.
//
// The class is exported: other modules of the system derive from it and link against its
// destructor and default handlers, so the order of the virtual notifications below is part of the
// interface between modules and never changes. New notifications go nowhere but at the end.
#include <afxwin.h>

class AcApDocument;
class AcDbDatabase;
class AcDbObject;

#define OV4_EVENT_SINK_EXPORT __attribute__((visibility("default")))

class OV4_EVENT_SINK_EXPORT IOV4EventSink {
 public:
  // A new sink hears nothing until it registers.
  IOV4EventSink();
  // Registration belongs to the object: a copy is not registered.
  IOV4EventSink(const IOV4EventSink&);
  // Copies nothing: the target keeps its own registration.
  IOV4EventSink& operator=(const IOV4EventSink&);
  // Leaves the manager, so a destroyed object is never notified.
  virtual ~IOV4EventSink();

  // Registers with the application's manager for one document's notifications (null: every
  // document's). 1 when registered; 0 without an application object or manager, and when this
  // sink is registered already (for whatever document; the first registration stays).
  int RegisterEventSink(AcApDocument* document);
  // 1 when the sink was registered, else 0. Safe inside a notification.
  int UnregisterEventSink();

  // ---- The notifications, in their fixed order; each does nothing by default. ----
  // The document of the database hears of its objects.
  virtual void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object);  //  1
  virtual void OnObjectAppended(const AcDbDatabase* db, const AcDbObject* object);   //  2
  // erased: nonzero when erased, 0 when unerased.
  virtual void OnObjectDeleted(const AcDbDatabase* db, const AcDbObject* object, int erased);  //  3
  // A known document became current; every sink hears it, whatever its document.
  virtual void OnDocumentChange(AcApDocument* doc);           //  4
  virtual void OnDocumentWillBeDestroyed(AcApDocument* doc);  //  5
  virtual void OnDocumentActivated(AcApDocument* doc);        //  6
  virtual void OnDocumentDeactivated(AcApDocument* doc);      //  7
  // Never raised: a document becoming current is OnDocumentChange.
  virtual void OnDocumentBecameCurrent(AcApDocument* doc);    //  8
  virtual void OnDocumentCreated(AcApDocument* doc);          //  9
  virtual void OnDocumentCreateStarted(AcApDocument* doc);    // 10
  virtual void OnDocumentCreateCanceled(AcApDocument* doc);   // 11
  virtual void OnRenderingStarted(AcApDocument* doc);         // 12
  virtual void OnRenderingEnded(AcApDocument* doc);           // 13
  virtual void OnRadiosityStarted(AcApDocument* doc);         // 14
  virtual void OnRadiosityEnded(AcApDocument* doc);           // 15
  virtual void OnRaytraceSettingsChanged(AcApDocument* doc);  // 16
  virtual void OnEnvironmentSettingsChanged(AcApDocument* doc);  // 17
  virtual void OnRaytraceDisplayChanged(AcApDocument* doc);   // 18
  virtual void OnPreferencesChanged();                        // 19
  // The renderer's messages, for the document rendering now: the message's word parameter first
  // and its long parameter second, both pointer-sized because they may carry a pointer (the view,
  // a status record that lives only during the call).
  virtual void OnRaytraceProgress(UINT_PTR code, LONG_PTR value);         // 20
  virtual void OnRaytraceUpdate(UINT_PTR view, LONG_PTR code);            // 21
  virtual void OnRadiosityProgress(UINT_PTR code, LONG_PTR status);       // 22
  virtual void OnRadiosityUpdate(UINT_PTR status, LONG_PTR code);         // 23
  virtual void OnForceRadiosityComplete(UINT_PTR wparam, LONG_PTR lparam);  // 24
  virtual void OnForceBeginRaytracing(UINT_PTR wparam, LONG_PTR lparam);    // 25
  // The host's command, by its global name, in the current document.
  virtual void OnCommandWillStart(const WCHAR* command);      // 26
  virtual void OnCommandEnded(const WCHAR* command);          // 27
  virtual void OnBeginSave(AcDbDatabase* db, const WCHAR* fileName);     // 28
  virtual void OnSaveComplete(AcDbDatabase* db, const WCHAR* fileName);  // 29
  virtual void OnLayoutSwitched(const WCHAR* layout);         // 30
  virtual void OnQuitWillStart();                             // 31
  virtual void OnPickfirstModified();                         // 32
  // The frame's window handle (pointer-sized) and whether it moved (else it was resized).
  virtual void OnMainFrameMovedOrResized(LONG_PTR window, bool moved);  // 33
  virtual void OnDocFrameMovedOrResized(LONG_PTR window, bool moved);   // 34
  virtual void OnWalkaboutViewUpdated(AcApDocument* doc);     // 35
  virtual void OnWalkaboutModeChanged(AcApDocument* doc);     // 36
  virtual void OnRenderingStateChanged();                     // 37
  virtual void OnModelLoaded(AcApDocument* doc);              // 38
  virtual void OnLightingAnalysisScaleChanged(AcApDocument* doc);  // 39
  virtual void OnLightingAnalysisMeterChanged(AcApDocument* doc, float luminance);  // 40
  virtual void OnPostEffectManagerCreated(AcApDocument* doc);  // 41
  // Once a second, for the current document, while the application's timers run and no command
  // is active.
  virtual void OnLazyTimer();                                 // 42
};
