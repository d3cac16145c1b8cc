// Whether the collected values agree.
#include <browser2/OV4SameValueCollector.h>

#include <win32/text.h>

// Each value is compared exactly with the first, so 1.0 and 1.0000001 differ. m_value changes only
// on agreement, and an empty list gives FALSE.
BOOL COV4SameValueCollector::IsSameValue() {
  if (m_values.empty()) return FALSE;
  for (double v : m_values)
    if (v != m_values.front()) return FALSE;
  m_value = m_values.front();
  return TRUE;
}

BOOL COV4SameValueCollector::IsSameString() {
  if (m_strings.empty()) return FALSE;
  for (const CNKTString& s : m_strings)
    if (lstrcmpW(s.Wide(), m_strings.front().Wide()) != 0) return FALSE;
  m_string = m_strings.front();
  return TRUE;
}
