// The application object: locale and string tables, kiSWEEP texts, message boxes, the trace log,
// its settings and flags, and the plug-in's initialisation through its entry point.
#include <aced.h>
#include <acdocman.h>
#include <adui.h>
#include <browser2/AcadDocLock.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4DocumentManager.h>
#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/text.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <cstdio>

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* packet);

using namespace ov4test;

namespace {

std::u16string s(const CNKTString& t) { return t.Wide(); }

DWORD user_dword(const WCHAR* name, DWORD missing = 0xDEAD) {
  DWORD v = missing;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name, v);
  return v;
}

std::u16string read_string(HKEY root, const WCHAR* key, const WCHAR* name) {
  CNKTString v;
  return CNKTRegistry().ReadString(root, key, name, v) ? std::u16string(v.Wide()) : u"<none>";
}

// The host with a drawing, closed again afterwards.
struct Drawing {
  Drawing() { EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  ~Drawing() {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

}  // namespace

// The localized table first, the English one behind it; English only skips the localized one; a
// missing id gives the table's "??? [id]".
TEST(OV4Strings, LookupsFallBackToEnglishAndMark) {
  install();
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID", u"1031");
  write_table(root_path(u"Languages\\OV4_1033.xml"), {{1, u"one"}, {2, u"two"}});
  write_table(root_path(u"Languages\\OV4_1031.xml"), {{2, u"zwei"}});
  COV4 app;
  ASSERT_TRUE(app.ExtractLocaleId());
  EXPECT_EQ(app.LocaleId(), 1031);
  ASSERT_TRUE(app.Ov4StringTableInit());
  struct Case {
    int id;
    bool englishOnly;
    const char16_t* text;
  } cases[] = {{2, false, u"zwei"}, {2, true, u"two"}, {1, false, u"one"}, {7, false, u"??? [7]"}, {7, true, u"??? [7]"}};
  for (const Case& c : cases) EXPECT_EQ(s(app.GetOV4String(c.id, c.englishOnly)), c.text) << c.id;
}

// Locale 1031 with neither its table nor its resource library starts with English texts; the
// locale only under the machine's key is copied to the user's and to the libraries' keys.
TEST(OV4Strings, MissingLocalizedFilesStartInEnglishAndTheMachineLocaleIsCopied) {
  install();
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, u"LanguageID", u"1031");
  write_table(root_path(u"Languages\\OV4_1033.xml"), {{14, u"Orvista"}});
  COV4 app;
  app.FixKnownBetaRelatedProblems();
  ASSERT_TRUE(app.ExtractLocaleId());
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID"), u"1031");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"LanguageID"), u"1031");
  EXPECT_TRUE(app.InitializeLocalizedResources());  // the English library stands in
  EXPECT_NE(app.LocalizedResources(), nullptr);
  ASSERT_TRUE(app.Ov4StringTableInit());
  EXPECT_EQ(s(app.GetOV4String(14, false)), u"Orvista");
}

TEST(OV4Strings, TablesMissingFailAndWithoutAnyTableTheAnswerIsMarked) {
  install(false);
  COV4 app;
  app.ExtractLocaleId();
  EXPECT_EQ(app.LocaleId(), 1033);
  EXPECT_FALSE(app.InitializeLocalizedResources());
  EXPECT_FALSE(app.Ov4StringTableInit());
  ovw::msgbox_clear();
  EXPECT_EQ(s(app.GetOV4String(3, false)), u"???");
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"OV4 String tables missing!");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Orvista 4.0");
}

TEST(OV4Strings, TruncatedTexts) {
  AppObject app({{5, u"0123456789"}, {6, u"abc"}});
  struct Case {
    int id, length;
    const char16_t* text;
  } cases[] = {{5, 10, u"01234567..."}, {5, 11, u"012345678..."}, {5, 12, u"0123456789"}, {5, 1, u"0123456789"},
               {5, 0, u""}, {6, 4, u"ab..."}, {6, 5, u"abc"}};
  for (const Case& c : cases) {
    WCHAR out[300] = u"junk";
    g_pOV4->GetTruncatedText(out, c.id, c.length);
    EXPECT_EQ(std::u16string(out), c.text) << c.id << " " << c.length;
  }
}

