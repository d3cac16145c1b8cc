// The Properties palette's dynamic properties: one property manager per class and one for the
// drawing, the extension factory registered on the database class, and the palette's rows.
#include <dbmain.h>
#include <dynprops.h>

#include <map>
#include <memory>

const IID IID_IDynamicProperty = {0x8B384028, 0xACA9, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_IDynamicEnumProperty = {0x8B384028, 0xACB1, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_IDynamicDialogProperty = {0x8B384028, 0xACB2, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_IDynamicPropertyNotify = {0x8B384028, 0xACA8, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};
const IID IID_IPropertyManager = {0x8B384028, 0xACA7, 0x11D1, {0xA2, 0xB4, 0x08, 0x00, 0x09, 0xDC, 0x63, 0x9A}};

namespace {

// Keeps an ordered list of properties and owns one reference to each. Entries are stored as the
// pointer QueryInterface gives for IDynamicProperty, so adding and removing compare like with like
// whichever interface the caller passed in.
class PropertyManager final : public IPropertyManager {
 public:
  ~PropertyManager() {
    for (IUnknown* p : m_props) p->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyManager) return E_NOINTERFACE;
    *out = static_cast<IPropertyManager*>(this);
    return S_OK;
  }
  // The count is constant because the manager is held by value inside its ObjectProtocol: Release
  // never destroys it, and QueryInterface can hand out the pointer without counting.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddProperty(IUnknown* property) override {
    IDynamicProperty* dyn = nullptr;
    if (!property || FAILED(property->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&dyn))))
      return E_INVALIDARG;
    // A property already in the list is refused, and the reference just obtained is given back.
    // Otherwise that reference passes to the list, which is why nothing releases it after
    // push_back.
    for (IUnknown* p : m_props)
      if (p == dyn) return dyn->Release(), E_INVALIDARG;  // added once
    m_props.push_back(dyn);
    return S_OK;
  }
  HRESULT RemoveProperty(IUnknown* property) override {
    IDynamicProperty* dyn = nullptr;
    if (!property || FAILED(property->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&dyn))))
      return E_INVALIDARG;
    // Drops only the reference this lookup took. If the property is listed, the list still holds
    // its own, released after the erase below; if not, dyn serves merely as a value to compare.
    dyn->Release();
    for (auto it = m_props.begin(); it != m_props.end(); ++it)
      if (*it == dyn) {
        m_props.erase(it);
        dyn->Release();
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT GetDynamicPropertyCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(m_props.size());
    return S_OK;
  }
  HRESULT GetDynamicProperty(LONG index, IUnknown** property) override {
    if (!property) return E_POINTER;
    *property = nullptr;
    // The sign is tested before the cast, since a negative index would become a huge size_t. With
    // three properties, 0 to 2 are valid and 3 gives E_INVALIDARG with *property left null.
    if (index < 0 || size_t(index) >= m_props.size()) return E_INVALIDARG;
    *property = m_props[size_t(index)];
    (*property)->AddRef();
    return S_OK;
  }

 private:
  std::vector<IUnknown*> m_props;
};

class ObjectProtocol final : public OPMPropertyExtension {
 public:
  IPropertyManager* GetPropertyManager() override { return &m_manager; }
  PropertyManager m_manager;
};

// The protocols live as long as the process: modules keep their properties in them until unload.
std::map<const AcRxClass*, std::unique_ptr<ObjectProtocol>>& protocols() {
  // Allocated once and never deleted, so no destructor runs at process exit to call Release on
  // properties whose module may already be gone.
  static auto* p = new std::map<const AcRxClass*, std::unique_ptr<ObjectProtocol>>;
  return *p;
}

class Factory final : public OPMPropertyExtensionFactory {
 public:
  OPMPropertyExtension* CreateOPMObjectProtocol(AcRxClass* cls, LONG_PTR value) override {
    // The valid value depends on the class: a class needs 0, and a null class, which stands for
    // the drawing, needs 2. So (cls, 0) and (nullptr, 2) pass, while (nullptr, 0) and (cls, 2)
    // return null.
    if (cls ? value != 0 : value != 2) return nullptr;
    // Indexing creates an empty slot on first use, filled below; later calls for the same class
    // return the same protocol. The map keeps ownership, so the caller must not delete the result.
    std::unique_ptr<ObjectProtocol>& slot = protocols()[cls];
    if (!slot) slot = std::make_unique<ObjectProtocol>();
    return slot.get();
  }
};

