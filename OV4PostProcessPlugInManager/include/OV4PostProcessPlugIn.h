#pragma once
// Post effects: image operations in loadable effect modules (".pep"), run one after the other over a
// host's image. A host implements IOV4PostProcessImage and IOV4PostProcessHost and drives one
// COV4PlugInManager per image; an effect module derives its effects from COV4PostEffectPlugIn and
// keeps one static factory (derived from COV4PostEffectPlugInFactory) per effect, which registers
// itself while the module loads. Every object of these classes is allocated from and freed to this
// library's heap, so any module may delete what another made.
#include <windows.h>

#include <cstddef>

#define OV4PP_API __attribute__((visibility("default")))

// Where red, green and blue lie inside one pixel of an image's bits; any other value reads as RGB.
enum eOV4PepByteOrder {
  eOV4PepRGB = 1,
  eOV4PepBGR = 2,
  eOV4PepRGBA = 3,
  eOV4PepBGRA = 4,
  eOV4PepABGR = 5,
};

// Image channels.
OV4PP_API extern const GUID OV4PepChannelRed;
OV4PP_API extern const GUID OV4PepChannelGreen;
OV4PP_API extern const GUID OV4PepChannelBlue;
OV4PP_API extern const GUID OV4PepChannelPhotometricRed;
OV4PP_API extern const GUID OV4PepChannelPhotometricGreen;
OV4PP_API extern const GUID OV4PepChannelPhotometricBlue;
OV4PP_API extern const GUID OV4PepChannelPhotometric2Red;
OV4PP_API extern const GUID OV4PepChannelPhotometric2Green;
OV4PP_API extern const GUID OV4PepChannelPhotometric2Blue;
OV4PP_API extern const GUID OV4PepChannelDistance;
OV4PP_API extern const GUID OV4PepChannelAlpha;
OV4PP_API extern const GUID OV4PepChannelMaterialId;

// The root: class-wide allocation on this library's heap. new gives null when the heap is exhausted.
class OV4PP_API COV4PostProcessObject {
 public:
  virtual ~COV4PostProcessObject();
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  static void operator delete(void* object) noexcept;
  static void operator delete[](void* object) noexcept;
};

// The image a host lets the effects work on. x counts columns from the left, y rows from the top.
class OV4PP_API IOV4PostProcessImage : public COV4PostProcessObject {
 public:
  virtual bool ChannelInformationAvailable(const GUID& channel) = 0;
  virtual bool GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) = 0;
  virtual bool GetDIBPixel(int x, int y, float& red, float& green, float& blue) = 0;
  virtual bool GetChannelValue(const GUID& channel, int x, int y, float& value) = 0;
  virtual bool GetChannelValues(const GUID* channels, int x, int y, float* values, int count) = 0;
  virtual unsigned char* Bits() = 0;
  virtual ULONG Width() = 0;
  virtual ULONG Height() = 0;
  virtual ULONG LineLength() = 0;
  virtual ULONG BitsPerPixel() = 0;
  virtual bool Inverted() = 0;
  virtual eOV4PepByteOrder ByteOrder() = 0;
  virtual void OnBeginProcessImage(const WCHAR* effectName) = 0;
  virtual void OnEndProcessImage(const WCHAR* effectName) = 0;
  virtual void OnProcessImageProgress(const WCHAR* effectName, float fraction) = 0;
  virtual bool IsProcessInterrupted() = 0;
  virtual bool PickPointOnImage(int& x, int& y, HICON cursor) = 0;
  virtual bool PickRectangleOnImage(RECT& rect, HICON cursor) = 0;
  virtual bool UpdateImage() = 0;
  virtual bool IsPickPointOnImageImplemented() = 0;
  virtual bool IsPickRectangleOnImageImplemented() = 0;
};

// The host's services. A host object belongs to the host: the framework never deletes it.
class OV4PP_API IOV4PostProcessHost {
 public:
  virtual ~IOV4PostProcessHost();
  virtual bool IsColorPickerImplemented() = 0;
  virtual bool ColorPickerUI(HWND parent, float* color) = 0;
  virtual double ParseNumber(const WCHAR* text) = 0;
  virtual bool FormatNumber(double value, WCHAR* buffer, ULONG capacity) = 0;
  virtual bool GetLocalizedString(WCHAR* buffer, ULONG capacity, UINT id) = 0;
  virtual int GetHostLocale() = 0;
  virtual bool ProvideHelp(const WCHAR* topic) = 0;
};

// One effect. The manager creates it, binds it (SetManager), calls Init and switches it on and off.
class OV4PP_API COV4PostEffectPlugIn : public COV4PostProcessObject {
 public:
  class Manager;  // a manager's chain state as its plug-ins are bound to it

  COV4PostEffectPlugIn();
  ~COV4PostEffectPlugIn() override;

