#pragma once
// The plug-in's drop target, handed to the host for the drawing windows while a drag from the
// content browser runs. Its drag handlers are the base class's until the drop handling joins it:
// every drag is refused, so a drop changes nothing.
#include <afxole.h>

class CMyDropTarget : public COleDropTarget {
 public:
  CMyDropTarget() = default;
};
