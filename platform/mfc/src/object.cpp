// Run-time class information and the root class.
#include <afx.h>

#include <cstring>

// Answers run-time type questions by following base-class links between CRuntimeClass records, and
// finds classes by name in a list that AFX_CLASSINIT objects build by adding each class at the
// front. A schema of 0xFFFF marks a class as not serializable.
CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};

namespace {
CRuntimeClass* g_firstSerialClass = nullptr;  // linked by static initialisers, read afterwards
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// The walk starts at the class itself, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (!className) return nullptr;
  for (CRuntimeClass* c = g_firstSerialClass; c; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) {
  newClass->m_pNextClass = g_firstSerialClass;
  g_firstSerialClass = newClass;
}
