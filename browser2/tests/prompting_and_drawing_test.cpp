// Command-line prompting with keywords, the drawing and database helpers and the interaction
// helpers of the commands, in the CAD stand-in.
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <win32/clock.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include "ed_internal.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include "ov_test_programs.h"

#include <array>
#include <fstream>
#include <unistd.h>

namespace {

// Each test runs in one fresh document and follows one pattern: queue the user's answers first,
// then call the helper that prompts, since the prompt takes its reply from the queue. The
// application strings live as long as the fixture, because helpers look texts up by number, such
// as 5001 for the raytrace layout.
class Prompting : public ::testing::Test {
 protected:
  Prompting()
      : app({{5001, u"Raytrace"}, {14, u"Orvista"}, {2010, u"Switch to the plan view?"}, {50880, u"Floor"},
             {70901, u"View name"}, {70902, u"No such view"}},
            false) {}
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
  }
  // A test may leave more than one document open, so the loop asks for the current one again until
  // none is left. Clearing the script keeps an unused answer from reaching the next test's first
  // prompt.
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  // Only the first component of the value is filled, which is enough for a single number; a point
  // answer would need the others too.
  static void answer(ovw::CadAnswer::Kind kind, const std::u16string& text, double v = 0) {
    ovw::CadAnswer a;
    a.kind = kind;
    a.text = text;
    a.v[0] = v;
    ovw::script_cad_answer(a);
  }
  // Takes over the list and releases it, so callers must not use it again. The id comes from the
  // drawing's last entity, so pass only lists that add an entity; the BLOCK and ENDBLK records of
  // a definition are therefore made without this helper.
  AcDbObjectId make(resbuf* list) {
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ads_name e;
    acdbEntLast(e);
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    return id;
  }
  ov4test::AppObject app;
  AcApDocument* doc = nullptr;
};

TEST_F(Prompting, OptionListsKeywordsAndTheirGlobalIndex) {
  COV4ScriptingMgr s;
  CString list = u"untouched";
  // Without options the call fails and must leave the caller's string as it was, hence the
  // recognisable start value.
  EXPECT_FALSE(s.GetOptionList(list));
  EXPECT_EQ(list.str(), u"untouched");
  CString kw;
  answer(ovw::CadAnswer::Keyword, u"A");
  EXPECT_FALSE(s.GetKeyword(kw));  // no options: no prompt either
  // Taking the answer back out proves that no prompt consumed it, and also keeps it from answering
  // the next prompt below.
  ovw::CadAnswer left;
  EXPECT_TRUE(ovw::script_take_cad_answer(left));
  s.AddOption(u"A", u"GA");
  ASSERT_TRUE(s.GetOptionList(list));
  EXPECT_EQ(list.str(), u"[A]");
  s.Clear();
  s.AddOption(u"Rot", u"RED");
  s.AddOption(u"Gruen", u"GREEN");
  s.AddOption(u"Blau", u"BLUE");
  ASSERT_TRUE(s.GetOptionList(list));
  EXPECT_EQ(list.str(), u"[Rot/Gruen/Blau]");
  s.SetPrompt(u"Colour [Rot/Gruen/Blau]: ");
  int index = -1;
  // The index is the zero-based order of adding: Rot is 0, Gruen 1, Blau 2. GetOption gives that
  // position, GetKeyword the second name of the pair.
  answer(ovw::CadAnswer::Keyword, u"Gruen");  // the local keyword: the command sees the global one
  ASSERT_TRUE(s.GetOption(index));
  EXPECT_EQ(index, 1);
  answer(ovw::CadAnswer::Keyword, u"Blau");
  ASSERT_TRUE(s.GetKeyword(kw));
  EXPECT_EQ(kw.str(), u"BLUE");
  // A keyword typed where a number is asked is no number.
  answer(ovw::CadAnswer::Keyword, u"Rot");
  int n = 0;
  EXPECT_FALSE(s.GetInteger(n));
  // A real answer is accepted where an integer is asked: 42.0 arrives as 42.
  answer(ovw::CadAnswer::Real, u"", 42);
  EXPECT_TRUE(s.GetInteger(n));
  EXPECT_EQ(n, 42);
}

