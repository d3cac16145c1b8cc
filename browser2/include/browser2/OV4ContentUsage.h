#pragma once
// A drawing's content-usage record and the list that keeps one per open drawing. What the model
// load asks of a record: the report of missing bitmaps, and the first content object the drawing
// uses (whether there is anything of that kind to render). A record is rebuilt from the drawing
// only while it is marked dirty: when it is made, and whenever the plug-in places or tags content
// (COV4::SetCurDwgContentDirty).
#include <browser2/OV4EventSink.h>

#include <memory>
#include <vector>

class AcApDocument;
class COV4ContentObject;

class COV4ContentUsage {
 public:
  explicit COV4ContentUsage(AcApDocument* document = nullptr) : m_pDocument(document) {}
  virtual ~COV4ContentUsage() = default;
  // 0 when the user cancelled the report.
  virtual int ReportMissingBitmaps() = 0;
  // Null when the drawing uses no content object.
  virtual COV4ContentObject* GetFirstRPC() = 0;

  AcApDocument* GetDocument() const { return m_pDocument; }
  BOOL IsDirty() const { return m_bDirty; }
  void SetDirtyFlag(BOOL dirty) { m_bDirty = dirty; }

 private:
  AcApDocument* m_pDocument;
  BOOL m_bDirty = TRUE;
};

// Makes the record of a drawing: the drawing's content scan brings its record class; a test may
// put a small one in its place. Without a maker no record is made.
using OV4ContentUsageMaker = COV4ContentUsage* (*)(AcApDocument* drawing);
void OV4SetContentUsageMaker(OV4ContentUsageMaker maker);

// The records of the open drawings, in the order they were made, at most one a drawing; a
// drawing's record goes when the drawing is about to be destroyed. Registered for all drawings.
class COV4ContentUsageList : public IOV4EventSink {
 public:
  COV4ContentUsageList();
  ~COV4ContentUsageList() override;
  // The drawing's record, made (dirty) when it has none; null for a null drawing or when no
  // record can be made.
  COV4ContentUsage* GetUsageRecordForDocument(AcApDocument* drawing);
  void RemoveUsageRecordForDocument(AcApDocument* drawing);
  void OnDocumentWillBeDestroyed(AcApDocument* drawing) override;

 private:
  std::vector<std::unique_ptr<COV4ContentUsage>> m_records;
};

// The drawing's usage record from the application's content-usage list, or null.
COV4ContentUsage* OV4ContentUsageFor(AcApDocument* drawing);