// Line-feed pairs become line feeds on both sides, a later element of the same English text wins,
// other elements are skipped, and the English file stands in for a missing locale's.
TEST(OV4Strings, KisweepTexts) {
  AppObject app({});
  write_utf16(root_path(u"kiSWEEP\\Languages\\kisweep_1033.xml"),
              u"<kisweep_strings>\n"
              u"  <kisweep_string English=\"Frame\\n\" Localized=\"Bild\\nneu\"/>\n"
              u"  <KISWEEP_STRING English=\"Video\" Localized=\"Film\"/>\n"
              u"  <other English=\"Stop\" Localized=\"Halt\"/>\n"
              u"  <kisweep_string English=\"Video\" Localized=\"Video-Datei\"/>\n"
              u"</kisweep_strings>\n");
  EXPECT_EQ(s(g_pOV4->GetKisweepString(u"Video")), u"Video");  // no map yet: the text itself
  ASSERT_TRUE(g_pOV4->InitializeKisweepStrings());
  EXPECT_EQ(s(g_pOV4->GetKisweepString(u"Frame\n")), u"Bild\nneu");
  EXPECT_EQ(s(g_pOV4->GetKisweepString(u"Video")), u"Video-Datei");
  EXPECT_EQ(s(g_pOV4->GetKisweepString(u"Stop")), u"Stop");
}