TEST_F(Prompting, SelectObjectsPrintsThePromptAsText) {
  // The temporary array lives until the end of the whole statement, so its pointer is still valid
  // while the list is built and the entity made.
  const AcDbObjectId id = make(acutBuildList(RTDXF0, u"POINT", 10, std::array<double, 3>{1, 1, 0}.data(), 0));
  COV4ScriptingMgr s;
  // The percent sign is the point of this prompt: used as a format string, "%s" would read an
  // argument that nobody passed. The transcript must show it unchanged, after a line break.
  s.SetPrompt(u"Pick 100%s of it");
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Pick;
  a.text = GetHandleString(id).str();
  ovw::script_cad_answer(a);
  ASSERT_TRUE(s.SelectObjects(TRUE, FALSE));
  EXPECT_EQ(s.Collection()->GetAt(0), id);
  EXPECT_NE(doc->transcript().find(u"\nPick 100%s of it"), std::u16string::npos);
}

TEST_F(Prompting, TheDomeSourceMarker) {
  // Group 39 is the thickness and group 60 the invisibility. Both must fit: 1.9 and 2.1 pass when
  // invisible, 2.2 is too far from 2, and a visible line fails even at exactly 2.0.
  struct Case {
    double thickness;
    int invisible;
    bool passes;
  } cases[] = {{2.1, 1, true}, {1.9, 1, true}, {2.2, 1, false}, {2.0, 0, false}};
  const double s[3] = {3, 2, 1}, e[3] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness);
    const AcDbObjectId line = make(acutBuildList(RTDXF0, u"LINE", 10, s, 11, e, 39, c.thickness, 60, c.invisible, 0));
    EXPECT_EQ(COV4DomeSourceCheck(line).IsDomeSourceLine(), c.passes);
  }
  const double o[3] = {0, 0, 0};
  // The definition is written in mixed case and inserted below in capitals, so the check must not
  // depend on the case of the block name. Records made between BLOCK and ENDBLK belong to the
  // definition, not to model space.
  resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, u"ov4_DomeLightSource", 70, 0, 10, o, 0);
  ASSERT_EQ(acdbEntMake(b), RTNORM);
  acutRelRb(b);
  b = acutBuildList(RTDXF0, u"LINE", 10, s, 11, e, 39, 2.0, 60, 1, 0);
  acdbEntMake(b);
  acutRelRb(b);
  b = acutBuildList(RTDXF0, u"ENDBLK", 0);
  ASSERT_EQ(acdbEntMake(b), RTNORM);
  acutRelRb(b);
  const AcDbObjectId insert = make(acutBuildList(RTDXF0, u"INSERT", 2, u"OV4_DOMELIGHTSOURCE", 10, o, 0));
  EXPECT_TRUE(COV4DomeSourceCheck(insert).IsDomeSourceInsert());
  // A null id must answer no rather than fail.
  EXPECT_FALSE(COV4DomeSourceCheck(AcDbObjectId()).IsDomeSourceInsert());
}

