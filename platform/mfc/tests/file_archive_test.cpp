/*
 * Checks run-time class information, file access and object archiving against real files in the
 * test sandbox. The small CObject classes differ in the macro that declares them, which decides
 * whether they can be created through their class, found by name or stored. The archive tests
 * write in an inner scope and read after it, so the writing archive and file are finished before
 * the same path is opened again. Expected exceptions go through cause_of, which reduces each to
 * its cause number.
 */
#include <afx.h>

#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string path_of(const char* name) { return utf8_to_utf16(std::string(ov_test_sandbox()) + "/" + name); }

class Shape : public CObject {
  DECLARE_SERIAL(Shape)
 public:
  Shape() = default;
  void Serialize(CArchive& ar) override {
    // The archive stores bare values without names, so loading has to extract them in the order
    // they were inserted.
    if (ar.IsStoring()) ar << sides << scale;
    else ar >> sides >> scale;
  }
  LONG sides = 0;
  double scale = 0;
};
IMPLEMENT_SERIAL(Shape, CObject, 2)

class Group : public CObject {
  DECLARE_SERIAL(Group)
 public:
  ~Group() override {
    delete first;
    // Both members may point at one Shape, as in the round-trip test; the comparison keeps it from
    // being deleted twice.
    if (second != first) delete second;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << first << second;
    } else {
      // Extraction overwrites both pointers without deleting what they held, so load only into a
      // Group that is still empty. The loaded shapes then belong to it.
      ar >> first >> second;
    }
  }
  Shape* first = nullptr;
  Shape* second = nullptr;
};
IMPLEMENT_SERIAL(Group, CObject, 1)

class Plain : public CObject {
  DECLARE_DYNAMIC(Plain)
};
IMPLEMENT_DYNAMIC(Plain, CObject)

class Made : public Plain {
  DECLARE_DYNCREATE(Made)
};
IMPLEMENT_DYNCREATE(Made, Plain)

template <class E, class F>
int cause_of(F&& f) {
  // Only exceptions of type E are caught; another type passes through and fails the calling test.
  try {
    f();
  } catch (E* e) {
    // Copied out first, since the exception object may be gone after Delete.
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  // Nothing was thrown; -1 matches none of the causes the tests expect.
  return -1;
}

}  // namespace

TEST(RuntimeClass, KindsAndCreation) {
  Made made;
  EXPECT_TRUE(made.IsKindOf(RUNTIME_CLASS(Plain)));
  EXPECT_TRUE(made.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(made.IsKindOf(RUNTIME_CLASS(Shape)));
  EXPECT_STREQ(made.GetRuntimeClass()->m_lpszClassName, "Made");
  // Plain is declared with DECLARE_DYNAMIC alone, which gives type checks but no way to create an
  // instance.
  EXPECT_EQ(RUNTIME_CLASS(Plain)->CreateObject(), nullptr);
  CObject* created = RUNTIME_CLASS(Made)->CreateObject();
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(Made)));
  delete created;
  EXPECT_FALSE(made.IsSerializable());
  EXPECT_TRUE(Shape().IsSerializable());
  EXPECT_EQ(CRuntimeClass::FromName("Shape"), RUNTIME_CLASS(Shape));
  EXPECT_EQ(CRuntimeClass::FromName("Made"), nullptr);
}

TEST(File, ReadWriteSeekAndLength) {
  const std::u16string p = path_of("data.bin");
  CFile f;
  ASSERT_TRUE(f.Open(p.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  // Five back from the end of 11 bytes is offset 6, the "w"; the 16-byte read below then gets only
  // 5.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // short only at the end
  EXPECT_STREQ(buf, "world");
  f.SetLength(5);
  // The read had left the position at 11; cutting the file to 5 bytes brings it to the new end.
  EXPECT_EQ(f.GetPosition(), 5u);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.GetFileName(), u"data.bin");
  f.Close();
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);

  CFile again(p.c_str(), CFile::modeRead);
  EXPECT_EQ(again.Read(buf, sizeof buf), 5u);
  EXPECT_EQ(cause_of<CFileException>([&] { again.Write("x", 1); }), CFileException::accessDenied);
}

TEST(File, FailuresNameTheirCause) {
  const std::u16string missing = path_of("missing.bin");
  CFileException error;
  CFile f;
  // Given an exception object, Open fills it and returns FALSE; the constructor further down has
  // no result to return and throws instead.
  EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(error.m_strFileName, missing);
  WCHAR text[300];
  ASSERT_TRUE(error.GetErrorMessage(text, 300));
  EXPECT_NE(std::u16string(text).find(u"missing.bin was not found"), std::u16string::npos);

  EXPECT_EQ(cause_of<CFileException>([&] { CFile g(missing.c_str(), CFile::modeRead); }), CFileException::fileNotFound);
  EXPECT_EQ(CFileException::OsErrorToException(ERROR_SHARING_VIOLATION), CFileException::sharingViolation);
  EXPECT_EQ(CFileException::OsErrorToException(ERROR_PATH_NOT_FOUND), CFileException::badPath);
}

TEST(Archive, ValuesAndObjectsRoundTripWithSharedReferences) {
  const std::u16string p = path_of("objects.bin");
  {
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store, 128);  // small buffer: values cross its end
    Group g;
    g.first = new Shape;
    g.first->sides = 5;
    g.first->scale = 0.25;
    g.second = g.first;
    // These 100 values take 400 bytes, so the 128-byte buffer has to be emptied several times.
    for (int i = 0; i < 100; ++i) ar << DWORD(i);
    ar << &g << static_cast<const CObject*>(nullptr) << true << LONGLONG(-7);
    ar.Close();
  }
  CFile f(p.c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  for (DWORD i = 0; i < 100; ++i) {
    DWORD v;
    ar >> v;
    ASSERT_EQ(v, i);
  }
  Group* g = nullptr;
  ar >> g;
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->first, nullptr);
  EXPECT_EQ(g->first, g->second);  // written once, read as one object
  EXPECT_EQ(g->first->sides, 5);
  EXPECT_EQ(g->first->scale, 0.25);
  delete g;
  // Starts as a non-null value, so the check below proves that loading really stored a null.
  CObject* none = reinterpret_cast<CObject*>(1);
  ar >> none;
  EXPECT_EQ(none, nullptr);
  bool flag = false;
  LONGLONG big = 0;
  ar >> flag >> big;
  EXPECT_TRUE(flag);
  EXPECT_EQ(big, -7);
  BYTE past;
  // Everything written has been consumed by now, so even a single byte is past the end.
  EXPECT_EQ(cause_of<CArchiveException>([&] { ar >> past; }), CArchiveException::endOfFile);
}

TEST(Archive, RefusesObjectsOfAnotherClass) {
  const std::u16string p = path_of("shape.bin");
  {
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    Shape s;
    ar << &s;
  }
  CFile f(p.c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  EXPECT_EQ(cause_of<CArchiveException>([&] {
              Group* g = nullptr;
              ar >> g;
            }),
            CArchiveException::badClass);
  Plain plain;
  CFile out(path_of("plain.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
  CArchive store(&out, CArchive::store);
  // Plain has no serial declaration, so the refusal comes while storing.
  EXPECT_EQ(cause_of<CArchiveException>([&] { store << &plain; }), CArchiveException::badClass);
}
