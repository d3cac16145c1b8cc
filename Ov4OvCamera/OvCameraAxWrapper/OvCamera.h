/*
 * Binds a camera entity to COM on ATL and ObjectARX templates: one struct fixes the automation
 * interface, and one class implements it together with the interfaces the Properties palette
 * queries. For a row, the palette asks that class for a category, a name, whether the row shows
 * and can be edited, and then its choices. A picked choice comes back as a cookie, which is turned
 * into a value. The two points go through the element methods, which split them into X, Y and Z.
 * Most palette methods answer their own DISPIDs first and leave the rest to the static property
 * map.
 */
#pragma once
// The camera's automation object: one camera entity of a drawing as seen by automation clients and
// the Properties palette. It keeps only the entity's object id; each property call locks the
// entity's document, opens the entity, calls one accessor and closes it again.
#include <axlock.h>
#include <axpnt3d.h>
#include <axtempl.h>

#include <ov4_OvCamera.h>

// The addresses of these identifiers are template arguments of the base classes of COvCamera, so
// they must be real objects with external linkage, each defined once in the program. A macro or a
// local constant would not do.
extern const CLSID CLSID_OvCamera;
extern const IID IID_IOvCamera;
extern const GUID LIBID_ov4_OVCAMERAAXWRAPPERLib;

