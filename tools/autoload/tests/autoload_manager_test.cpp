// The autoload manager on a machine with CAD products of several releases: what it lists and what
// OK writes into each product's Applications entry.
#include "AutoloadManager.h"

#include "ov_test_registry.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/list_view_checks.h>
#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <string>
#include <vector>

namespace {

constexpr char16_t kAutoCAD[] = u"Software\\Autodesk\\AutoCAD";

void product(const char16_t* release, const char16_t* key, const char16_t* name, const char16_t* location) {
  const std::u16string path = std::u16string(kAutoCAD) + u"\\" + release + u"\\" + key;
  CNKTRegistry registry;
  registry.WriteString(HKEY_LOCAL_MACHINE, path.c_str(), u"ProductName", name);
  if (location) registry.WriteString(HKEY_LOCAL_MACHINE, path.c_str(), u"AcadLocation", location);
}

std::u16string app_key(const char16_t* release, const char16_t* key) {
  return std::u16string(kAutoCAD) + u"\\" + release + u"\\" + key + u"\\Applications\\Orvista 4";
}

std::vector<std::string> entry(const char16_t* release, const char16_t* key) {
  return ov_test::registry_tree(HKEY_LOCAL_MACHINE, app_key(release, key).c_str(), "E");
}

struct Row {
  std::string name, release;
  bool checked;
  bool operator==(const Row&) const = default;
};

class AutoloadManager : public ::testing::Test {
 protected:
  void SetUp() override {
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 4.0", u"InstallPath",
                               u"C:\\Program Files\\Orvista 4\\");
    product(u"R15.0", u"ACAD-1:409", u"AutoCAD 2000", u"C:\\ACAD2000");
    product(u"R16.2", u"ACAD-4001:409", u"AutoCAD 2006", u"C:\\ACAD2006");
    product(u"R17.0", u"ACAD-5001:409", u"AutoCAD 2007", u"C:\\ACAD2007");
    product(u"R17.0", u"ACAD-5002:409", u"AutoCAD 2007 LT", nullptr);  // no program folder
    product(u"R18.0", u"ACAD-8001:409", u"AutoCAD 2010", u"C:\\ACAD2010");  // its loader registers itself
    CNKTRegistry().WriteDWORD(HKEY_LOCAL_MACHINE, app_key(u"R16.2", u"ACAD-4001:409").c_str(), u"LOADCTRLS", 6);
    CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, app_key(u"R16.2", u"ACAD-4001:409").c_str(), u"LOADER", u"C:\\old.arx");
  }

  // Runs the dialog: the person looks at the list, sets the check boxes named (row, state), then
  // presses the button.
  std::vector<Row> Run(const std::vector<std::pair<int, bool>>& checks, int button) {
    std::vector<Row> rows;
    ovw::script_look([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_PRODUCT_LIST);
      const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        WCHAR text[2][128] = {};
        for (int column = 0; column < 2; ++column) {
          LVITEMW item{};
          item.iSubItem = column;
          item.pszText = text[column];
          item.cchTextMax = 128;
          SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        }
        rows.push_back({utf16_to_utf8(text[0]), utf16_to_utf8(text[1]), ListView_GetCheckState(list, i) != FALSE});
      }
      for (auto [row, state] : checks) ListView_SetCheckState(list, row, state);
    });
    ovw::script_click(button);
    COV4AutoloadManagerApp app;
    EXPECT_FALSE(app.InitInstance());
    return rows;
  }
};

// Products with a loader of ours and a program folder are listed in registry order, checked when
// they load it; the 2010 release and a product without folder are not listed.
TEST_F(AutoloadManager, ListsTheProductsWithALoader) {
  const auto rows = Run({}, IDCANCEL);
  EXPECT_EQ(rows, (std::vector<Row>{{"AutoCAD 2000", "R15.0", false},
                                    {"AutoCAD 2006", "R16.2", true},
                                    {"AutoCAD 2007", "R17.0", false}}));
  EXPECT_TRUE(entry(u"R15.0", u"ACAD-1:409").empty());  // Cancel writes nothing
}

// Enabling writes LOADCTRLS 6 with the loader (one backslash before its name) or, for the 2000
// release, REGPATH; disabling writes only LOADCTRLS 13; a box set back to where it was writes nothing.
TEST_F(AutoloadManager, OkWritesTheChangedEntries) {
  Run({{0, true}, {1, false}, {2, true}, {2, false}}, IDOK);
  EXPECT_EQ(entry(u"R15.0", u"ACAD-1:409"),
            (std::vector<std::string>{"E", "E [LOADCTRLS] = d 0x00000006",
                                      "E [REGPATH] = s '\\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvek\\Orvista\\Version 4.0\\Autoload15'"}));
  EXPECT_EQ(entry(u"R16.2", u"ACAD-4001:409"),
            (std::vector<std::string>{"E", "E [LOADCTRLS] = d 0x0000000D", "E [LOADER] = s 'C:\\old.arx'"}));
  EXPECT_TRUE(entry(u"R17.0", u"ACAD-5001:409").empty());

  Run({{0, false}, {2, true}}, IDOK);
  EXPECT_EQ(entry(u"R15.0", u"ACAD-1:409"),
            (std::vector<std::string>{"E", "E [LOADCTRLS] = d 0x0000000D",
                                      "E [REGPATH] = s '\\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvek\\Orvista\\Version 4.0\\Autoload15'"}));
  EXPECT_EQ(entry(u"R17.0", u"ACAD-5001:409"),
            (std::vector<std::string>{"E", "E [LOADCTRLS] = d 0x00000006",
                                      "E [LOADER] = s 'C:\\Program Files\\Orvista 4\\ov4_2007loader.arx'",
                                      "E [DESCRIPTION] = s 'Orvista 4'"}));
  EXPECT_TRUE(entry(u"R18.0", u"ACAD-8001:409").empty());
}

TEST_F(AutoloadManager, WithoutTheProductOnlyTheErrorBox) {
  CNKTRegistry().DeleteValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 4.0", u"InstallPath");
  COV4AutoloadManagerApp app;
  EXPECT_FALSE(app.InitInstance());
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Orvista 4 does not appear to be installed on this computer");
  EXPECT_EQ(boxes[0].caption, u"OV4 Autoload Manager");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
}

TEST(AutoloadLoaders, ByRelease) {
  const struct {
    const char* release;
    const char* loader;
  } cases[] = {{"R15.0", "ov4_2000loader.arx"}, {"R16.1", "ov4_2004loader.arx"}, {"R17.2", "ov4_2007loader.arx"},
               {"R18.0", ""}, {"r17.0", ""}, {"", ""}};
  for (const auto& c : cases) {
    CAutoCADProduct p;
    p.m_strRelease = c.release;
    EXPECT_EQ(GetLoaderFileName(p), c.loader) << c.release;
  }
}

}  // namespace