  virtual bool Init() = 0;
  virtual bool GetName(WCHAR* buffer, ULONG capacity) = 0;
  virtual bool GetGUID(GUID& id) = 0;
  virtual bool EnabledForCurrentImage() = 0;
  virtual bool On() const;
  virtual void SetOn(bool on);
  virtual bool DisplayOptions(HWND parent) = 0;
  virtual bool ProcessImage() = 0;
  virtual bool PreProcessImage();
  virtual bool PostProcessImage();
  virtual bool ReadState(const void* data, ULONG length) = 0;
  // With a null buffer only sets length to the state's size; otherwise writes it and sets length.
  virtual bool WriteState(void* buffer, ULONG& length) = 0;
  virtual void SetToDefault() = 0;

  void SetManager(Manager* manager);

  // The bound manager's image, or without one: false, null or 0.
  bool ChannelInformationAvailable(const GUID& channel) const;
  bool GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) const;
  bool GetDIBPixel(int x, int y, float& red, float& green, float& blue) const;
  bool GetChannelValue(const GUID& channel, int x, int y, float& value) const;
  bool GetChannelValues(const GUID* channels, int x, int y, float* values, int count) const;
  unsigned char* Bits() const;
  ULONG Width() const;
  ULONG Height() const;
  ULONG LineLength() const;
  ULONG BitsPerPixel() const;
  bool Inverted() const;
  eOV4PepByteOrder ByteOrder() const;
  bool UpdateImage();
  bool IsPickPointOnImageImplemented() const;
  bool IsPickRectangleOnImageImplemented() const;
  // The given cursor (null: the current one) is in force during the pick; the one before is back after.
  bool PickPointOnImage(int& x, int& y, HICON cursor) const;
  bool PickRectangleOnImage(RECT& rect, HICON cursor) const;

  // The bound manager's host, or without one: false, 0.0, and locale 1033.
  bool IsColorPickerImplemented() const;
  bool ColorPickerUI(HWND parent, float* const color) const;
  double ParseNumber(const WCHAR* text) const;
  bool FormatNumber(double value, WCHAR* buffer, ULONG capacity) const;
  bool GetLocalizedString(WCHAR* buffer, ULONG capacity, UINT id) const;
  int GetHostLocale() const;
  bool ProvideHelp(const WCHAR* topic);

 protected:
  // Reports progress under the effect's own name.
  void OnProcessImageProgress(float fraction) const;
  bool IsProcessInterrupted() const;

 private:
  bool m_on;
  Manager* m_manager;
};

// The factory of one effect; a module keeps one static instance per effect. Constructing it
// registers it, so the registry lists effects in the order their factories were made.
class OV4PP_API COV4PostEffectPlugInFactory : public COV4PostProcessObject {
 public:
  COV4PostEffectPlugInFactory();
  ~COV4PostEffectPlugInFactory() override;
  // A new plug-in made with the root's operator new (null when the heap is exhausted); the caller owns it.
  virtual COV4PostEffectPlugIn* Create() = 0;
};

// The chain of effects of one host image.
class OV4PP_API COV4PlugInManager : public COV4PostProcessObject {
 public:
  COV4PlugInManager();
  ~COV4PlugInManager() override;
  COV4PlugInManager(const COV4PlugInManager&) = delete;  // two managers never share one chain
  // Copies the other chain: each effect whose factory is registered is made anew with the other's
  // settings and on flag; the image, host and enumeration stay this manager's own.
  const COV4PlugInManager& operator=(const COV4PlugInManager& other);

  // Loads every module named "*.pep" in the folder tree (a path in the ANSI code page); true when
  // the whole tree was walked.
  static bool LoadPlugInDLLs(const char* folder);

  bool Initialize(IOV4PostProcessImage* image, IOV4PostProcessHost* host) const;
  void ResetPlugInCounter() const;
  bool GetNextPlugIn(GUID& id, WCHAR* name, ULONG capacity) const;
  void SetAllPlugInsToDefault() const;
  bool PlugInEnabledForCurrentImage(const GUID& id) const;
  bool EnablePlugIn(const GUID& id, bool on) const;
  bool IsPlugInEnabled(const GUID& id) const;
  bool DisplayOptions(const GUID& id, HWND parent) const;
  bool ProcessImage() const;
  bool RunSingleProcess(const GUID& id) const;
  bool ReadState(const GUID& id, const void* data, ULONG length) const;
  bool WriteState(const GUID& id, void* buffer, ULONG& length) const;
  ULONG StateCRC() const;
  bool MoveDown(const GUID& id) const;
  bool MoveUp(const GUID& id) const;
  bool MoveDownPossible(const GUID& id) const;
  bool MoveUpPossible(const GUID& id) const;
  IOV4PostProcessImage* Image() const;
  IOV4PostProcessHost* Host() const;

 private:
  COV4PostEffectPlugIn::Manager* m_state;
};
