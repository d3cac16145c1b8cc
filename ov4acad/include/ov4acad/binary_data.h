#pragma once
// Blocks of bytes that belong to an entity (a light's photometric data) and are too large for its
// extended data: a COv3BinaryData object in the entity's extension dictionary under a text key.
#include <windows.h>

#include "adscodes.h"
#include "dbmain.h"
#include "ov4acad/xdata.h"

#include <cstdint>

// The byte block; the bytes come from the core's allocator. It files only in the drawing file
// (version 1, length, bytes); its DXF filing files nothing.
class COv3BinaryData : public AcDbObject {
  ACRX_DECLARE_MEMBERS(COv3BinaryData);

 public:
  COv3BinaryData() = default;
  ~COv3BinaryData() override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  int32_t version() const { return m_version; }
  int32_t length() const { return m_length; }
  const BYTE* data() const { return m_data; }
  // Replaces the block with a copy of length bytes. Returns 1.
  int setData(int32_t length, const void* bytes);

 private:
  int32_t m_version = 1;
  int32_t m_length = 0;
  BYTE* m_data = nullptr;
};

// Registers the class at the module's start; a class of that name that is not this one stops the
// module ("Class mismatch").
void ac_register_binary_data_class();
// Takes the class this module registered out of the class registry (when the module unloads).
void ac_unregister_binary_data_class();
// Stores the bytes under key in the entity's extension dictionary (replacing what was there):
// 1 stored, 0 failed.
OV4_API int ac_write_binary_data_to_entity(const ads_name ent, const WCHAR* key, int32_t length, const void* bytes);
// The stored length (0 when nothing is stored under key); copies the bytes into buffer when given.
OV4_API int32_t ac_read_binary_data_from_entity(const ads_name ent, const WCHAR* key, void* buffer);
