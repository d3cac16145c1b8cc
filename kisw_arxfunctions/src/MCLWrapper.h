#pragma once
// Turns a numbered sequence of image files into one video file (AVI or MPEG) through the media
// conversion library, and keeps the user's compression choices for both kinds in the registry. The
// library's handle, frame list and callbacks are process-wide: one wrapper works at a time.
#include <mcl/mcl_video.h>

#include "NKTSequenceFileName.h"

// Status texts with their first number, and each frame's image with the frame counter; the answers
// go back to the library.
typedef int (*MCLWRAPPER_STATUSPROC)(LPCWSTR text, int a);
typedef int (*MCLWRAPPER_FRAMEPROC)(MCLIMG image, int n);

// The stored options: DWORD values under HKEY_CURRENT_USER.
#define AVI_COMPRESSION_OPTIONS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\AviCompressionOptions"

class CMCLWrapper {
 public:
  CMCLWrapper(LPCWSTR input, LPCWSTR output, int frameRate, int first, int last);
  // The test wrapper: a test image of that size is the one frame.
  CMCLWrapper(LPCWSTR output, int frameRate, SIZE size);
  virtual ~CMCLWrapper();
  CMCLWrapper(const CMCLWrapper&) = delete;
  CMCLWrapper& operator=(const CMCLWrapper&) = delete;

  int LoadAndShowOptions();
  // Applies the stored options of the output's kind; 0 when the kind is unknown.
  int LoadOptions();
  // The codec dialog; stores the choices of the output's kind when accepted.
  int ShowOptions();
  int Convert(MCLWRAPPER_STATUSPROC statusCallback, MCLWRAPPER_FRAMEPROC frameCallback);
  static int GetImageSize(LPCWSTR path, SIZE& size);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  const CString& GetInput() const { return m_input; }
  // The process-wide encoder handle and frame list of the running wrapper.
  static MCLHANDLE GetEncoder();
  static MCLLIST GetFrameList();

 private:
  void InitEncoder();
  void BuildFrameList();
  void MakeTestImage(int width, int height);

  CString m_input;
  CString m_output;
  int m_frameRate = 0;
  int m_first = 0, m_last = 0;
  CNKTSequenceFileName m_frameName;
  int m_width = 0, m_height = 0;
};
