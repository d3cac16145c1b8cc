#pragma once
// One library item a drawing uses (a material or a plant definition), kept inside the drawing as
// the bytes the object toolkit serialises it to, with its library's name, its path in the library
// and the library entry's last-modified time: a drawing that travels without its libraries can so
// restore the item on another machine. The objects sit in the dictionary "OV4CONTENTSTORAGEDICT"
// under anonymous keys. Getters check read access, LoadFromLibrary write access.
#include <dbmain.h>
#include <ov4_nse3/ItemData.h>

#include <string>
#include <vector>

#define OV4_CONTENT_STORAGE_EXPORT __attribute__((visibility("default")))

class OV4_CONTENT_STORAGE_EXPORT COV4ContentStorage : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(COV4ContentStorage);
  static constexpr int16_t kVersion = 1;
  // The largest definition an object keeps (and reads from a drawing).
  static constexpr uint32_t kMaxBufferSize = 16 * 1024 * 1024;

  COV4ContentStorage() = default;
  // Takes the item from its library at once (LoadFromLibrary); an empty buffer tells a failure.
  COV4ContentStorage(int libraryType, const WCHAR* libraryName, const WCHAR* libraryPath);
  ~COV4ContentStorage() override = default;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

  // LT_MATERIALS, LT_LIGHTS or LT_PLANTS as given.
  int GetLibraryType() const;
  // The library's name without extension, and the item's path in it; null before they are set.
  const WCHAR* GetLibraryName() const;
  const WCHAR* GetLibraryPath() const;
  FILETIME* GetLastModified(FILETIME* out) const;
  const uint8_t* GetBuffer() const;
  DWORD GetBufferSize() const;

  // Serialises the item and takes its library entry's time: TRUE when both were had. Lighting
  // items and unknown types are refused with a command-line message; a definition larger than
  // kMaxBufferSize is refused with a message. A failure leaves the object as it was.
  BOOL LoadFromLibrary();

  // Everything the drawing file holds, in record order.
  struct Fields {
    int16_t type = LT_MATERIALS;
    std::u16string name;
    std::u16string path;
    uint32_t modifiedHigh = 0;
    uint32_t modifiedLow = 0;
    std::vector<uint8_t> buffer;
    bool named = false;  // the strings were set (by construction or a record)
  };

 private:
  Fields m_f;
};
