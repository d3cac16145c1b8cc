#pragma once
// The loader: the one module of the product the CAD host loads at its start. It registers every
// product command as a stub that loads the whole product at its first use, six commands of its own,
// prints the banner, loads the camera module and installs the menus at the first drawing.
#include <windows.h>

#include "LoaderTexts.h"
#include "arxapp.h"

#include <nkt/string_table.h>

#include <string>

#define OV4_LOADER_KEY u"Software\\Halvek\\Orvista\\Version 4.0"
#define OV4_LOADER_PATHS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Paths"
#define OV4_LOADER_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings"
#define OV4_LOADER_CAMERAS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\Cameras"
#define OV4_LIBRARIES_SETTINGS_KEY u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings"
#define OV4_LIBRARIES_PATHS_KEY u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths"

// The command group of the stubs (and, once the product is loaded, of the UI plug-in's commands).
#define OV4_STUB_GROUP u"OV4_"

class COV4LoaderStringTables {
 public:
  COV4LoaderStringTables();
  ~COV4LoaderStringTables();
  COV4LoaderStringTables(const COV4LoaderStringTables&) = delete;
  COV4LoaderStringTables& operator=(const COV4LoaderStringTables&) = delete;

  // LanguageID of the user, else the machine's (copied to the user); false when neither exists.
  bool ReadLanguageId();
  // The English and the localized table below ROOT\Languages; false when either is missing.
  bool Load();
  // The English text when asked for or when the localized table lacks the id.
  std::u16string String(UINT id, bool english = false);

  int m_languageId = 1033;
  std::u16string m_template;
  CNKT_XMLStringTable* m_english = nullptr;
  CNKT_XMLStringTable* m_localized = nullptr;  // the English table itself when the paths are equal
  bool m_loaded = false;

 private:
  void Free();
};

class COV42000LoaderApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override;
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override;
  AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) override;
};

COV4LoaderStringTables& LoaderStrings();
// Set by every load path once it has run: the product's modules own the commands from then on.
extern int g_bUILoaded;
extern BYTE g_bMenusInstalled;

void InitLoader();
void RegisterLoaderCommand(const WCHAR* group, UINT id, int flags, void (*handler)());
// The installation folder (ROOT under the machine's Paths key); false when missing.
bool ReadRoot(std::u16string& root);
// A text of the table formatted with one string argument (%s).
std::u16string FormatString(UINT id, const std::u16string& argument);
// A message box of the product, owned by the host's frame.
int LoaderMessageBox(const std::u16string& text, UINT type, const WCHAR* caption = u"Orvista 4");

// Demand loading.
void DemandLoadCommand();
void LoadAllModules();
bool IsConflictingVersionLoaded();
void ReissueCommand(const std::u16string& text);
void UpdateUserSettings();
void MigrateLibrarySettings();
void CopyLibraryPathsToUser();
void WriteLastRunTime();
void PreloadLibraries();
bool ArxLoadFromRoot(const WCHAR* moduleName);
void LoadToolkitModules();
void LoadWithoutUICommand();
void LegacyLoadCommand();
void ToolkitLoadCommand();

// Menus.
void InstallMenus();
void InstallToolbarBitmaps();
void InstallMenusAtDrawingLoad();
void InstallMenusCommand();

