#pragma once
// What the units handler knows of the real-number edits that show drawing units: each can be asked
// to show its value again in the current units (the number edit's reformatting).
class COV4RealNumberEdit {
 public:
  virtual ~COV4RealNumberEdit() = default;
  virtual void Reformat() = 0;
};
