#pragma once
// Keeps the real-number edits that show values in drawing units and has them show their values
// again when a units command has ended.
#include <afxwin.h>
#include <browser2/OV4RealNumberEdit.h>
#include <browser2/OV4EventSink.h>

#include <vector>

class COV4UnitsHandler : public IOV4EventSink {
 public:
  // Registers itself for every document's notifications; the base leaves the registry.
  COV4UnitsHandler();
  ~COV4UnitsHandler() override = default;

  // Listed once, not owned.
  void Add(COV4RealNumberEdit* edit);
  void Remove(COV4RealNumberEdit* edit);
  void Update();
  size_t GetCount() const { return m_edits.size(); }

  void OnCommandEnded(const WCHAR* command) override;

 private:
  std::vector<COV4RealNumberEdit*> m_edits;
};
