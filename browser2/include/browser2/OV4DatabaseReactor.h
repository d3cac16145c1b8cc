#pragma once
// The plug-in's reactor on a drawing's database: objects appended, modified, erased and unerased
// there reach the event sinks. At most one exists at a time, on the database of the document the
// document manager's reactor watches (the current one).
#include <dbmain.h>

class AcApDocument;

class COV4DatabaseReactor : public AcDbDatabaseReactor {
 public:
  void objectAppended(const AcDbDatabase* db, const AcDbObject* object) override;
  // A layer record opened for modification: its frozen and off states are noted.
  void objectOpenedForModify(const AcDbDatabase* db, const AcDbObject* object) override;
  // A layer record whose frozen or off state now differs from the noted one marks the current
  // drawing's model for reloading; every change is broadcast.
  void objectModified(const AcDbDatabase* db, const AcDbObject* object) override;
  // Erased or unerased: the deletion, then the change.
  void objectErased(const AcDbDatabase* db, const AcDbObject* object, bool erased) override;

 private:
  bool m_bLayerFrozen = false;  // of the layer record last opened for modification
  bool m_bLayerOff = false;
};

// Makes the reactor when there is none; for a document, adds it to the document's database.
void watchDb(AcApDocument* doc);
// Takes the reactor off the document's database and deletes it; nothing for a null document or
// one without database.
void clearDatabaseReactor(AcApDocument* doc);
// Deletes a reactor made while no document was there to watch (it is on no database).
void deleteUnattachedDatabaseReactor();
// The reactor there is now, or null.
COV4DatabaseReactor* OV4CurrentDatabaseReactor();
