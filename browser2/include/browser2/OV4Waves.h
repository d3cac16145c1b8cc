#pragma once
// Waves on an entity: the plug-in's wave (a name, its centre picked in the drawing, five rings
// drawn about it) and the wave tab of the object-properties sheet, which lists the entity's waves
// with their wavelengths in drawing units and stores the page's list on the sheet's OK.
#include <browser2/OV4DecalWaveBaseDLG.h>

#include <ov4acobjects/object_properties.h>

#include <vector>

// The colour index of the rings, their count and their sample points.
#define OV4_WAVE_RING_COLOUR 5
#define OV4_WAVE_RINGS 5

class COV4Wave : public COv4AcWave {
 public:
  COV4Wave() = default;
  // A copy of any toolkit wave's properties (the chain link is not copied).
  explicit COV4Wave(COv3Wave& wave);
  COV4Wave(const COV4Wave& other);
  COV4Wave& operator=(const COV4Wave& other);

  CString GetName();
  // The centre picked in the user coordinate system, kept in world coordinates: 1, or 0 (the wave
  // unchanged) when the pick did not end normally.
  int PickLocation();
  // Centre, then the wave editor; a wave left without a name takes the localized "unnamed" text.
  // 1, or 0 when either was cancelled.
  int DefineNewWave(HWND parent);
  // Circles of radius 0, 1, ... 4 wavelengths about the centre, in the world XY plane.
  void DrawLocation(int highlight);
};

class COV4WavesDLG : public COV4DecalWaveBaseDLG {
 public:
  COV4WavesDLG();
  ~COV4WavesDLG() override;

  void Add() override;
  void EditLocation() override;
  int LoadFromObject() override;
  BOOL GetListHeader(int column, CString& text, int& width) override;
  BOOL GetObjectText(int index, CString& text, int column) override;
  int GetArraySize() override { return int(m_waves.size()); }
  int DoMoveUp(int index) override;
  int DoMoveDown(int index) override;
  int DoProperties(int index) override;
  int DoDelete(int index) override;
  // The page's waves as the entity's wave list (an empty page empties it); the entity's other
  // render properties pass through. 1 when stored.
  int SaveToObject() override;
  int DrawObject(int index, int highlight) override;
  int GetButtonTextCode(int code) override;
  const WCHAR* GetDialogName() override { return u"WAVE"; }

  std::vector<COV4Wave>& Waves() { return m_waves; }

 private:
  std::vector<COV4Wave> m_waves;
};
