#pragma once
// The palette's rows: one COM object per property id, attached to the property manager of the
// class its category names (or of the drawing), reading and writing every value through the UI
// plug-in's property interface. The objects hold no values, except the module-wide one of
// property 0, which no drawing stores.
#include "OpmTable.h"

#include <dynprops.h>
#include <adscodes.h>

#include <vector>

class CBaseProperty : public IDynamicProperty,
                      public ICategorizeProperties,
                      public IDynamicEnumProperty,
                      public IDynamicDialogProperty {
 public:
  CBaseProperty();
  CBaseProperty(const CBaseProperty&) = delete;
  CBaseProperty& operator=(const CBaseProperty&) = delete;

  ULONG AddRef() override;
  ULONG Release() override;

  // IDynamicProperty
  HRESULT GetGUID(GUID* guid) override;
  HRESULT GetDisplayName(BSTR* name) override;
  HRESULT IsPropertyEnabled(LONG_PTR objectId, BOOL* enabled) override;
  HRESULT IsPropertyReadOnly(BOOL* readOnly) override;
  HRESULT GetDescription(BSTR* description) override;
  HRESULT GetCurrentValueName(BSTR* name) override;
  HRESULT GetCurrentValueType(VARTYPE* type) override;
  HRESULT GetCurrentValueData(LONG_PTR objectId, VARIANT* value) override;
  HRESULT SetCurrentValueData(LONG_PTR objectId, const VARIANT value) override;
  HRESULT Connect(IDynamicPropertyNotify* sink) override;
  HRESULT Disconnect() override;
  // ICategorizeProperties
  HRESULT MapPropertyToCategory(DISPID member, PROPCAT* category) override;
  HRESULT GetCategoryName(PROPCAT category, LCID locale, BSTR* name) override;
  // IDynamicEnumProperty
  HRESULT GetNumPropertyValues(LONG* count) override;
  HRESULT GetPropValueName(LONG index, BSTR* name) override;
  HRESULT GetPropValueData(LONG index, VARIANT* value) override;
  // IDynamicDialogProperty
  HRESULT GetCustomDialogProc(OPMDIALOGPROC* proc) override;
  HRESULT GetMacroName(BSTR* name) override;

  HRESULT Initialize(int category, int nameId, int valueType, int id, bool readOnly);
  HRESULT CommonInitialize(int nameId, int valueType, int id, bool readOnly);
  HRESULT SetDataSource(int valueType, int id);
  HRESULT SetEnums(const int (*pairs)[2], int count);
  HRESULT SetMetaType(int metaType);
  void SetDialogRef(int ref) { m_dialogRef = ref; }

  // Reads the value: the interface's answer and a new result buffer (RTNONE when nothing came).
  HRESULT getDataSource(LONG_PTR objectId, resbuf** out);
  // Writes the buffer's value: 1 on success, 0 on failure.
  int SetData(LONG_PTR objectId, const resbuf* value);
  bool IsPropertyDisablable() const;
  HRESULT Refresh();
  HRESULT AttachToOPM();
  HRESULT DetachFromOPM();

  int Id() const { return m_id; }
  int ValueType() const { return m_valueType; }
  int ComponentCode() const { return m_component; }
  bool Attached() const { return m_attached; }
  void SetCheck(bool check) { m_check = check; }

  // The module-wide value of property 0.
  static LONG ModuleWideValue();

 protected:
  virtual ~CBaseProperty();

 private:
  IPropertyManager* Manager(const char16_t* failure);

  GUID m_guid{};
  BSTR m_displayName = nullptr;
  bool m_readOnly = false;
  BSTR m_description = nullptr;
  BSTR m_categoryName = nullptr;
  BSTR m_className = nullptr;
  BSTR m_metaType = nullptr;
  int m_valueType = 0;
  int m_id = 0;
  int m_component = 0;
  bool m_attached = false;
  int m_dialogRef = 0;
  bool m_check = true;
  int m_listCount = 0;
  const int (*m_list)[2] = nullptr;
  IDynamicPropertyNotify* m_sink = nullptr;
  ULONG m_refs = 0;
};

// A plain row (a value, maybe with choices).
class CProperty : public CBaseProperty {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
};

// A row with a "..." button.
class CDialogProperty : public CBaseProperty {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
};

class OV3OpmPropertyList {
 public:
  HRESULT AddProperty(int id);
  HRESULT AddDialogProperty(int id);
  void RemoveAll();
  HRESULT RefreshProperty(int id);
  size_t PlainCount() const { return m_plain.size(); }
  size_t DialogCount() const { return m_dialog.size(); }

 private:
  HRESULT Add(CBaseProperty* property, int id, bool dialog, std::vector<CBaseProperty*>& to);
  std::vector<CBaseProperty*> m_plain;
  std::vector<CBaseProperty*> m_dialog;
};
OV3OpmPropertyList& OpmPropertyList();
