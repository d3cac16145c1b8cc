/*
 * Checks how message boxes are answered without a user: by queued answers, then by a responder
 * callback, then by the box's default button. The answer queue, the responder and the log of boxes
 * shown belong to no object in the tests, so the fixture clears them around each one. A test sets
 * the script up, calls the platform function as a program would, and then reads the returned
 * button and the log.
 */
#include "win32/errors.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
class MessageBoxTest : public testing::Test {
 protected:
  // Log and responder outlast a single test; left in place they would upset the log sizes and
  // default answers the next one expects.
  void SetUp() override { ovw::msgbox_clear(); }
  void TearDown() override { ovw::msgbox_clear(); }
};
}  // namespace

TEST_F(MessageBoxTest, WithoutScriptTheDefaultButtonAnswers) {
  struct Case {
    UINT type;
    int answer;
  };
  // The default-button flag counts positions within the box's own set, and a position the set
  // lacks falls back to the first button. MB_YESNOCANCEL has three, so MB_DEFBUTTON4 gives IDYES.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR | MB_DEFBUTTON2, IDOK},  // no second button: the first
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON4, IDYES},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << std::hex << c.type;
  // Boxes answered by default are logged too, one record for each call.
  EXPECT_EQ(ovw::msgbox_log().size(), std::size(cases));
}

TEST_F(MessageBoxTest, QueuedAnswersGoFirstThenTheResponderThenTheDefault) {
  ovw::msgbox_push_answer(IDNO);
  ovw::msgbox_push_answer(IDRETRY);  // a button the second box lacks
  int asked = 0;
  // Returning 0 means the responder has no opinion, and the default button decides.
  ovw::msgbox_set_responder([&](const ovw::MsgBoxRecord& box) {
    ++asked;
    return box.text == u"Save changes?" ? IDCANCEL : 0;
  });
  // An invented handle value; the test only expects to find it again in the log.
  HWND owner = reinterpret_cast<HWND>(uintptr_t(0x40));
  EXPECT_EQ(MessageBoxW(owner, u"Overwrite?", u"Orvista", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite again?", u"Orvista", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", nullptr, MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Orvista", MB_OKCANCEL), IDOK);
  // Only the last two boxes reach the responder. The second used up IDRETRY, and although that
  // answer did not fit, it went straight to its default, IDNO.
  EXPECT_EQ(asked, 2);

  const auto log = ovw::msgbox_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].owner, owner);
  EXPECT_EQ(log[0].text, u"Overwrite?");
  EXPECT_EQ(log[0].caption, u"Orvista");
  EXPECT_EQ(log[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(log[0].thread, std::this_thread::get_id());
  // The log keeps the queued answer as given beside the answer returned, so a script that does not
  // fit its box can be spotted.
  EXPECT_EQ(log[1].scripted, IDRETRY);
  EXPECT_EQ(log[1].answer, IDNO);
  EXPECT_EQ(log[2].caption, u"Error");  // the caption the platform shows when none is given
  EXPECT_EQ(log[3].scripted, 0);

  ovw::msgbox_clear();
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"x", MB_YESNOCANCEL), IDYES);  // responder gone
}

TEST_F(MessageBoxTest, BoxesFromOtherThreadsAndNestedBoxes) {
  ovw::msgbox_set_responder([](const ovw::MsgBoxRecord& box) {
    // A responder may itself show a box (a confirmation of the confirmation) without deadlock.
    if (box.text == u"outer") return MessageBoxW(nullptr, u"inner", u"c", MB_YESNO | MB_DEFBUTTON2) == IDNO ? IDCANCEL : IDOK;
    return 0;
  });
  std::thread::id worker;
  int answer = 0;
  std::thread t([&] {
    worker = std::this_thread::get_id();
    answer = MessageBoxA(nullptr, "outer", "Caf\xE9", MB_OKCANCEL);
  });
  // The join must come before the checks: it makes the worker's writes to answer and worker
  // visible here.
  t.join();
  EXPECT_EQ(answer, IDCANCEL);
  const auto log = ovw::msgbox_log();
  ASSERT_EQ(log.size(), 2u);
  // A box is logged once it is answered, so the inner one, finished while the outer still waits
  // for its responder, comes first.
  EXPECT_EQ(log[0].text, u"inner");
  EXPECT_EQ(log[1].text, u"outer");
  EXPECT_EQ(log[1].caption, u"Caf\u00E9");
  EXPECT_EQ(log[1].thread, worker);
}

TEST_F(MessageBoxTest, AnUnknownButtonSetShowsNothing) {
  // Cleared first, so that the code read below can only come from the refused call.
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 0x7), 0);
  EXPECT_EQ(GetLastError(), 1158u);
  EXPECT_TRUE(ovw::msgbox_log().empty());
}
