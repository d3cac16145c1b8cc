// The OLE clipboard: a data object set on it is rendered onto the window clipboard, asked itself
// while its mark is there, let go when another program empties the clipboard, and flushed.
#include "win32/com_object.h"
#include "win32/ole2.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <future>
#include <thread>
#include <vector>

namespace {

// Both formats are registered during static initialization, before a test runs, so the tests share
// the same numbers.
const UINT kBytes = RegisterClipboardFormatW(u"Test Bytes");
const UINT kEffect = RegisterClipboardFormatW(u"Test Effect");

// The block is movable, so it has to be locked to get a pointer and unlocked again before it is
// handed on. The caller owns the result until a clipboard or a medium takes it over.
HGLOBAL global_of(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Copies the whole block as GlobalSize reports it, so the exact comparisons in the tests need that
// size to equal the one asked of GlobalAlloc. The block stays with its owner.
std::vector<BYTE> bytes_of(HGLOBAL h) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(h));
  std::vector<BYTE> bytes(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return bytes;
}

// A data object holding blocks by format, counting its references; SetData replaces a block.
class Blocks final : public ovw::ComObject<IDataObject, IEnumFORMATETC> {
 public:
  // Kept in order of format number; the enumeration position counts along this order.
  std::map<UINT, std::vector<BYTE>> blocks;
  // Release returns the count left after its own decrement, so pairing it with AddRef reads the
  // current count without changing it.
  LONG references() {
    AddRef();
    return LONG(Release());
  }
  void set(UINT format, std::vector<BYTE> bytes) { blocks[format] = std::move(bytes); }

