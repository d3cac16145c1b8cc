// The transmittal operation: its files, its report, and the program-wide subscriptions to its
// add-file notification.
#include "transmittal_operation.h"

#include <win32/files.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace ovacad {
namespace {

// The program's subscribed handlers, each held by one reference.
std::mutex g_mutex;
// The callers lock g_mutex before they touch this list and keep the lock while they use it.
std::vector<IAddFileNotificationHandler*>& subscribers() {
  static std::vector<IAddFileNotificationHandler*> list;
  return list;
}

// Reference counting and interface lookup shared by the file and the operation. An object deletes
// itself when its last reference goes, so it must be created with new.
template <class Interface>
class ComObject : public Interface {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The decremented value is kept in a local because another thread may delete the object once
    // this reference is gone; m_refs must not be read again.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  virtual ~ComObject() = default;

 protected:
  HRESULT Answer(REFIID iid, const IID& own, void** object) {
    if (!object) return E_POINTER;
    // IUnknown and the object's own interface yield the same pointer, and the caller receives a
    // reference of its own.
    if (iid == IID_IUnknown || iid == own) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  // Starts at one: whoever creates the object already owns a reference and must release it or pass
  // it on.
  std::atomic<ULONG> m_refs{1};
};

class TransmittalFile final : public ComObject<ITransmittalFile> {
 public:
  TransmittalFile(std::u16string path, int type, bool exists, bool include, TransmittalFile* parent)
      : m_path(std::move(path)), m_type(type), m_exists(exists), m_include(include), m_parent(parent) {}
  HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_ITransmittalFile, object); }
  HRESULT get_sourcePath(BSTR* path) override {
    // The caller gets its own copy of the string and frees it.
    if (!path) return E_POINTER;
    *path = SysAllocString(m_path.c_str());
    return S_OK;
  }
  HRESULT get_fileExists(VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    *exists = m_exists ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_type(int* type) override {
    if (!type) return E_POINTER;
    *type = m_type;
    return S_OK;
  }
  const std::u16string& Path() const { return m_path; }
  bool Exists() const { return m_exists; }
  bool Included() const { return m_include; }

 private:
  std::u16string m_path;
  int m_type;
  bool m_exists, m_include;
  TransmittalFile* m_parent;  // held by the operation as long as this file
};

class TransmittalOperation final : public ComObject<ITransmittalOperation> {
 public:
  ~TransmittalOperation() override {
    // Gives up the creation reference of each file; a file that a handler still holds outlives the
    // operation.
    for (TransmittalFile* f : m_files) f->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_ITransmittalOperation, object); }

  HRESULT subscribe(IAddFileNotificationHandler* handler) override {
    if (!handler) return E_POINTER;
    std::lock_guard<std::mutex> lk(g_mutex);
    handler->AddRef();
    // Duplicates are not filtered: a handler subscribed twice is told everything twice and needs
    // two cancellations.
    subscribers().push_back(handler);
    return S_OK;
  }
  HRESULT cancelSubscription(IAddFileNotificationHandler* handler) override {
    std::lock_guard<std::mutex> lk(g_mutex);
    auto& list = subscribers();
    auto it = std::find(list.begin(), list.end(), handler);
    // A null handler ends here too, since subscribe never lets one into the list.
    if (it == list.end()) return E_INVALIDARG;
    list.erase(it);
    handler->Release();
    return S_OK;
  }

