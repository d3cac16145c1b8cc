#pragma once
// Interactive drags: a program's jig shows its entity following the pointer. drag() asks sampler
// for each input the user gives (sampler acquires it and answers whether anything changed), calls
// update after each change, and ends with the user's pick, a keyword, an empty answer or a cancel.
// Here the scriptable user moves the pointer ("move" answers) and picks ("point" answers), as the
// prompts' answers do; append puts the entity into the current drawing.
#include "aced.h"

class AcEdJig {
 public:
  enum UserInputControls {
    kGovernedByOrthoMode = 0x0001,
    kNullResponseAccepted = 0x0002,
    kDontEchoCancelForCtrlC = 0x0004,
    kDontUpdateLastPoint = 0x0008,
    kNoDwgLimitsChecking = 0x0010,
    kNoZeroResponseAccepted = 0x0020,
    kNoNegativeResponseAccepted = 0x0040,
    kAccept3dCoordinates = 0x0080,
    kAcceptMouseUpAsPoint = 0x0100,
    kAnyBlankTerminatesInput = 0x0200,
    kInitialBlankTerminatesInput = 0x0400,
    // Other input (a text that is neither a keyword nor a point, an empty answer unless empty
    // answers are accepted) ends the drag with kOther.
    kAcceptOtherInputString = 0x0800,
    kGovernedByUCSDetect = 0x1000,
    kNoZDirectionOrtho = 0x2000,
  };
  enum DragStatus {
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1 = 1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9,
  };

  AcEdJig() = default;
  virtual ~AcEdJig() = default;

  // Runs the drag: kNormal when the user picked (also when the pick changed nothing), kKW1 and on
  // for a keyword of the list, kNull for an accepted empty answer, kCancel for a cancel or when
  // nobody answers; a sampler that acquires nothing ends it with kOther.
  DragStatus drag();
  virtual DragStatus sampler() { return kOther; }
  virtual Adesk::Boolean update() { return Adesk::kTrue; }
  virtual AcDbEntity* entity() const { return nullptr; }
  // Appends entity() to the current drawing's model space and closes it; null when there is no
  // entity or drawing, or the append failed (the entity stays the jig's then).
  AcDbObjectId append();

  // The user's next point in world coordinates: kNormal for a pointer move or a pick, kKW1 and on,
  // kNull or kCancel as above. Without kAccept3dCoordinates the point lies in the current user
  // coordinate system's plane. Typed relative points ("@dx,dy") count from the base point.
  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);

  const ACHAR* dispPrompt() const { return m_prompt.c_str(); }
  void setDispPrompt(const ACHAR* prompt) { m_prompt = prompt ? prompt : u""; }
  const ACHAR* keywordList() const { return m_keywords.c_str(); }
  void setKeywordList(const ACHAR* keywords) { m_keywords = keywords ? keywords : u""; }
  UserInputControls userInputControls() const { return m_controls; }
  void setUserInputControls(UserInputControls controls) { m_controls = controls; }

 private:
  DragStatus acquire(AcGePoint3d& point, const AcGePoint3d* basePoint);

  std::u16string m_prompt, m_keywords;
  UserInputControls m_controls = UserInputControls(0);
  bool m_acquired = false;  // the current sampler call took an input
  bool m_final = false;     // and it ended the drag
};
