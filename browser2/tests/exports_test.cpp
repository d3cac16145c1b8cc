// The functions sibling modules bind by name, with the plug-in started over a drawing of the CAD
// stand-in: the current drawing's scale, and texts by id, a missing one marked with its id.
#include <browser2/OV4Exports.h>

#include "lisp_test_support.h"

#include <string>

namespace {
using Exports = ov4lisp::PlugInDrawing;
}  // namespace

// The scale of the current drawing's renderer document; without a current drawing nothing is
// stored and the answer is 0.
TEST_F(Exports, TheCurrentScaleIsTheCurrentDrawingsOnly) {
  rdoc->SetScaleType(3);
  rdoc->SetScaleMultiplier(0.0254);
  int type = -7;
  double multiplier = -7.0;
  EXPECT_EQ(GetCurrentScale(&type, &multiplier), 1);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(multiplier, 0.0254);

  ASSERT_EQ(acDocManagerPtr()->closeDocument(drawing), Acad::eOk);
  ASSERT_EQ(acDocManagerPtr()->curDocument(), nullptr);
  type = -7;
  multiplier = -7.0;
  EXPECT_EQ(GetCurrentScale(&type, &multiplier), 0);
  EXPECT_EQ(type, -7);
  EXPECT_EQ(multiplier, -7.0);
}

// A text of the table by its id, through both exports as the same wide text; an id of no table
// reads "??? [id]".
TEST_F(Exports, TextsByIdAndTheMissingOnesMark) {
  const WCHAR* name = ExtGetOV4WideString(14);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Orvista");
  EXPECT_EQ(ExtGetOV4MBCSString(14), name);
  const WCHAR* missing = ExtGetOV4WideString(987654);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(std::u16string(missing), u"??? [987654]");
  EXPECT_EQ(std::u16string(ExtGetOV4MBCSString(123)), u"??? [123]");
}
