// Helpers the extension's parts share.
#include "NseHelpers.h"

#include "PidlMgr.h"

#include <ov3objects/document.h>
#include <ov3objects/plant.h>

BOOL GetBotanicalName(LPCITEMIDLIST list, WCHAR* out) {
  CPidlMgr pidls;
  LPCITEMIDLIST last = pidls.GetLastItem(list);
  if (!out || !last || !pidls.IsOV4Pidl(last) || pidls.GetLibraryType(last) != LT_PLANTS) return FALSE;
  WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
  if (!pidls.GetLibraryNameAndPath(list, library, path)) return FALSE;
  COv3Doc document;
  COv3Plant plant(&document);
  plant.SetLibrary(library);
  plant.SetName(path);
  if (!plant.GetInfo()) return FALSE;
  return plant.BotanicalName(out, 259) ? TRUE : FALSE;
}
