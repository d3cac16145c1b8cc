#pragma once
// What is left of the plug-in's first sink registry while its users move to the event-sink
// manager.
#include <browser2/OV4EventSink.h>

void RegisterEventSink(IOV4EventSink* sink);
void UnregisterEventSink(IOV4EventSink* sink);
bool IsEventSinkRegistered(const IOV4EventSink* sink);
// Tells every registered sink, in the order they registered, that a command has ended.
void OV4BroadcastCommandEnded(const WCHAR* command);
