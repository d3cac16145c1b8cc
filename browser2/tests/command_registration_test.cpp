// The plug-in's commands, AutoLISP functions and help topics: the command table registered by the
// initialisation under English, local and "-" names (in process, and in the host with a German
// string table), the command list, and the AutoLISP machinery driven by tables of the test's own.
#include "acad_test_util.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <aced.h>
#include <acdocman.h>
#include <browser2/OV4CommandList.h>
#include <browser2/browser2Commands.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* packet);

using namespace ov4test;

namespace {

std::u16string w(const char* s) { return CNKTString(s).Wide(); }


// The shipped English table, as the build staged it.
const std::string kEnglishTable = std::string(OV3_INSTALL_TREE_DIR) + "/Languages/OV4_1033.xml";

// The ids the loader keeps for its own commands: a table may name them, the plug-in registers none.
const int kLoaderIds[] = {90067, 90068, 90069, 90070, 90105, 90111};

// The test's installation with the shipped English table.
void install_with_english_table() {
  install();
  std::filesystem::copy_file(kEnglishTable, host(root_path(u"Languages\\OV4_1033.xml")),
                             std::filesystem::copy_options::overwrite_existing);
}

// The registrations of a group, as "global local flags" in registration order.
std::vector<std::u16string> group_listing(const WCHAR* group) {
  std::vector<std::u16string> out;
  std::unique_ptr<AcEdCommandIterator> it(acedRegCmds->iterator());
  for (; !it->done(); it->next())
    if (std::u16string(it->commandGroup()) == group)
      out.push_back(std::u16string(it->command()->globalName()) + u" " + it->command()->localName() + u" " +
                    w(std::to_string(it->command()->commandFlags()).c_str()));
  return out;
}

std::u16string english(int id) { return g_pOV4->GetOV4String(id, true).Wide(); }

size_t count(const std::u16string& text, const std::u16string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The host with a drawing, closed again afterwards.
struct Drawing {
  Drawing() { EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  ~Drawing() {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
};

}  // namespace

// The table: 113 rows in id order without the loader's ids, the two empty commands sharing one
// handler, and the flags the product gives its transparent and pick-first commands.
TEST(OV4CommandTable, RowsIdsAndFlags) {
  const auto table = OV4CommandTable();
  ASSERT_EQ(table.size(), 113u);
  std::set<int> transparent, pickFirst;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) EXPECT_LT(table[i - 1].id, table[i].id);
    EXPECT_TRUE(std::find(std::begin(kLoaderIds), std::end(kLoaderIds), table[i].id) == std::end(kLoaderIds));
    if (table[i].flags & 1) transparent.insert(table[i].id);
    if (table[i].flags & 2) pickFirst.insert(table[i].id);
  }
  EXPECT_EQ(table.front().id, 90000);
  EXPECT_EQ(table.back().id, 90118);
  EXPECT_EQ(transparent, (std::set<int>{90013, 90021, 90029, 90033, 90034, 90035, 90036, 90037, 90041, 90071,
                                        90072, 90087, 90090, 90108, 90112, 90113}));
  for (int id : {90029, 90033, 90034, 90035, 90036, 90037, 90041, 90090}) EXPECT_TRUE(pickFirst.count(id)) << id;
  EXPECT_EQ(pickFirst, (std::set<int>{90007, 90008, 90010, 90015, 90029, 90033, 90034, 90035, 90036, 90037, 90041,
                                      90073, 90079, 90080, 90081, 90082, 90083, 90090}));
  const auto handler = [&](int id) {
    return std::find_if(table.begin(), table.end(), [&](const OV4CommandRow& r) { return r.id == id; })->handler;
  };
  EXPECT_EQ(handler(90015), handler(90118));
  std::set<AcRxFunctionPtr> distinct;
  for (const OV4CommandRow& r : table) distinct.insert(r.handler);
  EXPECT_EQ(distinct.size(), 112u);
}

// Initialised in German: the group holds the 113 commands under English and German names and both
// again with "-" (226 registrations, in table order, the row's flags on both); every name runs the
// one handler; the loader's ids are not registered though the table names them; the command list
// holds the 452 names, English, local, "-" English, "-" local; the unload takes the group away.
TEST(OV4CommandRegistration, GermanInitialisationRegistersEveryCommandUnderFourNames) {
  OV_TEST_IN_FRESH_PROCESS();
  Drawing drawing;
  install_with_english_table();
  write_german_table(kRoot);
  language(u"1031");
  ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
  ASSERT_NE(g_pOV4, nullptr);
  const auto german = german_names();
  const auto table = OV4CommandTable();

  const std::vector<std::u16string> listed = group_listing(kOV4CommandGroup);
  ASSERT_EQ(listed.size(), 226u);
  for (size_t i = 0; i < table.size(); ++i) {
    const std::u16string en = english(table[i].id), de = german.at(table[i].id);
    const std::u16string flags = w(std::to_string(table[i].flags).c_str());
    EXPECT_EQ(listed[2 * i], en + u" " + de + u" " + flags);
    EXPECT_EQ(listed[2 * i + 1], u"-" + en + u" -" + de + u" " + flags);
    for (const WCHAR* name : {en.c_str(), de.c_str()}) {
      AcEdCommand* c = acedRegCmds->lookupGlobalCmd(name);
      if (!c) c = acedRegCmds->lookupLocalCmd(name);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->functionAddr(), table[i].handler);
      EXPECT_EQ(c->functionCode(), -1);
      EXPECT_EQ(acedRegCmds->lookupLocalCmd((u"-" + de).c_str())->functionAddr(), table[i].handler);
    }
  }
  EXPECT_EQ(listed[4], u"ov4_rt ov4_strahlverfolgung 0");
  for (int id : kLoaderIds) EXPECT_EQ(acedRegCmds->lookupLocalCmd(german.at(id).c_str()), nullptr) << id;

