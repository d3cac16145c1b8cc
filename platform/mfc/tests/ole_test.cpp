// The data object wrapper over a dragged object's interface, and the drop target's defaults.
#include <afxole.h>
#include <win32/heap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr CLIPFORMAT kOffered = 0xC123;

// A data object offering one format in global memory: handed over, or kept (the receiver then
// releases the object's hold through pUnkForRelease).
struct OneFormat : IDataObject {
  explicit OneFormat(bool keeps) : keeps(keeps) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (f->cfFormat != kOffered || !(f->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "drop!", 6);
    GlobalUnlock(block);
    if (keeps) kept = block;
    *m = STGMEDIUM{TYMED_HGLOBAL, block, keeps ? this : nullptr};
    if (keeps) AddRef();
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* f) override { return f->cfFormat == kOffered ? S_OK : DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  bool keeps;
  int refs = 1;
  HGLOBAL kept = nullptr;
};

std::string text_of(HGLOBAL block) {
  std::string s(static_cast<const char*>(GlobalLock(block)));
  GlobalUnlock(block);
  return s;
}

TEST(OleDataObject, GivesGlobalDataAsTheCallersOwnBlockAndReleasesWhatItHolds) {
  for (bool keeps : {false, true}) {
    OneFormat source(keeps);
    {
      COleDataObject data;
      data.Attach(&source);  // takes over the caller's reference
      EXPECT_TRUE(data.IsDataAvailable(kOffered));
      EXPECT_FALSE(data.IsDataAvailable(kOffered + 1));
      EXPECT_EQ(nullptr, data.GetGlobalData(kOffered + 1));
      HGLOBAL block = data.GetGlobalData(kOffered);
      ASSERT_NE(nullptr, block);
      EXPECT_EQ("drop!", text_of(block));
      // A kept block is copied, and the object's hold on it released; a handed-over one is the block itself.
      EXPECT_EQ(keeps, block != source.kept && source.kept != nullptr);
      EXPECT_EQ(1, source.refs);
      GlobalFree(block);
      EXPECT_EQ(&source, data.GetIDataObject(FALSE));
    }
    EXPECT_EQ(0, source.refs);  // destroyed with auto-release
    if (source.kept) GlobalFree(source.kept);
  }
  OneFormat source(false);
  COleDataObject data;
  data.Attach(&source, FALSE);
  data.Release();
  EXPECT_EQ(1, source.refs);
  EXPECT_EQ(nullptr, data.GetGlobalData(kOffered));  // nothing attached any more
}

TEST(OleDropTarget, RefusesEverythingUntilAClassAnswers) {
  COleDropTarget target;
  COleDataObject data;
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), target.OnDragEnter(nullptr, &data, 0, CPoint(1, 2)));
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), target.OnDragOver(nullptr, &data, 0, CPoint(1, 2)));
  EXPECT_FALSE(target.OnDrop(nullptr, &data, DROPEFFECT_COPY, CPoint(1, 2)));
  EXPECT_EQ(DROPEFFECT(-1), target.OnDropEx(nullptr, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(1, 2)));
}

}  // namespace
