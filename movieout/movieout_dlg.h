#pragma once
// The video encoder's dialog: the frame sequence and the video file, the frame numbers and rate,
// the compression options, the encoding with its status, progress and preview, playing the result
// and deleting the frames afterwards.
#include <afxwin.h>

#include "MCLWrapper.h"
#include "NKTSequenceFileName.h"
#include "movieout_args.h"

class CNKT_XMLStringTable;

class CMovieOutDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr int kPreviewWidth = 187;

  // strings: the program's string table, or null for the built-in texts.
  CMovieOutDlg(const MovieOutArgs& args, CNKT_XMLStringTable* strings, CWnd* parent = nullptr);
  ~CMovieOutDlg() override;

  // Deletes the frames once, when that was asked for and the encoding succeeded.
  void DeleteFramesIfAsked();
  void Encode();
  void ScanSequence();
  void Validate();

  bool Done() const { return m_done; }
  bool EncodeFailed() const { return m_failed; }
  int First() const { return m_first; }
  int Last() const { return m_last; }
  int PreviewHeight() const { return m_previewHeight; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}  // Enter presses the default button, which has its own handler
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnCompress();
  void OnBrowseInput();
  void OnBrowseOutput();
  void OnOptions();
  void OnLeaveName();
  void OnLeaveNumber();

 private:
  static int StatusCallback(LPCWSTR text, int frame);
  static int FrameCallback(MCLIMG image, int n);
  CString Text(UINT id, const WCHAR* fallback);
  void ShowPreview(MCLIMG image);

  CString m_input, m_output;
  int m_frameRate = 25;
  int m_first = 0, m_last = 0;
  bool m_autoStart = false, m_done = false, m_deleteFrames = false, m_closeWhenDone = false;
  bool m_failed = false;
  bool m_checking = false;
  bool m_open = false;  // between the end of the window's initialisation and its destruction  // the controls' values are being taken
  int m_previewHeight = 0;
  CNKTSequenceFileName m_sequence;
  CNKT_XMLStringTable* m_strings;
  HBITMAP m_preview = nullptr;
  UINT_PTR m_timer = 0;
};
