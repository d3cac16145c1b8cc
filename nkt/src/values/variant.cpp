// CNKTVariant: setters, typed accessors with their conversions, text forms and type guessing.
#include "nkt/exceptions.h"
#include "nkt/variant.h"

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TypeRow {
  UINT code;
  const WCHAR* name;
  const WCHAR* description;
};

// A type needs a row here to be copied at all: operator= throws for a code that row_of does not
// find, while the name functions fall back to "null".
const TypeRow kTypes[] = {
    {NKTVT_INT, u"int", u"integer"},          {NKTVT_FLOAT, u"float", u"float"},
    {NKTVT_DOUBLE, u"double", u"double"},     {NKTVT_3DA, u"3da", u"3-double-array"},
    {NKTVT_STRING, u"string", u"string"},     {NKTVT_BOOL, u"bool", u"bool"},
    {NKTVT_MATRIX, u"matrix", u"matrix-4x4"}, {NKTVT_NULL, u"null", u"null"},
    {NKTVT_2DA, u"2da", u"2-double-array"},   {NKTVT_COLOR, u"color", u"color"},
    {NKTVT_UUID, u"uuid", u"uuid"},           {NKTVT_TIME, u"time", u"time"},
    {NKTVT_BUFFER, u"buffer", u"buffer"},     {NKTVT_4DA, u"4da", u"4-double-array"},
};

const TypeRow* row_of(UINT code) {
  for (const TypeRow& r : kTypes)
    if (r.code == code) return &r;
  return nullptr;
}

// What the pointer accessors hand out when a value cannot be read as the array asked for.
const double kZeros[16] = {};

// AsString returns a reference, so the empty text of a null value needs an object that outlives
// the call.
const CNKTString& shared_empty_string() {
  static const CNKTString empty;
  return empty;
}

bool is_true_text(const CNKTString& s) { return s.CompareNoCase(u"true") == 0 || s.CompareNoCase(u"t") == 0; }

// The integer of a real, truncated toward zero; reals outside the integer range are held at its ends.
int truncate_to_int(double v) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined. In
  // range, -2.9 gives -2; 3e9 is held at INT_MAX.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return int(v);
}

int leading_integer(const CNKTString& s) { return int(u16tol(s.Wide(), nullptr, 10)); }

// Reading stops at the first character that does not fit: "1.5abc" gives 1.5, and text without a
// leading number gives 0.
double leading_real(const CNKTString& s) { return std::strtod(s.Ansi(), nullptr); }

// The number of doubles a type keeps in m_value.d, or 0 for types that are no arrays. Copying and
// AsString both take their length from here.
int array_width(UINT type) {
  switch (type) {
    case NKTVT_2DA: return 2;
    case NKTVT_3DA: return 3;
    case NKTVT_4DA:
    case NKTVT_COLOR: return 4;
    case NKTVT_MATRIX: return 16;
    default: return 0;
  }
}

}  // namespace

void NKTDoublesToText(const double* values, int count, CNKTString& out) {
  out.Empty();
  for (int i = 0; i < count; ++i) {
    if (i) out += u',';
    // Fifteen significant digits show 0.1 as 0.1 rather than its binary tail, but a double that
    // needs 17 digits does not read back exactly.
    out += NKTFormatPlain(u"%.15g", values[i]);
  }
}

// ---- Construction ---------------------------------------------------------------------------------------

CNKTVariant::CNKTVariant() : m_type(NKTVT_STRING), m_value{}, m_untyped(false), m_buffer(nullptr) {}
// Like the constructors below, this runs the default one first. The setters and operator= delete
// or reuse m_buffer, so it must already be null when they run.
CNKTVariant::CNKTVariant(const CNKTVariant& other) : CNKTVariant() { *this = other; }
CNKTVariant::CNKTVariant(int value) : CNKTVariant() { SetInteger(value); }
CNKTVariant::CNKTVariant(double value) : CNKTVariant() { SetDouble(value); }
CNKTVariant::CNKTVariant(float value) : CNKTVariant() { SetFloat(value); }
CNKTVariant::CNKTVariant(bool value) : CNKTVariant() { SetBool(value); }
CNKTVariant::CNKTVariant(const CNKTString& value) : CNKTVariant() { SetString(value); }
CNKTVariant::CNKTVariant(const WCHAR* value) : CNKTVariant() { SetString(CNKTString(value)); }
CNKTVariant::CNKTVariant(const char* value) : CNKTVariant() { SetString(CNKTString(value)); }
CNKTVariant::CNKTVariant(const CNKTColor4& value) : CNKTVariant() { SetColor(value); }
CNKTVariant::CNKTVariant(const CNKTUuid& value) : CNKTVariant() { SetUuid(value); }
CNKTVariant::CNKTVariant(const CNKTTimeStamp& value) : CNKTVariant() { SetTime(value); }
CNKTVariant::CNKTVariant(const CNKTBuffer& value) : CNKTVariant() { SetBuffer(value); }
CNKTVariant::CNKTVariant(const BYTE* bytes, int size) : CNKTVariant() { SetBuffer(bytes, size); }
CNKTVariant::CNKTVariant(const double* values, int count) : CNKTVariant() { SetDoubleArray(values, count); }
CNKTVariant::CNKTVariant(const float* values, int count) : CNKTVariant() { SetDoubleArray(values, count); }

