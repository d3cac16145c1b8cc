#pragma once
// What every multi-entity page of the object-properties sheet has: the ids of the entities it
// edits, in the order given, and its help topic, which F1 on the page opens before the framework
// hears the key.
#include <afxwin.h>
#include <dbmain.h>

#include <vector>

class COV4ObjectPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(COV4ObjectPropertyPage)
 public:
  COV4ObjectPropertyPage(UINT templateId, const WCHAR* helpTopic);

  void AddEntity(AcDbObjectId id) { m_ids.push_back(id); }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  std::vector<AcDbObjectId> m_ids;

 private:
  const WCHAR* m_helpTopic;
};

// Says on the command line how many of the selected entities a page's OK left unchanged when its
// loop stopped early (nothing when all were written).
void OV4ReportEntitiesLeft(int left);