// A drawing with an external reference and three inserts of one block: each definition's entities
// once, none of the reference's.
TEST_F(Prompting, ScanningBlocksAndHandles) {
  const double o[3] = {0, 0, 0}, p[3] = {1, 0, 0};
  // Defines a block with the given number of lines. Flag value 4 in group 70 marks an external
  // reference, whose file is named in group 1; with flags 0 the block is an ordinary one.
  auto block = [&](const char16_t* name, int flags, int lines) {
    resbuf* b = acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, flags, 10, o, 1, u"other.dwg", 0);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
    for (int i = 0; i < lines; ++i) {
      b = acutBuildList(RTDXF0, u"LINE", 10, o, 11, p, 0);
      acdbEntMake(b);
      acutRelRb(b);
    }
    b = acutBuildList(RTDXF0, u"ENDBLK", 0);
    ASSERT_EQ(acdbEntMake(b), RTNORM);
    acutRelRb(b);
  };
  block(u"PART", 0, 2);
  block(u"XREF", 4, 5);
  std::vector<AcDbObjectId> inserts;
  for (int i = 0; i < 3; ++i) inserts.push_back(make(acutBuildList(RTDXF0, u"INSERT", 2, u"PART", 10, o, 0)));
  // The 2 lines of PART count once although it is inserted three times, and the 3 inserts are
  // added: 5. The five lines of XREF would make it 10.
  EXPECT_EQ(DocumentObjectCount(doc), 5u);
  // The callback is a plain function pointer, so its lambda cannot capture; a static vector can be
  // used without capturing. Being static it outlives the test body, hence the clear before each
  // scan.
  static std::vector<AcDbObjectId> seen;
  seen.clear();
  AcDbObjectId stopped;
  // The result says whether the callback stopped the scan: FALSE here because every call returned
  // TRUE.
  EXPECT_FALSE(ScanAcadDocument(doc, [](AcDbObjectId id, DWORD_PTR) -> BOOL { seen.push_back(id); return TRUE; }, 0, stopped));
  ASSERT_EQ(seen.size(), 5u);
  const AcDbObjectId third = seen[2];
  seen.clear();
  EXPECT_TRUE(ScanAcadDocument(doc, [](AcDbObjectId id, DWORD_PTR) -> BOOL {
    seen.push_back(id);
    // Returns FALSE on the third entity, which ends the scan; the id handed back must be that one,
    // in the same order as the full scan above.
    return seen.size() < 3;
  }, 0, stopped));
  EXPECT_EQ(stopped, third);

  AcDbObjectId found;
  // The name is found regardless of case. The id returned is the block definition, not an insert,
  // which is why asking it for an insertion point fails below.
  EXPECT_TRUE(IsBlockInDrawing(u"part", found));
  AcGePoint3d at;
  EXPECT_TRUE(GetBlockInsertionPoint(inserts[0], at));
  EXPECT_FALSE(GetBlockInsertionPoint(found, at));
  EXPECT_EQ(GetObjectEntityType(inserts[1]).str(), u"INSERT");
  EXPECT_EQ(GetEntityLayerName(inserts[1]).str(), u"0");
  // 256 is the index for "by layer", which an entity made without a colour has.
  EXPECT_EQ(GetEntityColorIndex(inserts[1]), 256);
  EXPECT_TRUE(IsObjectThisType(inserts[1], AcDbBlockReference::desc()));
  EXPECT_FALSE(IsObjectThisType(inserts[1], AcDbLine::desc()));

  const CString handle = GetHandleString(inserts[2]);
  EXPECT_EQ(GetObjectIdFromHandle(handle), inserts[2]);
  ads_name e;
  acdbGetAdsName(e, inserts[2]);
  ASSERT_EQ(acdbEntDel(e), RTNORM);
  // The handle still names the erased insert, but the lookup gives null, as it does for a handle
  // never used.
  EXPECT_TRUE(GetObjectIdFromHandle(handle).isNull());
  EXPECT_TRUE(GetObjectIdFromHandle(u"FFFFF").isNull());

  AcDbObjectId anon;
  ASSERT_TRUE(CreateAnonymousBlock(anon));
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, anon, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::u16string(rec->getName()).substr(0, 2), u"*U");
  rec->close();

  auto* line = new AcDbLine;
  AcDbObjectId added;
  // The block does not exist yet, so the helper has to create it. The line is still open
  // afterwards and the caller must close it before other code opens it by id.
  ASSERT_TRUE(AddEntityToBlock(line, u"NEWBLOCK", added));
  line->close();
  EXPECT_TRUE(IsBlockInDrawing(u"NewBlock", found));
  EXPECT_EQ(GetEntityBlockId(added), found);
}

// Gives the directory of the running test program, where cadhost is expected too. readlink writes
// no terminating zero, so the string is built from the returned length; a failure gives an empty
// string.
std::string bin_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}

// A drawing saved by another run of the host comes in as a block with the same entities.
TEST_F(Prompting, ADrawingOfAnotherHostInsertedAsABlock) {
  const std::string file = std::string(ov_test_sandbox()) + "/other.dwg";
  int status = 0;
  // Three points give two segments, (0,0) to (5,0) and (5,0) to (5,5), hence the two LINE entities
  // expected in the block.
  ov_test_run(bin_dir() + "/cadhost --eval '(command \"LINE\" \"0,0\" \"5,0\" \"5,5\" \"\")' --save " + file, &status);
  ASSERT_EQ(status, 0);
  AcDbObjectId block;
  ASSERT_TRUE(InsertDwgAsBlock(ovw_windows_path(file).c_str(), u"OTHER", block));
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
  const AcDbObjectIdArray ids = rec->entityIds();
  rec->close();
  ASSERT_EQ(ids.size(), 2u);
  for (const AcDbObjectId& id : ids) EXPECT_EQ(GetObjectEntityType(id).str(), u"LINE");
  EXPECT_FALSE(InsertDwgAsBlock(ovw_windows_path(file).c_str(), u"OTHER", block));  // the name is taken
  EXPECT_FALSE(InsertDwgAsBlock(u"C:\\no such.dwg", u"NONE", block));
}