// Without user interface the boxes print on the command line with string 24 and answer OK.
TEST(OV4Strings, MessageBoxesPrintWithoutUserInterface) {
  AppObject app({{24, u"Orvista:"}, {42, u"Sixteen bits"}, {14, u"Orvista"}});
  Drawing drawing;
  ovw::msgbox_clear();
  ovw::msgbox_push_answer(IDCANCEL);
  EXPECT_EQ(g_pOV4->MessageBoxW(nullptr, 42, 14, MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"Sixteen bits");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Orvista");
  g_pOV4->SetLoadWithoutUI(TRUE);
  EXPECT_EQ(g_pOV4->MessageBoxW(nullptr, 42, 14, MB_OKCANCEL), 1);
  EXPECT_EQ(g_pOV4->ErrorBox(u"No camera"), 1);
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
  const std::u16string t = curDoc()->transcript();
  EXPECT_NE(t.find(u"Orvista: Sixteen bits\n"), std::u16string::npos);
  EXPECT_NE(t.find(u"Orvista: No camera\n"), std::u16string::npos);
}

TEST(OV4Strings, ResourceOverrideSwitchesAndRestores) {
  AppObject app({});
  const HINSTANCE before = AfxGetResourceHandle();
  {
    COV4ResourceOverride localized(true);
    EXPECT_EQ(AfxGetResourceHandle(), g_pOV4->LocalizedResources());
    {
      COV4ResourceOverride own(false);
      EXPECT_EQ(AfxGetResourceHandle(), OV4ModuleHandle());
    }
    EXPECT_EQ(AfxGetResourceHandle(), g_pOV4->LocalizedResources());
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

namespace {

const WCHAR kDesktop[] = u"C:\\Users\\Tester\\Desktop";

std::string log_path() { return host(std::u16string(kDesktop) + u"\\OV4.log"); }

std::u16string read_log() {
  std::ifstream f(log_path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  return text;
}

void set_desktop() {
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             u"Desktop", kDesktop);
  std::filesystem::create_directories(host(kDesktop));
}

}  // namespace

// One line a trace, UTF-16 without mark; the log restarts empty when the plug-in starts logging,
// and once past 0xAFFFF bytes the next line is written alone.
TEST(OV4TraceLog, LinesAndTheSizeLimit) {
  set_desktop();
  write_text(std::u16string(kDesktop) + u"\\OV4.log", "left from before");
  AppObject app({});
  g_pOV4->DebugInfo(u"COV4::Off", "Oct 16 2009", ".\\OV4.cpp", 1);
  EXPECT_FALSE(std::filesystem::exists(log_path()) && read_log().find(u"Off") != std::u16string::npos);
  g_pOV4->EnableLogging(true);
  ovw::clock_set_test_mode(true);
  const DWORD tick = GetTickCount();
  g_pOV4->DebugInfo(u"COV4::Start", "Oct 16 2009", ".\\OV4.cpp", 42);
  const std::u16string first = u"Compile Date: Oct 16 2009 \tTick Count: " +
                               std::u16string(CNKTString(std::to_string(int(tick)).c_str()).Wide()) +
                               u" \tModule: OV4.cpp \tFunction: COV4::Start \tLine #: 42\r\n";
  EXPECT_EQ(read_log(), first);
  std::ifstream raw(log_path(), std::ios::binary);
  EXPECT_NE(raw.get(), 0xFF);  // no byte-order mark

  while (std::filesystem::file_size(log_path()) <= 0xAFFFF) g_pOV4->DebugInfo(u"COV4::Fill", "Oct 16 2009", ".\\OV4.cpp", 7);
  // A line of exactly 100 characters.
  const std::u16string name(100 - (first.size() - 11), u'f');
  g_pOV4->DebugInfo(name.c_str(), "Oct 16 2009", "C:\\src\\browser2\\OV4.cpp", 42);
  const std::u16string log = read_log();
  EXPECT_EQ(log.size(), 100u);
  EXPECT_EQ(std::filesystem::file_size(log_path()), 200u);
  EXPECT_EQ(log.substr(log.size() - 2), u"\r\n");
}

TEST(OV4TraceLog, TheFlagIsReadAndWrittenAndTheMacroTestsItFirst) {
  set_desktop();
  {
    AppObject app({});
    g_pOV4->ReadLoggingFlag();
    EXPECT_FALSE(g_pOV4->IsLoggingEnabledW());
    EXPECT_EQ(user_dword(u"EnableLogging"), 0u);  // created with its default
    OV4_TRACE();
    EXPECT_FALSE(std::filesystem::exists(log_path()));
    g_pOV4->EnableLogging(true);
    OV4_TRACE();
    EXPECT_NE(read_log().find(u"\tFunction: OV4TraceLog_TheFlagIsReadAndWrittenAndTheMacroTestsItFirst_Test::TestBody "),
              std::u16string::npos)
        << CNKTString(read_log().c_str()).Ansi();
  }
  EXPECT_EQ(user_dword(u"EnableLogging"), 1u);  // written when the object goes
}

// Settings and flags of the application object.
TEST(OV4Object, SettingsFlagsAndTheRenderingDocument) {
  AppObject app({});
  int a = 0, b = 0;
  auto* docA = reinterpret_cast<AcApDocument*>(&a);
  auto* docB = reinterpret_cast<AcApDocument*>(&b);
  EXPECT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(docA));
  EXPECT_FALSE(g_pOV4->SetCurrentlyRenderingDocument(docB));
  EXPECT_EQ(g_pOV4->GetCurrentlyRenderingDocument(), docA);
  EXPECT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(nullptr));
  EXPECT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(docB));

  // The stored modal-rendering choice, created as 1; automatic switching created as 1.
  EXPECT_TRUE(g_pOV4->ModalRendering());
  EXPECT_EQ(user_dword(u"UseModalRendering"), 1u);
  SetUserDWORDValue(u"UseModalRendering", 0);
  EXPECT_FALSE(g_pOV4->ModalRendering());
  EXPECT_TRUE(g_pOV4->IsAutomaticSwitchEnabled());
  EXPECT_EQ(user_dword(u"SwitchLayoutsOnTabChange"), 1u);
  g_pOV4->SetRegistryProgress(37);
  EXPECT_EQ(user_dword(u"LastRaytraceProgress"), 37u);

  // The camera display's stamp is renewed only after 100 ms.
  ovw::clock_set_test_mode(true);
  ovw::clock_advance(500);
  g_pOV4->RegenerateCameraDisplay();
  const DWORD stamp = g_pOV4->CameraDisplayTimeStamp();
  EXPECT_EQ(stamp, GetTickCount());
  ovw::clock_advance(100);
  g_pOV4->RegenerateCameraDisplay();
  EXPECT_EQ(g_pOV4->CameraDisplayTimeStamp(), stamp);
  ovw::clock_advance(1);
  g_pOV4->RegenerateCameraDisplay();
  EXPECT_EQ(g_pOV4->CameraDisplayTimeStamp(), stamp + 101);

  EXPECT_TRUE(g_pOV4->NoDocumentsAvailable());
  Drawing drawing;
  EXPECT_FALSE(g_pOV4->NoDocumentsAvailable());
  EXPECT_EQ(g_pOV4->InCommand(), 0);
  CString name = u"stale";
  EXPECT_TRUE(g_pOV4->ActiveCommandName(name));
  EXPECT_EQ(name, CString(u""));
  // Without the docker manager there is no environment manager, and the command line says so.
  EXPECT_EQ(g_pOV4->GetEnvironmentManager(curDoc()), nullptr);
  EXPECT_NE(curDoc()->transcript().find(u"Environment Manager not there!\n"), std::u16string::npos);
}

