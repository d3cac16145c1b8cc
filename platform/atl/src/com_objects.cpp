// The object classes' shared parts: automation names, failures of invoked members, and the
// connection points with their enumerators.
#include "atlcom.h"

#include <win32/com_object.h>
#include <win32/text.h>

#include <algorithm>

namespace ovatl {

// Holds helpers for automation calls and the event side of COM objects: a client gives its sink to
// a connection point, which keeps a reference until the sink is withdrawn or the point is
// destroyed. Code that raises events asks the point for a list of its sinks and calls them from
// that copy. Enumerators work on copies too, so connections may change while a client is still
// reading. References taken for a copy have to be released by whoever holds the copy.
bool same_name(const OLECHAR* a, const OLECHAR* b) {
  if (!a || !b) return false;
  return lstrcmpiW(a, b) == 0;
}

// GetErrorInfo also clears the thread's error object, so it is called even when the caller wants
// no details. The real failure code goes into scode, and the result is DISP_E_EXCEPTION whatever
// the failure was.
HRESULT fill_exception(HRESULT failure, EXCEPINFO* exception) {
  IErrorInfo* info = nullptr;
  GetErrorInfo(0, &info);
  if (exception) {
    *exception = EXCEPINFO{};
    exception->scode = failure;
    if (info) {
      info->GetSource(&exception->bstrSource);
      info->GetDescription(&exception->bstrDescription);
      info->GetHelpFile(&exception->bstrHelpFile);
      info->GetHelpContext(&exception->dwHelpContext);
    }
  }
  if (info) info->Release();
  return DISP_E_EXCEPTION;
}

namespace {

template <class Interface, class Item>
class Enumerator final : public ovw::ComObject<Interface> {
 public:
  // The vector holds copied pointers without references of their own, so the constructor takes one
  // for each item and one for the holder.
  Enumerator(const IID& iid, IUnknown* holder, std::vector<Item> items, size_t at = 0)
      : m_iid(iid), m_holder(holder), m_items(std::move(items)), m_at(at) {
    if (m_holder) m_holder->AddRef();
    for (Item& item : m_items) add(item);
  }
  HRESULT Next(ULONG count, Item* out, ULONG* fetched) override {
    // A null fetched is allowed for a single item only, since otherwise the caller could not tell
    // how many slots were filled.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    // With three items, m_at 2 and count 2, one item is written, fetched becomes 1 and the result
    // is S_FALSE.
    for (; n < count && m_at < m_items.size(); ++n, ++m_at) {
      out[n] = m_items[m_at];
      add(out[n]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = m_items.size() - m_at;
    // Stopping at the end keeps m_at within the size, so the subtraction above cannot wrap.
    m_at += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    *copy = new Enumerator(m_iid, m_holder, m_items, m_at);
    return S_OK;
  }

 private:
  ~Enumerator() override {
    for (Item& item : m_items) release(item);
    // The holder goes last, so it is still held while the items are released.
    if (m_holder) m_holder->Release();
  }
  void* interface_of(REFIID iid) override { return iid == m_iid ? static_cast<Interface*>(this) : nullptr; }
  static void add(CONNECTDATA& c) { c.pUnk->AddRef(); }
  static void add(IConnectionPoint*& p) { p->AddRef(); }
  static void release(CONNECTDATA& c) { c.pUnk->Release(); }
  static void release(IConnectionPoint*& p) { p->Release(); }

  const IID& m_iid;
  IUnknown* m_holder;
  std::vector<Item> m_items;
  size_t m_at;
};

}  // namespace

ConnectionPoint::~ConnectionPoint() {
  for (CONNECTDATA& c : m_sinks) c.pUnk->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IConnectionPoint*>(this);
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  m_owner->AddRef();
  *container = m_owner;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* asPoint = nullptr;
  // The pointer kept is the one answered for m_iid, not the sink passed in, so code that raises
  // events may cast it back to that interface.
  if (FAILED(sink->QueryInterface(m_iid, &asPoint)) || !asPoint) return CONNECT_E_CANNOTCONNECT;
  *cookie = m_nextCookie++;
  m_sinks.push_back({static_cast<IUnknown*>(asPoint), *cookie});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  auto found = std::find_if(m_sinks.begin(), m_sinks.end(), [&](const CONNECTDATA& c) { return c.dwCookie == cookie; });
  if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
  // The entry leaves the list before Release, which may run the sink's own code and come back
  // here.
  IUnknown* sink = found->pUnk;
  m_sinks.erase(found);
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = new Enumerator<IEnumConnections, CONNECTDATA>(IID_IEnumConnections, this, m_sinks);
  return S_OK;
}

// The caller must release each returned pointer; these references keep a sink alive if it
// unadvises during an event.
std::vector<IUnknown*> ConnectionPoint::Sinks() const {
  std::vector<IUnknown*> sinks;
  for (const CONNECTDATA& c : m_sinks) {
    c.pUnk->AddRef();
    sinks.push_back(c.pUnk);
  }
  return sinks;
}

HRESULT enum_connection_points(IConnectionPointContainer* owner, std::vector<ConnectionPoint*> points,
                               IEnumConnectionPoints** out) {
  std::vector<IConnectionPoint*> items(points.begin(), points.end());
  *out = new Enumerator<IEnumConnectionPoints, IConnectionPoint*>(IID_IEnumConnectionPoints, owner, items);
  return S_OK;
}

}  // namespace ovatl
