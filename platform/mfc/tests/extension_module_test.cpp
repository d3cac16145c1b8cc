// Extension modules in the resource chain, and the string-to-string map.
#include <afxcoll.h>
#include <afxwin.h>
#include <gtest/gtest.h>

// A dialog of a library that joined the chain is found while the current resource handle is the
// program's; the library leaves the chain when its extension module ends.
TEST(ExtensionModules, LibrariesJoinAndLeaveTheResourceChain) {
  HMODULE library = LoadLibraryW(u"ovmfctestres");
  ASSERT_NE(library, nullptr);
  const HINSTANCE program = AfxGetResourceHandle();
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(200), RT_DIALOG), program);  // not found: the current one

  AFX_EXTENSION_MODULE module = {FALSE, nullptr, nullptr};
  EXPECT_FALSE(AfxInitExtensionModule(module, nullptr));
  ASSERT_TRUE(AfxInitExtensionModule(module, library));
  new CDynLinkLibrary(module);
  ASSERT_EQ(AfxDynLinkLibraries().size(), 1u);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(200), RT_DIALOG), library);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(999), RT_DIALOG), program);
  {
    CDialog dlg(200, nullptr);  // the template is the library's
    ASSERT_TRUE(dlg.Create(200, nullptr));
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Exposure"));
  }
  AfxTermExtensionModule(module);
  EXPECT_FALSE(module.bInitialized);
  EXPECT_TRUE(AfxDynLinkLibraries().empty());
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(200), RT_DIALOG), program);
  FreeLibrary(library);
}

TEST(CMapStringToString, KeysValuesAndTheHashSize) {
  CMapStringToString map;
  EXPECT_EQ(map.GetBlockSize(), 10);
  map.InitHashTable(257);
  EXPECT_EQ(map.GetHashTableSize(), 257u);
  map.SetAt(u"Frame", u"Bild");
  map[u"Video"] = u"Film";
  map.SetAt(u"Video", u"Video-Datei");  // a later value replaces the earlier one
  map.InitHashTable(17);                // only while empty
  EXPECT_EQ(map.GetHashTableSize(), 257u);
  EXPECT_EQ(map.GetCount(), 2);
  CString v;
  EXPECT_TRUE(map.Lookup(u"Video", v));
  EXPECT_EQ(v, CString(u"Video-Datei"));
  EXPECT_FALSE(map.Lookup(u"video", v));  // keys compare exactly
  EXPECT_TRUE(map.RemoveKey(u"Frame"));
  EXPECT_FALSE(map.RemoveKey(u"Frame"));
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
}
