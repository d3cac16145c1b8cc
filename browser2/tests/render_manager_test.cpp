// The render manager's section holder (which sections, their titles and their open states kept
// per user) and its rendering progress section (bar, texts and times on the test clock).
#include <acdocman.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RaytraceManagerExposureSection.h>
#include <browser2/OV4RaytraceManagerPosProcessingSection.h>
#include <browser2/OV4RaytraceManagerRenderSettingsSection.h>
#include <browser2/OV4RaytraceManagerRenderingProgressSection.h>
#include <browser2/OV4PanoramaControl.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/commctrl.h>
#include <win32/registry.h>

#include "ov3objects/document.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"
#include <browser2/OV4DocumentManager.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first five entries are the section titles in row order, and the tests index them as rows 0
// to 4. Reordering them breaks german(), forget_states() and the loops over stored states.
const std::vector<std::pair<int, std::u16string>> kEnglish = {
    {30000, u"Render settings"}, {20014, u"Rendering progress"}, {20052, u"Exposure"}, {20500, u"Post-processing"},
    {20800, u"Panorama"},        {20000, u"Estimating..."},      {20001, u"Nothing renders"}, {20002, u"Ray tracing"},
    {20003, u"Rendering"},       {20004, u"Radiosity"},          {20005, u"Pass"},        {20010, u"Time left:"},
    {20011, u"Converged:"},      {20012, u"Step"}};

// Only the five titles are replaced, each by a different word, so the two languages share no
// registry key. The progress texts stay English.
std::vector<std::pair<int, std::u16string>> german() {
  auto table = kEnglish;
  table[0].second = u"Rendereinstellungen";
  table[1].second = u"Renderfortschritt";
  table[2].second = u"Belichtung";
  table[3].second = u"Nachbearbeitung";
  table[4].second = u"Panorama-Ansicht";
  return table;
}

// The state is filed under the displayed title, not a number, so another title means another key.
std::u16string key_of(const std::u16string& title) { return std::u16string(OV4_RAYTRACE_MANAGER_SECTIONS_KEY) + title; }

// The stored state of a title, -1 when none.
int stored(const std::u16string& title) {
  // A missing value has to differ from a stored 0, because the holder fills gaps by its own rule.
  // That is why failure gives -1 rather than the untouched v.
  DWORD v = 0;
  return CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, key_of(title).c_str(), u"ExpandWindow", v) ? int(v) : -1;
}

// HKEY_CURRENT_USER outlives a test, so the keys of both languages are removed. A key that is not
// there only makes the delete return an error, which is ignored.
void forget_states() {
  for (const auto& table : {kEnglish, german()})
    for (size_t i = 0; i < 5; ++i) RegDeleteKeyW(HKEY_CURRENT_USER, key_of(table[i].second).c_str());
}

// A stand-in for a row whose own section comes later: it gives its height and needs no template.
class RowSection : public COV4RaytraceManagerSection {
 public:
  RowSection() : COV4RaytraceManagerSection(12086, nullptr) {}
  BOOL GetSectionRect(RECT* r) override {
    *r = RECT{0, 0, 200, 80};
    return TRUE;
  }
};

// The rendering progress factory is left alone, so row 1 holds the real section between four
// fixed-height rows. The overrides can only be reached once the object is constructed, since a
// base constructor would not dispatch to them.
class TestHolder : public COV4RaytraceManagerHolder {
 protected:
  COV4RaytraceManagerSection* CreateRenderSettingsSection() override { return new RowSection; }
  COV4RaytraceManagerSection* CreateExposureSection() override { return new RowSection; }
  COV4RaytraceManagerSection* CreatePostProcessSection() override { return new RowSection; }
  COV4RaytraceManagerSection* CreatePanoramaSection() override { return new RowSection; }
};