CNKTVariant::~CNKTVariant() { release_buffer(); }

// Clears the pointer as well, so repeated calls do no harm. The type is left alone; setting it is
// up to the caller.
void CNKTVariant::release_buffer() {
  delete m_buffer;
  m_buffer = nullptr;
}

// Copies only the member that the source's type uses. For types other than string, m_text keeps
// its old content, which AsString overwrites before returning it. An untyped source gives an
// untyped copy: both still hold the text and can later be typed separately.
CNKTVariant& CNKTVariant::operator=(const CNKTVariant& other) {
  if (this == &other) return *this;
  // Checked before anything is changed, so a refused assignment leaves this value as it was.
  if (!row_of(other.m_type)) throw CNKT_XMLException(6, u"Source has unknown type");
  auto& source = const_cast<CNKTVariant&>(other);  // its accessors may give it its type
  const bool untyped = source.m_untyped;
  const UINT type = source.m_type;
  m_type = type;
  m_untyped = untyped;
  // A buffer already held is kept when the new type is a buffer too, and is then assigned to below
  // instead of being allocated again.
  if (type != NKTVT_BUFFER) release_buffer();
  // The accessors of an untyped source would convert it; read it as it stands.
  source.m_untyped = false;
  switch (type) {
    // With the untyped mark off and the type known, this accessor simply returns the stored
    // member; no conversion takes place.
    case NKTVT_INT: m_value.i = source.AsInteger(); break;
    case NKTVT_FLOAT: m_value.f = source.AsFloat(); break;
    case NKTVT_DOUBLE: m_value.d[0] = source.AsDouble(); break;
    case NKTVT_BOOL: m_value.b = source.AsBool(); break;
    case NKTVT_2DA:
    case NKTVT_3DA:
    case NKTVT_4DA:
    case NKTVT_COLOR:
    case NKTVT_MATRIX:
      std::memcpy(m_value.d, source.m_value.d, sizeof(double) * size_t(array_width(type)));
      break;
    case NKTVT_STRING: m_text = source.AsString(); break;
    case NKTVT_UUID: std::memcpy(m_value.uuid, source.m_value.uuid, 16); break;
    case NKTVT_TIME: m_value.time = source.m_value.time; break;
    case NKTVT_BUFFER:
      if (source.m_buffer) {
        if (m_buffer) *m_buffer = *source.m_buffer;
        else m_buffer = new CNKTBuffer(*source.m_buffer);
      } else {
        // A buffer value may have no buffer object behind it. The copy then gets an empty one, not
        // the content it held before.
        release_buffer();
        m_buffer = new CNKTBuffer;
      }
      break;
    default: break;  // null copies nothing
  }
  // The mark was lowered only for the reading above, and AsString lowers it too. Restoring it
  // leaves the source as the caller's const reference promises.
  source.m_untyped = untyped;
  return *this;
}

// ---- Setters -----------------------------------------------------------------------------------------------

void CNKTVariant::SetInteger(int value) {
  // An explicitly set value has its type, so the setters take the untyped mark away. Otherwise the
  // next typed accessor could convert a string that was meant to stay one.
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_INT;
  m_value.i = value;
}

void CNKTVariant::SetFloat(float value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_FLOAT;
  m_value.f = value;
}

void CNKTVariant::SetDouble(double value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_DOUBLE;
  m_value.d[0] = value;
}

