// The event-sink registry.
#include <browser2/ov4_services.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Sinks {
  std::mutex mu;
  std::vector<IOV4EventSink*> members;
};
Sinks& sinks() {
  static auto* s = new Sinks;
  return *s;
}

}  // namespace

IOV4EventSink::~IOV4EventSink() { ::UnregisterEventSink(this); }

int IOV4EventSink::RegisterEventSink(AcApDocument*) {
  if (IsEventSinkRegistered(this)) return 0;
  ::RegisterEventSink(this);
  return 1;
}
int IOV4EventSink::UnregisterEventSink() {
  ::UnregisterEventSink(this);
  return 1;
}

void RegisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(sinks().mu);
  auto& v = sinks().members;
  if (sink && std::find(v.begin(), v.end(), sink) == v.end()) v.push_back(sink);
}

void UnregisterEventSink(IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(sinks().mu);
  auto& v = sinks().members;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

bool IsEventSinkRegistered(const IOV4EventSink* sink) {
  std::lock_guard<std::mutex> g(sinks().mu);
  auto& v = sinks().members;
  return std::find(v.begin(), v.end(), sink) != v.end();
}

void OV4BroadcastCommandEnded(const WCHAR* command) {
  std::vector<IOV4EventSink*> members;
  {
    std::lock_guard<std::mutex> g(sinks().mu);
    members = sinks().members;
  }
  // A sink may leave the registry while it is told; one that has left is not told.
  for (IOV4EventSink* sink : members)
    if (IsEventSinkRegistered(sink)) sink->OnCommandEnded(command);
}
