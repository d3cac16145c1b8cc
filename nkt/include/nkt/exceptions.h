#pragma once
// The library's only exceptions (thrown by value, caught by reference) and its growing byte buffer.
#include "nkt/wide_string.h"

class CNKTException {
 public:
  explicit CNKTException(const WCHAR* message) : m_message(message) {}
  virtual ~CNKTException() = default;
  virtual void Report() = 0;
  const CNKTString& Message() const { return m_message; }

 protected:
  CNKTString m_message;
};

class CNKTRunTimeException : public CNKTException {
 public:
  explicit CNKTRunTimeException(const WCHAR* message) : CNKTException(message) {}
  void Report() override;  // a message box "Error" with the message
};

class CNKTProgramException : public CNKTException {
 public:
  explicit CNKTProgramException(const WCHAR* message);
};

class CNKT_XMLException : public CNKTRunTimeException {
 public:
  CNKT_XMLException();
  CNKT_XMLException(int code, const WCHAR* context);

  int Code() const { return m_code; }
  const CNKTString& Context() const { return m_context; }
  CNKTString CodeText() const { return CodeText(m_code); }
  static const WCHAR* CodeText(int code);

 private:
  int m_code;
  CNKTString m_context;
};

// Bytes on the C run-time heap; the users read m_pData and m_nCount directly.
class CNKTSimpleByteArray {
 public:
  CNKTSimpleByteArray();
  virtual ~CNKTSimpleByteArray();
  CNKTSimpleByteArray(const CNKTSimpleByteArray&) = delete;
  CNKTSimpleByteArray& operator=(const CNKTSimpleByteArray&) = delete;

  void Append(const void* bytes, int n);
  // Makes room for n bytes (widened as strings grow unless exact); returns the capacity.
  int Grow(int n, bool exact);

  BYTE* m_pData;
  int m_nCount;
  int m_nCapacity;
};
