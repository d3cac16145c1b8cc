/*
 * Keeps keyed values as extended data on the table record of an empty block. A read makes the
 * block and its insert where missing, then returns the record's entity list with that data. A
 * write takes such a list, joins its extended data to the block's own header and defines the block
 * again.
 */
#include "hidden_block.h"

#include "acdbads.h"
#include "aced.h"
#include "ov4acad/xdata.h"

#include <cstdint>

namespace {

const WCHAR kApp[] = u"Orvista3";

// Takes over the list and releases it whether or not the entity is made; a null list gives
// RTERROR.
int make_list(resbuf* list) {
  const int r = list ? acdbEntMake(list) : RTERROR;
  acutRelRb(list);
  return r;
}

bool insert_exists(const WCHAR* name) {
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, name, RTNONE);
  ads_name ss;
  int32_t n = 0;
  if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return n > 0;
}

int make_insert(const WCHAR* name) {
  static const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  return make_list(acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, name, 10, origin, 210, z, RTNONE));
}

}  // namespace

int ov4::make_hidden_block(const WCHAR* name, int creation_key, bool* made) {
  acdbRegApp(kApp);  // refused when registered already
  ads_name rec;
  if (made) *made = false;
  if (acdbTblObjName(u"BLOCK", name, rec) == RTNORM) return 1;
  static const double origin[3] = {0, 0, 0};
  // BLOCK opens a definition that exists only once ENDBLK is accepted, so the order matters and
  // the first failure ends the chain.
  if (make_list(acutBuildList(RTDXF0, u"BLOCK", 2, name, 3, name, 10, origin, 70, 0, -3, 1001, kApp, 1070,
                              creation_key, 1070, 1, RTNONE)) != RTNORM ||
      make_list(acutBuildList(RTDXF0, u"ENDBLK", RTNONE)) != RTNORM || acdbTblObjName(u"BLOCK", name, rec) != RTNORM)
    return 0;
  if (made) *made = true;
  return 1;
}

resbuf* ov4::hidden_block_chain(const WCHAR* name, int creation_key) {
  bool made = false;
  if (!make_hidden_block(name, creation_key, &made)) return nullptr;
  // A block made just now skips the drawing-wide search.
  if (made || !insert_exists(name)) make_insert(name);
  ads_name rec;
  if (acdbTblObjName(u"BLOCK", name, rec) != RTNORM) return nullptr;
  return acdbEntGetX(rec, RegappRb());
}

int ov4::redefine_hidden_block(const WCHAR* name, resbuf* chain) {
  resbuf* xdata = chain;
  while (xdata && xdata->restype != -3) xdata = xdata->rbnext;
  resbuf* block = acdbTblSearch(u"BLOCK", name, 0);
  int result = 0;
  if (block && xdata) {
    resbuf* tail = block;
    while (tail->rbnext && tail->rbnext->restype != -2) tail = tail->rbnext;
    acutRelRb(tail->rbnext);  // the first entity's name is not part of a definition
    tail->rbnext = xdata;
    result = acdbEntMake(block) == RTNORM;
    // Unhooks the caller's chain, which releasing block would otherwise free too.
    tail->rbnext = nullptr;
    // make_list stands before && so that ENDBLK is sent even when the header failed.
    result = make_list(acutBuildList(RTDXF0, u"ENDBLK", RTNONE)) == RTNORM && result;
  }
  acutRelRb(block);
  return result;
}
