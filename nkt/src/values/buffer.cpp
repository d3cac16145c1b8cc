// CNKTBuffer: a reference-counted byte block with copy on write and a "base64:" text form.
#include "nkt/base64.h"
#include "nkt/values.h"

#include <cstring>

// The body that copies of a CNKTBuffer share. The count starts at 1 for whoever creates it, and
// text holds the last result of AsString.
struct CNKTBufferData {
  BYTE* data = nullptr;
  int size = 0;
  int references = 1;
  CNKTString text;

  ~CNKTBufferData() { delete[] data; }
  // Does not carry the old bytes over to a new block, and the new ones are uninitialised. An equal
  // size changes nothing, and size 0 means null data.
  void resize(int n) {
    if (n < 0) n = 0;
    if (n == size) return;
    delete[] data;
    data = n ? new BYTE[size_t(n)] : nullptr;
    size = n;
  }
};

namespace {
const char16_t kPrefix[] = u"base64:";
constexpr int kPrefixLength = 7;
}  // namespace

CNKTBuffer::CNKTBuffer() : m_body(new CNKTBufferData) {}

CNKTBuffer::CNKTBuffer(const BYTE* bytes, int n) : m_body(new CNKTBufferData) {
  m_body->resize(n);
  if (bytes && m_body->size) std::memcpy(m_body->data, bytes, size_t(m_body->size));
}

CNKTBuffer::CNKTBuffer(int n) : m_body(new CNKTBufferData) { m_body->resize(n); }

CNKTBuffer::CNKTBuffer(const CNKTString& text) : m_body(read_text(text)) {}

CNKTBuffer::CNKTBuffer(const CNKTBuffer& other) : m_body(other.m_body) { ++m_body->references; }

CNKTBuffer::~CNKTBuffer() { release(); }

// Leaves m_body null, so a method that goes on using the buffer must set a new body at once.
void CNKTBuffer::release() {
  if (m_body && --m_body->references == 0) delete m_body;
  m_body = nullptr;
}

CNKTBuffer& CNKTBuffer::operator=(const CNKTBuffer& other) {
  if (this == &other || m_body == other.m_body) return *this;
  release();
  m_body = other.m_body;
  ++m_body->references;
  return *this;
}

CNKTBuffer& CNKTBuffer::operator=(const CNKTString& text) {
  // The text is read before the release because it may be the one stored in this buffer's own
  // body.
  CNKTBufferData* made = read_text(text);
  release();
  m_body = made;
  return *this;
}

// The caller owns the one reference of the result. Text without the prefix gives an empty body.
CNKTBufferData* CNKTBuffer::read_text(const CNKTString& text) {
  auto* body = new CNKTBufferData;
  const int len = text.GetLength();
  if (len > kPrefixLength && u16nicmp(text.Wide(), kPrefix, kPrefixLength) == 0) {
    const CNKTString encoded = text.Mid(kPrefixLength);
    // For "base64:TQ==" this reserves 4 bytes, of which 1 is used.
    body->resize(len - kPrefixLength);  // an upper bound of what the text decodes to
    CNKTBase64 base64;
    const int n = base64.Decode(body->data, encoded);
    // Keep the decoded bytes only, in a block of their size.
    CNKTBufferData* exact = new CNKTBufferData;
    exact->resize(n);
    if (n) std::memcpy(exact->data, body->data, size_t(n));
    delete body;
    body = exact;
  }
  return body;
}

void CNKTBuffer::SetData(const BYTE* bytes, int n) {
  if (n < 0) n = 0;
  // Other buffers still use this body, so the change goes into a new one. The bytes are copied
  // before the release, as they may lie in the old body.
  if (m_body->references > 1) {
    auto* made = new CNKTBufferData;
    made->resize(n);
    if (bytes && n) std::memcpy(made->data, bytes, size_t(n));
    release();
    m_body = made;
    return;
  }
  if (bytes && bytes >= m_body->data && bytes < m_body->data + m_body->size) {
    CNKTBuffer copy(bytes, n);  // our own bytes: resizing would free them first
    SetData(copy.GetData(), n);
    return;
  }
  m_body->resize(n);
  if (bytes && n) std::memcpy(m_body->data, bytes, size_t(n));
}

// Drops the old content and returns n uninitialised bytes that no other buffer shares, or null if
// n is not positive.
BYTE* CNKTBuffer::GetWritableData(int n) {
  auto* made = new CNKTBufferData;
  made->resize(n);
  release();
  m_body = made;
  return m_body->data;
}

const BYTE* CNKTBuffer::GetData() const { return m_body->data; }
int CNKTBuffer::GetSize() const { return m_body->size; }

int CNKTBuffer::Compare(const CNKTBuffer& other) const {
  // Size decides first, so a shorter block sorts before a longer one whatever the bytes are.
  if (m_body->size != other.m_body->size) return m_body->size - other.m_body->size;
  if (!m_body->data) return other.m_body->data ? -1 : 0;
  if (!other.m_body->data) return 1;
  return std::memcmp(m_body->data, other.m_body->data, size_t(m_body->size));
}

const CNKTString& CNKTBuffer::AsString() const {
  // The text is rebuilt on each call; the reference is valid only as long as the body lives.
  AsString(m_body->text);
  return m_body->text;
}

void CNKTBuffer::AsString(CNKTString& out) const {
  out = kPrefix;
  CNKTBase64 base64;
  // Appending keeps the prefix. An empty buffer gives just "base64:", which read_text turns back
  // into an empty body.
  base64.Encode(m_body->data, UINT(m_body->size), out, true);
}
