#pragma once
// Values that a typed value holds: a shared byte buffer, a colour of four doubles and a time stamp.
#include "nkt/wide_string.h"

#include <cstdint>

struct CNKTBufferData;

// Bytes shared between copies until one copy changes them. Copies belong to one thread.
class CNKTBuffer {
 public:
  CNKTBuffer();
  CNKTBuffer(const BYTE* bytes, int n);
  explicit CNKTBuffer(int n);                 // n bytes whose contents are not set
  explicit CNKTBuffer(const CNKTString& text); // read from the "base64:" text form
  CNKTBuffer(const CNKTBuffer& other);
  ~CNKTBuffer();
  CNKTBuffer& operator=(const CNKTBuffer& other);
  CNKTBuffer& operator=(const CNKTString& text);

  void SetData(const BYTE* bytes, int n);
  void SetSize(int n) { SetData(nullptr, n); }
  BYTE* GetWritableData(int n);
  const BYTE* GetData() const;
  int GetSize() const;

  int Compare(const CNKTBuffer& other) const;
  bool operator==(const CNKTBuffer& other) const { return Compare(other) == 0; }
  bool operator<(const CNKTBuffer& other) const { return Compare(other) < 0; }
  bool operator>(const CNKTBuffer& other) const { return Compare(other) > 0; }

  const CNKTString& AsString() const;
  void AsString(CNKTString& out) const;

 private:
  void release();
  static CNKTBufferData* read_text(const CNKTString& text);
  CNKTBufferData* m_body;
};

class CNKTColor4 {
 public:
  CNKTColor4() : m_c{0, 0, 0, 0} {}
  CNKTColor4(float a, float b, float c, float d) : m_c{a, b, c, d} {}
  CNKTColor4(double a, double b, double c, double d) : m_c{a, b, c, d} {}
  CNKTColor4(int a, int b, int c, int d) : m_c{a / 255.0, b / 255.0, c / 255.0, d / 255.0} {}

  bool operator==(const CNKTColor4& o) const {
    return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2] && m_c[3] == o.m_c[3];
  }
  bool operator!=(const CNKTColor4& o) const { return !(*this == o); }

  double C1() const { return m_c[0]; }
  double C2() const { return m_c[1]; }
  double C3() const { return m_c[2]; }
  double C4() const { return m_c[3]; }
  int C1Int() const { return to_int(m_c[0]); }
  int C2Int() const { return to_int(m_c[1]); }
  int C3Int() const { return to_int(m_c[2]); }
  int C4Int() const { return to_int(m_c[3]); }
  const double* Components() const { return m_c; }

 private:
  static int to_int(double c) { return int(c * 255.0 + 0.01); }
  double m_c[4];
};

// Seconds since 1970 (UTC); the text form "YYYY.MM.DD_hh:mm:ss" is in local time.
class CNKTTimeStamp {
 public:
  CNKTTimeStamp() : m_time(0) {}
  explicit CNKTTimeStamp(int64_t time) : m_time(time) {}
  explicit CNKTTimeStamp(const CNKTString& text);

  void SetFromText(const CNKTString& text);
  CNKTString AsString() const;
  static bool IsValidText(const CNKTString& text);

  int64_t GetTime() const { return m_time; }
  bool operator==(const CNKTTimeStamp& o) const { return m_time == o.m_time; }
  bool operator!=(const CNKTTimeStamp& o) const { return m_time != o.m_time; }

 private:
  int64_t m_time;
};
