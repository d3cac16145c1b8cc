#pragma once
// The shell's icon and thumbnail interfaces that a namespace folder or a file handler answers: the
// icon location of an item, a thumbnail bitmap drawn for it (in two steps, where to find it and
// then the picture), and the task interface the thumbnail cache may drive.
#include "objbase.h"
#include "shellapi.h"

// IExtractIcon flags asked with.
#define GIL_OPENICON 0x0001
#define GIL_FORSHELL 0x0002
#define GIL_ASYNC 0x0020
#define GIL_DEFAULTICON 0x0040
#define GIL_FORSHORTCUT 0x0080
// IExtractIcon flags answered with.
#define GIL_SIMULATEDOC 0x0001
#define GIL_PERINSTANCE 0x0002
#define GIL_PERCLASS 0x0004
#define GIL_NOTFILENAME 0x0008
#define GIL_DONTCACHE 0x0010

// IExtractImage flags.
#define IEIFLAG_ASYNC 0x0001
#define IEIFLAG_CACHE 0x0002
#define IEIFLAG_ASPECT 0x0004
#define IEIFLAG_OFFLINE 0x0008
#define IEIFLAG_GLEAM 0x0010
#define IEIFLAG_SCREEN 0x0020
#define IEIFLAG_ORIGSIZE 0x0040
#define IEIFLAG_NOSTAMP 0x0080
#define IEIFLAG_NOBORDER 0x0100
#define IEIFLAG_QUALITY 0x0200
#define IEIFLAG_REFRESH 0x0400
#ifndef E_PENDING
#define E_PENDING HRESULT(0x8000000AL)  // the data will come: ask again later (or on a worker thread)
#endif
#define IEI_PRIORITY_MAX 0xFFFFFFFFu
#define IEI_PRIORITY_MIN 0u
#define IEIT_PRIORITY_NORMAL 0x10000000u

extern const IID IID_IExtractIconA;
extern const IID IID_IExtractIconW;
extern const IID IID_IExtractImage;
extern const IID IID_IExtractImage2;
extern const IID IID_IRunnableTask;

struct IExtractIconA : IUnknown {
  // Where the icon is: a file (ANSI, at most `size` characters with its terminator) and an index
  // in it; outFlags GIL_NOTFILENAME means the location is no file and Extract draws it.
  virtual HRESULT GetIconLocation(UINT flags, LPSTR file, UINT size, int* index, UINT* outFlags) = 0;
  // S_FALSE: the caller takes the icon from the file and index itself.
  virtual HRESULT Extract(LPCSTR file, UINT index, HICON* large, HICON* small, UINT sizes) = 0;

 protected:
  ~IExtractIconA() = default;
};

struct IExtractIconW : IUnknown {
  virtual HRESULT GetIconLocation(UINT flags, LPWSTR file, UINT size, int* index, UINT* outFlags) = 0;
  virtual HRESULT Extract(LPCWSTR file, UINT index, HICON* large, HICON* small, UINT sizes) = 0;

 protected:
  ~IExtractIconW() = default;
};

struct IExtractImage : IUnknown {
  // Fixes the size, depth and flags of the picture; E_PENDING asks the caller to call Extract on a
  // worker thread. The path buffer receives a name the caller may cache the picture under.
  virtual HRESULT GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD depth,
                              DWORD* flags) = 0;
  // A new bitmap, the caller's.
  virtual HRESULT Extract(HBITMAP* bitmap) = 0;

 protected:
  ~IExtractImage() = default;
};

struct IExtractImage2 : IExtractImage {
  virtual HRESULT GetDateStamp(FILETIME* stamp) = 0;

 protected:
  ~IExtractImage2() = default;
};

struct IRunnableTask : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Kill(BOOL wait) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;
  virtual ULONG IsRunning() = 0;

 protected:
  ~IRunnableTask() = default;
};
