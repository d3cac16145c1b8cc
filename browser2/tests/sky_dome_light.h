#pragma once
// A drawing's sky dome light for the tests: its point light made the dome's light.
#include <browser2/OV4Doc.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/Utility.h>
#include <gtest/gtest.h>

#include "acdocman.h"
#include "dbmain.h"

namespace ov4test {

// The drawing's point light serves as its sky dome's light.
inline void light_as_sky_dome(AcApDocument* drawing) {
  AcDbBlockTable* table = nullptr;
  ASSERT_EQ(drawing->database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  AcDbObjectId space, lightBlock;
  table->getAt(u"*Model_Space", space);
  table->getAt(u"OV3_LT_POINT", lightBlock);
  table->close();
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, space, AcDb::kForRead), Acad::eOk);
  const AcDbObjectIdArray ids = rec->entityIds();
  rec->close();
  AcDbObjectId light;
  for (const AcDbObjectId& id : ids) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
    if (ref->blockTableRecord() == lightBlock) light = id;
    ref->close();
  }
  ASSERT_FALSE(light.isNull());
  COV4EnvironmentExtensions extensions;
  extensions.ReadFromDocument(drawing);
  extensions.m_strDomeLightHandle = CNKTString(LPCWSTR(GetHandleString(light)));
  ASSERT_TRUE(extensions.WriteToDocument(drawing));
}

}  // namespace ov4test