  // Success is told by result, not by the HRESULT: an empty path returns S_OK with result 1 and no
  // file, while a new or already held file gives result 0 and a reference the caller must release.
  HRESULT addFile(BSTR fullPath, int, ITransmittalFile* parent, VARIANT_BOOL include, ITransmittalFile** file,
                  int* result) override {
    if (!file || !result) return E_POINTER;
    *file = nullptr;
    *result = 1;
    if (!fullPath || !*fullPath) return S_OK;
    TransmittalFile* parentFile = nullptr;
    // The parent is only compared by address with the files held here, so a pointer from elsewhere
    // is never cast and counts as no parent.
    for (TransmittalFile* f : m_files)
      if (static_cast<ITransmittalFile*>(f) == parent) parentFile = f;
    const std::u16string path(fullPath);
    // A path held already is the same file: one copy goes into the package.
    for (TransmittalFile* f : m_files) {
      // The comparison ignores case but does not normalise: "C:\A.dwg" matches "c:\a.dwg", not
      // "C:\x\..\A.dwg". The file found keeps its first type, parent and include flag.
      if (lstrcmpiW(f->Path().c_str(), path.c_str()) == 0) {
        f->AddRef();
        *file = f;
        *result = 0;
        return S_OK;
      }
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory counts as not existing. The file is added even so, and run_transmittal later
    // leaves it out of the package.
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    TransmittalFile* added = Add(path, parentFile ? kTransmittalOther : kTransmittalDrawing, exists, include != 0,
                                 parentFile);
    // This reference is the caller's; the one from creation stays with m_files.
    added->AddRef();
    *file = added;
    *result = 0;
    return S_OK;
  }

  HRESULT addToReport(BSTR text, int parent, int* position) override {
    if (!position) return E_POINTER;
    // A parent is -1 for the top level or the position of an earlier entry: with two entries, -1,
    // 0 and 1 pass and 2 is refused. Parents thus always precede their children, which keeps
    // Report's recursion finite.
    if (parent < -1 || parent >= int(m_report.size())) return E_INVALIDARG;
    m_report.push_back({text ? std::u16string(text) : std::u16string(), parent});
    *position = int(m_report.size()) - 1;
    return S_OK;
  }

  // Adds without looking for duplicates or checking the disk. The returned pointer is borrowed;
  // m_files owns the reference.
  TransmittalFile* Add(const std::u16string& path, int type, bool exists, bool include, TransmittalFile* parent) {
    auto* f = new TransmittalFile(path, type, exists, include, parent);
    m_files.push_back(f);
    return f;
  }
  const std::vector<TransmittalFile*>& Files() const { return m_files; }

  // The entries under parent, depth first in the order they were added.
  void Report(int parent, std::u16string& out) const {
    // Entries A(-1), B(0), C(-1), D(0) come out as A, B, D, C: each entry's children are written
    // before its next sibling.
    for (size_t i = 0; i < m_report.size(); ++i) {
      if (m_report[i].parent != parent) continue;
      out += m_report[i].text;
      Report(int(i), out);
    }
  }

 private:
  struct Entry {
    std::u16string text;
    int parent;
  };
  std::vector<TransmittalFile*> m_files;
  std::vector<Entry> m_report;
};

class OperationFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // one factory for the program's life
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* operation = new TransmittalOperation;
    // On success the caller holds the only reference after the Release below; on an unknown
    // interface that Release deletes the operation.
    const HRESULT hr = operation->QueryInterface(iid, object);
    operation->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

TransmittalResult run_transmittal(const std::u16string& drawing) {
  auto* operation = new TransmittalOperation;
  std::vector<IAddFileNotificationHandler*> handlers;
  {
    std::lock_guard<std::mutex> lk(g_mutex);
    // Handlers are called from a referenced copy, outside the lock: g_mutex is not recursive, so a
    // handler that subscribes or cancels during a call would otherwise deadlock. One cancelled
    // midway stays alive and is still told the rest.
    handlers = subscribers();
    for (auto* h : handlers) h->AddRef();
  }
  for (auto* h : handlers) h->transmittalStarting(operation);
  // The drawing goes in as existing and included without a look at the disk.
  TransmittalFile* root = operation->Add(drawing, kTransmittalDrawing, true, true, nullptr);
  for (auto* h : handlers) h->fileAdded(root, operation);
  for (auto* h : handlers) {
    h->transmittalEnding(operation);
    // Drops the reference taken with the copy, after the last call to this handler.
    h->Release();
  }
  TransmittalResult result;
  for (TransmittalFile* f : operation->Files())
    if (f->Exists() && f->Included()) result.files.push_back(f->Path());
  std::u16string report;
  operation->Report(-1, report);
  result.report = utf16_to_utf8(report);
  // The paths and report are copied into result by now, so the operation may go.
  operation->Release();
  return result;
}

}  // namespace ovacad

extern "C" void ovacad_register_transmittal_server(LPCWSTR serverModule) {
  const std::u16string module = serverModule ? serverModule : u"";
  WCHAR clsid[40] = {};
  // A GUID in braces takes 38 characters and a terminator, which fits the 40.
  StringFromGUID2(CLSID_TransmittalOperation, clsid, 40);
  const std::u16string key = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return;
  // A null value name writes the key's default value. The size is in bytes and includes the
  // terminator: "Apartment" below has 9 characters, so 20 bytes.
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                 DWORD((module.size() + 1) * sizeof(WCHAR)));
  const std::u16string model = u"Apartment";
  RegSetValueExW(k, u"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                 DWORD((model.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(k);
}

extern "C" HRESULT ovacad_transmittal_class_object(REFCLSID clsid, REFIID iid, void** object) {
  // One factory serves every request, which is why its reference counts are constants.
  static ovacad::OperationFactory factory;
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TransmittalOperation) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}
