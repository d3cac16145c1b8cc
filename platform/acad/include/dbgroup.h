#pragma once
// Named sets of entities kept in the drawing's group dictionary ("ACAD_GROUP"): the members in
// order, a description, whether picking one member selects them all, and whether the group is
// anonymous (put in the dictionary under the key "*", which gives it a "*A<n>" name). Groups file
// as GROUP objects: 300 description, 70 unnamed, 71 selectable, then one 340 handle per member.
#include "dbmain.h"

class AcDbGroup : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbGroup);

 public:
  AcDbGroup();
  explicit AcDbGroup(const ACHAR* description, bool selectable = true);

  const ACHAR* description() const;  // valid until the group changes
  Acad::ErrorStatus setDescription(const ACHAR* description);
  bool isSelectable() const;
  Acad::ErrorStatus setSelectable(bool selectable);
  bool isAnonymous() const;
  Acad::ErrorStatus setAnonymous();
  // The key the group has in its dictionary (null while it is in none); valid until it changes.
  Acad::ErrorStatus getName(ACHAR*& name) const;  // an acutNewString copy the caller frees

  // Members are entities of the group's own drawing, each once: eDuplicateKey for a second time,
  // eNullObjectId for none, eNotInDatabase for an id of another drawing, eNotThatKindOfClass for a
  // non-entity, eWasErased for an erased one, eInvalidIndex past the end.
  Acad::ErrorStatus append(AcDbObjectId id);
  Acad::ErrorStatus prepend(AcDbObjectId id);
  Acad::ErrorStatus insertAt(Adesk::UInt32 index, AcDbObjectId id);
  Acad::ErrorStatus remove(AcDbObjectId id);  // eKeyNotFound when it is not a member
  Acad::ErrorStatus clear();
  bool has(const AcDbEntity* entity) const;
  bool has(AcDbObjectId id) const;
  // Members that are not erased, in order.
  Adesk::UInt32 numEntities() const;
  Adesk::UInt32 allEntityIds(AcDbObjectIdArray& ids) const;
  Acad::ErrorStatus getIndex(AcDbObjectId id, Adesk::UInt32& index) const;
};

// The drawing's group dictionary, which every drawing has.
Acad::ErrorStatus ovacad_group_dictionary(AcDbDatabase* db, AcDbDictionary*& dict, AcDb::OpenMode mode);