TEST(OV4Object, TheConstructorReadsRootAndLoadWithoutUI) {
  Drawing drawing;
  {
    COV4 app;
    EXPECT_TRUE(app.GetRootPath().IsEmpty());
    EXPECT_FALSE(app.LoadedWithoutUI());
  }
  EXPECT_NE(curDoc()->transcript().find(u"OV4: Critical failure - no ROOT path specified\n"), std::u16string::npos);
  install(false);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LoadWithoutUI", 1);
  COV4 app;
  EXPECT_EQ(s(app.GetRootPath()), kRoot);
  EXPECT_TRUE(app.LoadedWithoutUI());
}

// The initialisation through the entry point: without the English table it fails with its box
// and leaves no application object; without any resource library it fails silently.
TEST(OV4Entry, InitialisationFailures) {
  OV_TEST_IN_FRESH_PROCESS();
  Drawing drawing;
  install();
  ovw::msgbox_clear();
  EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetError);
  EXPECT_EQ(GetOv4Object(), nullptr);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"The string table could not be found");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Missing XML file");
  EXPECT_EQ(ovw::msgbox_log()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));

  std::filesystem::remove(host(root_path(u"Languages\\libOV4_1033.so")));
  write_table(root_path(u"Languages\\OV4_1033.xml"), {{14, u"Orvista"}});
  ovw::msgbox_clear();
  EXPECT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetError);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  // Codes outside 0 to 15 answer kRetOK and do nothing.
  EXPECT_EQ(acrxEntryPoint(AcRx::AppMsgCode(16), nullptr), AcRx::kRetOK);
  EXPECT_EQ(acrxEntryPoint(AcRx::AppMsgCode(99), nullptr), AcRx::kRetOK);
}

// The library joined the resource chain as an extension module when the host first called in.
TEST(OV4Entry, TheLibraryIsAnExtensionModuleInTheResourceChain) {
  OV_TEST_IN_FRESH_PROCESS();
  acrxEntryPoint(AcRx::kNullMsg, nullptr);
  bool found = false;
  for (CDynLinkLibrary* l : AfxDynLinkLibraries()) found = found || l->m_hModule == OV4ModuleHandle();
  EXPECT_TRUE(found);
  EXPECT_EQ(ovacad_acui_init_calls(), 1);
  // Icon 2510 of the plug-in is found through the chain while another module is current.
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2510), RT_GROUP_ICON), OV4ModuleHandle());
}

