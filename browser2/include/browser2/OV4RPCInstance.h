#pragma once
// The plug-in's image-based content object: a content file (.rpc) placed in the drawing as a block
// insert with the object's data in its extended data, from a content-library item, a file chosen
// in a file dialog or typed on the command line; with its insertion height and content-object zone.
// Short-lived: made for the current drawing's COV4Doc, used for one insertion, destroyed.
#include <afxwin.h>
#include <win32/shlobj.h>

#include "dbmain.h"
#include "ov4acobjects/plant_instance.h"

#define OV4_RPC_EXPORT __attribute__((visibility("default")))

class COV4Doc;

class OV4_RPC_EXPORT COV4RPCInstance : public COv4AcRpc {
 public:
  explicit COV4RPCInstance(COV4Doc* doc);
  ~COV4RPCInstance() override;

  // The item's file (its parsing path) handed to PathInsert.
  void Insert(const ITEMIDLIST* item, const WCHAR* zone, const double* point, HWND ui);
  // One object at the point (WCS), else one a picked point until the user cancels; a UI window
  // means interactive use. A file the toolkit cannot read prints string 70850 and places nothing.
  void PathInsert(const WCHAR* file, const WCHAR* zone, const double* point, HWND ui);
  // One object at the point (UCS); 1 on success.
  int InsertRPC(const WCHAR* zone, const double* point, BOOL edit);
  int PickAndInsert(const WCHAR* zone, CWnd* parent, BOOL commandLine);

 private:
  COV4Doc* m_pDoc = nullptr;
};
