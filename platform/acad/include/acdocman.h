#pragma once
// Documents: several open drawings, one current, each with its database, its transcript (the
// command line's text), its command-line input and its locks.
#include "dbmain.h"

#include <win32/types.h>

#include <string>
#include <vector>

class AcApDocument;

// A document's transaction manager, as far as graphics go: entities whose graphics changed
// (recordGraphicsModified) wait for the flush that redraws them.
class AcTransactionManager {
 public:
  void queueForGraphicsFlush() {}
  // Redraws what waits: the entities leave the queue and are counted as redrawn.
  void flushGraphics();
  AcApDocument* m_doc = nullptr;
};

class AcApDocManagerReactor {
 public:
  virtual ~AcApDocManagerReactor() = default;
  // A drawing is being opened or made, its database not read yet: documentCreated follows when it
  // opens, documentCreateCanceled when it cannot (the document object goes after that call).
  virtual void documentCreateStarted(AcApDocument*) {}
  virtual void documentCreated(AcApDocument*) {}
  virtual void documentCreateCanceled(AcApDocument*) {}
  virtual void documentToBeDestroyed(AcApDocument*) {}
  virtual void documentBecameCurrent(AcApDocument*) {}
  // Another drawing becomes the active one: the one active so far hears it goes (also when it is
  // closing), then the other that it comes, before documentBecameCurrent and documentActivated.
  virtual void documentToBeDeactivated(AcApDocument*) {}
  virtual void documentToBeActivated(AcApDocument*) {}
  virtual void documentActivated(AcApDocument*) {}
  // A lock taken (globalCmdName: the locking command's global name, or what lockDocument was
  // given) or released (the name after "#"). The handler may veto a lock being taken.
  virtual void documentLockModeChanged(AcApDocument*, int /*myPrevMode*/, int /*myCurrentMode*/, int /*currentMode*/,
                                       const ACHAR* /*globalCmdName*/) {}
  // Refuses the lock change being told of: lockDocument answers eVetoed, a command does not run.
  Acad::ErrorStatus veto();
};

class AcApDocument {
 public:
  enum SaveFormat { kUnknown = -1, kR18_dwg = 36, kR18_dxf = 37, kNative = kR18_dwg };
  enum LockMode { kNone = 0, kAutoWrite = 1, kNotLocked = 2, kWrite = 4, kProtectedAutoWrite = 20, kRead = 32, kXWrite = 64 };
  AcDbDatabase* database() const { return m_db; }
  const ACHAR* fileName() const { return m_fileName.c_str(); }
  const ACHAR* docTitle() const { return m_title.c_str(); }
  HWND window() const { return m_window; }
  // The command line's text so far (prompts, printed text, alerts).
  const std::u16string& transcript() const { return m_transcript; }
  void appendTranscript(const std::u16string& text) { m_transcript += text; }
  // The mode of the latest lock held, kNotLocked when none.
  int lockMode() const { return m_lockMode; }
  AcTransactionManager* transactionManager() { return &m_transactions; }

  AcDbDatabase* m_db = nullptr;
  std::u16string m_fileName, m_title, m_transcript;
  HWND m_window = nullptr;
  int m_lockMode = kNotLocked;
  int m_lockCount = 0;
  AcTransactionManager m_transactions;
};

class AcApDocManager {
 public:
  AcApDocument* curDocument() const;
  AcApDocument* mdiActiveDocument() const { return curDocument(); }
  AcApDocument* document(const AcDbDatabase* db) const;
  int documentCount() const;
  std::vector<AcApDocument*> documents() const;
  // Makes the document current: its database becomes the working one.
  Acad::ErrorStatus setCurDocument(AcApDocument* doc, int lockMode = AcApDocument::kNone, bool activate = false);
  Acad::ErrorStatus activateDocument(AcApDocument* doc, bool bPassScript = false);
  // Opens a drawing (our file or DXF; null makes a new drawing) as a new current document.
  Acad::ErrorStatus appContextOpenDocument(const ACHAR* fileName);
  Acad::ErrorStatus appContextNewDocument(const ACHAR* templateName);
  Acad::ErrorStatus closeDocument(AcApDocument* doc);
  // Queues text for the document's command line, as if typed there ("\n" or a blank ends an
  // input): it waits for the "Command:" prompt, so a running command's prompts never take it, and
  // then starts commands and answers their prompts. Escape characters at its front sent from the
  // application context cancel a command running in the document at once, one level each.
  Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate = true,
                                        bool wrapUpInactiveDoc = false, bool echoString = true);
  // Locks nest; the reactors hear each lock with globalCmd (or "") and may veto it (eVetoed). From
  // the application context a document a command is running in is refused (eLockViolation).
  Acad::ErrorStatus lockDocument(AcApDocument* doc, int mode = AcApDocument::kWrite, const ACHAR* globalCmd = nullptr,
                                 const ACHAR* localCmd = nullptr, bool prompt = true);
  // Releases the latest lock lockDocument took.
  Acad::ErrorStatus unlockDocument(AcApDocument* doc);
  // While activation is disabled the user cannot switch to another drawing (activateDocument is
  // refused with eInvalidContext); calls nest, each enable undoing one disable.
  Acad::ErrorStatus disableDocumentActivation();
  Acad::ErrorStatus enableDocumentActivation();
  bool isDocumentActivationEnabled() const;
  void addReactor(AcApDocManagerReactor* r);
  void removeReactor(AcApDocManagerReactor* r);
  // False inside a command (other than a session command) and while AutoLISP runs.
  bool isApplicationContext() const;
  // Runs the function in the application context, now, and returns when it has.
  void executeInApplicationContext(void (*procAddr)(void*), void* pData) const;
  // The message of the last failed open.
  const ACHAR* lastError() const;
};
AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
AcApDocument* curDoc();

// The host's frame window and the current drawing's window (window-layer windows). The frame
// takes WM_COPYDATA of kind 1 (UTF-16 text, its terminator within the byte count or not) as text
// for the current document's command line, as sendStringToExecute queues it; it answers TRUE.
HWND adsw_acadMainWnd();
// Entities of the document waiting for a graphics flush, and how many flushes redrew (in all).
int ovacad_graphics_pending(const AcApDocument* doc);
int ovacad_graphics_redrawn(const AcApDocument* doc);
// Text printed while no document is open: the command line of the empty session.
const std::u16string& ovacad_session_transcript();
HWND adsw_acadDocWnd();
// The text command line, a child of the frame: the Escape key pressed in it (WM_KEYDOWN) is typed
// on the current drawing's command line.
HWND adsw_acadTextCmdLineWnd();