// The protocol of a class when one was made (the palette makes none while showing).
PropertyManager* manager_of(const AcRxClass* cls) {
  // Uses find, not operator[], which would insert an empty slot that the dereference below could
  // not handle.
  auto it = protocols().find(cls);
  return it == protocols().end() ? nullptr : &it->second->m_manager;
}

// Takes ownership of the BSTR: the text is copied, then freed. Null gives an empty string, so a
// getter that left its output null needs no special case.
std::u16string take(BSTR text) {
  std::u16string s = text ? std::u16string(text) : std::u16string();
  SysFreeString(text);
  return s;
}

}  // namespace

OPMPropertyExtensionFactory* acOpmExtensionFactoryOf(const AcRxClass* cls) {
  static Factory factory;
  return cls && cls == AcDbDatabase::desc() ? &factory : nullptr;
}

// An object travels through the property interfaces as its stub pointer in an integer;
// acOpmObjectId reverses the cast.
LONG_PTR acOpmObjectArg(const AcDbObjectId& id) { return reinterpret_cast<LONG_PTR>(id.stub()); }
AcDbObjectId acOpmObjectId(LONG_PTR objectId) { return AcDbObjectId(reinterpret_cast<ovacad::Stub*>(objectId)); }

// ---- The palette ---------------------------------------------------------------------------------

AcOpmPalette::AcOpmPalette() = default;
AcOpmPalette::~AcOpmPalette() { clear(); }

HRESULT AcOpmPalette::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDynamicPropertyNotify) return E_NOINTERFACE;
  *out = static_cast<IDynamicPropertyNotify*>(this);
  return S_OK;
}

void AcOpmPalette::clear() {
  for (AcOpmRow& r : m_rows) {
    // Disconnect comes before Release, while the row's reference still keeps the property alive.
    // m_changed is emptied last, so names reported during this loop are dropped too.
    r.property->Disconnect();
    r.property->Release();
    VariantClear(&r.value);
  }
  m_rows.clear();
  m_changed.clear();
}

void AcOpmPalette::show(const AcDbObjectId& id) {
  clear();
  m_object = id.isNull() ? 0 : acOpmObjectArg(id);
  std::vector<PropertyManager*> managers;
  if (id.isNull()) {
    managers.push_back(manager_of(nullptr));
  } else {
    // Walks from the object's own class up to the root, so the most derived class's properties
    // come first and inherited ones follow. Classes without a protocol yield null and are skipped
    // below.
    for (const AcRxClass* c = id.objectClass(); c; c = c->myParent()) managers.push_back(manager_of(c));
  }
  for (PropertyManager* m : managers) {
    LONG n = 0;
    if (!m || m->GetDynamicPropertyCount(&n) != S_OK) continue;
    for (LONG i = 0; i < n; ++i) {
      IUnknown* u = nullptr;
      if (m->GetDynamicProperty(i, &u) != S_OK) continue;
      AcOpmRow row;
      // This reference belongs to the row and lasts until clear(); the one from GetDynamicProperty
      // is released straight after.
      u->QueryInterface(IID_IDynamicProperty, reinterpret_cast<void**>(&row.property));
      u->Release();
      if (!row.property) continue;
      IDynamicDialogProperty* dialog = nullptr;
      // Offering the dialog interface is enough to give the row a button; the dialog procedure
      // itself is fetched only in pressButton.
      if (row.property->QueryInterface(IID_IDynamicDialogProperty, reinterpret_cast<void**>(&dialog)) == S_OK) {
        row.hasButton = true;
        dialog->Release();
      }
      BSTR name = nullptr;
      row.property->GetDisplayName(&name);
      row.name = take(name);
      ICategorizeProperties* cat = nullptr;
      if (row.property->QueryInterface(IID_ICategorizeProperties, reinterpret_cast<void**>(&cat)) == S_OK) {
        PROPCAT category = 0;
        BSTR catName = nullptr;
        if (cat->MapPropertyToCategory(0, &category) == S_OK && cat->GetCategoryName(category, 1033, &catName) == S_OK)
          row.category = take(catName);
        cat->Release();
      }
      // The row is not in m_rows yet, so a change reported from inside Connect matches no row for
      // this property. Its value is read by reread() once all rows exist.
      row.property->Connect(this);
      m_rows.push_back(std::move(row));
    }
  }
  reread();
}

