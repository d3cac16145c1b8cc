#pragma once
// What the model load asks of a drawing's content usage: the report of missing bitmaps, and the
// first content object the drawing uses (whether there is anything of that kind to render).
class AcApDocument;
class COV4ContentObject;

class COV4ContentUsage {
 public:
  virtual ~COV4ContentUsage() = default;
  // 0 when the user cancelled the report.
  virtual int ReportMissingBitmaps() = 0;
  // Null when the drawing uses no content object.
  virtual COV4ContentObject* GetFirstRPC() = 0;
};

// The drawing's usage record from the application's content-usage list, or null.
COV4ContentUsage* OV4ContentUsageFor(AcApDocument* drawing);
