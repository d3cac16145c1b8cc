#pragma once
// CNKTVariant: the library's typed value (integer, reals, arrays of reals, 4x4 matrix, text, boolean,
// colour, UUID, time stamp, byte buffer), each with a text form. A value read from XML text starts
// untyped and takes its type at the first typed access. Not safe for concurrent use: even the
// accessors may change it.
#include "nkt/fixed_alloc.h"
#include "nkt/uuid.h"
#include "nkt/values.h"
#include "nkt/wide_string.h"

#include <cstdint>

enum NKTVariantType : UINT {
  NKTVT_INT = 6,
  NKTVT_FLOAT = 16,
  NKTVT_DOUBLE = 17,
  NKTVT_3DA = 19,
  NKTVT_STRING = 20,
  NKTVT_BOOL = 21,
  NKTVT_MATRIX = 22,
  NKTVT_NULL = 23,
  NKTVT_2DA = 24,
  NKTVT_COLOR = 25,
  NKTVT_UUID = 26,
  NKTVT_TIME = 27,
  NKTVT_BUFFER = 28,
  NKTVT_4DA = 29,
};

class CNKTVariant : public CNKTFixAlloc {
 public:
  CNKTVariant();
  CNKTVariant(const CNKTVariant& other);
  CNKTVariant(int value);
  CNKTVariant(double value);
  CNKTVariant(float value);
  CNKTVariant(bool value);
  CNKTVariant(const CNKTString& value);
  CNKTVariant(const WCHAR* value);
  CNKTVariant(const char* value);
  CNKTVariant(const CNKTColor4& value);
  CNKTVariant(const CNKTUuid& value);
  CNKTVariant(const CNKTTimeStamp& value);
  CNKTVariant(const CNKTBuffer& value);
  CNKTVariant(const BYTE* bytes, int size);
  CNKTVariant(const double* values, int count);
  CNKTVariant(const float* values, int count);
  virtual ~CNKTVariant();

  // Raises CNKT_XMLException (6) for a source of unknown type.
  CNKTVariant& operator=(const CNKTVariant& other);

  // ---- Setters ----
  void SetInteger(int value);
  void SetFloat(float value);
  void SetDouble(double value);
  void SetString(const CNKTString& value);
  void SetBool(bool value);
  void SetDoubleArray(const double* values, int count);  // 2, 3, 4 or 16 values
  void SetDoubleArray(const float* values, int count);
  void SetColor(const CNKTColor4& value);
  void SetUuid(const CNKTUuid& value);
  void SetTime(const CNKTTimeStamp& value);
  void SetBuffer(const BYTE* bytes, int size);
  void SetBuffer(const CNKTBuffer& buffer);  // shares the buffer
  void SetNull();

  // ---- Queries ----
  UINT Type() const { return m_type; }
  bool IsNull() const { return m_type == NKTVT_NULL; }
  bool IsUntyped() const { return m_untyped; }
  void SetUntyped(bool untyped) { m_untyped = untyped; }
  CNKTString TypeDescription() const;
  bool IsEmpty();
  unsigned int Hash();

  // ---- Accessors (each gives an untyped value its type first) ----
  int AsInteger();
  bool AsBool();
  double AsDouble();
  float AsFloat();
  operator int() { return AsInteger(); }
  operator float() { return AsFloat(); }
  operator double() { return AsDouble(); }

  const double* Get2dArray();
  const double* Get3dArray();
  const double* Get4dArray();
  const double* GetMatrix();
  bool As2dArray(double* out);
  bool As3dArray(double* out);
  bool As4dArray(double* out);
  bool AsMatrix(double* out);
  bool As2dArray(float* out);
  bool As3dArray(float* out);
  bool As4dArray(float* out);
  bool AsMatrix(float* out);

  CNKTColor4 AsColor();
  CNKTUuid AsUuid();
  CNKTTimeStamp AsTime();
  CNKTBuffer AsBuffer();
  const CNKTString& AsString();
  operator const CNKTString&() { return AsString(); }

  void GuessType();
  void ConvertIfUntyped(UINT target);

  static const WCHAR* TypeName(UINT code);
  static UINT TypeFromName(const WCHAR* name);

 private:
  const double* array_of(int width);
  void release_buffer();
  void parse_numbers(int n);

  UINT m_type;
  CNKTString m_text;
  union {
    int i;
    float f;
    bool b;
    double d[16];
    BYTE uuid[16];
    int64_t time;
  } m_value;
  bool m_untyped;
  CNKTBuffer* m_buffer;
};

// Writes the values as "%.15g" joined by ",".
void NKTDoublesToText(const double* values, int count, CNKTString& out);
