#pragma once
// Objects of the product as the plug-in tells them apart in a drawing: lines carrying an
// application's mark in their extended data (a plant's, a light's, a dome source's ...), and the
// pick-first set made of them.
#include <aced.h>
#include <browser2/Utility.h>

#include <gtest/gtest.h>

#include <vector>

namespace ov4test {

// A line in the current space, the drawing's newest entity.
inline AcDbObjectId drawn_line() {
  const double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
  resbuf* ent = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, a, 11, b, RTNONE);
  EXPECT_EQ(acdbEntMake(ent), RTNORM);
  acutRelRb(ent);
  ads_name last;
  acdbEntLast(last);
  AcDbObjectId id;
  acdbGetObjectId(id, last);
  return id;
}

// A line carrying the application's mark.
inline AcDbObjectId marked_object(const WCHAR* application) {
  const AcDbObjectId id = drawn_line();
  acdbRegApp(application);
  AcDbObject* o = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(o, id, AcDb::kForWrite), Acad::eOk);
  resbuf* x = acutBuildList(1001, application, 1000, u"", RTNONE);
  EXPECT_EQ(o->setXData(x), Acad::eOk);
  acutRelRb(x);
  o->close();
  return id;
}

// The objects as the pick-first set (none: an empty set).
inline void preselect(const std::vector<AcDbObjectId>& ids) {
  COV4ObjectCollection set;
  for (AcDbObjectId id : ids) set.Add(id);
  if (ids.empty()) {
    ASSERT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
  } else {
    ASSERT_TRUE(set.SetPickfirst());
  }
}

}  // namespace ov4test