struct Panel {
  Panel() { EXPECT_TRUE(parent.CreateEx(0, nullptr, u"panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 600), nullptr, 0)); }
  ~Panel() {
    // The holder goes first, while the parent of its window still exists.
    holder.reset();
    parent.DestroyWindow();
  }
  TestHolder& make() {
    holder = std::make_unique<TestHolder>();
    // EXPECT is used because ASSERT needs a function returning void. The reference is therefore
    // returned even if the window could not be created.
    EXPECT_TRUE(holder->Create(u"Raytrace Material Holdler", CRect(0, 90, 300, 600), &parent));
    return *holder;
  }
  std::vector<BOOL> states() {
    std::vector<BOOL> out;
    // Asks for rows 0 to 4, so it suits only a holder with all five sections.
    for (int i = 0; i < 5; ++i) out.push_back(holder->IsSectionExpanded(i));
    return out;
  }
  CWnd parent;
  std::unique_ptr<TestHolder> holder;
};

// The parentheses matter: braces would build a list of two numbers, 5 and the state, instead of
// five equal states.
const std::vector<BOOL> kAllOpen(5, TRUE), kAllClosed(5, FALSE);

TEST(RenderManagerHolder, SectionsComeInTableOrderUnderTheirTitlesAndAnswerByKind) {
  forget_states();
  ov4test::AppObject app(kEnglish);
  Panel p;
  TestHolder& h = p.make();
  // Fatal on purpose, since the lines below read records by index.
  ASSERT_EQ(h.GetSectionCount(), 5);
  const char16_t* titles[5] = {u"Render settings", u"Rendering progress", u"Exposure", u"Post-processing", u"Panorama"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.GetSectionTitle(i), CString(titles[i])) << i;
  EXPECT_EQ(h.GetRecord(1)->templateId, 12088u);
  EXPECT_NE(dynamic_cast<COV4RaytraceManagerRenderingProgressSection*>(h.GetRecord(1)->section), nullptr);
  EXPECT_NE(h.GetRecord(1)->section->m_hWnd, nullptr);  // its template is the localized library's
  // The last pair asks for the bare number 9 and expects 0, which is also the row of the render
  // settings. An answer of 0 alone therefore does not prove that the section exists.
  const std::pair<int, int> kinds[] = {{COV4RaytraceManagerHolder::kRenderSettings, 0},
                                       {COV4RaytraceManagerHolder::kRenderingProgress, 1},
                                       {COV4RaytraceManagerHolder::kExposure, 2},
                                       {COV4RaytraceManagerHolder::kPostProcessing, 3},
                                       {COV4RaytraceManagerHolder::kPanorama, 4},
                                       {9, 0}};
  for (auto [kind, index] : kinds) EXPECT_EQ(h.SectionIndexOf(kind), index) << kind;
}

// The holder's own sections in their rows; a row whose section is missing is skipped and the
// others still come.
class HolderWithoutPanorama : public COV4RaytraceManagerHolder {
 protected:
  // A factory says that it has no section by returning null, and the row is then left out of the
  // count.
  COV4RaytraceManagerSection* CreatePanoramaSection() override { return nullptr; }
};

TEST(RenderManagerHolder, AMissingRowIsSkippedAndTheOtherSectionsStillCome) {
  forget_states();
  ov4test::AppObject app(kEnglish);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"panel", WS_POPUP, CRect(0, 0, 300, 600), nullptr, 0));
  {
    COV4RaytraceManagerHolder holder;
    ASSERT_TRUE(holder.Create(u"Raytrace Material Holdler", CRect(0, 90, 300, 600), &parent));
    EXPECT_EQ(holder.GetSectionCount(), 5);
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kPanorama), 4);
    EXPECT_NE(dynamic_cast<COV4PanoramaControl*>(holder.GetRecord(4)->section), nullptr);
  }
  // Clears the keys again so that the -1 expected for the panorama below cannot be upset by an
  // earlier write.
  forget_states();
  {
    HolderWithoutPanorama holder;
    ASSERT_TRUE(holder.Create(u"Raytrace Material Holdler", CRect(0, 90, 300, 600), &parent));
    EXPECT_EQ(holder.GetSectionCount(), 4);
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kRenderSettings), 0);
    EXPECT_NE(dynamic_cast<COV4RaytraceManagerRenderSettingsSection*>(holder.GetRecord(0)->section), nullptr);
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kRenderingProgress), 1);
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kExposure), 2);
    EXPECT_NE(dynamic_cast<COV4RaytraceManagerExposureSection*>(holder.GetRecord(2)->section), nullptr);
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kPostProcessing), 3);
    EXPECT_NE(dynamic_cast<COV4RaytraceManagerPosProcessingSection*>(holder.GetRecord(3)->section), nullptr);
    // The kind is absent, yet the answer is 0 and not a negative number. A caller has to check the
    // section found there before using it.
    EXPECT_EQ(holder.SectionIndexOf(COV4RaytraceManagerHolder::kPanorama), 0);
    // Expanding one row writes the states of the rows that exist, so the left-out panorama gets no
    // key.
    holder.ExpandSection(1, TRUE);
    EXPECT_EQ(stored(u"Rendering progress"), 1);
    EXPECT_EQ(stored(u"Panorama"), -1);
  }
  parent.DestroyWindow();
}

