#pragma once
// What the plug-in asks of a drawing's storage object (entry "Main" of the dictionary
// "OV4DOCUMENTSTORAGEDICT", found by COV4::GetDocumentStorageObject). The storage class is an
// AcDbObject first and this interface second; its filing and its other settings are its own.
#include <dbmain.h>

class COV4DocumentStorage;

class IOV4DocumentStorage {
 public:
  virtual ~IOV4DocumentStorage();
  // The walkabout camera's id; the null id when the drawing has none.
  virtual void GetWalkaboutCameraId(AcDbObjectId& id) = 0;
  // Keeps the id as the walkabout camera (the object open for write); TRUE when kept.
  virtual BOOL SetWalkaboutCameraId(AcDbObjectId id) = 0;
};

// The storage object as the drawing object it is, and its interface (null when the object does
// not offer it).
AcDbObject* OV4StorageObject(COV4DocumentStorage* storage);
IOV4DocumentStorage* OV4StorageInterface(COV4DocumentStorage* storage);
