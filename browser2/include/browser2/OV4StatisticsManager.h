#pragma once
// The statistics panel (manager kind 10): thirty figures about the current drawing's scene,
// memory, last ray trace and last radiosity solution, in a two-column tree grouped by topic and
// refreshed now and then on the lazy timer. One panel serves all drawings; its values always
// describe the current one.
#include <browser2/ObjectTreeList.h>
#include <browser2/OV4Docker.h>

#include "ov3objects/document.h"
#include "ov3objects/view.h"

#include <cstdint>
#include <list>

#define OV4_STATISTICS_MANAGER_TEMPLATE 12079

// One figure: its id (1 to 30 are registered), the topic it is grouped under and its name.
class COV4Statistic {
 public:
  explicit COV4Statistic(int id);
  virtual ~COV4Statistic() = default;
  COV4Statistic(const COV4Statistic&) = default;
  COV4Statistic& operator=(const COV4Statistic&) = default;

  int GetZone() const { return m_nZone; }
  CString GetName() const { return m_name; }
  int GetID() const { return m_nId; }
  // The value for the current CAD document, computed anew at each call.
  CString GetFormattedValue() const;
  // The topic's text (strings 41050 on).
  static CString GetZoneName(int zone);
  // The topic of an id: 1 to 9 zone 1, 10 to 17 zone 2, 27 to 30 zone 4, 31 to 33 zone 5, any
  // other zone 3.
  static int ZoneForId(int id);

 private:
  void SetNameForId();
  void SetZoneForId() { m_nZone = ZoneForId(m_nId); }

  CString m_name;
  int m_nZone = 3;
  int m_nId = 0;
};

// What a figure is read from: the document's and its radiosity's records, the view's ray-trace
// record and its four time stamps (ray-trace start and end, radiosity start and end).
struct OV4StatisticSources {
  _OV3_DOC_STATS doc{};
  _OV3_RAD_STATS rad{};
  _OV3_RT_STATS rt{};
  int64_t times[4] = {};
};

// A figure's text from its sources (null: no document or view, so "N/A"), with now the current
// time in seconds for a span that is still running.
CString OV4FormatStatistic(int id, const OV4StatisticSources* sources, int64_t now);

class COV4StatisticsManager : public COV4Docker {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kTree = 2381 };

  explicit COV4StatisticsManager(CWnd* parent = nullptr);
  ~COV4StatisticsManager() override;
  // The docker manager's factory of kind 10 (one panel for all drawings).
  static COV4Docker* Make(AcApDocument* document);
  static void RegisterManagerKind();

  // Registers the ids 1 to 30 in order (once, at the application's start); TRUE.
  static BOOL RegisterAllStatistics();
  static void RegisterStatistic(const COV4Statistic& statistic);
  static const std::list<COV4Statistic>& RegisteredStatistics();

  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override { COV4Docker::DoDataExchange(dx); }
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }
  void OnLazyTimer() override;

  // Rewrites the value column while the current document is valid for the document manager.
  virtual void UpdateStatistics();
  CObjectTreeList& Tree() { return m_tree; }

 protected:
  int OnCreate(LPCREATESTRUCTW create);
  void OnSize(UINT type, int cx, int cy);
  void OnShowWindow(BOOL show, UINT status) { Default(); }
  void OnContextMenu(CWnd*, CPoint) {}

 private:
  BOOL CreateImageList();
  void AddStatisticsToTree();
  CTreeListItem* FindZone(const WCHAR* name);
  static BOOL UpdateStatsCallback(CTreeListItem* item, void* data);

  CObjectTreeList m_tree;
  CImageList m_imageList;
};