TEST(RenderManagerHolder, StatesComeFromTheRegistryWithMissingValuesTakingTheOneReadBefore) {
  ov4test::AppObject app(kEnglish);
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, DWORD>> stored;
    // Expected states by row, from the render settings at 0 to the panorama at 4.
    std::vector<BOOL> open;
  };
  // The expected states follow from reading the last row first, starting from closed. With the
  // panorama at 1 and exposure at 0, row 4 is open, row 3 has no value and takes that 1, row 2 is
  // closed, and rows 1 and 0 take its 0. A value on row 0 alone reaches no other row.
  const Case cases[] = {
      {"nothing stored", {}, kAllClosed},
      {"only the panorama open", {{u"Panorama", 1}}, kAllOpen},
      {"a stored value other than 0 or 1", {{u"Panorama", 7}}, kAllOpen},
      {"the panorama open, exposure closed", {{u"Panorama", 1}, {u"Exposure", 0}}, {FALSE, FALSE, FALSE, TRUE, TRUE}},
      {"only the settings open", {{u"Render settings", 1}}, {TRUE, FALSE, FALSE, FALSE, FALSE}},
  };
  for (const Case& c : cases) {
    // Without this the values of one case would fill the gaps of the next. The new values must
    // also be written before make(), because the states are read as the holder is created.
    forget_states();
    for (const auto& [title, value] : c.stored)
      CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, key_of(title).c_str(), u"ExpandWindow", value);
    Panel p;
    p.make();
    EXPECT_EQ(p.states(), c.open) << c.what;
    EXPECT_TRUE(p.holder->IsAnimated()) << c.what;  // restored after reading
  }
}

TEST(RenderManagerHolder, OneExpansionWritesAllFiveStatesUnderTheSectionsTitles) {
  forget_states();
  {
    ov4test::AppObject app(kEnglish);
    Panel p;
    TestHolder& h = p.make();
    for (const auto& e : kEnglish) EXPECT_EQ(stored(e.second), -1);  // reading writes nothing
    ASSERT_TRUE(h.ExpandSection(2, TRUE));
    // Closed rows are stored as 0 and not left out. If only exposure were stored as 1, the next
    // read would pass that 1 on to rows 1 and 0 and open them too.
    const int expected[5] = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stored(kEnglish[size_t(i)].second), expected[i]) << i;
    HKEY k = nullptr;
    // Fatal because the query below needs an open key. It counts the values to show that the key
    // holds one state and nothing else.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key_of(u"Exposure").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(k);
    EXPECT_EQ(values, 1u);
  }
}

