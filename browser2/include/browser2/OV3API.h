#pragma once
// The programming interface of the previous version, bound to one drawing: calls of the render
// host's AutoLISP functions made in that drawing (it is made current for each call and locked for
// each write). Here: the light tag and the material assignments by colour index.
#include <afxwin.h>
#include <nkt/wide_string.h>

#include "adscodes.h"
#include "dbmain.h"

#define OV3API_EXPORT __attribute__((visibility("default")))

class AcApDocument;

class OV3API_EXPORT COV3API {
 public:
  explicit COV3API(AcApDocument* document) : m_pDocument(document) {}
  virtual ~COV3API() = default;
  // Colour indices 0 to 255: 1 when the index has a material (library and name non-empty).
  int GetACIMaterialAssignment(int colour, CNKTString& library, CNKTString& material);
  int SetACIMaterialAssignment(int colour, const CNKTString& library, const CNKTString& material);
  // Removes the light tag of the entity: 1 when the render host did.
  int UntagLight(AcDbObjectId id);

 private:
  // acedInvoke guarded: FALSE for an exception or a failing status, else TRUE when a result came
  // back (the caller frees it).
  BOOL SafeInvoke(const resbuf* call, resbuf** result);
  // The bound drawing is usable (the plug-in has documents and this object one).
  bool Usable() const;
  AcApDocument* m_pDocument = nullptr;
};
