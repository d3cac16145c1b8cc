#pragma once
// The library's link button with the plug-in's icon and caption loading (the start page): as the
// icon button's, except that icon id 0 loads nothing and there is no way for old Windows versions.
#include <nkt/bitmap_preview.h>

class COV4HyperlinkButton : public CNKTHyperlinkButton {
 public:
  COV4HyperlinkButton();
  virtual BOOL LoadFromResourceIcon(UINT iconId, int cx, int cy, BOOL iconOnly);
  void AutoLoad(BOOL skipImage);
  virtual BOOL SetAutoLoadImage(const WCHAR* imageName);
  virtual HMODULE LoadResources();

 private:
  CString m_savedCaption;
};
