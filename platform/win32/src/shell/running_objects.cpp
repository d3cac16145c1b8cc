// The process's running-object table, class monikers and the AutoPlay question.
#include "win32/running_objects.h"

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/shell.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

const IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IRunningObjectTable = {0x00000010, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IQueryCancelAutoPlay = {0xDDEFE873, 0x6997, 0x4E68, {0xBE, 0x26, 0x39, 0xB6, 0x33, 0xAD, 0xBE, 0x12}};

namespace {

const IID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class ClassMoniker final : public IMoniker {
 public:
  explicit ClassMoniker(const CLSID& clsid) : m_clsid(clsid) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == kIID_IUnknown || iid == IID_IMoniker) {
      *object = static_cast<IMoniker*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  // A null moniker or one of another class fails the cast and counts as different. Equality goes
  // by class id, so two separately made monikers can match.
  HRESULT IsEqual(IMoniker* other) override {
    auto* o = dynamic_cast<ClassMoniker*>(other);
    return o && o->m_clsid == m_clsid ? S_OK : S_FALSE;
  }
  HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (!name) return E_POINTER;
    WCHAR braced[40] = {};
    StringFromGUID2(m_clsid, braced, 40);
    // The braced form has 38 characters; taking 1 to 36 drops the braces, since the display name
    // is written without them.
    std::u16string text = u"clsid:" + std::u16string(braced + 1, braced + 37) + u":";
    // Goes to the caller, who frees it with CoTaskMemFree.
    auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *name = out;
    return S_OK;
  }

 private:
  // Private, so that a moniker can be ended only through Release.
  ~ClassMoniker() = default;
  CLSID m_clsid;
  std::atomic<ULONG> m_refs{1};
};

// Holds one reference to the object and one to the name, taken in Register and given back in
// Revoke.
struct Entry {
  DWORD cookie;
  IUnknown* object;
  IMoniker* name;
};

class RunningObjectTable final : public IRunningObjectTable {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == kIID_IUnknown || iid == IID_IRunningObjectTable) {
      *object = static_cast<IRunningObjectTable*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The table lives as long as the process.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  // A name may be registered more than once. Each entry gets its own cookie, and the return value
  // tells the caller about the earlier one; GetObject keeps finding the oldest entry until that is
  // revoked.
  HRESULT Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
    if (!object || !name || !cookie) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    bool already = false;
    // IsEqual runs with the lock held here and in GetObject, so a moniker must not call back into
    // the table from it: the mutex is not recursive.
    for (const Entry& e : m_entries)
      if (e.name->IsEqual(name) == S_OK) already = true;
    object->AddRef();
    name->AddRef();
    *cookie = ++m_lastCookie;
    m_entries.push_back({*cookie, object, name});
    return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
  }
  HRESULT Revoke(DWORD cookie) override {
    Entry gone{};
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_entries.begin();
      while (it != m_entries.end() && it->cookie != cookie) ++it;
      if (it == m_entries.end()) return E_INVALIDARG;
      // The entry is copied out before the erase, so its two references can still be released
      // after the lock is gone.
      gone = *it;
      m_entries.erase(it);
    }
    // Released outside the lock: the object may end and revoke something of its own.
    gone.name->Release();
    gone.object->Release();
    return S_OK;
  }
  // A null name also ends as S_FALSE, because GetObject refuses it.
  HRESULT IsRunning(IMoniker* name) override {
    IUnknown* object = nullptr;
    if (GetObject(name, &object) != S_OK) return S_FALSE;
    object->Release();
    return S_OK;
  }
  HRESULT GetObject(IMoniker* name, IUnknown** object) override {
    if (!name || !object) return E_INVALIDARG;
    *object = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& e : m_entries)
      if (e.name->IsEqual(name) == S_OK) {
        // Taken under the lock: otherwise a Revoke on another thread could drop the last reference
        // before the caller holds one.
        e.object->AddRef();
        *object = e.object;
        return S_OK;
      }
    return MK_E_UNAVAILABLE;
  }

 private:
  std::mutex m_mutex;
  std::vector<Entry> m_entries;
  DWORD m_lastCookie = 0;
};

RunningObjectTable& table() {
  static RunningObjectTable* t = new RunningObjectTable;  // never ended: objects may outlive statics
  return *t;
}

}  // namespace

// The moniker comes with one reference, which the caller releases.
HRESULT CreateClassMoniker(REFCLSID clsid, IMoniker** moniker) {
  if (!moniker) return E_INVALIDARG;
  *moniker = new ClassMoniker(clsid);
  return S_OK;
}

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** out) {
  if (!out) return E_INVALIDARG;
  *out = &table();
  return S_OK;
}

// Asks each listed class that has an object in the running-object table whether the drive may
// play. Without the registry key, or with no such object running, the answer is yes.
bool ovw::shell_autoplay_allowed(LPCWSTR drive, DWORD contentType, LPCWSTR label, DWORD serialNumber) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return true;
  std::vector<std::u16string> classes;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // RegEnumValueW replaces this with the length of the name it found, so the full capacity must
    // be set again each round.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    classes.emplace_back(name, length);
  }
  RegCloseKey(key);
  for (const auto& text : classes) {
    CLSID clsid{};
    // The value names carry class ids without braces, which CLSIDFromString needs. Names that do
    // not parse are passed over.
    if (FAILED(CLSIDFromString((u"{" + text + u"}").c_str(), &clsid))) continue;
    IMoniker* moniker = nullptr;
    CreateClassMoniker(clsid, &moniker);
    IUnknown* object = nullptr;
    // A moniker made just for this lookup is enough, as entries are compared by class id and not
    // by pointer.
    const HRESULT found = table().GetObject(moniker, &object);
    moniker->Release();
    if (found != S_OK) continue;
    IQueryCancelAutoPlay* query = nullptr;
    const bool asked = SUCCEEDED(object->QueryInterface(IID_IQueryCancelAutoPlay, reinterpret_cast<void**>(&query)));
    // query holds a reference of its own, so the object stays alive for the question below.
    object->Release();
    if (!asked) continue;
    const HRESULT answer = query->AllowAutoPlay(drive, contentType, label, serialNumber);
    query->Release();
    // Only S_FALSE is a veto, and the first one ends the search; any other answer, a failure
    // included, lets the next class be asked.
    if (answer == S_FALSE) return false;
  }
  return true;
}
