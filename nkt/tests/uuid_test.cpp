/*
 * Checks how a UUID value is read from text, printed, ordered, hashed and built from a name. One
 * known identifier is compared with its numeric fields, a raw byte and both printed forms; created
 * and name-built values follow. The tests share no state and can run in any order.
 */
#include "nkt/uuid.h"

#include <gtest/gtest.h>

#include <string>

TEST(Uuid, TextFormsAndParsing) {
  const char16_t* text = u"6B29FC40-CA47-1067-B31D-00DD010662DA";
  const CNKTUuid bare(text);
  EXPECT_FALSE(bare.IsNil());
  EXPECT_EQ(bare.Data1, 0x6B29FC40u);
  EXPECT_EQ(bare.Data2, 0xCA47);
  EXPECT_EQ(bare.Data4[0], 0xB3);
  EXPECT_EQ(bare.Bytes()[0], 0x40);  // the GUID layout: the first number little-endian
  EXPECT_TRUE(CNKTUuid(u"{6b29fc40-ca47-1067-b31d-00dd010662da}") == bare);
  EXPECT_EQ(std::u16string(bare.ToString().Wide()), text);
  EXPECT_EQ(std::u16string(bare.ToRegistryString().Wide()), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_TRUE(bare == "6b29fc40-ca47-1067-b31d-00dd010662da");

  for (const char16_t* bad : {u"not a uuid", u"6B29FC40-CA47-1067-B31D-00DD010662D", u"6B29FC40-CA47-1067-B31D-00DD010662DAX",
                              u"6B29FC40xCA47-1067-B31D-00DD010662DA", u"{}", u""}) {
    // Starts from a valid value, so a nil result proves that failed parsing clears what was there.
    CNKTUuid u(text);
    u.SetFromText(bad);
    EXPECT_TRUE(u.IsNil()) << CNKTString(bad).Ansi();
  }
  // A null pointer differs from the empty text above: it leaves the value alone.
  CNKTUuid keep(text);
  keep.SetFromText(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(keep == bare);
}

TEST(Uuid, CreatedValuesDifferAndOrderByFields) {
  CNKTUuid a, b;
  EXPECT_EQ(a.Create(), 0);
  b.Create();
  EXPECT_NE(a.Compare(b), 0);
  EXPECT_EQ(a.Compare(b), -b.Compare(a));
  // 32 digits, 4 dashes and 2 braces.
  EXPECT_EQ(a.ToRegistryString().GetLength(), 38);
  EXPECT_EQ((a.Data3 >> 12), 4);  // a random UUID
  // The first field decides: 1 beats 0, whatever FFFF in the second field says.
  EXPECT_EQ(CNKTUuid(u"00000001-0000-0000-0000-000000000000").Compare(u"00000000-FFFF-0000-0000-000000000000"), 1);
  EXPECT_EQ(CNKTUuid().Compare("00000000-0000-0000-0000-000000000001"), -1);
  EXPECT_EQ(a.GetHash(), NKTCrc32(a.Bytes(), 16));
}

TEST(Uuid, MadeFromText) {
  struct Case {
    const char* name;
    const char16_t* want;
  } cases[] = {
      {"abc", u"61626330-3030-3030-3030-303030303030"},
      {"0123456789abcdef", u"30313233-3435-3637-3839-616263646566"},
  };
  // Short names are filled up with the character '0', code 30: "abc" gives 61 62 63 and then
  // thirteen times 30.
  for (const Case& c : cases) {
    CNKTUuid u;
    EXPECT_TRUE(u.MakeFromText(c.name));
    EXPECT_EQ(std::u16string(u.ToString().Wide()), c.want) << c.name;
  }
  // Long names: the codes of the first 12 characters, then the name's CRC.
  const char* longName = "a name longer than sixteen";
  CNKTUuid u;
  u.MakeFromText(longName);
  // Twelve characters give 24 digits and the CRC up to 8 more, so the last 12 digits are the codes
  // of "ge" followed by the CRC.
  const CNKTString hex = CNKTString(u"a name longe").ToHexAnsi() + NKTFormatPlain(u"%X", NKTCrc32(longName, 26));
  EXPECT_EQ(std::u16string(u.ToString().Left(8).Wide()), std::u16string(hex.Left(8).Wide()));
  EXPECT_EQ(std::u16string(u.ToString().Right(12).Wide()), std::u16string(hex.Right(12).Wide()));
  EXPECT_FALSE(u.IsNil());
}