  COV4CommandList* list = g_pOV4->GetCommandList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 452);
  CString name;
  ASSERT_TRUE(list->GetCommandAtIndex(8, name));
  EXPECT_EQ(std::u16string(name.GetString()), u"ov4_rt");
  ASSERT_TRUE(list->GetCommandAtIndex(9, name));
  EXPECT_EQ(std::u16string(name.GetString()), u"ov4_strahlverfolgung");
  ASSERT_TRUE(list->GetCommandAtIndex(10, name));
  EXPECT_EQ(std::u16string(name.GetString()), u"-ov4_rt");
  ASSERT_TRUE(list->GetCommandAtIndex(451, name));
  EXPECT_EQ(std::u16string(name.GetString()), u"-ov4_leerbefehl");
  EXPECT_FALSE(list->GetCommandAtIndex(452, name));
  EXPECT_EQ(std::u16string(name.GetString()), u"-ov4_leerbefehl");  // untouched
  bool thrown = false;
  try {
    list->GetCommandAtIndex(-1, name);
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);

  // Each of the four names runs the handler, which reports its count of purged images; the empty
  // commands say nothing.
  const size_t before = curDoc()->transcript().size();
  ovacad_run_script(
      u"ov4_purgeenvironmentimages\nov4_de_90106\n_.-ov4_purgeenvironmentimages\n-ov4_de_90106\nov4_emptycommand2\nov4_de_90015\n");
  const std::u16string t = curDoc()->transcript().substr(before);
  EXPECT_EQ(count(t, u"0 background images removed\n"), 4u) << utf16_to_utf8(t);
  EXPECT_EQ(count(t, u"removed"), 4u);
  EXPECT_EQ(count(t, u"Unknown command"), 0u);

  acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
  EXPECT_TRUE(group_listing(kOV4CommandGroup).empty());
  EXPECT_EQ(g_pOV4, nullptr);
}

// With the English table alone the local names are the English ones: both registrations of every
// command still run (226), and the command list holds every name twice.
TEST(OV4CommandRegistration, EnglishOnlyRegistersBothCallsWithEqualNames) {
  OV_TEST_IN_FRESH_PROCESS();
  Drawing drawing;
  install_with_english_table();
  language(u"1033");
  ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
  const std::vector<std::u16string> listed = group_listing(kOV4CommandGroup);
  ASSERT_EQ(listed.size(), 226u);
  EXPECT_EQ(listed[0], u"ov4_radm ov4_radm 0");
  EXPECT_EQ(listed[1], u"-ov4_radm -ov4_radm 0");
  EXPECT_EQ(listed[225], u"-ov4_emptycommand2 -ov4_emptycommand2 0");
  COV4CommandList* list = g_pOV4->GetCommandList();
  ASSERT_EQ(list->GetCount(), 452);
  CString a, b;
  for (int i = 0; i < 452; i += 2) {
    ASSERT_TRUE(list->GetCommandAtIndex(i, a));
    ASSERT_TRUE(list->GetCommandAtIndex(i + 1, b));
    EXPECT_EQ(std::u16string(a.GetString()), std::u16string(b.GetString()));
  }
  // The names the product itself issues are the table's English names.
  for (const auto& [id, issued] : std::vector<std::pair<int, std::u16string>>{
           {90008, u"OV4_ASSIGNMATERIALBYOBJECT"}, {90043, u"ov4_pn"}, {90064, u"ov4_checkforupdates"},
           {90074, u"ov4_SetAutoCadViewFromCamera"}, {90087, u"OV4_RESTOREFLOATINGMANAGERS"}})
    EXPECT_EQ(english(id), issued);
  acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
}

