#pragma once
// What the plug-in's code uses of its command sending and event sinks, as small stand-ins until
// their own code takes their place: commands for the host are recorded in order, and the
// event-sink registry only keeps its members.
#include <afxwin.h>
#include <nkt/wide_string.h>

#include <string>
#include <vector>

// Commands for the host, recorded in order.
BOOL SendCommandToAcad(const WCHAR* command);
std::vector<std::u16string> OV4SentCommands();
void OV4ClearRecords();

// The application's notifications reach registered sinks; a sink leaves the registry when it is
// destroyed, so a destroyed object is never notified.
class IOV4EventSink {
 public:
  IOV4EventSink() = default;
  virtual ~IOV4EventSink();
  IOV4EventSink(const IOV4EventSink&) = delete;
  IOV4EventSink& operator=(const IOV4EventSink&) = delete;
  // A command of the host has ended (its global name).
  virtual void OnCommandEnded(const WCHAR* /*command*/) {}
};
void RegisterEventSink(IOV4EventSink* sink);
void UnregisterEventSink(IOV4EventSink* sink);
bool IsEventSinkRegistered(const IOV4EventSink* sink);
// Tells every registered sink, in the order they registered, that a command has ended.
void OV4BroadcastCommandEnded(const WCHAR* command);