// The dual interface of a camera, after every member of the host's entity interface.
struct IOvCamera : IAcadEntity {
  // The order of these members is the order of the vtable slots that early-bound clients were
  // compiled against. Inserting, removing or swapping a pair shifts every slot after it, so such a
  // client would call the wrong member without any error. Signatures are part of the same
  // contract.
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT put_Name(BSTR newVal) = 0;
  // Both points travel as a VARIANT. The element methods of COvCamera take its parray as a
  // one-dimensional array of three doubles in the order X, Y, Z.
  virtual HRESULT get_camera(VARIANT* pVal) = 0;
  virtual HRESULT put_camera(VARIANT newVal) = 0;
  virtual HRESULT get_target(VARIANT* pVal) = 0;
  virtual HRESULT put_target(VARIANT newVal) = 0;
  virtual HRESULT get_Angle(double* pVal) = 0;
  virtual HRESULT put_Angle(double newVal) = 0;
  virtual HRESULT get_Lens(double* pVal) = 0;
  virtual HRESULT put_Lens(double newVal) = 0;
  virtual HRESULT get_Rotation(double* pVal) = 0;
  virtual HRESULT put_Rotation(double newVal) = 0;
  // Flags and choices are short as well as plain counts, which fits the VT_I2 values
  // GetPredefinedValue hands out for a picked choice.
  virtual HRESULT get_OutputX(short* pVal) = 0;
  virtual HRESULT put_OutputX(short newVal) = 0;
  virtual HRESULT get_OutputY(short* pVal) = 0;
  virtual HRESULT put_OutputY(short newVal) = 0;
  virtual HRESULT get_Projection(short* pVal) = 0;
  virtual HRESULT put_Projection(short newVal) = 0;
  virtual HRESULT get_SaveType(short* pVal) = 0;
  virtual HRESULT put_SaveType(short newVal) = 0;
  virtual HRESULT get_SaveName(BSTR* pVal) = 0;
  virtual HRESULT put_SaveName(BSTR newVal) = 0;
  virtual HRESULT get_SaveImageDuringRender(short* pVal) = 0;
  virtual HRESULT put_SaveImageDuringRender(short newVal) = 0;
  virtual HRESULT get_Quality(short* pVal) = 0;
  virtual HRESULT put_Quality(short newVal) = 0;
  virtual HRESULT get_Noise(double* pVal) = 0;
  virtual HRESULT put_Noise(double newVal) = 0;
  virtual HRESULT get_BouncesReflection(short* pVal) = 0;
  virtual HRESULT put_BouncesReflection(short newVal) = 0;
  virtual HRESULT get_BouncesRefraction(short* pVal) = 0;
  virtual HRESULT put_BouncesRefraction(short newVal) = 0;
  virtual HRESULT get_SoftShadows(short* pVal) = 0;
  virtual HRESULT put_SoftShadows(short newVal) = 0;
  virtual HRESULT get_Samples(short* pVal) = 0;
  virtual HRESULT put_Samples(short newVal) = 0;
  virtual HRESULT get_DOF(short* pVal) = 0;
  virtual HRESULT put_DOF(short newVal) = 0;
  virtual HRESULT get_FStop(double* pVal) = 0;
  virtual HRESULT put_FStop(double newVal) = 0;
  virtual HRESULT get_BlurryReflections(short* pVal) = 0;
  virtual HRESULT put_BlurryReflections(short newVal) = 0;
  virtual HRESULT get_BlurryTransparency(short* pVal) = 0;
  virtual HRESULT put_BlurryTransparency(short newVal) = 0;
  virtual HRESULT get_Caustics(short* pVal) = 0;
  virtual HRESULT put_Caustics(short newVal) = 0;
  virtual HRESULT get_RecalculateLights(short* pVal) = 0;
  virtual HRESULT put_RecalculateLights(short newVal) = 0;
  virtual HRESULT get_RenderMethod(short* pVal) = 0;
  virtual HRESULT put_RenderMethod(short newVal) = 0;
  virtual HRESULT get_IsInterior(short* pVal) = 0;
  virtual HRESULT put_IsInterior(short newVal) = 0;
  virtual HRESULT get_SaveAlphaChannel(short* pVal) = 0;
  virtual HRESULT put_SaveAlphaChannel(short newVal) = 0;
  virtual HRESULT get_SaveDistanceChannel(short* pVal) = 0;
  virtual HRESULT put_SaveDistanceChannel(short newVal) = 0;
  virtual HRESULT get_EnvironmentOverride(short* pVal) = 0;
  virtual HRESULT put_EnvironmentOverride(short newVal) = 0;
  virtual HRESULT get_EnvironmentCode(short* pVal) = 0;
  virtual HRESULT put_EnvironmentCode(short newVal) = 0;
  virtual HRESULT get_Visibility(short* pVal) = 0;
  virtual HRESULT put_Visibility(short newVal) = 0;
  virtual HRESULT get_BlurryReflectionSamples(short* pVal) = 0;
  virtual HRESULT put_BlurryReflectionSamples(short newVal) = 0;
  virtual HRESULT get_BlurryRefractionSamples(short* pVal) = 0;
  virtual HRESULT put_BlurryRefractionSamples(short newVal) = 0;
  virtual HRESULT get_BlurryReflectionJitter(double* pVal) = 0;
  virtual HRESULT put_BlurryReflectionJitter(double newVal) = 0;
  virtual HRESULT get_BlurryRefractionJitter(double* pVal) = 0;
  virtual HRESULT put_BlurryRefractionJitter(double newVal) = 0;
  virtual HRESULT get_RadiositySteps(short* pVal) = 0;
  virtual HRESULT put_RadiositySteps(short newVal) = 0;
  virtual HRESULT get_RadiosityTargetResidual(double* pVal) = 0;
  virtual HRESULT put_RadiosityTargetResidual(double newVal) = 0;
  virtual HRESULT get_RadiosityColorBleeding(double* pVal) = 0;
  virtual HRESULT put_RadiosityColorBleeding(double newVal) = 0;
  virtual HRESULT get_SaveMaterialChannel(short* pVal) = 0;
  virtual HRESULT put_SaveMaterialChannel(short newVal) = 0;

 protected:
  // Protected and not virtual, so nobody can delete a camera through this interface; clients end
  // their use of it with Release.
  ~IOvCamera() = default;
};

// Declares the getter and setter of one property. With (Angle, double) it gives get_Angle(double*)
// and put_Angle(double). The override keyword makes the compiler reject a name or type that does
// not match IOvCamera, so a change there must be repeated in the list that uses this macro.
#define OVCAMERA_PROPERTY_DECL(Name, T) \
  HRESULT get_##Name(T* pVal) override; \
  HRESULT put_##Name(T newVal) override;

