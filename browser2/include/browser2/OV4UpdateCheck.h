#pragma once
// The update check: one HTTP GET of the maker's query page, whose plain-text reply says, one
// "KEY=value" a line, whether a newer build exists and what the splash's button says about it.
#include <afxwin.h>

// The installation's value that names the update server ("http://host[:port]"), and the address
// taken when the installation names none.
#define OV4_UPDATE_SERVER_VALUE u"UpdateServer"
#ifndef OV4_DEFAULT_UPDATE_SERVER
#define OV4_DEFAULT_UPDATE_SERVER u"http://update.halvek.com"
#endif

class COV4UpdateCheck {
 public:
  COV4UpdateCheck() = default;
  ~COV4UpdateCheck() = default;

  // FALSE only when "EnableCheckForUpdates" exists and is 0 (it is created with 1 when missing).
  BOOL IsEnabled();
  // The five installation values; FALSE at the first that is missing.
  BOOL ReadInstallData();
  // The query URL of the automatic or the manual page, each value percent-encoded.
  void GetQueryUrl(CString& out, BOOL automatic);
  BOOL GetManualQueryUrl(CString& out);
  // Reads "EnableAutodial" into previous (FALSE when absent); writes on when it differs, TRUE when
  // written.
  BOOL SetAutoDial(BOOL on, BOOL* previous);
  // TRUE when the server answered with a success status and its reply was read (a reply that breaks
  // off after its first line counts, with what came).
  BOOL Check();
  BOOL IsNewBuildAvailable() const { return m_bNewBuildAvailable; }
  CString GetButtonCaption() const { return m_strButtonCaption; }

  // One line of the reply: the first key it holds sets its field.
  void ParseReplyLine(const CString& line);
  CString GetNewBuildDate() const { return m_strNewBuildDate; }
  CString GetInfoString() const { return m_strInfoString; }
  CString GetInfoUrl() const { return m_strInfoUrl; }
  CString GetInfoUrlSmallPage() const { return m_strInfoUrlSmallPage; }
  CString GetDownloadUrl() const { return m_strDownloadUrl; }

 private:
  bool m_bNewBuildAvailable = false;
  CString m_strNewBuildDate;
  CString m_strInfoString;
  CString m_strButtonCaption;
  CString m_strVersionDate;
  CString m_strLanguageId;
  CString m_strLanguage;
  CString m_strProduct;
  CString m_strVersion;
  CString m_strVersionType;
  CString m_strInfoUrl;
  CString m_strInfoUrlSmallPage;
  CString m_strDownloadUrl;
};
