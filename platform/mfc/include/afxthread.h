#pragma once
// Threads of the class library. A CWinThread is a thread with an object of its own: a
// user-interface thread (made by its run-time class) runs InitInstance, then its message loop,
// which calls OnIdle while no message waits and ExitInstance when WM_QUIT arrives; a worker thread
// runs one function. Either ends through AfxEndThread, which deletes the object when m_bAutoDelete
// is set and closes the thread's handle with it.
#include <afxwin.h>
#include <win32/kernel.h>

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  ~CWinThread() override;  // closes the thread's handle
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Starts the thread (CREATE_SUSPENDED in flags: held until ResumeThread); FALSE when it cannot.
  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }

  // FALSE ends the thread at once (through ExitInstance); a user-interface thread overrides it.
  virtual BOOL InitInstance();
  // The message loop: OnIdle with a rising count while no message waits (until it answers FALSE),
  // then the messages; WM_QUIT gives ExitInstance's answer.
  virtual int Run();
  virtual BOOL OnIdle(LONG count);  // FALSE: nothing more to do until the next message
  virtual int ExitInstance();       // 0
  virtual BOOL PreTranslateMessage(MSG* msg);
  // One message: FALSE for WM_QUIT.
  virtual BOOL PumpMessage();
  // Deletes the object when m_bAutoDelete is set.
  virtual void Delete();

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  CWnd* m_pMainWnd = nullptr;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
};

// A user-interface thread of the class (made by its run-time class, which must derive from
// CWinThread) or a worker thread running proc; null when the object or the thread cannot be made.
// The thread runs at once unless flags hold CREATE_SUSPENDED.
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// Ends the calling thread of the class library with the exit code, deleting its object first when
// asked (and its m_bAutoDelete allows). The stack unwinds: destructors of the frames run.
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
// The calling thread's object; null on a thread the class library did not start.
CWinThread* AfxGetThread();