TEST_F(Prompting, CommandNamesAndTheirForms) {
  // The handlers are empty because only the registered names matter. A registered name with a
  // leading hyphen is the form without a dialog; an unregistered name counts as interactive.
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", u"OV4TEST", u"OV4TEST", 0, [] {}), Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVTESTCMDS", u"-OV4TEST", u"-OV4TEST", 0, [] {}), Acad::eOk);
  struct Case {
    const char16_t* name;
    BOOL interactive;
  } cases[] = {{u"", TRUE}, {u"NOT-REGISTERED", TRUE}, {u"OV4TEST", TRUE}, {u"-OV4TEST", FALSE}};
  for (const Case& c : cases) EXPECT_EQ(IsInteractiveCommandName(c.name), c.interactive) << utf16_to_utf8(c.name);
  // The prefix characters may come in any order and number, and the asterisk is one of them:
  // "-._*x" leaves "x".
  struct Strip {
    const char16_t* in;
    const char16_t* out;
  } strips[] = {{u"_.-view", u"view"}, {u"-._*x", u"x"}, {u"view", u"view"}, {u"_-.", u""}, {u"", u""}};
  for (const Strip& s : strips) {
    CString t = s.in;
    StripCommandPrefix(t);
    EXPECT_EQ(t.str(), s.out);
  }
  // The start value shows that the call really empties the string: with no command running it
  // succeeds and gives an empty name.
  CString name = u"x";
  ASSERT_TRUE(GetActiveCommandName(name));
  EXPECT_TRUE(name.IsEmpty());
  acedRegCmds->removeGroup(u"OVTESTCMDS");
}

int g_handled = 0;
LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER || msg == WM_KEYDOWN || msg == WM_COMMAND) ++g_handled;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(Prompting, ThePumpHandlesFiftyAPassAndStopsOnEscapeOnTheRaytraceLayout) {
  // The exact tick difference checked below needs the test clock; real time would vary from run to
  // run.
  ovw::clock_set_test_mode(true);
  WNDCLASSW wc{};
  wc.lpfnWndProc = counting_proc;
  wc.lpszClassName = u"OvPumpTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"OvPumpTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG drain;
  // Creating the window may leave messages behind, which would use up part of the fifty the pump
  // handles.
  while (PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) {}
  for (int i = 0; i < 120; ++i) PostMessageW(w, WM_USER, 0, 0);
  const DWORD before = GetTickCount();
  EXPECT_TRUE(PumpWaitingMessages());
  EXPECT_EQ(g_handled, 50);
  EXPECT_EQ(GetTickCount() - before, 2u);
  // These are removed without being dispatched, so the window procedure does not count them: 120
  // posted less 50 handled leaves 70.
  int left = 0;
  while (PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) ++left;
  EXPECT_EQ(left, 70);

  // The raytrace layout is the one named by string 5001.
  resbuf tab{};
  tab.restype = RTSTR;
  tab.resval.rstring = const_cast<ACHAR*>(u"Raytrace");
  // Escape ends the pump only as a key press on the raytrace layout: one message is handled and
  // the other stays queued. WM_COMMAND carries the same number in its parameter, so the pump must
  // look at the message kind as well.
  struct Case {
    UINT message;
    bool raytraceLayout;
    BOOL result;
    int handled;  // of the two posted
  } cases[] = {{WM_KEYDOWN, true, FALSE, 1}, {WM_KEYDOWN, false, TRUE, 2}, {WM_COMMAND, true, TRUE, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    resbuf model{};
    model.restype = RTSTR;
    model.resval.rstring = const_cast<ACHAR*>(u"Model");
    ASSERT_EQ(acedSetVar(u"CTAB", c.raytraceLayout ? &tab : &model), RTNORM);
    g_handled = 0;
    PostMessageW(w, c.message, VK_ESCAPE, 0);
    PostMessageW(w, c.message, VK_ESCAPE, 0);
    EXPECT_EQ(PumpWaitingMessages(), c.result);
    EXPECT_EQ(g_handled, c.handled);
    // Empties what a stopped pump left, so that the next case starts with its own two messages
    // only.
    while (PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) {}
  }
  DestroyWindow(w);
}

int g_argCount = -1;
TEST_F(Prompting, InvokeLispLeavesTheArgumentsTheCallers) {
  // The number 7 ties the name to the function registered next; both calls must use the same one.
  ASSERT_EQ(acedDefun(u"ov4testfn", 7), RTNORM);
  ASSERT_EQ(acedRegFunc(
                [] {
                  int n = 0;
                  for (resbuf* a = acedGetArgs(); a; a = a->rbnext) ++n;
                  g_argCount = n;
                  return acedRetInt(n * 10);
                },
                7),
            RTNORM);
  resbuf* args = acutBuildList(RTSHORT, 1, RTSTR, u"two", 0);
  resbuf* result = InvokeLisp(u"ov4testfn", args);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->resval.rint, 20);
  EXPECT_EQ(g_argCount, 2);
  acutRelRb(result);
  // The list must still end after its second node and keep its values, since the caller goes on to
  // use it, also after a failed call, and releases it itself.
  EXPECT_EQ(args->rbnext->rbnext, nullptr);
  EXPECT_EQ(std::u16string(args->rbnext->resval.rstring), u"two");
  EXPECT_EQ(InvokeLisp(u"no_such_function", args), nullptr);
  EXPECT_EQ(args->rbnext->rbnext, nullptr);
  acutRelRb(args);
}

