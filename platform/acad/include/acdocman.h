#pragma once
// Documents: several open drawings, one current, each with its database, its transcript (the
// command line's text) and its input (what scripts and sendStringToExecute queue).
#include "dbmain.h"

#include <win32/types.h>

#include <string>
#include <vector>

class AcApDocument;

class AcApDocManagerReactor {
 public:
  virtual ~AcApDocManagerReactor() = default;
  virtual void documentCreated(AcApDocument*) {}
  virtual void documentToBeDestroyed(AcApDocument*) {}
  virtual void documentBecameCurrent(AcApDocument*) {}
  virtual void documentActivated(AcApDocument*) {}
  virtual void documentLockModeChanged(AcApDocument*, int /*myPrevMode*/, int /*myCurrentMode*/, int /*currentMode*/,
                                       const ACHAR* /*globalCmdName*/) {}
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
  // What scripts and sendStringToExecute queued and no prompt has taken yet.
  std::u16string& pendingInput() { return m_input; }
  int lockMode() const { return m_lockMode; }

  AcDbDatabase* m_db = nullptr;
  std::u16string m_fileName, m_title, m_transcript, m_input;
  HWND m_window = nullptr;
  int m_lockMode = kNotLocked;
  int m_lockCount = 0;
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
  // Queues text as if typed into the document's command line ("\n" ends an input); the host runs
  // it when it next reads the command line.
  Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate = true,
                                        bool wrapUpInactiveDoc = false, bool echoString = true);
  Acad::ErrorStatus lockDocument(AcApDocument* doc, int mode = AcApDocument::kWrite, const ACHAR* globalCmd = nullptr,
                                 const ACHAR* localCmd = nullptr, bool prompt = true);
  Acad::ErrorStatus unlockDocument(AcApDocument* doc);
  // While activation is disabled the user cannot switch to another drawing (activateDocument is
  // refused with eInvalidContext); calls nest, each enable undoing one disable.
  Acad::ErrorStatus disableDocumentActivation();
  Acad::ErrorStatus enableDocumentActivation();
  bool isDocumentActivationEnabled() const;
  void addReactor(AcApDocManagerReactor* r);
  void removeReactor(AcApDocManagerReactor* r);
  bool isApplicationContext() const { return true; }
  // The message of the last failed open.
  const ACHAR* lastError() const;
};
AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
AcApDocument* curDoc();

// The host's frame window and the current drawing's window (window-layer windows).
HWND adsw_acadMainWnd();
HWND adsw_acadDocWnd();