TEST(RenderManagerHolder, AfterALanguageChangeTheStatesComeFromTheNewTitlesKeys) {
  forget_states();
  for (size_t i = 0; i < 5; ++i)  // the English keys say every section is open
    CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, key_of(kEnglish[i].second).c_str(), u"ExpandWindow", 1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, key_of(u"Nachbearbeitung").c_str(), u"ExpandWindow", 1);
  // Read from the last row, this 0 closes the panorama, the 1 above opens post-processing, and
  // rows 2 to 0 have no German value and take that 1. Had the English keys been read, the panorama
  // would be open as well.
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, key_of(u"Panorama-Ansicht").c_str(), u"ExpandWindow", 0);
  ov4test::AppObject app(german());
  Panel p;
  p.make();
  EXPECT_EQ(p.states(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, FALSE}));
}

// ---- The rendering progress section -------------------------------------------------------------

LONG_PTR bits(float f) {
  // The progress messages carry the float's bit pattern in an integer parameter. A plain cast
  // would convert the value, turning 0.5f into 0, whereas copying the bytes gives 0x3F000000.
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return LONG_PTR(b);
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test time is switched on before the section exists, so its times come from the test clock
    // from the outset.
    ovw::clock_set_test_mode(true);
    forget_states();
    app = std::make_unique<ov4test::AppObject>(kEnglish);
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    panel = std::make_unique<Panel>();
    panel->make();
    section = dynamic_cast<COV4RaytraceManagerRenderingProgressSection*>(panel->holder->GetRecord(1)->section);
    ASSERT_NE(section, nullptr);
  }
  void TearDown() override {
    // The order matters: the rendering document is cleared while the application object exists,
    // then the windows go, then the application. The loop below closes as many drawings as are
    // open, since a test may have added a second.
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    panel.reset();
    app.reset();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  std::u16string text(int id) {
    CString t;
    section->GetDlgItem(id)->GetWindowText(t);
    return std::u16string(LPCWSTR(t));
  }
  // Control 2491 is the progress bar and also carries the text drawn on it, so tests read both its
  // position and its window text.
  int bar() { return int(section->GetDlgItem(2491)->SendMessage(PBM_GETPOS)); }
  DWORD registry_progress() {
    // The odd starting value keeps a missing registry value from passing for a progress of 0.
    DWORD v = 0xDEAD;
    CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings",
                             u"LastRaytraceProgress", v);
    return v;
  }
  void start() {
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(curDoc()));
    section->OnRenderingStarted(curDoc());
  }
  std::unique_ptr<ov4test::AppObject> app;
  std::unique_ptr<Panel> panel;
  // Borrowed from record 1 of the holder, which destroys it. A test that destroys the holder's
  // window must not use this pointer afterwards.
  COV4RaytraceManagerRenderingProgressSection* section = nullptr;
};

