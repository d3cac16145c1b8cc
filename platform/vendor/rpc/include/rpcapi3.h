#pragma once
// The content vendor's newer object model, as its library rpcapi3 offers it through its one export
// RPCgetAPI. Objects are made by the API object and handed back with release(); a client (the
// program that uses the library) registers objects of its own so that the library can ask it for
// its name, folders and current frame.
#include <windows.h>

#include "win32/objidl.h"

namespace RPCapi {

class ClientInstance;
class Client;

enum ObjectKind { kInstance = 13, kInstanceInterface = 14, kVector = 20 };

class BaseObject {
 public:
  virtual void release() = 0;

 protected:
  virtual ~BaseObject() = default;
};

class Vector : public BaseObject {
 public:
  double x = 0, y = 0, z = 0;
};

// A triangle mesh owned by whoever handed it out; release() is for meshes the caller was given.
class Mesh : public BaseObject {
 public:
  virtual const int* faces() = 0;          // six ints a face (three for a uv mesh's four)
  virtual const double* vertices() = 0;    // three reals a vertex (two for a uv mesh)
  virtual int numFaces() = 0;
  virtual int numVertices() = 0;
};

// A value of a content instance found by its path (Instance::param); the caller releases it. Its
// kind is found by a cast: a String or an Image.
class Param : public BaseObject {};

// A text value (the content's name and its metadata), valid while the parameter lives; null when the
// value is empty.
class String : public Param {
 public:
  virtual const char* value() = 0;
};

// A picture: channel 0 is the colour (3 bytes a pixel, bottom row first), channel 1 the opacity (one
// byte a pixel). imageData answers the size in bytes and the width and height; with a buffer it also
// fills it. -1 for a channel the picture does not have.
class Image : public Param {
 public:
  virtual int imageData(unsigned char* buffer, int offset, int channel, int level, int* width, int* height) = 0;
  virtual bool hasChannel(int channel) = 0;
};

class Instance : public BaseObject {
 public:
  // The parameter set from a stream written by saveParameters; start and count select bytes (-1: all).
  virtual bool loadParameters(IStream* stream, int start, int count) = 0;
  virtual int parameterSize() = 0;
  virtual bool saveParameters(IStream* stream, int flags) = 0;
  virtual Mesh* previewMesh() = 0;                   // the caller releases it
  virtual Mesh* renderMesh(int lod, Vector* eye) = 0;  // the caller releases it
  virtual Image* previewImage() = 0;                 // the caller releases it
  // The textures for an eye position: count, array and uv mesh stay the instance's.
  virtual bool textures(Vector* eye, int* count, Image*** textures, Mesh** uvMesh) = 0;
  virtual bool open(const char* file) = 0;
  virtual void attach(ClientInstance* owner) = 0;
  // The value at a parameter path: "metadata/contentName", "metadata/author", "metadata/contentType",
  // "metadata/creationDate", "metadata/categoryName", "metadata/contactInfo" (String) and
  // "metadata/preview" (Image), with or without a leading "/"; null when the content has none.
  virtual Param* param(const char* path) {
    (void)path;
    return nullptr;
  }
};

// The parameter editor: a panel shown inside a window of the client's.
class InstanceInterface : public BaseObject {
 public:
  virtual bool show(HWND window, int mode) = 0;
  virtual void close() = 0;
  virtual bool attach(Instance* instance) = 0;
  virtual void setValue(int what, double value, int flags) = 0;  // what 1: model units per inch
};

class API {
 public:
  virtual bool ready() = 0;
  virtual int forward(int code, void* data) = 0;
  virtual BaseObject* create(int kind) = 0;
  virtual void registerClient(Client* client) = 0;

 protected:
  virtual ~API() = default;
};

// What the client program offers the library.
class Client {
 public:
  virtual ~Client() = default;
  virtual const char* name() = 0;
  virtual API* api() = 0;
  virtual int forward(int code, void* data) = 0;
  virtual int version() = 0;
  // The folders in which the library looks for content named without a folder (Windows paths).
  virtual const char* const* folders(bool refresh, int* count) = 0;
};

// What the client offers for one instance.
class ClientInstance {
 public:
  virtual ~ClientInstance() = default;
  virtual Instance* instance() = 0;
  virtual const char* name() = 0;
  virtual void notify(int what, int a, void* b) = 0;
  virtual int frame() = 0;
  virtual bool active() = 0;
  virtual void changed(int what, void* data) = 0;
  virtual void selected(int what) = 0;
};

}  // namespace RPCapi

using RPCgetAPIProc = RPCapi::API* (*)(int version);
