#pragma once
// Names of numbered frames: a template whose base name ends in a zero-padded frame number, turned
// into the name of another frame with the same number width.
#include <afxstr.h>

class CNKTSequenceFileName {
 public:
  CString m_template;   // full file name whose base name ends in digits
  CString m_extension;  // the text after the template's last '.'
  int m_number = 0;     // the frame to name

  // Builds the name of frame m_number into out; 1 when that file exists. Returns 0 and leaves out
  // alone when the template has no '.' or no trailing digits.
  int BuildName(CString& out);
  // The number written in the template (0 without a '.' or trailing digits).
  int GetNumber();

 private:
  // Splits the template: prefix up to the last non-digit of the base name and the trailing digits.
  bool Split(CString& prefix, CString& digits);
};
