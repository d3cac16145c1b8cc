#pragma once
// The values several selected objects have for one property, and whether they are all the same:
// a property page shows the common value, or nothing when the values differ.
#include <nkt/wide_string.h>

#include <vector>

class COV4SameValueCollector {
 public:
  void AddValue(double value) { m_values.push_back(value); }
  void AddString(const WCHAR* text) { m_strings.push_back(CNKTString(text ? text : u"")); }
  void Reset() {
    m_values.clear();
    m_strings.clear();
  }
  // TRUE when at least one value was added and every one equals the first exactly; that value is
  // then kept for GetValue.
  BOOL IsSameValue();
  // The same for the texts, compared with regard to case.
  BOOL IsSameString();
  double GetValue() const { return m_value; }
  CNKTString GetString() const { return m_string; }

 private:
  std::vector<double> m_values;
  std::vector<CNKTString> m_strings;
  CNKTString m_string;
  double m_value = 0.0;
};
