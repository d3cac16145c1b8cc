#pragma once
// The zones of a drawing: lights, plants, content objects (RPC), cameras and clipping planes are
// grouped into named zones, and a whole zone can be switched off for rendering. Each zone is one
// small object in its kind's dictionary of the drawing's named-objects dictionary, under an
// anonymous key; a zone is known by its name, not its key. Lighting and plant zones carry a value
// too (a lighting zone's dimmer). An entity names its zone in its own extended data; one without
// names the default zone (localized string 345).
//
// The object managers read and write the fields directly under the open-mode checks: the getters
// check read access, the setters write access. SetOn on a real change offers a model reload.
#include <dbmain.h>
#include <nkt/wide_string.h>

#include <string>
#include <vector>

class AcApDocument;

// What every zone object keeps; the value is filed only by the kinds that have one.
struct OV4ZoneFields {
  std::u16string name;
  BOOL on = TRUE;
  double value = 1.0;
};

// The five zone classes share their code and differ in their registration and whether their
// record carries the value.
#define OV4_DECLARE_ZONE_STORAGE(CLASS_NAME)                                          \
  class CLASS_NAME : public AcDbObject {                                             \
   public:                                                                           \
    ACRX_DECLARE_MEMBERS(CLASS_NAME);                                                \
    static constexpr int16_t kVersion = 1;                                           \
    static const bool kHasValue;                                                     \
    static const WCHAR* const kDictionary;                                           \
    /* the pseudo-constructor's object: no name, on, value 1.0 until a record fills it */ \
    CLASS_NAME() = default;                                                          \
    explicit CLASS_NAME(const WCHAR* name) { m_z.name = name ? name : u""; }         \
    ~CLASS_NAME() override = default;                                                \
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;                     \
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;              \
    Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;                     \
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;              \
    const WCHAR* GetName() const;                                                    \
    void SetName(const WCHAR* name);                                                 \
    BOOL IsOn() const;                                                               \
    /* a real change is stored and offers the model reload; the same value does nothing */ \
    void SetOn(BOOL on);                                                             \
    double GetValue() const;                                                         \
    void SetValue(double value);                                                     \
                                                                                     \
   private:                                                                          \
    OV4ZoneFields m_z;                                                               \
  };

OV4_DECLARE_ZONE_STORAGE(COV4LightingZoneStorage)
OV4_DECLARE_ZONE_STORAGE(COV4PlantZoneStorage)
OV4_DECLARE_ZONE_STORAGE(COV4RPCZoneStorage)
OV4_DECLARE_ZONE_STORAGE(COV4CameraZoneStorage)
OV4_DECLARE_ZONE_STORAGE(COV4ClippingPlaneZoneStorage)

// The zone kinds in the order the application object adds their default zones.
enum class OV4ZoneKind { Lighting, Plant, RPC, Camera, ClippingPlane };

// The kind's dictionary ("OV4LIGHTINGZONESTORAGEDICT" ...).
const WCHAR* OV4ZoneDictionary(OV4ZoneKind kind);
// The class of the kind's zone objects.
AcRxClass* OV4ZoneClass(OV4ZoneKind kind);

// Registers the five classes (the class hierarchy is built by the caller) and removes them again.
void OV4RegisterZoneStorageClasses();
void OV4RemoveZoneStorageClasses();

// The names of the drawing's zones of a kind, in the dictionary's order (null drawing: the current
// one); none without dictionary.
std::vector<std::u16string> OV4ZoneNames(AcApDocument* doc, OV4ZoneKind kind);
// The zone of that name (any case) open in the mode; null when there is none. The caller closes it.
AcDbObject* OV4OpenZone(AcApDocument* doc, OV4ZoneKind kind, const WCHAR* name, AcDb::OpenMode mode);

// The zone new objects of a kind go into when their caller names none: the one the kind's manager
// panel made current (while that zone is still in the drawing), else the default zone's name
// (string 345). The panels set theirs; an empty name clears it.
void OV4SetCurrentZoneName(AcApDocument* doc, OV4ZoneKind kind, const WCHAR* name);
CNKTString OV4GetCurrentZoneName(AcApDocument* doc, OV4ZoneKind kind);
// The default zone's name: localized string 345.
CNKTString OV4DefaultZoneName();

// Asked after a zone was switched: reloads the model now when the user wants it ("_ov4_loadmodel "
// queued), unless "ShowZoneChangedMessage" says the question is off.
void OfferModelReloadAfterZoneChange();
