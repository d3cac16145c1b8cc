// The video encoder's sequence scan.
#include "movieout_sequence.h"

#include <climits>

// Both functions ask BuildName for one frame number after another, leaving the template and last
// number tried in the caller's sequence object. The scan walks up, then down, until a name fails:
// with frames 1 to 10 but no 7, starting at 5 gives 1 to 6.
bool MovieOutFindSequence(CNKTSequenceFileName& sequence, const CString& input, int& first, int& last) {
  sequence.m_template = input;
  const int n = sequence.GetNumber();
  CString name;
  sequence.m_number = n;
  if (!sequence.BuildName(name)) return false;
  last = n;
  while (last < INT_MAX) {
    sequence.m_number = last + 1;
    if (!sequence.BuildName(name)) break;
    ++last;
  }
  first = n;
  while (first > 0) {
    sequence.m_number = first - 1;
    if (!sequence.BuildName(name)) break;
    --first;
  }
  return true;
}

bool MovieOutFramesExist(CNKTSequenceFileName& sequence, const CString& input, int first, int last) {
  if (first > last) return false;
  sequence.m_template = input;
  CString name;
  for (int n = first;; ++n) {
    sequence.m_number = n;
    if (!sequence.BuildName(name)) return false;
    // Leaving here, before the increment, keeps n from overflowing when last is INT_MAX.
    if (n == last) return true;
  }
}
