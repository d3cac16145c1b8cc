// Threads of the class library: a user-interface thread's idle calls and message loop, its end
// through WM_QUIT or AfxEndThread, objects deleted by their threads, and worker threads.
#include <afxthread.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> g_deleted{0};
std::atomic<int> g_unwound{0};

struct Unwound {
  ~Unwound() { ++g_unwound; }
};

// Idles until its count reaches 3, then posts itself a message; the message starts the idle
// count again, and the second round of idling ends the thread the way the mode says.
class LoopThread : public CWinThread {
  DECLARE_DYNCREATE(LoopThread)
 public:
  enum Mode { kQuit, kEnd };
  ~LoopThread() override { ++g_deleted; }
  BOOL InitInstance() override {
    window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return answer;
  }
  BOOL OnIdle(LONG count) override {
    Unwound local;
    counts.push_back(count);
    if (count < 3) return TRUE;
    if (!posted) {
      posted = true;
      PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
      return TRUE;
    }
    if (mode == kEnd) AfxEndThread(7, TRUE);
    PostQuitMessage(0);
    return FALSE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_APP) ++seen;
    return CWinThread::PreTranslateMessage(msg);
  }
  int ExitInstance() override {
    DestroyWindow(window);
    return 5;
  }
  Mode mode = kQuit;
  BOOL answer = TRUE;
  bool posted = false;
  int seen = 0;
  HWND window = nullptr;
  std::vector<LONG> counts;
};
IMPLEMENT_DYNCREATE(LoopThread, CWinThread)

LoopThread* begin_held() {
  auto* thread = static_cast<LoopThread*>(AfxBeginThread(RUNTIME_CLASS(LoopThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
  if (thread) thread->m_bAutoDelete = FALSE;
  return thread;
}

DWORD finish(CWinThread* thread) {
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  return code;
}

TEST(WinThread, TheLoopIdlesHandlesMessagesAndEndsWithExitInstance) {
  LoopThread* thread = begin_held();
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->m_nThreadID, 0u);
  thread->ResumeThread();
  EXPECT_EQ(finish(thread), 5u);
  EXPECT_EQ(thread->seen, 1);
  EXPECT_EQ(thread->counts, (std::vector<LONG>{0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_FALSE(IsWindow(thread->window));
  delete thread;

  // InitInstance's FALSE goes straight to ExitInstance.
  thread = begin_held();
  thread->answer = FALSE;
  thread->ResumeThread();
  EXPECT_EQ(finish(thread), 5u);
  EXPECT_TRUE(thread->counts.empty());
  delete thread;
}

TEST(WinThread, AfxEndThreadUnwindsAndDeletesTheObject) {
  g_deleted = 0;
  g_unwound = 0;
  // Kept alive to wait on: the object goes only when the thread deletes it.
  LoopThread* held = begin_held();
  held->mode = LoopThread::kEnd;
  held->ResumeThread();
  EXPECT_EQ(finish(held), 7u);
  EXPECT_EQ(g_deleted.load(), 0);  // m_bAutoDelete was cleared
  EXPECT_EQ(g_unwound.load(), 8);  // every OnIdle's local, also the one AfxEndThread left
  delete held;

  g_deleted = 0;
  auto* thread = static_cast<LoopThread*>(AfxBeginThread(RUNTIME_CLASS(LoopThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
  ASSERT_NE(thread, nullptr);
  thread->mode = LoopThread::kEnd;
  thread->ResumeThread();
  for (int i = 0; i < 1000 && g_deleted.load() == 0; ++i) Sleep(10);
  EXPECT_EQ(g_deleted.load(), 1);

  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);  // not a thread class
}

std::atomic<CWinThread*> g_seen{nullptr};

UINT worker(LPVOID param) {
  g_seen = AfxGetThread();
  return *static_cast<UINT*>(param);
}

TEST(WinThread, WorkersRunTheirFunctionAndKnowTheirObject) {
  UINT answer = 42;
  CWinThread* thread = AfxBeginThread(worker, &answer, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  EXPECT_EQ(finish(thread), 42u);
  EXPECT_EQ(g_seen.load(), thread);
  EXPECT_EQ(AfxGetThread(), nullptr);  // the test's own thread was not started here
  delete thread;
  EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

}  // namespace