  // Only cfFormat is compared. Each call allocates a new block, and the null third member means
  // that ReleaseStgMedium frees it, so a receiver never shares memory with the map.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    auto it = blocks.find(format->cfFormat);
    if (it == blocks.end()) return DV_E_FORMATETC;
    *medium = STGMEDIUM{TYMED_HGLOBAL, global_of(it->second), nullptr};
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override { return blocks.count(format->cfFormat) ? S_OK : DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  // The bytes are copied out before the medium is released. Without the release flag the medium
  // stays the caller's to free.
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
    blocks[format->cfFormat] = bytes_of(medium->hGlobal);
    if (release) ReleaseStgMedium(medium);
    return S_OK;
  }
  // The object is its own enumerator: the caller gets another reference to the same object and
  // must release it. There is one position for all enumerations, and Reset puts it back to the
  // start.
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    AddRef();
    *formats = this;
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // Continues at m_at, limited to the map's size so that the iterator cannot pass the end. With
  // two blocks and count 1, two calls return S_OK and a third gives nothing and S_FALSE; with
  // count 5, one call gives 2 and S_FALSE.
  HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    ULONG given = 0;
    for (auto it = std::next(blocks.begin(), long(std::min(m_at, blocks.size()))); it != blocks.end() && given < count;
         ++it, ++m_at)
      out[given++] = FORMATETC{CLIPFORMAT(it->first), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

 private:
  // Private, so the object cannot live on the stack or be deleted from outside; the tests create
  // it with new and end it with Release.
  ~Blocks() override = default;
  // Each base has its own address inside the object, so the cast to the exact interface must come
  // before the pointer turns into void*.
  void* interface_of(REFIID iid) override {
    if (iid == IID_IDataObject) return static_cast<IDataObject*>(this);
    return iid == IID_IEnumFORMATETC ? static_cast<IEnumFORMATETC*>(this) : nullptr;
  }
  size_t m_at = 0;
};

// Reads through the clipboard's data object. Failure also gives an empty vector, so a caller who
// must tell it from an empty block passes result. The medium is released here after its bytes are
// copied.
std::vector<BYTE> ole_data(UINT format, HRESULT* result = nullptr) {
  IDataObject* clip = nullptr;
  EXPECT_EQ(OleGetClipboard(&clip), S_OK);
  FORMATETC asked{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  const HRESULT hr = clip->GetData(&asked, &medium);
  if (result) *result = hr;
  clip->Release();
  if (FAILED(hr)) return {};
  std::vector<BYTE> bytes = bytes_of(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return bytes;
}

// Reads the window clipboard directly; a missing format gives an empty vector. The handle belongs
// to the clipboard, so its bytes are copied before closing and it is not freed.
std::vector<BYTE> window_data(UINT format) {
  EXPECT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(format);
  std::vector<BYTE> bytes = h ? bytes_of(h) : std::vector<BYTE>{};
  CloseClipboard();
  return bytes;
}

}  // namespace

TEST(OleClipboard, TheHeldObjectIsAskedUntilAnotherProgramEmptiesTheClipboard) {
  auto* data = new Blocks;
  data->set(kBytes, {1, 2, 3});
  data->set(kEffect, {1, 0, 0, 0});
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  // One reference from new, one held by the clipboard.
  EXPECT_EQ(data->references(), 2);
  EXPECT_EQ(OleIsCurrentClipboard(data), S_OK);
  // Rendered onto the window clipboard at once.
  EXPECT_EQ(window_data(kBytes), (std::vector<BYTE>{1, 2, 3}));
  // Set on the object afterwards, seen through the clipboard's object.
  data->set(kEffect, {2, 0, 0, 0});
  EXPECT_EQ(ole_data(kEffect), (std::vector<BYTE>{2, 0, 0, 0}));
  // The window clipboard still has the bytes rendered when the object was set, while the OLE side
  // asked the object and saw the 2.
  EXPECT_EQ(window_data(kEffect), (std::vector<BYTE>{1, 0, 0, 0}));

  // Another program takes the clipboard: the object is let go, its formats are gone.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The test itself plays the other program: emptying the window clipboard directly is what ends
  // the object's hold.
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(kBytes, global_of({9}));
  CloseClipboard();
  EXPECT_EQ(OleIsCurrentClipboard(data), S_FALSE);
  EXPECT_EQ(data->references(), 1);
  EXPECT_EQ(ole_data(kBytes), std::vector<BYTE>{9});
  HRESULT hr = S_OK;
  // The object still has a kEffect block, so this error shows that it is no longer asked.
  ole_data(kEffect, &hr);
  EXPECT_EQ(hr, DV_E_FORMATETC);
  data->Release();
}

TEST(OleClipboard, FlushingLeavesTheFormatsAsTheyAreNowAndLetsTheObjectGo) {
  auto* data = new Blocks;
  data->set(kEffect, {1, 0, 0, 0});
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  data->set(kEffect, {2, 0, 0, 0});
  ASSERT_EQ(OleFlushClipboard(), S_OK);
  EXPECT_EQ(data->references(), 1);
  EXPECT_EQ(OleIsCurrentClipboard(data), S_FALSE);
  // The flush rendered the object again; the bytes from OleSetClipboard would have started with 1.
  EXPECT_EQ(window_data(kEffect), (std::vector<BYTE>{2, 0, 0, 0}));
  EXPECT_EQ(ole_data(kEffect), (std::vector<BYTE>{2, 0, 0, 0}));
  EXPECT_EQ(OleFlushClipboard(), S_OK);  // nothing held

  // Setting null empties what the OLE clipboard holds; another thread's open clipboard refuses.
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
  EXPECT_EQ(data->references(), 1);
  EXPECT_TRUE(window_data(kEffect).empty());
  // The promises fix the order: opened says that the other thread has the clipboard, and done
  // keeps it open there until the refused call has returned.
  std::promise<void> opened, done;
  std::thread other([&] {
    OpenClipboard(nullptr);
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  EXPECT_EQ(OleSetClipboard(data), CLIPBRD_E_CANT_OPEN);
  done.set_value();
  other.join();
  data->Release();
}
