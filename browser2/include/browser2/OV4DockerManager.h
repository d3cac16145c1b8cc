#pragma once
// The owner of the plug-in's manager panels and of the twelve docking panels that show them as
// tabs. It knows which manager sits on which panel, moves managers between panels, opens, hides,
// dismisses and restores panels, makes the per-drawing managers as drawings appear, and keeps the
// panel layout in the user's registry so that it survives sessions.
//
// Managers are addressed by kind (0 content browser, 1 materials by layer, 2 environments,
// 3 lighting, 4 planting, 5 content objects, 6 cameras, 7 clipping planes, 8 render manager,
// 9 walkabout manager, 10 statistics, 11 start page). Kinds 2 to 7 exist once per drawing, the
// others once. Each manager registers the factory of its kind (RegisterManagerKind); a kind
// without a factory has no manager, and its tab stays empty.
#include <browser2/OV4EventSink.h>

#include <map>
#include <memory>

class AcApDocument;
class COV4Docker;
class COV4ManagersDialog;
class COV4ObjectManagerList;

#define OV4_MANAGER_KINDS 12
#define OV4_DOCKING_PANELS 12
#define OV4_DOCKING_PANELS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\DockingPanels"

// Makes a manager of one kind without a window: for the drawing given (kinds 2 to 7) or for all
// drawings (null).
using OV4ManagerFactory = COV4Docker* (*)(AcApDocument* document);

// The kinds' tab text ids, dialog templates and tab icon ids, by kind.
extern const int g_nManagerTabTextIds[OV4_MANAGER_KINDS];
extern const UINT g_nManagerTemplateIds[OV4_MANAGER_KINDS];
extern const UINT g_nManagerIconIds[OV4_MANAGER_KINDS];

class COV4DockerManager : public IOV4EventSink {
 public:
  // The factory of a kind, for every docker manager made after (and the single managers of one
  // made already, the next time they are asked for); null removes it. Numbers outside 0 to 11
  // are ignored.
  static void RegisterManagerKind(int kind, OV4ManagerFactory factory);
  static OV4ManagerFactory ManagerFactory(int kind);
  static bool IsDocumentKind(int kind) { return kind >= 2 && kind <= 7; }

  COV4DockerManager();
  ~COV4DockerManager() override;
  COV4DockerManager(const COV4DockerManager&) = delete;
  COV4DockerManager& operator=(const COV4DockerManager&) = delete;

  void CreateDockingPanels(BOOL loadedWithoutUI);
  void OnEnd();
  COV4ManagersDialog* GetPanel(int panel) const;

  // ---- Finding managers ----
  COV4Docker* GetDocker(int kind);
  COV4Docker* GetDockerForDocument(int kind, AcApDocument* document, bool create);
  BOOL IsCreated(int kind);
  BOOL IsVisible(int kind);
  BOOL IsOnVisibleDockingPanel(int kind);
  // The per-drawing managers of an object kind (3 to 7); null for other kinds.
  COV4ObjectManagerList* GetObjectManagerList(int kind) const;
  BOOL IsPointOnDocker(POINT screenPoint, int* panel);
  // The first panel with the kind's tab, -1 for none.
  int FindPanelWithManager(int kind) const;

  // ---- Opening and moving ----
  BOOL OpenDocker(int kind, BOOL floatAtCursor);
  BOOL EnsureManagerVisible(int kind);
  BOOL OpenNewSingleTabDocker(int kind, BOOL hidden, BOOL atCursor);
  BOOL AddManagerToDocker(int panel, int kind, BOOL select);
  BOOL RemoveDocker(int kind);
  BOOL EnsureManagerCreated(int kind);
  BOOL HideDocker(int kind);
  BOOL ReconstructDocker(int kind, AcApDocument* document);
  void UpdateAllDockers();

  // ---- Closing, dismissing, restoring ----
  void CloseAllDockingPanels(BOOL remember, BOOL onlyFloating);
  void RestoreDockingPanels();
  void DismissFloatingDockingPanels(BOOL temporary);
  void RestoreDismissedDockingPanels(BOOL onlyTemporary);
  void ToggleDismissedDockingPanels();
  void OnDockingPanelClosing(int panel);

  // ---- Layout settings ----
  BOOL SaveDockingPanelsToRegistry();
  BOOL RestoreDockingPanelsFromRegistry();
  BOOL SetDockingPanelsToDefault();
  bool AreDockingPanelsLocked() const { return m_bLocked; }
  void LockDockingPanels(bool lock);
  void EnableSavingDockingPanels(bool enable) { m_bSavingEnabled = enable; }
  bool IsSavingDockingPanelsEnabled() const { return m_bSavingEnabled; }
  BOOL IsDismissed(int panel) const { return panel >= 0 && panel < OV4_DOCKING_PANELS && m_bDismissed[panel]; }

  // ---- Notifications ----
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentWillBeDestroyed(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnLazyTimer() override;

 private:
  bool NoDrawingOpen() const;
  void EnsureDocumentManagers(AcApDocument* doc);
  void DestroyManager(COV4Docker* docker);
  // Hides a panel left without tabs and marks it not open.
  void HideIfEmpty(int panel);
  void ShowPanel(int panel, BOOL show);

  COV4Docker* m_pSingle[OV4_MANAGER_KINDS] = {};
  std::map<AcApDocument*, COV4Docker*> m_perDocument[OV4_MANAGER_KINDS];
  // Kinds 3 to 7 keep their managers in these lists rather than in m_perDocument.
  std::unique_ptr<COV4ObjectManagerList> m_pObjectLists[OV4_MANAGER_KINDS];
  COV4ManagersDialog* m_pPanels[OV4_DOCKING_PANELS] = {};
  BOOL m_bRememberedOpen[OV4_DOCKING_PANELS] = {};
  BOOL m_bDismissed[OV4_DOCKING_PANELS] = {};
  BOOL m_bDismissedTemporarily[OV4_DOCKING_PANELS] = {};
  BOOL m_bRestoring = FALSE;
  BOOL m_bDismissedState = TRUE;
  bool m_bLocked = false;
  bool m_bSavingEnabled = true;
};

// The process's docker manager (the application object's), or null.
COV4DockerManager* OV4GetDockerManager();
