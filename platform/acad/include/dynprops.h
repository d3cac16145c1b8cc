#pragma once
// The Properties palette's dynamic properties: rows that a module adds to the palette of a class
// without the class's automation object knowing them. A property is a small COM object that
// answers for itself (IDynamicProperty), maybe with a list of choices (IDynamicEnumProperty) or a
// "..." button (IDynamicDialogProperty); the palette connects a notification sink to each row it
// shows. Properties are added to the property manager of a class, reached through the extension
// factory that the palette registers as protocol of the drawing database's class: asked with a
// class (value 0) it gives that class's object protocol, asked with no class and the value 2 the
// drawing's own (rows shown while nothing is selected).
//
// Object ids cross as LONG_PTR: the value of the id's stub pointer, as the palette passes it.
#include <adscodes.h>
#include <opmext.h>
#include <rxobject.h>

#include <win32/objbase.h>
#include <win32/oleauto.h>

#include <string>
#include <vector>

class AcDbObjectId;

// The value type of a row whose value the palette shows through its meta type or choices.
#ifndef VT_USERDEFINED
#define VT_USERDEFINED 29
#endif

extern const IID IID_IDynamicProperty;
extern const IID IID_IDynamicEnumProperty;
extern const IID IID_IDynamicDialogProperty;
extern const IID IID_IDynamicPropertyNotify;

using OPMDIALOGPROC = BOOL (*)();

struct IDynamicPropertyNotify : IUnknown {
  virtual HRESULT OnChanged(IUnknown* property) = 0;
  virtual HRESULT GetCurrentSelectionSet(VARIANT* selection) = 0;

 protected:
  ~IDynamicPropertyNotify() = default;
};

struct IDynamicProperty : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetDisplayName(BSTR* name) = 0;
  virtual HRESULT IsPropertyEnabled(LONG_PTR objectId, BOOL* enabled) = 0;
  virtual HRESULT IsPropertyReadOnly(BOOL* readOnly) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetCurrentValueName(BSTR* name) = 0;
  virtual HRESULT GetCurrentValueType(VARTYPE* type) = 0;
  virtual HRESULT GetCurrentValueData(LONG_PTR objectId, VARIANT* value) = 0;
  virtual HRESULT SetCurrentValueData(LONG_PTR objectId, const VARIANT value) = 0;
  virtual HRESULT Connect(IDynamicPropertyNotify* sink) = 0;
  virtual HRESULT Disconnect() = 0;

 protected:
  ~IDynamicProperty() = default;
};

struct IDynamicEnumProperty : IUnknown {
  virtual HRESULT GetNumPropertyValues(LONG* count) = 0;
  virtual HRESULT GetPropValueName(LONG index, BSTR* name) = 0;
  virtual HRESULT GetPropValueData(LONG index, VARIANT* value) = 0;

 protected:
  ~IDynamicEnumProperty() = default;
};

struct IDynamicDialogProperty : IUnknown {
  virtual HRESULT GetCustomDialogProc(OPMDIALOGPROC* proc) = 0;
  virtual HRESULT GetMacroName(BSTR* name) = 0;

 protected:
  ~IDynamicDialogProperty() = default;
};

// The dynamic properties of one class (or of the drawing), in the order added. The manager holds
// a reference to each while it is added.
struct IPropertyManager : IUnknown {
  virtual HRESULT AddProperty(IUnknown* property) = 0;
  virtual HRESULT RemoveProperty(IUnknown* property) = 0;
  virtual HRESULT GetDynamicPropertyCount(LONG* count) = 0;
  virtual HRESULT GetDynamicProperty(LONG index, IUnknown** property) = 0;

 protected:
  ~IPropertyManager() = default;
};
extern const IID IID_IPropertyManager;

class OPMPropertyExtension {
 public:
  virtual ~OPMPropertyExtension() = default;
  virtual IPropertyManager* GetPropertyManager() = 0;  // not AddRef'd: owned by the protocol
};

class OPMPropertyExtensionFactory {
 public:
  virtual ~OPMPropertyExtensionFactory() = default;
  // The object protocol of a class (value 0), or with no class and the value 2 the drawing's;
  // null for anything else.
  virtual OPMPropertyExtension* CreateOPMObjectProtocol(AcRxClass* cls, LONG_PTR value) = 0;
};

// The protocol registered on a class: the palette's extension factory on the database class.
OPMPropertyExtensionFactory* acOpmExtensionFactoryOf(const AcRxClass* cls);
#define GET_OPMEXTENSION_CREATE_PROTOCOL() acOpmExtensionFactoryOf(AcDbDatabase::desc())

// ---- The palette, as a person uses it --------------------------------------------------------
// One row of the palette for the shown objects.
struct AcOpmRow {
  IDynamicProperty* property = nullptr;  // held by the palette while it shows the row
  std::u16string name, category;
  bool enabled = false, readOnly = false, hasButton = false;
  HRESULT valueResult = E_FAIL;  // what GetCurrentValueData answered
  VARIANT value{};
};

class AcOpmPalette : public IDynamicPropertyNotify {
 public:
  AcOpmPalette();
  ~AcOpmPalette();
  AcOpmPalette(const AcOpmPalette&) = delete;
  AcOpmPalette& operator=(const AcOpmPalette&) = delete;

  // Shows the rows of an object (the dynamic properties of its class and of each parent class,
  // most derived first), or of the drawing for a null id; connects itself to every row.
  void show(const AcDbObjectId& id);
  void clear();
  const std::vector<AcOpmRow>& rows() const { return m_rows; }
  // The first row of that display name; null when none.
  const AcOpmRow* row(const std::u16string& name) const;
  // Reads every row's state and value again.
  void reread();
  // Sets a row's value as the person types it; the property's answer.
  HRESULT setValue(size_t row, const VARIANT& value);
  // Presses the row's "..." button: the dialog procedure's result (FALSE without a button).
  BOOL pressButton(size_t row);
  // The rows whose OnChanged arrived since the last call, by display name.
  std::vector<std::u16string> takeChanged();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnChanged(IUnknown* property) override;
  HRESULT GetCurrentSelectionSet(VARIANT* selection) override;

 private:
  void readRow(AcOpmRow& row);
  LONG_PTR m_object = 0;
  std::vector<AcOpmRow> m_rows;
  std::vector<std::u16string> m_changed;
};

// An object id as the palette passes it, and back.
LONG_PTR acOpmObjectArg(const AcDbObjectId& id);
AcDbObjectId acOpmObjectId(LONG_PTR objectId);