void CNKTVariant::SetString(const CNKTString& value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_STRING;
  m_text = value;
}

void CNKTVariant::SetBool(bool value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_BOOL;
  m_value.b = value;
}

void CNKTVariant::SetDoubleArray(const double* values, int count) {
  m_untyped = false;
  release_buffer();
  switch (count) {
    case 2: m_type = NKTVT_2DA; break;
    case 3: m_type = NKTVT_3DA; break;
    case 4: m_type = NKTVT_4DA; break;
    case 16: m_type = NKTVT_MATRIX; break;
    default: return;  // callers pass only these counts
  }
  // The source may be m_value.d itself: ConvertIfUntyped passes on the pointer that array_of
  // returned. Hence memmove, which allows overlap, and not memcpy.
  std::memmove(m_value.d, values, sizeof(double) * size_t(count));
}

void CNKTVariant::SetDoubleArray(const float* values, int count) {
  double d[16];
  // Widens at most the 16 values the local array holds. The double version then judges the count
  // itself and ignores one it does not know.
  for (int i = 0; i < count && i < 16; ++i) d[i] = values[i];
  SetDoubleArray(d, count);
}

void CNKTVariant::SetColor(const CNKTColor4& value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_COLOR;
  // Stored as four plain doubles, the same layout as a 4-double array, which lets array_of read a
  // colour as an array of 2, 3 or 4.
  std::memcpy(m_value.d, value.Components(), 4 * sizeof(double));
}

void CNKTVariant::SetUuid(const CNKTUuid& value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_UUID;
  std::memcpy(m_value.uuid, value.Bytes(), 16);
}

void CNKTVariant::SetTime(const CNKTTimeStamp& value) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_TIME;
  m_value.time = value.GetTime();
}

void CNKTVariant::SetBuffer(const BYTE* bytes, int size) {
  m_untyped = false;
  release_buffer();
  m_type = NKTVT_BUFFER;
  m_buffer = new CNKTBuffer(bytes, size);
}

void CNKTVariant::SetBuffer(const CNKTBuffer& buffer) {
  m_untyped = false;
  m_type = NKTVT_BUFFER;
  // Unlike the other setters this one does not release first. The existing object is reused, and
  // an argument that is this very buffer is not freed before it is copied.
  if (m_buffer) *m_buffer = buffer;
  else m_buffer = new CNKTBuffer(buffer);
}

// Only the type changes. A buffer held before stays allocated until a later setter or assignment
// reuses or releases it, or the destructor runs.
void CNKTVariant::SetNull() { m_type = NKTVT_NULL; }

// ---- Queries -----------------------------------------------------------------------------------------------

CNKTString CNKTVariant::TypeDescription() const {
  const TypeRow* r = row_of(m_type);
  return CNKTString(r ? r->description : u"null");
}

// Judged by the text form: null is empty, but a bool is not, since false reads "false". Like every
// call of AsString, this ends the untyped state.
bool CNKTVariant::IsEmpty() { return AsString().IsEmpty(); }

// Hashes the text form, so the bool true and the string "true" have the same hash.
unsigned int CNKTVariant::Hash() { return AsString().Hash(); }

const WCHAR* CNKTVariant::TypeName(UINT code) {
  const TypeRow* r = row_of(code);
  return r ? r->name : u"null";
}

// Ignores case. A null or unknown name gives the null type, so the result alone does not tell
// "null" from a misspelt name.
UINT CNKTVariant::TypeFromName(const WCHAR* name) {
  if (name)
    for (const TypeRow& r : kTypes)
      if (u16icmp(r.name, name) == 0) return r.code;
  return NKTVT_NULL;
}

// ---- Conversion of untyped text ------------------------------------------------------------------------------

