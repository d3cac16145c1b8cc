#pragma once
// NodeScope's window: a log pane that lists whether the queue manager runs and which workers are
// heard on the network, filled by a query on the window's thread.
#include <afxwin.h>
#include <netrender/NRControls.h>

#include <string>
#include <vector>

class CNodeScopeDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr UINT_PTR kStartTimer = 222;

  explicit CNodeScopeDlg(CWnd* parent = nullptr);

  // Runs the whole query (blocks for up to about ten seconds).
  void Query();
  CNRLogEdit& Log() { return m_log; }

 protected:
  BOOL OnInitDialog() override;
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void OnRefresh();

 private:
  void Line(const std::string& text) { m_log.AddLine(text.c_str()); }
  void LocalInfo();
  void QueryMill();
  void QueryWorkers();
  bool Listed(const std::string& name) const;

  CNRLogEdit m_log;
  std::string m_computerName, m_userName, m_ip;
  UINT_PTR m_timer = 0;
  std::vector<std::string> m_listed;  // computer names shown during a query
};