// The plug-in's document lock: taken and given back outside commands; not taken (but reported as
// held) while the document is locked already; failed when the host refuses it.
// The current document is said to be not valid only once the document manager exists and does not
// count it; it is returned either way.
TEST(OV4Object, TheCheckedCurrentDocument) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  AppObject app({});
  Drawing drawing;
  AcApDocument* doc = curDoc();
  const std::u16string said = u"\nDocument was not valid\n";
  EXPECT_EQ(GetCheckedCurrentDocument(), doc);
  EXPECT_EQ(doc->transcript().find(said), std::u16string::npos);
  g_pOV4->SetLoadWithoutUI(TRUE);
  g_pOV4->Start();
  COV4DocumentManager* manager = g_pOV4->GetDocumentManager();
  ASSERT_NE(manager, nullptr);
  manager->MarkDocumentInitialized(doc);
  EXPECT_EQ(GetCheckedCurrentDocument(), doc);
  EXPECT_EQ(doc->transcript().find(said), std::u16string::npos);
  manager->MarkDocumentDestroyed(doc);
  EXPECT_EQ(GetCheckedCurrentDocument(), doc);
  EXPECT_NE(doc->transcript().find(said), std::u16string::npos);
}

// Each open drawing has one content-usage record, dirty when made; marking the current drawing's
// content dirty marks its record again; a drawing about to go takes its record along, and the next
// request makes a new, dirty one.
TEST(OV4Object, ContentUsageRecordsAndTheDirtyMark) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  AppObject app({});
  Drawing drawing;
  AcApDocument* doc = curDoc();
  g_pOV4->SetLoadWithoutUI(TRUE);
  g_pOV4->Start();
  COV4ContentUsageList* list = g_pOV4->GetContentUsageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetUsageRecordForDocument(nullptr), nullptr);
  COV4ContentUsage* record = list->GetUsageRecordForDocument(doc);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetDocument(), doc);
  EXPECT_TRUE(record->IsDirty());
  EXPECT_EQ(OV4ContentUsageFor(doc), record);
  record->SetDirtyFlag(FALSE);
  g_pOV4->SetCurDwgContentDirty();
  EXPECT_EQ(list->GetUsageRecordForDocument(doc), record);
  EXPECT_TRUE(record->IsDirty());

  record->SetDirtyFlag(FALSE);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* second = curDoc();
  ASSERT_NE(second, doc);
  COV4ContentUsage* secondRecord = list->GetUsageRecordForDocument(second);
  ASSERT_NE(secondRecord, nullptr);
  secondRecord->SetDirtyFlag(FALSE);
  g_pOV4->SetCurDwgContentDirty();  // the current drawing's record alone
  EXPECT_TRUE(secondRecord->IsDirty());
  EXPECT_FALSE(record->IsDirty());

  list->OnDocumentWillBeDestroyed(doc);
  COV4ContentUsage* again = list->GetUsageRecordForDocument(doc);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsDirty());
  EXPECT_EQ(list->GetUsageRecordForDocument(second), secondRecord);
}

TEST(OV4Object, DocumentLock) {
  Drawing drawing;
  AcApDocument* doc = curDoc();
  EXPECT_EQ(doc->lockMode(), int(AcApDocument::kNotLocked));
  {
    CAcadDocLock lock;
    EXPECT_FALSE(lock.Failed());
    EXPECT_EQ(doc->lockMode(), int(AcApDocument::kWrite));
    {
      CAcadDocLock inner(doc);
      EXPECT_TRUE(inner.IsLocked());
    }
    EXPECT_EQ(doc->lockMode(), int(AcApDocument::kWrite));
  }
  EXPECT_EQ(doc->lockMode(), int(AcApDocument::kNotLocked));
  ovacad_refuse_document_locks(true);
  {
    CAcadDocLock refused;
    EXPECT_TRUE(refused.Failed());
  }
  ovacad_refuse_document_locks(false);
}
