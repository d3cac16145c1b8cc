// CArchive: buffered values and objects over a CFile.
#include <afx.h>

#include <algorithm>
#include <cstring>

namespace {

// Object tags: what follows a WORD tag in the stream.
constexpr WORD kNullTag = 0;       // nothing
constexpr WORD kNewObjectTag = 1;  // schema (WORD), name length (WORD), ANSI name, the object's data
constexpr WORD kReferenceTag = 2;  // the 1-based number (DWORD) of an object met before

}  // namespace

// The buffer has at least 128 bytes whatever size is asked for, even 0 or less. With an empty
// buffer Write would never advance.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode), m_buffer(size_t(std::max(bufferSize, 128))) {}

CArchive::~CArchive() {
  if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      e->Delete();  // a destructor must not throw; Close() reports the failure
    }
  }
}

std::u16string CArchive::name() const { return m_pFile ? m_pFile->GetFilePath() : std::u16string(); }

// Data larger than the free space is split: with 128 bytes of buffer, 120 of them used, 20 bytes
// go in as 8, a flush, then 12.
void CArchive::Write(const void* buffer, UINT count) {
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, name().c_str());
  const BYTE* p = static_cast<const BYTE*>(buffer);
  while (count) {
    if (m_pos == m_buffer.size()) Flush();
    const size_t n = std::min<size_t>(count, m_buffer.size() - m_pos);
    std::memcpy(m_buffer.data() + m_pos, p, n);
    m_pos += n;
    p += n;
    count -= UINT(n);
  }
}

// A result below count means the file has ended. It is not an error here, so callers that need all
// the bytes compare the result themselves, as ReadObject does for the class name.
UINT CArchive::Read(void* buffer, UINT count) {
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, name().c_str());
  BYTE* p = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_pos == m_avail) {
      m_pos = 0;
      m_avail = m_pFile->Read(m_buffer.data(), UINT(m_buffer.size()));
      if (m_avail == 0) break;
    }
    const size_t n = std::min<size_t>(count - done, m_avail - m_pos);
    std::memcpy(p + done, m_buffer.data() + m_pos, n);
    m_pos += n;
    done += UINT(n);
  }
  return done;
}

void CArchive::Flush() {
  if (IsStoring() && m_pFile && m_pos) {
    const size_t n = m_pos;
    // The position is reset before the write, so that if the file throws, the destructor's Flush
    // does not write the same bytes again.
    m_pos = 0;
    m_pFile->Write(m_buffer.data(), UINT(n));
  }
}

// A failing Flush throws out of here with the file still attached. The CFile itself is not closed,
// only let go.
void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

// Drops whatever is still buffered; without a file the destructor has nothing to flush.
void CArchive::Abort() {
  m_pos = m_avail = 0;
  m_pFile = nullptr;
}

// Writes an object in full the first time and as a number afterwards, so shared objects stay
// shared after loading.
void CArchive::WriteObject(const CObject* obj) {
  if (!obj) {
    *this << kNullTag;
    return;
  }
  auto it = m_stored.find(obj);
  if (it != m_stored.end()) {
    *this << kReferenceTag << it->second;
    return;
  }
  const CRuntimeClass* cls = obj->GetRuntimeClass();
  if (cls->m_wSchema == 0xFFFF) AfxThrowArchiveException(CArchiveException::badClass, name().c_str());
  const WORD nameLength = WORD(std::strlen(cls->m_lpszClassName));
  *this << kNewObjectTag << WORD(cls->m_wSchema) << nameLength;
  Write(cls->m_lpszClassName, nameLength);
  // The number is given before Serialize runs, so an object that leads back to itself is written
  // as a reference instead of recursing without end. ReadObject numbers in the same order.
  m_stored[obj] = DWORD(m_stored.size() + 1);
  const_cast<CObject*>(obj)->Serialize(*this);
}

// Several calls can return the same pointer when the stream holds references, so the caller must
// not delete each result separately.
CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  WORD tag;
  *this >> tag;
  if (tag == kNullTag) return nullptr;
  if (tag == kReferenceTag) {
    DWORD index;
    *this >> index;
    // Numbers start at 1, so number 1 is m_loaded[0] and 0 is invalid.
    if (index == 0 || index > m_loaded.size()) AfxThrowArchiveException(CArchiveException::badIndex, name().c_str());
    CObject* obj = m_loaded[index - 1];
    if (expected && !obj->IsKindOf(expected)) AfxThrowArchiveException(CArchiveException::badClass, name().c_str());
    return obj;
  }
  if (tag != kNewObjectTag) AfxThrowArchiveException(CArchiveException::badIndex, name().c_str());
  WORD schema, nameLength;
  *this >> schema >> nameLength;
  std::string className(nameLength, '\0');
  if (Read(className.data(), nameLength) != nameLength)
    AfxThrowArchiveException(CArchiveException::endOfFile, name().c_str());
  CRuntimeClass* cls = CRuntimeClass::FromName(className.c_str());
  if (!cls || (expected && !cls->IsDerivedFrom(expected)))
    AfxThrowArchiveException(CArchiveException::badClass, name().c_str());
  if (cls->m_wSchema != schema) AfxThrowArchiveException(CArchiveException::badSchema, name().c_str());
  CObject* obj = cls->CreateObject();
  if (!obj) AfxThrowArchiveException(CArchiveException::badClass, name().c_str());
  // Registered before its data is read, so that references to it from within that data resolve.
  m_loaded.push_back(obj);
  try {
    obj->Serialize(*this);
  } catch (...) {
    m_loaded.pop_back();
    delete obj;
    throw;
  }
  return obj;
}

CArchive& operator<<(CArchive& ar, const CObject* obj) {
  ar.WriteObject(obj);
  return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& obj) {
  obj = ar.ReadObject(nullptr);
  return ar;
}
