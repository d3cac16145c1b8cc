#pragma once
// The plug-in's toolkit host: the scene-object library's toolkit, which the plug-in's own document
// and notification code extends.
#include <ov4acobjects/toolkit.h>

class CMyOv3Toolkit : public COv4AcToolkit {
 public:
  CMyOv3Toolkit() = default;
  ~CMyOv3Toolkit() override = default;
};