// The object behind the interface. The id of its entity, m_objId, comes from a base class, and a
// call opens the entity afresh instead of keeping a pointer to it. CComSingleThreadModel counts
// references without interlocking, so the object must stay in one apartment; the shared text
// buffer depends on that too.
class COvCamera : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<COvCamera, &CLSID_OvCamera>,
                  public ISupportErrorInfo,
                  public IAcadEntityDispatchImpl<COvCamera, &CLSID_OvCamera, IOvCamera, &IID_IOvCamera,
                                                 &LIBID_ov4_OVCAMERAAXWRAPPERLib>,
                  public IAcadBaseObjectImpl<COvCamera, &CLSID_OvCamera>,
                  public IConnectionPointContainerImpl<COvCamera>,
                  public CProxy_AcadObjectEvents<COvCamera>,
                  public CProxy_PropertyNotifySink<COvCamera>,
                  public IRetrieveApplicationImpl<COvCamera>,
                  public IOPMPropertyExtensionImpl<COvCamera>,
                  public IOPMPropertyExpander {
 public:
  COvCamera();

  // QueryInterface finds just what is listed here: deriving from an interface is not enough.
  // Without the last four entries the palette could not reach the categories, names, choices or
  // point rows. ATL takes the first entry for the object's IUnknown identity, so it has to remain
  // a plain interface entry.
  BEGIN_COM_MAP(COvCamera)
  COM_INTERFACE_ENTRY(IOvCamera)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(IAcadBaseObject)
  COM_INTERFACE_ENTRY(IAcadObject)
  COM_INTERFACE_ENTRY(IAcadEntity)
  COM_INTERFACE_ENTRY(IRetrieveApplication)
  COM_INTERFACE_ENTRY(IOPMPropertyExtension)
  COM_INTERFACE_ENTRY(ICategorizeProperties)
  COM_INTERFACE_ENTRY(IPerPropertyBrowsing)
  COM_INTERFACE_ENTRY(IOPMPropertyExpander)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(COvCamera)
  CONNECTION_POINT_ENTRY(IID_IAcadObjectEvents)
  CONNECTION_POINT_ENTRY(IID_IPropertyNotifySink)
  END_CONNECTION_POINT_MAP()

  // The type library's members: names, DISPIDs, types and help strings.
  static const ovatl::DispatchMember<COvCamera>* _DispatchTable();

  // The static description that the AcOpm helpers search when a method has no answer of its own.
  // The second number is the DISPID and the third the category. Code in the methods comes first:
  // MapPropertyToCategory puts 6, 7 and 8 into category 0, whatever their entries say here. A
  // change of category therefore belongs in that method.
  BEGIN_OPMPROP_MAP()
  OPMPROP_ENTRY(0, 1, -12, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 2, -25, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 3, -25, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 4, -25, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 5, -25, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 39, -25, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 6, -7, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 7, -7, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  OPMPROP_ENTRY(0, 8, -12, 0, 0, 0, u"", 0, true, nullptr, IID_IDispatch)
  END_OPMPROP_MAP()

  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // The override flag: no member of IOvCamera, so automation cannot reach it.
  virtual HRESULT get_Override(short* pVal);
  virtual HRESULT put_Override(short newVal);

  // IOvCamera
  OVCAMERA_PROPERTY_DECL(Name, BSTR)
  OVCAMERA_PROPERTY_DECL(camera, VARIANT)
  OVCAMERA_PROPERTY_DECL(target, VARIANT)
  OVCAMERA_PROPERTY_DECL(Angle, double)
  OVCAMERA_PROPERTY_DECL(Lens, double)
  OVCAMERA_PROPERTY_DECL(Rotation, double)
  OVCAMERA_PROPERTY_DECL(OutputX, short)
  OVCAMERA_PROPERTY_DECL(OutputY, short)
  OVCAMERA_PROPERTY_DECL(Projection, short)
  OVCAMERA_PROPERTY_DECL(SaveType, short)
  OVCAMERA_PROPERTY_DECL(SaveName, BSTR)
  OVCAMERA_PROPERTY_DECL(SaveImageDuringRender, short)
  OVCAMERA_PROPERTY_DECL(Quality, short)
  OVCAMERA_PROPERTY_DECL(Noise, double)
  OVCAMERA_PROPERTY_DECL(BouncesReflection, short)
  OVCAMERA_PROPERTY_DECL(BouncesRefraction, short)
  OVCAMERA_PROPERTY_DECL(SoftShadows, short)
  OVCAMERA_PROPERTY_DECL(Samples, short)
  OVCAMERA_PROPERTY_DECL(DOF, short)
  OVCAMERA_PROPERTY_DECL(FStop, double)
  OVCAMERA_PROPERTY_DECL(BlurryReflections, short)
  OVCAMERA_PROPERTY_DECL(BlurryTransparency, short)
  OVCAMERA_PROPERTY_DECL(Caustics, short)
  OVCAMERA_PROPERTY_DECL(RecalculateLights, short)
  OVCAMERA_PROPERTY_DECL(RenderMethod, short)
  OVCAMERA_PROPERTY_DECL(IsInterior, short)
  OVCAMERA_PROPERTY_DECL(SaveAlphaChannel, short)
  OVCAMERA_PROPERTY_DECL(SaveDistanceChannel, short)
  OVCAMERA_PROPERTY_DECL(EnvironmentOverride, short)
  OVCAMERA_PROPERTY_DECL(EnvironmentCode, short)
  OVCAMERA_PROPERTY_DECL(Visibility, short)
  OVCAMERA_PROPERTY_DECL(BlurryReflectionSamples, short)
  OVCAMERA_PROPERTY_DECL(BlurryRefractionSamples, short)
  OVCAMERA_PROPERTY_DECL(BlurryReflectionJitter, double)
  OVCAMERA_PROPERTY_DECL(BlurryRefractionJitter, double)
  OVCAMERA_PROPERTY_DECL(RadiositySteps, short)
  OVCAMERA_PROPERTY_DECL(RadiosityTargetResidual, double)
  OVCAMERA_PROPERTY_DECL(RadiosityColorBleeding, double)
  OVCAMERA_PROPERTY_DECL(SaveMaterialChannel, short)

  // Creation of a new camera in a block, when automation binds the object to a null id.
  HRESULT CreateNewObject(AcDbObjectId& objectId, AcDbObjectId& ownerId, ACHAR* keyName) override;

  // ICategorizeProperties
  HRESULT MapPropertyToCategory(DISPID dispID, PROPCAT* ppropcat) override;
  HRESULT GetCategoryName(PROPCAT propcat, LCID lcid, BSTR* pbstrName) override;
  // IOPMPropertyExtension
  HRESULT GetDisplayName(DISPID dispID, BSTR* propName) override;
  HRESULT Editable(DISPID dispID, BOOL* bEditable) override;
  HRESULT ShowProperty(DISPID dispID, BOOL* pShow) override;
  // IPerPropertyBrowsing
  HRESULT GetDisplayString(DISPID dispID, BSTR* pBstr) override;
  HRESULT MapPropertyToPage(DISPID dispID, CLSID* pClsid) override;
  // Fills two arrays of equal length, where string i belongs to cookie i. By COM convention the
  // callee allocates them and the caller frees them.
  HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) override;
  // The second half of a choice: takes the cookie that GetPredefinedStrings paired with the picked
  // text and returns the property value for it.
  HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) override;
  // IOPMPropertyExpander
  HRESULT GetElementValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) override;
  HRESULT SetElementValue(DISPID dispID, DWORD dwCookie, VARIANT VarIn) override;
  HRESULT GetElementStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) override;
  HRESULT GetElementGrouping(DISPID dispID, short* groupingNumber) override;
  HRESULT GetGroupCount(DISPID dispID, LONG* nGroupCnt) override;

  // The raytrace settings: DISPIDs 7 to 28, 32 to 38 and 40.
  static bool IsDispIdRaytraceSetting(DISPID dispID);
  // A display text of the UI plug-in's tables, "???" without the plug-in. The object's one text
  // buffer holds it until the next look-up.
  const WCHAR* OV4String(UINT id);
  // Ignores the id and returns a literal, which stays valid for good, unlike the buffer OV4String
  // returns. Callers therefore get a readable string in either case and need no null test.
  static const WCHAR* InternalString(UINT id);

 private:
  // Runs f on the camera opened in that mode under its document's lock: E_ACCESSDENIED when
  // either is refused, else S_OK.
  template <class F>
  HRESULT WithCamera(AcDb::OpenMode mode, F f);
  // The environments of the camera's drawing, each one's name and code; false when it has none.
  bool GetEnvironmentsFromNOD(CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut);
  // Asks the UI plug-in about one dictionary entry. Writes name and code when it returns true and
  // leaves both untouched otherwise, so the caller has to set them beforehand.
  bool GetEnvironmentStorageName(const AcDbObjectId& entry, std::u16string& name, int& code);

  // Room for 259 characters and the terminator. All look-ups of this object share it, so a caller
  // that needs two texts at once must copy the first before asking for the second, as the
  // list-building methods do with std::u16string.
  WCHAR m_text[260] = {};
};
