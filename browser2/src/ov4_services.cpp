// The command-sending and event-sink stand-ins.
#include <browser2/ov4_services.h>

#include <algorithm>
#include <mutex>

namespace {

// Records sent commands in order without running them, and tells registered sinks when a command
// has ended. One non-recursive mutex guards both lists, so no function here may call another while
// holding it. Sinks are raw pointers that the list does not own; their base destructor takes them
// out.
struct Services {
  std::mutex mu;
  std::vector<std::u16string> commands;
  std::vector<IOV4EventSink*> sinks;
};
Services& services() {
  // Never deleted, so a sink destroyed during static teardown can still lock the mutex and
  // unregister.
  static auto* s = new Services;
  return *s;
}

}  // namespace

BOOL SendCommandToAcad(const WCHAR* command) {
  std::lock_guard<std::mutex> g(services().mu);
  // A null command still adds an entry, as an empty string.
  services().commands.push_back(command ? command : u"");
  return TRUE;
}

std::vector<std::u16string> OV4SentCommands() {
  std::lock_guard<std::mutex> g(services().mu);
  return services().commands;
}

void OV4ClearRecords() {
  std::lock_guard<std::mutex> g(services().mu);
  services().commands.clear();
}

IOV4EventSink::~IOV4EventSink() { UnregisterEventSink(this); }

void RegisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  if (sink && std::find(v.begin(), v.end(), sink) == v.end()) v.push_back(sink);
}

void UnregisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  // A sink that is not in the list changes nothing, so unregistering twice is harmless.
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

bool IsEventSinkRegistered(const IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(services().mu);
  auto& v = services().sinks;
  return std::find(v.begin(), v.end(), sink) != v.end();
}

void OV4BroadcastCommandEnded(const WCHAR* command) {
  std::vector<IOV4EventSink*> sinks;
  {
    std::lock_guard<std::mutex> g(services().mu);
    // Copied so that callbacks run without the lock and may register or unregister sinks; one
    // added meanwhile is first told at the next broadcast.
    sinks = services().sinks;
  }
  // A sink may leave the registry while it is told; one that has left is not told.
  for (IOV4EventSink* sink : sinks)
    if (IsEventSinkRegistered(sink)) sink->OnCommandEnded(command);
}
