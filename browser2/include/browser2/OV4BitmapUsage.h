#pragma once
// The image files the rendering content of one drawing refers to: the image maps of the library
// materials and plants it uses, the images of the decals on its entities, and the background,
// reflection and HDR background images of the environments stored in it; one record per file
// (compared without regard to case), the first kept. Made on the stack, filled once by
// UpdateBitmapList and read; the transmittal notifier reads the records' first field.
#include <browser2/OV4ContentUsage.h>

#include <list>

class CInfoZip;
class COV4Doc;
class COV4EnvironmentExtensions;

#define OV4_BITMAP_USAGE_EXPORT __attribute__((visibility("default")))

// Kinds of bitmap records beyond the library types: a decal's image, an environment's image.
#define OV4_BITMAP_KIND_DECAL tagMYLIBRARYTYPE(16)
#define OV4_BITMAP_KIND_ENVIRONMENT tagMYLIBRARYTYPE(17)

// Crosses module boundaries: its fields, their order and widths are fixed. Texts hold at most 259
// characters and the terminator; longer ones are cut.
struct OV4_BITMAP_USAGE_EXPORT COV4BitmapUsageRecord {
  static constexpr int kTextChars = 260;
  WCHAR m_szBitmap[kTextChars] = {};   // the file as the content names it: a full path or a bare name
  WCHAR m_szItem[kTextChars] = {};     // the item's path in its library (empty for decals, environments)
  WCHAR m_szLibrary[kTextChars] = {};  // the item's library (likewise)
  tagMYLIBRARYTYPE m_kind = LT_MATERIALS;
};
static_assert(sizeof(COV4BitmapUsageRecord) == 3 * 260 * 2 + 4, "the record's layout is shared with other modules");

class OV4_BITMAP_USAGE_EXPORT COV4BitmapUsage {
 public:
  using BitmapList = std::list<COV4BitmapUsageRecord>;
  COV4BitmapUsage();
  virtual ~COV4BitmapUsage();
  COV4BitmapUsage(const COV4BitmapUsage&) = delete;
  COV4BitmapUsage& operator=(const COV4BitmapUsage&) = delete;

  const BitmapList* GetBitmapList() const { return m_pList; }
  // Rebuilds the list for the usage's drawing: materials, lights, plants (after bringing the usage
  // up to date), then decals, then stored environments.
  void UpdateBitmapList(COV4ContentUsage* usage);
  void ClearBitmapsArray();
  // 1 appended, 0 when the file is listed already.
  int AddBitmapToArray(const WCHAR* bitmap, const WCHAR* library, const WCHAR* item, tagMYLIBRARYTYPE kind);
  // Adds every listed file that exists, one call each, to the zip file; a bare name is found
  // through the toolkit host's file search. false for a null zip and at the first add that fails.
  bool AddBMPsToZipFile(CInfoZip* zip, const WCHAR* zipFile);

 private:
  int AddMaterialBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR* item, int usageFlags);
  int AddPlantBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR* item);
  int AddLightingBitmaps(COV4ContentUsage* usage, const WCHAR* library, const WCHAR* item);
  int AddDecalBitmaps(COV4ContentUsage* usage);
  int AddEnvironmentBitmaps(COV4ContentUsage* usage);
  int AddEnvironmentBitmaps(COV4ContentUsage* usage, COV4Doc* doc, COV4EnvironmentExtensions* ext);
  // TRUE when the library ships with the installation and its content is not to be stored.
  BOOL SkipFactory(COV4ContentUsage* usage, const WCHAR* library, tagMYLIBRARYTYPE type);

  BitmapList* m_pList;
};

// The drawing scan's callback: the entity's decal images into the collector (when not null).
// Always TRUE, so the scan goes on.
extern "C" OV4_BITMAP_USAGE_EXPORT BOOL DecalScan(AcDbObjectId entity, COV4BitmapUsage* usage);