TEST(ProgressTimeSpan, DaysHoursMinutesSeconds) {
  // 3725 is 1 hour, 2 minutes and 5 seconds; 90061 is 86400 + 3600 + 60 + 1, one of each unit. A
  // negative span is shown as zero.
  const std::pair<long long, const char16_t*> cases[] = {
      {0, u"0:00:00:00"}, {3725, u"0:01:02:05"}, {86399, u"0:23:59:59"}, {90061, u"1:01:01:01"}, {-5, u"0:00:00:00"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(OV4FormatTimeSpan(seconds), CString(text)) << seconds;
}

TEST_F(Progress, AStartOpensAndEnablesTheSectionAndTheElapsedTimeCountsFromIt) {
  EXPECT_FALSE(section->GetDlgItem(2491)->IsWindowEnabled());
  EXPECT_FALSE(panel->holder->IsSectionExpanded(1));
  start();
  EXPECT_TRUE(panel->holder->IsSectionExpanded(1));
  EXPECT_TRUE(section->GetDlgItem(2491)->IsWindowEnabled());
  EXPECT_EQ(text(2681), std::u16string(u"0:00:00:00"));
  // The elapsed time counts from the start on the clock.
  ovw::clock_advance(3725 * 1000);
  // No messages are pumped here, so this report is what refreshes the text. Its fraction is small
  // but not zero, because a zero report with code 1 is ignored.
  section->OnRaytraceProgress(1, bits(0.01f));
  EXPECT_EQ(text(2681), std::u16string(u"0:01:02:05"));

  // The application's rendering document is cleared before the section hears of the end, the
  // reverse of start().
  g_pOV4->SetCurrentlyRenderingDocument(nullptr);
  section->OnRenderingEnded(curDoc());
  EXPECT_EQ(text(2921), std::u16string(u"Nothing renders"));
  EXPECT_FALSE(section->GetDlgItem(2491)->IsWindowEnabled());
}

TEST_F(Progress, BarFollowsTheCodesAndAPhaseStartResetsItEvenAtZero) {
  start();
  section->OnRaytraceProgress(1, bits(0.5f));
  EXPECT_EQ(bar(), 50);
  EXPECT_EQ(text(2491), std::u16string(u"50% - Pass 0/3"));
  EXPECT_EQ(registry_progress(), 50u);
  // Only the first 11 characters, the length of the fixed prefix, are compared; what follows is
  // left open.
  EXPECT_EQ(text(2921).substr(0, 11), u"Rendering: ");
  section->OnRaytraceProgress(1, bits(0.0f));  // nothing done carries no news
  EXPECT_EQ(bar(), 50);
  EXPECT_FLOAT_EQ(section->LastFraction(), 0.5f);
  // The fraction sent is zero, yet the bar goes to 100: for code 2 the code decides, not the
  // value.
  section->OnRaytraceProgress(2, bits(0.0f));
  EXPECT_EQ(bar(), 100);
  EXPECT_EQ(text(2491), std::u16string());
  EXPECT_EQ(registry_progress(), 100u);
  for (UINT_PTR phase : {3u, 100u, 200u}) {
    // Moves the bar off zero first, so that the 0 checked below proves a reset and is not left
    // over from the previous phase.
    section->OnRaytraceProgress(1, bits(0.25f));
    section->OnRaytraceProgress(phase, bits(0.0f));
    EXPECT_EQ(bar(), 0) << phase;
    EXPECT_EQ(registry_progress(), 0u) << phase;
  }
  section->OnRaytraceProgress(1, bits(0.25f));
  section->OnRaytraceProgress(10, bits(0.75f));  // a pass start changes nothing here
  EXPECT_EQ(bar(), 25);
}

TEST_F(Progress, RadiosityReportsNeedATargetAndShowTheirSteps) {
  start();
  _OV3_RAD_CB_INFO info{};
  info.steps_done = 3;
  // Three steps of zero give no share to show, so the report must leave the bar and its text
  // untouched instead of dividing by the total.
  info.steps_total = 0;
  info.fraction = 0.4f;
  section->OnRadiosityProgress(1001, reinterpret_cast<LONG_PTR>(&info));
  EXPECT_EQ(bar(), 0);
  EXPECT_EQ(text(2491), std::u16string());
  // A report without data must simply return; the valid one that follows shows that the section
  // still works.
  section->OnRadiosityProgress(1001, 0);
  info.steps_total = 12;
  // The bar comes from the steps, 3 of 12 being 25%, while LastFraction() takes the report's own
  // fraction of 0.4. The two may differ.
  section->OnRadiosityProgress(1002, reinterpret_cast<LONG_PTR>(&info));
  EXPECT_EQ(bar(), 25);
  EXPECT_EQ(text(2491), std::u16string(u"Step: 3/12"));
  EXPECT_FLOAT_EQ(section->LastFraction(), 0.4f);
  // Code 100 starts a phase, so the fraction falls to 0 although the same report still carries
  // 0.4.
  section->OnRadiosityProgress(100, reinterpret_cast<LONG_PTR>(&info));
  EXPECT_FLOAT_EQ(section->LastFraction(), 0.0f);
  EXPECT_EQ(text(2681), std::u16string(u"0:00:00:00"));
}

TEST_F(Progress, DestroyingTheHolderWhileTheTimerRunsAndTheSectionOpensLeavesNothingBehind) {
  start();
  // A single animation tick leaves the row partly open. The two checks below make sure that the
  // window is destroyed in the middle of the animation and not after it.
  panel->holder->SendMessage(WM_TIMER, 1, 0);
  ASSERT_GT(panel->holder->GetRecord(1)->currentHeight, 0);
  ASSERT_LT(panel->holder->GetRecord(1)->currentHeight, panel->holder->GetRecord(1)->fullHeight);
  // The handle is kept because the section object can no longer be asked once the holder's window
  // is gone.
  const HWND sectionWindow = section->m_hWnd;
  panel->holder->DestroyWindow();
  EXPECT_FALSE(::IsWindow(sectionWindow));
  EXPECT_EQ(panel->holder->GetRecord(1)->section, nullptr);
  // Two seconds cover several half-second periods, so a timer left running would deliver its
  // message to the loop below.
  ovw::clock_advance(2000);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The holder's record has already dropped its section, so the fixture's copy is cleared too.
  section = nullptr;
}

// With the application started and the current drawing valid, timer 768 fires every half second
// on the clock and keeps the elapsed time running between reports.
TEST(ProgressStarted, TheHalfSecondTimerKeepsTheElapsedTimeRunning) {
  OV_TEST_IN_FRESH_PROCESS();  // the start brings the toolkit up for the process
  ovw::clock_set_test_mode(true);
  forget_states();
  ov4test::AppObject app(kEnglish);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  // Set before Start() so that the start itself already runs under it.
  g_pOV4->SetLoadWithoutUI(TRUE);
  g_pOV4->Start();
  ASSERT_NE(g_pOV4->GetDocumentManager(), nullptr);
  g_pOV4->GetDocumentManager()->MarkDocumentInitialized(curDoc());
  {
    // The inner scope destroys the panel before the drawings are closed, while the application
    // object is still there.
    Panel panel;
    panel.make();
    auto* section = dynamic_cast<COV4RaytraceManagerRenderingProgressSection*>(panel.holder->GetRecord(1)->section);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(g_pOV4->SetCurrentlyRenderingDocument(curDoc()));
    section->OnRenderingStarted(curDoc());
    auto elapsed = [&] {
      CString t;
      section->GetDlgItem(2681)->GetWindowText(t);
      return std::u16string(LPCWSTR(t));
    };
    // Advancing the clock is not enough: timers reach the section as messages, so the queue is
    // emptied after each step.
    auto run = [](uint64_t ms) {
      ovw::clock_advance(ms);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    };
    // 400 ms is short of the first half-second tick. The next 600 ms bring the total to 1000 ms,
    // shown as one second, and 3724 seconds more make 3725, or 0:01:02:05.
    run(400);
    EXPECT_EQ(elapsed(), std::u16string(u"0:00:00:00"));
    run(600);
    EXPECT_EQ(elapsed(), std::u16string(u"0:00:00:01"));
    run(3724 * 1000);
    EXPECT_EQ(elapsed(), std::u16string(u"0:01:02:05"));
    // Timers switched off application-wide leave the texts as they are.
    g_pOV4->EnableTimers(false);
    // Ten seconds pass, which would read 0:01:02:15 if the text were still being refreshed.
    run(10000);
    EXPECT_EQ(elapsed(), std::u16string(u"0:01:02:05"));
    g_pOV4->EnableTimers(true);
    g_pOV4->SetCurrentlyRenderingDocument(nullptr);
    section->OnRenderingEnded(curDoc());
  }
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

TEST_F(Progress, ControlsFollowTheRenderingUnlessTheCurrentDrawingIsTheOneRendering) {
  start();
  AcApDocument* rendering = curDoc();
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  // Opening a drawing makes it the current one. The test depends on that, since the section must
  // now follow a rendering that belongs to another drawing.
  ASSERT_NE(curDoc(), rendering);
  section->OnDocumentChange(curDoc());
  EXPECT_TRUE(section->GetDlgItem(2491)->IsWindowEnabled());
  // The report still moves the bar and the text, although the current drawing is not the one being
  // rendered.
  section->OnRaytraceProgress(1, bits(0.5f));
  EXPECT_EQ(text(2921).substr(0, 11), u"Rendering: ");
  EXPECT_EQ(bar(), 50);
}

}  // namespace
