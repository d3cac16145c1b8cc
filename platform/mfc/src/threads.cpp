// Threads of the class library over the run-time library's threads.
#include <afxthread.h>

// Wraps run-time library threads in CWinThread objects and supplies their message loop.
// AfxBeginThread makes the object and hands it to start, which creates the thread suspended, sets
// its priority and lets it go. thread_entry then records the object in t_thread and runs either
// the worker procedure or InitInstance, Run and ExitInstance. It finishes through AfxEndThread,
// which deletes the object when m_bAutoDelete is set.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

// Null on a thread that did not start through thread_entry, and AfxGetThread then returns null.
thread_local CWinThread* t_thread = nullptr;

unsigned thread_entry(void* arg) {
  auto* thread = static_cast<CWinThread*>(arg);
  t_thread = thread;
  int result = 0;
  // When InitInstance returns FALSE the loop is skipped and ExitInstance is called here; otherwise
  // Run calls it on WM_QUIT.
  if (thread->m_pfnThreadProc) result = int(thread->m_pfnThreadProc(thread->m_pThreadParams));
  else if (!thread->InitInstance()) result = thread->ExitInstance();
  else result = thread->Run();
  // Does not come back, because it ends in ExitThread; hence no return statement follows.
  AfxEndThread(UINT(result), TRUE);
}

// Starts the object's thread held, gives it its priority and lets it run unless the caller holds it.
CWinThread* start(CWinThread* thread, int priority, UINT stackSize, DWORD flags, LPSECURITY_ATTRIBUTES security) {
  if (!thread) return nullptr;
  // Suspended whatever the caller asked, so the thread cannot finish and delete the object before
  // the priority is set.
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  // A caller that passed CREATE_SUSPENDED must call ResumeThread itself. Once the thread runs, an
  // auto-deleting object can vanish at any time.
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread.
  if (m_hThread) CloseHandle(m_hThread);
  if (t_thread == this) t_thread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  unsigned id = 0;
  // Held until the object knows its handle and id, whatever the caller asked.
  const uintptr_t handle = _beginthreadex(security, stackSize, thread_entry, this, CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(handle);
  m_nThreadID = id;
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return 0; }
BOOL CWinThread::OnIdle(LONG) { return FALSE; }

BOOL CWinThread::PreTranslateMessage(MSG* msg) { return AfxPreTranslateMessage(msg); }

BOOL CWinThread::PumpMessage() {
  MSG msg;
  if (!GetMessageW(&msg, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return TRUE;
}

int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG count = 0;
  for (;;) {
    MSG msg;
    // OnIdle gets 0, 1, 2 and so on while the queue stays empty, until it returns FALSE;
    // PumpMessage then blocks for the next message. After a message is pumped the count starts
    // again from 0.
    while (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(count++)) idle = FALSE;
    do {
      if (!PumpMessage()) return ExitInstance();
      idle = TRUE;
      count = 0;
    } while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  return start(static_cast<CWinThread*>(threadClass->CreateObject()), priority, stackSize, flags, security);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) return nullptr;
  return start(new CWinThread(proc, param), priority, stackSize, flags, security);
}

void AfxEndThread(UINT exitCode, BOOL deleteThread) {
  CWinThread* thread = t_thread;
  // Cleared before the deletion so that t_thread does not point to a dead object.
  t_thread = nullptr;
  if (thread && deleteThread) thread->Delete();
  ExitThread(exitCode);
}

CWinThread* AfxGetThread() { return t_thread; }
