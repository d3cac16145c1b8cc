#pragma once
// The programming interface of the previous version, bound to one drawing: calls of the render
// host's AutoLISP functions made in that drawing (it is made current for each call and locked for
// each write), and the viewport scale of the drawing's storage. Modules written for the previous
// version bind the class by its exported names.
#include <afxwin.h>
#include <nkt/variant.h>
#include <nkt/wide_string.h>

#include "adscodes.h"
#include "dbmain.h"

#define OV3API_EXPORT __attribute__((visibility("default")))

class AcApDocument;

// The render view as the previous version exchanged it.
struct OV3API_EXPORT OV3VIEW {
  double eye[3];
  double target[3];
  double lens;        // millimetres
  short projection;
  double rotation;    // about the view direction
};

class OV3API_EXPORT COV3API {
 public:
  explicit COV3API(AcApDocument* document) : m_pDocument(document) {}
  virtual ~COV3API() = default;

  int SetIgnoreChanges(int flag);
  int GetViewportScale();
  void SetViewportScale(int scale);
  // The previous version numbered the automatic-saving modes differently from the render host:
  // these map between the two.
  int GetAutosaveMode();
  void SetAutosaveMode(int mode);
  // The image name without folder and extension; the drawing's own name when the host has none.
  int GetAutosaveName(CNKTString& name);
  void SetAutosaveName(const CNKTString& name);

  // 1 when the layer (colour index 0 to 255) has a material: library and name both non-empty.
  int GetLayerMaterialAssignment(const CNKTString& layer, CNKTString& library, CNKTString& material);
  int SetLayerMaterialAssignment(const CNKTString& layer, const CNKTString& library, const CNKTString& material);
  int GetACIMaterialAssignment(int colour, CNKTString& library, CNKTString& material);
  int SetACIMaterialAssignment(int colour, const CNKTString& library, const CNKTString& material);
  int GetByObjectMaterialAssignment(const ads_name entity, CNKTString& library, CNKTString& material);
  int SetByObjectMaterialAssignment(const ads_name entity, const CNKTString& library, const CNKTString& material);
  int GetPlantData(const ads_name entity, CNKTString& name, CNKTString& library);
  int SetPlantData(const ads_name entity, const CNKTString& name, const CNKTString& library);
  // Removes the light tag of the entity: 1 when the render host did.
  int UntagLight(AcDbObjectId id);

  int SetView(const OV3VIEW* view);
  int GetView(OV3VIEW& view);

  // The render host's keyed values of the drawing and of its entities.
  int GetVar(unsigned code, CNKTVariant& value);
  int SetVar(unsigned code, const CNKTVariant& value);
  int GetEnt(const ads_name entity, unsigned code, CNKTVariant& value);
  int GetEnt(AcDbObjectId id, unsigned code, CNKTVariant& value);
  int SetEnt(const ads_name entity, unsigned code, const CNKTVariant& value);
  int SetEnt(AcDbObjectId id, unsigned code, const CNKTVariant& value);
  bool GetPanMultiplier(double& value);

  // The previous version's view motion lives in the walkabout now: these only keep its interface.
  bool GetViewMotionMode(int& mode);
  bool SetViewMotionMode(int mode);
  bool GetDolly(double& value);
  bool SetDolly(double value);
  bool GetOrbitUpDown(double& value);
  bool SetOrbitUpDown(double value);
  bool GetOrbitLeftRight(double& value);
  bool SetOrbitLeftRight(double value);
  bool GetWalk(double& value);
  bool SetWalk(double value);
  bool GetTurn(double& value);
  bool SetTurn(double value);
  bool GetLookUp(double& value);
  bool SetLookUp(double value);
  bool SetPanMultiplier(double value);

 private:
  // acedInvoke guarded: FALSE for an exception or a failing status, else TRUE when a result came
  // back (the caller frees it).
  BOOL SafeInvoke(const resbuf* call, resbuf** result);
  BOOL internal_ov3_getvar(unsigned code, resbuf** result);
  BOOL internal_ov3_setvar(unsigned code, const resbuf* value);
  BOOL internal_ov3_entget(const ads_name entity, unsigned code, resbuf** result);
  BOOL internal_ov3_entset(const ads_name entity, unsigned code, const resbuf* value);
  // The bound drawing is usable (the plug-in has documents and this object one).
  bool Usable() const;
  AcApDocument* m_pDocument = nullptr;
};