TEST_F(Prompting, NamedViewsAndTheScrollBarPreference) {
  ovacad_run_script(u"_.-VIEW _S MyView\n");
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Text;
  a.text = u"myview";
  ovw::script_cad_answer(a);
  CString name;
  // The view was saved as MyView: the lookup ignores case, and the name comes back as typed, not
  // as stored.
  ASSERT_TRUE(PromptForNamedView(name));
  EXPECT_EQ(name.str(), u"myview");
  a.text = u"other";
  ovw::script_cad_answer(a);
  EXPECT_FALSE(PromptForNamedView(name));

  BOOL visible = FALSE;
  ASSERT_TRUE(GetScrollbarVisibility(&visible));
  EXPECT_TRUE(visible);
  SetScrollbarVisibility(FALSE);
  ASSERT_TRUE(GetScrollbarVisibility(&visible));
  EXPECT_FALSE(visible);
}

}  // namespace

namespace {

TEST_F(Prompting, ModelSpaceForAWhileFromAPaperLayout) {
  AcApLayoutManager* m = COV4::LayoutManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, acdbHostApplicationServices()->layoutManager());
  ASSERT_EQ(m->setCurrentLayout(u"Layout1"), Acad::eOk);
  {
    // The guard switches to model space when constructed and goes back when destroyed, so the
    // braces set how long the switch lasts. Started from model space, as in the second block, it
    // ends there too.
    CTempSwitchToModel model;
    EXPECT_EQ(std::u16string(m->findActiveLayout(true)), u"Model");
  }
  EXPECT_EQ(std::u16string(m->findActiveLayout(true)), u"Layout1");
  ASSERT_EQ(m->setCurrentLayout(u"Model"), Acad::eOk);
  {
    CTempSwitchToModel model;
    EXPECT_EQ(std::u16string(m->findActiveLayout(true)), u"Model");
  }
  EXPECT_EQ(std::u16string(m->findActiveLayout(true)), u"Model");
  EXPECT_EQ(GetModelSpaceLayoutName().str(), u"Model");

  // An entity of model space is in no block; one of a block definition or paper space is.
  const double o[3] = {0, 0, 0}, p[3] = {1, 1, 0};
  const AcDbObjectId inModel = make(acutBuildList(RTDXF0, u"LINE", 10, o, 11, p, 0));
  AcDbObjectId onPaper;
  auto* paperLine = new AcDbLine;
  ASSERT_TRUE(AddEntityToBlock(paperLine, u"*Paper_Space", onPaper));
  paperLine->close();
  EXPECT_FALSE(IsObjectIdInBlock(inModel));
  EXPECT_TRUE(IsObjectIdInBlock(onPaper));
  // A drawing whose model layout has another name is still understood.
  AcDbLayout* layout = nullptr;
  ASSERT_EQ(acdbOpenObject(layout, m->findLayoutNamed(u"Model"), AcDb::kForWrite), Acad::eOk);
  // After the rename, model space can no longer be recognised by the literal name "Model". The
  // layout is closed first so that the helpers below can open it.
  layout->setLayoutName(u"Modell");
  layout->close();
  EXPECT_EQ(GetModelSpaceLayoutName().str(), u"Modell");
  EXPECT_FALSE(IsObjectIdInBlock(inModel));
  EXPECT_TRUE(IsObjectIdInBlock(onPaper));

  EXPECT_TRUE(DeleteEntity(inModel));
  EXPECT_FALSE(DeleteEntity(inModel));  // erased: it does not open
  EXPECT_FALSE(DeleteEntity(AcDbObjectId()));
}