void CNKTVariant::ConvertIfUntyped(UINT target) {
  // An untyped value is text whose type the first typed accessor decides. For "12", AsInteger
  // calls this with NKTVT_INT, the text is read as 12 and SetInteger stores it, so from then on
  // the value is an int.
  if (!m_untyped) return;
  // Must come before the switch: the accessors called there start with ConvertIfUntyped themselves
  // and would otherwise recurse without end.
  m_untyped = false;
  if (m_type != NKTVT_STRING) return;
  // Text that is no array of the width asked for keeps being the untyped text it was: the typed
  // accessor fails rather than make zeros of it, and a fitting accessor can still type it later.
  const auto to_array = [this](int width) {
    // array_of has parsed the text into m_value.d, and SetDoubleArray then copies that area onto
    // itself and sets the type.
    if (const double* values = array_of(width)) SetDoubleArray(values, width);
    else m_untyped = true;
  };
  switch (target) {
    case NKTVT_INT: SetInteger(AsInteger()); break;
    case NKTVT_FLOAT: SetFloat(AsFloat()); break;
    case NKTVT_DOUBLE: SetDouble(AsDouble()); break;
    case NKTVT_3DA: to_array(3); break;
    case NKTVT_2DA: to_array(2); break;
    case NKTVT_4DA: to_array(4); break;
    case NKTVT_MATRIX: to_array(16); break;
    case NKTVT_BOOL: SetBool(AsBool()); break;
    case NKTVT_COLOR: SetColor(AsColor()); break;
    case NKTVT_UUID: SetUuid(AsUuid()); break;
    case NKTVT_TIME: SetTime(AsTime()); break;
    case NKTVT_BUFFER: SetBuffer(AsBuffer()); break;
    default: break;  // string and null: the value stays text
  }
}

// Marks the text untyped and calls the accessor of the first test that fits; the accessor does the
// typing and its result is dropped. The order of the tests decides for a text that passes more
// than one. If none fits, the value stays untyped text.
void CNKTVariant::GuessType() {
  if (m_type != NKTVT_STRING) return;
  m_untyped = true;
  // "false" needs no case of its own in AsBool: it is no true text and has no leading integer, so
  // it comes out as false.
  if (m_text.CompareNoCase(u"true") == 0 || m_text.CompareNoCase(u"false") == 0) AsBool();
  else if (m_text.StartsWithNoCase(CNKTString(u"base64:"))) AsBuffer();
  else if (CNKTTimeStamp::IsValidText(m_text)) AsTime();
  else if (m_text.IsInteger()) AsInteger();
  else if (m_text.IsMatrix()) GetMatrix();
  else if (m_text.Is4dArray()) Get4dArray();
  else if (m_text.Is3dArray()) Get3dArray();
  else if (m_text.Is2dArray()) Get2dArray();
  else if (m_text.IsNumber()) AsDouble();
  else if (!CNKTUuid(m_text).IsNil()) AsUuid();
}

// ---- Scalar accessors ----------------------------------------------------------------------------------------

int CNKTVariant::AsInteger() {
  ConvertIfUntyped(NKTVT_INT);
  switch (m_type) {
    case NKTVT_INT: return m_value.i;
    case NKTVT_FLOAT: return truncate_to_int(m_value.f);
    case NKTVT_DOUBLE: return truncate_to_int(m_value.d[0]);
    // The words "true" and "t" count as 1 in either case; other text gives its leading integer.
    case NKTVT_STRING: return is_true_text(m_text) ? 1 : leading_integer(m_text);
    case NKTVT_BOOL: return m_value.b ? 1 : 0;
    default: return 0;
  }
}

bool CNKTVariant::AsBool() {
  ConvertIfUntyped(NKTVT_BOOL);
  switch (m_type) {
    case NKTVT_INT: return m_value.i != 0;
    // Only the leading integer counts, so "2" is true while "0.5" is false.
    case NKTVT_STRING: return is_true_text(m_text) || leading_integer(m_text) != 0;
    case NKTVT_BOOL: return m_value.b;
    default: return false;  // reals included, whatever their value
  }
}

double CNKTVariant::AsDouble() {
  ConvertIfUntyped(NKTVT_DOUBLE);
  switch (m_type) {
    case NKTVT_INT: return m_value.i;
    case NKTVT_FLOAT: return m_value.f;
    case NKTVT_DOUBLE: return m_value.d[0];
    // "true" gets no special treatment here, unlike in AsInteger: it has no leading number and
    // gives 0.
    case NKTVT_STRING: return leading_real(m_text);
    case NKTVT_BOOL: return m_value.b ? 1.0 : 0.0;
    default: return 0;
  }
}

float CNKTVariant::AsFloat() {
  ConvertIfUntyped(NKTVT_FLOAT);
  switch (m_type) {
    case NKTVT_INT: return float(m_value.i);
    case NKTVT_FLOAT: return m_value.f;
    case NKTVT_DOUBLE: return float(m_value.d[0]);
    // Read as a double first and then narrowed, in the same way as a stored double.
    case NKTVT_STRING: return float(leading_real(m_text));
    case NKTVT_BOOL: return m_value.b ? 1.0f : 0.0f;
    default: return 0;
  }
}

