#pragma once
// The question of a material dropped onto an object: assign it to the object's layer (choice 0),
// to the object (1) or to its colour (2), and a check box that stops the question from being asked
// again. The caller keeps both answers.
#include <browser2/OV4Dialog.h>

#define OV4_ASSIGN_MATERIAL_TO_TEMPLATE 101

class COV4AssignMaterialToDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  // Control ids of the template.
  enum { kLayer = 1007, kObject = 1008, kDontAsk = 1009, kColour = 1010 };

  explicit COV4AssignMaterialToDlg(CWnd* parent = nullptr);

  void SetCheck(int check) { m_nCheck = check; }
  int GetCheck() const { return m_nCheck; }
  void SetChoice(int choice) { m_nChoice = choice; }
  int GetChoice() const { return m_nChoice; }

  BOOL OnInitDialog() override;
  // Takes the box and the button that is set (a choice no button stands for stays as it was).
  void OnOK() override;
  void ShowHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // One of the three buttons is set and the other two cleared.
  void SetChoiceButton(int id);
  void OnLayer() { SetChoiceButton(kLayer); }
  void OnObject() { SetChoiceButton(kObject); }
  void OnColour() { SetChoiceButton(kColour); }

 private:
  int m_nCheck = 0;
  int m_nChoice = 0;
};