// Each guard's end lowers the nesting: the next run's outermost guard acts again.
TEST_F(Prompting, TheParallelViewGuardActsOncePerRun) {
  // Writes the variable straight into the document's table, so that a test can turn perspective on
  // at will; bit 1 of VIEWMODE is the perspective flag.
  auto perspective = [] { ovacad::current_doc()->vars[u"VIEWMODE"] = ovacad::Group::integer(70, 1); };
  auto perspective_on = [] {
    resbuf r{};
    acedGetVar(u"VIEWMODE", &r);
    return (r.resval.rint & 1) != 0;
  };
  perspective();
  { CAcadGetParallelView off(FALSE); }  // the setting is off: nothing happens
  EXPECT_TRUE(perspective_on());
  EXPECT_EQ(CAcadGetParallelView::NestingCount(), 0);
  SetUserDWORDValue(u"SwitchToPlanViewAlways", 1);
  // The second run fails if the first leaves the nesting count above zero, because its outer guard
  // would then be taken for an inner one.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    perspective();
    {
      CAcadGetParallelView outer(FALSE);
      EXPECT_FALSE(perspective_on());
      // Turned on again under the outer guard, so that the inner one has something it could change
      // and must not.
      perspective();
      CAcadGetParallelView inner(FALSE);
      EXPECT_TRUE(perspective_on());  // the inner guard leaves it
      EXPECT_EQ(CAcadGetParallelView::NestingCount(), 2);
    }
    EXPECT_EQ(CAcadGetParallelView::NestingCount(), 0);
  }
  EXPECT_NE(GetAcadView(u"ov4planswitch_0"), nullptr);
  if (AcDbViewTableRecord* v = GetAcadView(u"ov4planswitch_0")) v->close();
  // A plan view offered and accepted.
  ads_point dir{1, 1, 1};
  ovacad::current_doc()->viewDir = AcGeVector3d(dir[0], dir[1], dir[2]).normal();
  ovw::script_message_box(IDYES);
  { CAcadGetParallelView plan(TRUE); }
  resbuf r{};
  ASSERT_EQ(acedGetVar(u"VIEWDIR", &r), RTNORM);
  EXPECT_EQ(r.resval.rpoint[2], 1);
}

}  // namespace

namespace {

// Each floor offered carries its own number: lower floors are negative, and without lower floors
// the choice is the floor of that number.
TEST_F(Prompting, FloorsOfferedByTheirNumbers) {
  // The callback gives metres and the result is in drawing units: floor 2 is at 2 * 3.0 = 6
  // metres, divided by 0.5 metres per unit gives 12.
  COV4FloorLevels floors;
  floors.elevation = [](int floor, void*) { return floor * 3.0; };  // metres
  floors.metresPerUnit = 0.5;
  struct Case {
    int lower, upper;
    const char16_t* typed;
    BOOL picked;
    double elevation;
  } cases[] = {{0, 3, u"2", TRUE, 12}, {2, 1, u"-2", TRUE, -12}, {2, 1, u"1", TRUE, 6}, {2, 1, u"0", FALSE, 0},
               {0, 3, u"-1", FALSE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.typed));
    floors.lowerFloors = c.lower;
    floors.upperFloors = c.upper;
    answer(ovw::CadAnswer::Keyword, c.typed);
    double e = 0;
    EXPECT_EQ(PickFloorElevation(floors, e), c.picked);
    // The elevation is compared only after a successful pick. Floor 0 is refused when there are
    // lower floors, and -1 when there are none.
    if (c.picked) {
      EXPECT_EQ(e, c.elevation);
    }
    ovw::script_clear();
  }
  floors.lowerFloors = 0;
  floors.upperFloors = 3;
  answer(ovw::CadAnswer::Keyword, u"3");
  double e = 0;
  ASSERT_TRUE(PickFloorElevation(floors, e));
  EXPECT_NE(doc->transcript().find(u"[1/2/3]: "), std::u16string::npos);
}

// Without a drawing the layout manager is still the application's, with no active layout; the
// model-space guard then changes nothing.
TEST(LayoutManager, WithoutADrawing) {
  // Uses no fixture, so no document is made; the fixture's teardown closes its own, which keeps
  // this count at zero in whatever order the tests run.
  ASSERT_EQ(acDocManagerPtr()->documentCount(), 0);
  AcApLayoutManager* m = COV4::LayoutManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::u16string(m->findActiveLayout(true)), u"");
  { CTempSwitchToModel model; }
  EXPECT_EQ(acDocManagerPtr()->documentCount(), 0);
}

}  // namespace
