#pragma once
// What the manager and the plug-ins share inside the library: a manager's chain state and the
// registry of effect factories.
#include <vector>

#include "OV4PostProcessPlugIn.h"

// One manager's chain, as its plug-ins are bound to it.
class COV4PostEffectPlugIn::Manager : public COV4PostProcessObject {
 public:
  std::vector<COV4PostEffectPlugIn*> chain;  // owned
  IOV4PostProcessImage* image = nullptr;
  IOV4PostProcessHost* host = nullptr;
  int index = 0;  // of the enumeration

  ~Manager() override;
  void clear();
  // The first plug-in, in chain order, that gives this GUID; -1 when none does.
  int find(const GUID& id) const;
  COV4PostEffectPlugIn* lookup(const GUID& id) const;
};

// The factories of every loaded effect module, in the order they were constructed.
class COV4PlugInRegistry : public COV4PostProcessObject {
 public:
  void Add(COV4PostEffectPlugInFactory* factory);
  void Remove(COV4PostEffectPlugInFactory* factory);
  COV4PostEffectPlugInFactory* First();
  COV4PostEffectPlugInFactory* Next();
  // The factory whose plug-ins give this GUID (asked of a sample plug-in made and deleted at once).
  COV4PostEffectPlugInFactory* FindByGUID(const GUID& id);

 private:
  std::vector<COV4PostEffectPlugInFactory*> factories_;  // not owned: static objects of the modules
  int cursor_ = -1;
};

COV4PlugInRegistry& ov4pp_registry();

// GUIDs compared as the RPC runtime compares UUIDs.
bool ov4pp_same_guid(const GUID& a, const GUID& b);