void AcOpmPalette::readRow(AcOpmRow& row) {
  // Both flags start as FALSE, so a property that fails to answer without writing them shows as
  // disabled and not read-only.
  BOOL enabled = FALSE, readOnly = FALSE;
  row.property->IsPropertyEnabled(m_object, &enabled);
  row.property->IsPropertyReadOnly(&readOnly);
  row.enabled = enabled != FALSE;
  row.readOnly = readOnly != FALSE;
  // Frees the previous value and leaves the variant empty before the property writes into it;
  // without this, each reread could leak a string or an interface.
  VariantClear(&row.value);
  row.valueResult = row.property->GetCurrentValueData(m_object, &row.value);
}

void AcOpmPalette::reread() {
  for (AcOpmRow& r : m_rows) readRow(r);
}

// The first match wins when names repeat, for instance across a class and its parent. The pointer
// refers into m_rows, so it must not be kept past the next show() or clear().
const AcOpmRow* AcOpmPalette::row(const std::u16string& name) const {
  for (const AcOpmRow& r : m_rows)
    if (r.name == name) return &r;
  return nullptr;
}

HRESULT AcOpmPalette::setValue(size_t index, const VARIANT& value) {
  if (index >= m_rows.size()) return E_INVALIDARG;
  const HRESULT hr = m_rows[index].property->SetCurrentValueData(m_object, value);
  // Read back even when the write failed, so the row shows what the property now reports and not
  // what was asked for. Other rows keep their old values until reread().
  readRow(m_rows[index]);
  return hr;
}

BOOL AcOpmPalette::pressButton(size_t index) {
  if (index >= m_rows.size()) return FALSE;
  IDynamicDialogProperty* dialog = nullptr;
  if (m_rows[index].property->QueryInterface(IID_IDynamicDialogProperty, reinterpret_cast<void**>(&dialog)) != S_OK)
    return FALSE;
  OPMDIALOGPROC proc = nullptr;
  const HRESULT hr = dialog->GetCustomDialogProc(&proc);
  dialog->Release();
  return hr == S_OK && proc ? proc() : FALSE;
}

// Swapping empties the pending list, so each notification is handed out once. A property that
// changed twice appears twice.
std::vector<std::u16string> AcOpmPalette::takeChanged() {
  std::vector<std::u16string> out;
  out.swap(m_changed);
  return out;
}

namespace {
// A COM object's identity: its IUnknown.
IUnknown* identity(IUnknown* u) {
  IUnknown* id = nullptr;
  if (!u || FAILED(u->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id)))) return nullptr;
  // Released at once because the pointer is only compared, never called through; the caller's own
  // reference keeps the object alive meanwhile.
  id->Release();
  return id;
}
}  // namespace

// Compares identities because the property may pass a different interface pointer than the one its
// row holds. Only the name is recorded: the row's value stays as it was until reread(). A null or
// unlisted property is ignored and still gets S_OK.
HRESULT AcOpmPalette::OnChanged(IUnknown* property) {
  IUnknown* changed = identity(property);
  for (const AcOpmRow& r : m_rows)
    if (changed && identity(r.property) == changed) {
      m_changed.push_back(r.name);
      break;
    }
  return S_OK;
}

HRESULT AcOpmPalette::GetCurrentSelectionSet(VARIANT* selection) {
  if (!selection) return E_POINTER;
  // Initialised, not cleared, since the caller's variant may hold uninitialised memory. The
  // selection is returned as an empty variant.
  VariantInit(selection);
  return S_OK;
}
