// What a drawing's content usage gives a transport archive: whether there is anything to carry,
// whether content-object files go along, and a content object's file.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4BitmapUsage.h>
#include <browser2/OV4ContentUsage.h>
#include <browser2/OV4RPCInstance.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <acdocman.h>

// Decides whether a drawing has anything for an archive, trying the cheaper answer first. Bitmaps
// alone are enough; content objects count only when the user's registry setting is present and not
// zero, and then only if one of them names a file that exists.
BOOL COV4ContentUsage::IncludeRPCs() {
  CNKTRegistry registry;
  DWORD include = 0;
  return registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ZipUpRPCs", include) && include != 0;
}

// The buffer is emptied before the lookups, so an early failure leaves an empty string. The name
// is copied before the existence test, so a false result can still come with a name filled in.
bool COV4ContentUsage::RPCName(AcDbObjectId id, WCHAR* name, int size) {
  if (!name || size <= 0) return false;
  name[0] = 0;
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!doc) return false;
  COV4RPCInstance rpc(doc);
  if (rpc.Load(&id) < 1) return false;
  const WCHAR* file = rpc.FileName();
  if (!file || !*file) return false;
  lstrcpynW(name, file, size);
  return NKTFileExists(file);
}

BOOL COV4ContentUsage::IsZipableContent() {
  COV4BitmapUsage bitmaps;
  bitmaps.UpdateBitmapList(this);
  if (const COV4BitmapUsage::BitmapList* list = bitmaps.GetBitmapList(); list && !list->empty()) return TRUE;
  if (!IncludeRPCs()) return FALSE;
  WCHAR name[COV4LibraryContentUsageRecord::kTextChars];
  AcDbObjectId id;
  // One existing file settles the question, so the walk stops there.
  for (bool more = GetFirstRPC(id); more; more = GetNextRPC(id))
    if (RPCName(id, name, COV4LibraryContentUsageRecord::kTextChars)) return TRUE;
  return FALSE;
}
