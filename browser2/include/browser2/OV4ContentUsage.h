#pragma once
// What the model load asks of a drawing's content usage: the report of missing bitmaps.
class AcApDocument;

class COV4ContentUsage {
 public:
  virtual ~COV4ContentUsage() = default;
  // 0 when the user cancelled the report.
  virtual int ReportMissingBitmaps() = 0;
};

// The drawing's usage record from the application's content-usage list, or null.
COV4ContentUsage* OV4ContentUsageFor(AcApDocument* drawing);