// ---- Arrays --------------------------------------------------------------------------------------------------

// Reads the first n numbers of the text into the value area: each is the leading real of what is
// left, then reading goes on after the next comma; what the text lacks comes out as 0.
void CNKTVariant::parse_numbers(int n) {
  // Works on a copy, so m_text stays as it is. The zeros added stand in for missing numbers: "1,2"
  // read for four gives 1, 2, 0, 0.
  std::string text = std::string(m_text.Ansi()) + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
  const char* p = text.c_str();
  for (int i = 0; i < n; ++i) {
    // An empty place reads as 0, because strtod finds no number before the comma: "1,,3" gives 1,
    // 0, 3.
    m_value.d[i] = std::strtod(p, nullptr);
    const char* comma = std::strchr(p, ',');
    p = comma ? comma + 1 : p + std::strlen(p);
  }
}

// The stored doubles as an array of the given width, or null when the value cannot be read so.
const double* CNKTVariant::array_of(int width) {
  switch (width) {
    case 2:
      if (m_type == NKTVT_2DA || m_type == NKTVT_3DA || m_type == NKTVT_4DA || m_type == NKTVT_COLOR) return m_value.d;
      if (m_type == NKTVT_STRING && m_text.Is2dArray()) break;
      return nullptr;
    case 3:
      if (m_type == NKTVT_3DA || m_type == NKTVT_4DA || m_type == NKTVT_COLOR) return m_value.d;
      if (m_type == NKTVT_2DA) {
        // The type stays NKTVT_2DA. Writing beyond its two values does no harm, since copying and
        // AsString take only array_width doubles.
        m_value.d[2] = 0;
        return m_value.d;
      }
      if (m_type == NKTVT_STRING && m_text.Is3dArray()) break;
      return nullptr;
    case 4:
      if (m_type == NKTVT_4DA || m_type == NKTVT_COLOR) return m_value.d;
      if (m_type == NKTVT_3DA) {
        m_value.d[3] = 0;
        return m_value.d;
      }
      if (m_type == NKTVT_2DA) {
        m_value.d[2] = m_value.d[3] = 0;
        return m_value.d;
      }
      if (m_type == NKTVT_STRING && m_text.Is4dArray()) break;
      return nullptr;
    default:
      if (m_type == NKTVT_MATRIX) return m_value.d;
      if (m_type == NKTVT_STRING && m_text.IsMatrix()) break;
      return nullptr;
  }
  parse_numbers(width);  // a string keeps its type; the parsed values sit in the value area
  return m_value.d;
}

// The pointer leads into this variant, so a later setter, or an accessor that parses text, changes
// what it shows. On failure it leads to shared zeros, which look like a real 0,0; As2dArray
// reports failure instead.
const double* CNKTVariant::Get2dArray() {
  ConvertIfUntyped(NKTVT_2DA);
  const double* p = array_of(2);
  return p ? p : kZeros;
}
const double* CNKTVariant::Get3dArray() {
  ConvertIfUntyped(NKTVT_3DA);
  const double* p = array_of(3);
  return p ? p : kZeros;
}
const double* CNKTVariant::Get4dArray() {
  ConvertIfUntyped(NKTVT_4DA);
  const double* p = array_of(4);
  return p ? p : kZeros;
}
// On failure the caller gets all 16 zeros, not an identity matrix.
const double* CNKTVariant::GetMatrix() {
  ConvertIfUntyped(NKTVT_MATRIX);
  const double* p = array_of(16);
  return p ? p : kZeros;
}

namespace {
template <class T>
bool copy_array(const double* p, int n, T* out) {
  // On failure out is not touched, so the caller's earlier values remain.
  if (!p) return false;
  for (int i = 0; i < n; ++i) out[i] = T(p[i]);
  return true;
}
}  // namespace

