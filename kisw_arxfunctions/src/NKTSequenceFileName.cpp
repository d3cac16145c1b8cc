/*
 * Splits a template name at its last dot and the digits before it, then puts another frame number
 * in their place. BuildName also looks for the file, so 0 can mean an unusable template or, with
 * the name already written, an absent file.
 */
#include "NKTSequenceFileName.h"

#include <windows.h>

bool CNKTSequenceFileName::Split(CString& prefix, CString& digits) {
  const std::u16string& t = m_template.str();
  const size_t dot = t.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  m_extension = CString(t.substr(dot + 1));
  size_t end = dot;
  while (end > 0 && t[end - 1] >= u'0' && t[end - 1] <= u'9') --end;
  if (end == dot) return false;
  prefix = CString(t.substr(0, end));
  digits = CString(t.substr(end, dot - end));
  return true;
}

int CNKTSequenceFileName::BuildName(CString& out) {
  CString prefix, digits;
  if (!Split(prefix, digits)) return 0;
  WCHAR number[16];
  u16snprintf(number, 16, u"%i", m_number);
  static const WCHAR kZeros[] = u"000000000000000000000";
  // For frame0007.png and number 12, two zeros are missing and the name is frame0012.png; 12345
  // needs none and makes the name longer.
  const int missing = digits.GetLength() - lstrlenW(number);
  CString name = prefix;
  if (missing > 0) name += CString(kZeros, missing < 21 ? missing : 21);
  name += number;
  name += u".";
  name += m_extension;
  out = name;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(out, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

int CNKTSequenceFileName::GetNumber() {
  CString prefix, digits;
  if (!Split(prefix, digits)) return 0;
  return u16toi(digits);
}
