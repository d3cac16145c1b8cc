#pragma once
// The event-sink base of the plug-in's objects and the registry that keeps its members, until the
// event-sink manager takes the registry's place.
#include <afxwin.h>

class AcApDocument;

// The application's notifications reach registered sinks; a sink leaves the registry when it is
// destroyed, so a destroyed object is never notified.
class IOV4EventSink {
 public:
  IOV4EventSink() = default;
  virtual ~IOV4EventSink();
  IOV4EventSink(const IOV4EventSink&) = delete;
  IOV4EventSink& operator=(const IOV4EventSink&) = delete;
  // Registers the sink for the document's notifications (null: every document's); non-zero when
  // registered, 0 when it was registered already.
  int RegisterEventSink(AcApDocument* document);
  int UnregisterEventSink();
  // The notifications used so far, each empty by default. The lazy timer's tick comes while the
  // host is idle (no command active, timers enabled).
  virtual void OnLazyTimer() {}
  virtual void OnDocumentWillBeDestroyed(AcApDocument*) {}
  // A command of the host has ended (its global name).
  virtual void OnCommandEnded(const WCHAR* /*command*/) {}
};
void RegisterEventSink(IOV4EventSink* sink);
void UnregisterEventSink(IOV4EventSink* sink);
bool IsEventSinkRegistered(const IOV4EventSink* sink);
// Tells every registered sink, in the order they registered, that a command has ended.
void OV4BroadcastCommandEnded(const WCHAR* command);