namespace {

// AutoLISP rows of the test's own: each records its code and answers what the test asks.
int g_called = 0;
int g_answer = RTNORM;
template <int Code>
int record() {
  g_called = Code;
  return g_answer;
}
const OV4LispFunction kRows[] = {{nullptr, nullptr}, {u"ovt_one", record<1>}, {u"ovt_two", record<2>},
                                 {u"ovt_three", record<3>}};
// A second row has a name the host refuses.
const OV4LispFunction kRefusedRows[] = {{nullptr, nullptr}, {u"ovt_one", record<1>}, {u"", record<2>},
                                        {u"ovt_three", record<3>}};

// What the application's handler does with the dispatch: runs it, keeps its answer to itself.
int g_dispatched = 0;
int dispatch() {
  g_dispatched = DispatchLispFunction(kRows);
  return RTNORM;
}

// The test's functions that a call in the current drawing reaches (through the dispatch of each
// code, registered as the host's direct call).
std::vector<std::u16string> defined_functions() {
  std::vector<std::u16string> out;
  for (int code = 1; code <= 3; ++code) {
    acedRegFunc(dispatch, code);
    g_called = 0;
    g_answer = RTNORM;
    resbuf* result = nullptr;
    acedEvaluateLisp((u"(" + std::u16string(kRows[code].name) + u")").c_str(), result);
    acutRelRb(result);
    if (g_called == code) out.push_back(kRows[code].name);
    acedRegFunc(nullptr, code);
  }
  return out;
}

}  // namespace

// Definition per drawing, with the help topics against the user's help file or else the English
// one; a refused definition stops the rest and the topics; no help file, no topics.
TEST(OV4LispFunctions, DefinitionAndHelpTopics) {
  Drawing drawing;
  language(u"1036");
  AppObject app({{14, u"Orvista"}}, false);  // no dialogs: no resource library
  ASSERT_EQ(g_pOV4->LocaleId(), 1036);
  const std::u16string english = root_path(u"Help\\OV4_1033.chm");
  // Locale 1036 without its own help file: the English one.
  write_text(english, "help");
  EXPECT_EQ(DefineLispFunctions(kRows), RTNORM);
  EXPECT_EQ(defined_functions(), (std::vector<std::u16string>{u"ovt_one", u"ovt_two", u"ovt_three"}));
  std::vector<OvFunHelp> help = ovacad_fun_help();
  ASSERT_EQ(help.size(), 64u);
  const auto topics = OV4HelpTopicTable();
  for (size_t i = 0; i < help.size(); ++i) {
    EXPECT_EQ(help[i].name, topics[i].command);
    EXPECT_EQ(help[i].topic, topics[i].topic);
    EXPECT_EQ(help[i].file, english);
    EXPECT_EQ(help[i].command, 0);
  }
  EXPECT_EQ(help[0].name, u"ov4");
  EXPECT_EQ(help[4].name, u"ov4_camerabrowser");
  EXPECT_EQ(help[4].topic, u"Managers/idh_manager_cameras");
  EXPECT_EQ(help[63].topic, u"Utilities/idh_export_to_vrml");
  // The user's language has its own help file: the topics point there.
  write_text(root_path(u"Help\\OV4_1036.chm"), "aide");
  EXPECT_EQ(DefineLispFunctions(kRows), RTNORM);
  EXPECT_EQ(ovacad_fun_help()[10].file, root_path(u"Help\\OV4_1036.chm"));

  // A new drawing: a refused name stops the definitions and the topics.
  Drawing second;
  EXPECT_EQ(DefineLispFunctions(kRefusedRows), RTERROR);
  EXPECT_EQ(defined_functions(), std::vector<std::u16string>{u"ovt_one"});
  EXPECT_TRUE(ovacad_fun_help().empty());
  EXPECT_EQ(UndefineLispFunctions(kRows), RTNORM);
  EXPECT_TRUE(defined_functions().empty());
  // Without any help file the functions are defined and no topic is.
  std::filesystem::remove_all(host(root_path(u"Help")));
  EXPECT_EQ(DefineLispFunctions(kRows), RTNORM);
  EXPECT_EQ(defined_functions().size(), 3u);
  EXPECT_TRUE(ovacad_fun_help().empty());
}

// The dispatch runs the row of the code the host passes: RSRSLT for RTNORM, RSERR for any other
// answer; codes outside the table answer RTERROR and call nothing.
TEST(OV4LispFunctions, DispatchByCode) {
  Drawing drawing;
  AppObject app({{14, u"Orvista"}}, false);  // no dialogs: no resource library
  ASSERT_EQ(DefineLispFunctions(kRows), RTNORM);
  for (int code : {0, 1, 2, 3, 4}) {
    acedDefun((u"ovt_code" + w(std::to_string(code).c_str())).c_str(), code);
    acedRegFunc(dispatch, code);
  }
  struct Case {
    const char* call;
    int answer, called, dispatched;
  } cases[] = {{"(ovt_code1)", RTNORM, 1, RSRSLT}, {"(ovt_code2)", RTERROR, 2, RSERR},
               {"(ovt_code3)", RTCAN, 3, RSERR},   {"(ovt_code0)", RTNORM, 0, RTERROR},
               {"(ovt_code4)", RTNORM, 0, RTERROR}};
  for (const Case& c : cases) {
    g_called = 0;
    g_answer = c.answer;
    g_dispatched = 12345;
    resbuf* result = nullptr;
    acedEvaluateLisp(w(c.call).c_str(), result);
    acutRelRb(result);
    EXPECT_EQ(g_called, c.called) << c.call;
    EXPECT_EQ(g_dispatched, c.dispatched) << c.call;
  }
  for (int code : {0, 1, 2, 3, 4}) acedRegFunc(nullptr, code);
}