// Conversion comes first and may leave the value as text. array_of then returns null, and the
// caller gets false.
bool CNKTVariant::As2dArray(double* out) { ConvertIfUntyped(NKTVT_2DA); return copy_array(array_of(2), 2, out); }
bool CNKTVariant::As3dArray(double* out) { ConvertIfUntyped(NKTVT_3DA); return copy_array(array_of(3), 3, out); }
bool CNKTVariant::As4dArray(double* out) { ConvertIfUntyped(NKTVT_4DA); return copy_array(array_of(4), 4, out); }
bool CNKTVariant::AsMatrix(double* out) { ConvertIfUntyped(NKTVT_MATRIX); return copy_array(array_of(16), 16, out); }
bool CNKTVariant::As2dArray(float* out) { ConvertIfUntyped(NKTVT_2DA); return copy_array(array_of(2), 2, out); }
bool CNKTVariant::As3dArray(float* out) { ConvertIfUntyped(NKTVT_3DA); return copy_array(array_of(3), 3, out); }
bool CNKTVariant::As4dArray(float* out) { ConvertIfUntyped(NKTVT_4DA); return copy_array(array_of(4), 4, out); }
bool CNKTVariant::AsMatrix(float* out) { ConvertIfUntyped(NKTVT_MATRIX); return copy_array(array_of(16), 16, out); }

// ---- Other accessors ------------------------------------------------------------------------------------------

CNKTColor4 CNKTVariant::AsColor() {
  ConvertIfUntyped(NKTVT_COLOR);
  if (m_type == NKTVT_COLOR) return CNKTColor4(m_value.d[0], m_value.d[1], m_value.d[2], m_value.d[3]);
  if (m_type == NKTVT_STRING) {
    // No test of the text's form, unlike the array accessors: missing components become 0, so
    // "1,0" gives the components 1, 0, 0, 0.
    parse_numbers(4);
    return CNKTColor4(m_value.d[0], m_value.d[1], m_value.d[2], m_value.d[3]);
  }
  return CNKTColor4();
}

CNKTUuid CNKTVariant::AsUuid() {
  ConvertIfUntyped(NKTVT_UUID);
  // Starts as nil, which is therefore the answer for types that are neither UUID nor text. Text
  // that does not parse gives nil as well.
  CNKTUuid u;
  if (m_type == NKTVT_UUID) std::memcpy(&u, m_value.uuid, 16);
  else if (m_type == NKTVT_STRING) u.SetFromText(m_text);
  return u;
}

CNKTTimeStamp CNKTVariant::AsTime() {
  ConvertIfUntyped(NKTVT_TIME);
  if (m_type == NKTVT_TIME) return CNKTTimeStamp(m_value.time);
  // Text that is not of the form IsValidText accepts gives time 0.
  if (m_type == NKTVT_STRING) return CNKTTimeStamp(m_text);
  return CNKTTimeStamp();
}

CNKTBuffer CNKTVariant::AsBuffer() {
  ConvertIfUntyped(NKTVT_BUFFER);
  // Returns a copy, so changes to it do not reach this value. A buffer type without a buffer
  // object falls through to the empty one.
  if (m_type == NKTVT_BUFFER && m_buffer) return *m_buffer;
  if (m_type == NKTVT_STRING) return CNKTBuffer(m_text);
  return CNKTBuffer();
}

// For types other than string and null, m_text serves as a scratch area that is written anew on
// each call. The reference returned shows this variant's own text, so it changes with later
// setters and calls.
const CNKTString& CNKTVariant::AsString() {
  // Reading an untyped value as text settles it as a string: after this, AsInteger on "12" still
  // returns 12 but no longer changes the type.
  m_untyped = false;
  switch (m_type) {
    case NKTVT_INT: m_text = m_value.i; break;
    case NKTVT_FLOAT: m_text = m_value.f; break;
    case NKTVT_DOUBLE: m_text = m_value.d[0]; break;
    case NKTVT_2DA:
    case NKTVT_3DA:
    case NKTVT_4DA:
    case NKTVT_COLOR:
    case NKTVT_MATRIX: NKTDoublesToText(m_value.d, array_width(m_type), m_text); break;
    case NKTVT_STRING: break;
    case NKTVT_BOOL: m_text = m_value.b ? u"true" : u"false"; break;
    case NKTVT_UUID: {
      CNKTUuid u;
      std::memcpy(&u, m_value.uuid, 16);
      m_text = u.ToString();
      break;
    }
    case NKTVT_TIME: m_text = CNKTTimeStamp(m_value.time).AsString(); break;
    case NKTVT_BUFFER:
      if (m_buffer) m_buffer->AsString(m_text);
      else m_text = u"base64:";
      break;
    default: return shared_empty_string();
  }
  return m_text;
}
