// The manager: the chain of one host's effects, their enumeration, order, states and runs; and the
// registry of effect factories.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "chain_state.h"

// ---- Registry ------------------------------------------------------------------------------------

COV4PlugInRegistry& ov4pp_registry() {
  // Made on first use: before any effect module can register, whatever the order of start-up.
  static COV4PlugInRegistry registry;
  return registry;
}

void COV4PlugInRegistry::Add(COV4PostEffectPlugInFactory* factory) { factories_.push_back(factory); }

void COV4PlugInRegistry::Remove(COV4PostEffectPlugInFactory* factory) {
  const auto at = std::find(factories_.begin(), factories_.end(), factory);
  if (at == factories_.end()) return;
  if (cursor_ >= int(at - factories_.begin())) --cursor_;  // a walk in progress goes on with the next
  factories_.erase(at);
}

COV4PostEffectPlugInFactory* COV4PlugInRegistry::First() {
  cursor_ = -1;
  return Next();
}

COV4PostEffectPlugInFactory* COV4PlugInRegistry::Next() {
  ++cursor_;
  return cursor_ < int(factories_.size()) ? factories_[size_t(cursor_)] : nullptr;
}

COV4PostEffectPlugInFactory* COV4PlugInRegistry::FindByGUID(const GUID& id) {
  for (COV4PostEffectPlugInFactory* factory : factories_) {
    COV4PostEffectPlugIn* sample = factory->Create();
    if (!sample) continue;
    GUID own{};
    const bool known = sample->GetGUID(own);
    delete sample;
    if (known && ov4pp_same_guid(own, id)) return factory;
  }
  return nullptr;
}

// ---- Chain state ---------------------------------------------------------------------------------

COV4PostEffectPlugIn::Manager::~Manager() { clear(); }

void COV4PostEffectPlugIn::Manager::clear() {
  for (COV4PostEffectPlugIn* plugin : chain) delete plugin;
  chain.clear();
}

int COV4PostEffectPlugIn::Manager::find(const GUID& id) const {
  for (size_t i = 0; i < chain.size(); ++i) {
    GUID own{};
    if (chain[i]->GetGUID(own) && ov4pp_same_guid(own, id)) return int(i);
  }
  return -1;
}

COV4PostEffectPlugIn* COV4PostEffectPlugIn::Manager::lookup(const GUID& id) const {
  const int at = find(id);
  return at < 0 ? nullptr : chain[size_t(at)];
}

// ---- Manager -------------------------------------------------------------------------------------

namespace {

constexpr ULONG kNameCapacity = 63;  // of a 64-character name buffer

}  // namespace

// Without a chain state (the heap was exhausted) the manager answers every call as an empty one.
COV4PlugInManager::COV4PlugInManager() : m_state(new COV4PostEffectPlugIn::Manager) {}
COV4PlugInManager::~COV4PlugInManager() { delete m_state; }

IOV4PostProcessImage* COV4PlugInManager::Image() const { return m_state ? m_state->image : nullptr; }
IOV4PostProcessHost* COV4PlugInManager::Host() const { return m_state ? m_state->host : nullptr; }

bool COV4PlugInManager::Initialize(IOV4PostProcessImage* image, IOV4PostProcessHost* host) const {
  if (!image || !host || !m_state) return false;
  m_state->image = image;
  m_state->host = host;
  COV4PlugInRegistry& registry = ov4pp_registry();
  for (COV4PostEffectPlugInFactory* factory = registry.First(); factory; factory = registry.Next()) {
    COV4PostEffectPlugIn* plugin = factory->Create();
    if (!plugin) continue;  // the heap is exhausted: the chain goes on without it
    plugin->SetManager(m_state);
    m_state->chain.push_back(plugin);
    plugin->Init();
  }
  return true;
}

void COV4PlugInManager::ResetPlugInCounter() const {
  if (m_state) m_state->index = 0;
}

bool COV4PlugInManager::GetNextPlugIn(GUID& id, WCHAR* name, ULONG capacity) const {
  if (!m_state || m_state->index >= int(m_state->chain.size())) return false;
  COV4PostEffectPlugIn* plugin = m_state->chain[size_t(m_state->index++)];
  if (!plugin->GetGUID(id)) return false;
  return !name || plugin->GetName(name, capacity);
}

void COV4PlugInManager::SetAllPlugInsToDefault() const {
  if (!m_state) return;
  for (m_state->index = 0; m_state->index < int(m_state->chain.size()); ++m_state->index)
    m_state->chain[size_t(m_state->index)]->SetToDefault();
}

bool COV4PlugInManager::PlugInEnabledForCurrentImage(const GUID& id) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  return plugin && plugin->EnabledForCurrentImage();
}

bool COV4PlugInManager::EnablePlugIn(const GUID& id, bool on) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  if (!plugin) return false;
  plugin->SetOn(on);
  return true;
}

bool COV4PlugInManager::IsPlugInEnabled(const GUID& id) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  return plugin && plugin->On();
}

bool COV4PlugInManager::DisplayOptions(const GUID& id, HWND parent) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  return plugin && plugin->DisplayOptions(parent);
}

bool COV4PlugInManager::RunSingleProcess(const GUID& id) const {
  if (!m_state || !m_state->image) return false;
  COV4PostEffectPlugIn* plugin = m_state->lookup(id);
  if (!plugin) return false;
  WCHAR name[kNameCapacity + 1] = {};
  if (!plugin->GetName(name, kNameCapacity)) name[0] = 0;
  name[kNameCapacity] = 0;
  m_state->image->OnBeginProcessImage(name);
  const bool done = plugin->PreProcessImage() && plugin->ProcessImage() && plugin->PostProcessImage();
  m_state->image->OnEndProcessImage(name);
  return done;
}

bool COV4PlugInManager::ProcessImage() const {
  if (!m_state) return true;
  // A copy of the chain's order: an effect's run cannot reorder what is left to run.
  const std::vector<COV4PostEffectPlugIn*> chain = m_state->chain;
  for (COV4PostEffectPlugIn* plugin : chain) {
    GUID id{};
    if (!plugin->On() || !plugin->GetGUID(id)) continue;
    if (!RunSingleProcess(id)) return false;
  }
  return true;
}

bool COV4PlugInManager::ReadState(const GUID& id, const void* data, ULONG length) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  return plugin && plugin->ReadState(data, length);
}

bool COV4PlugInManager::WriteState(const GUID& id, void* buffer, ULONG& length) const {
  COV4PostEffectPlugIn* plugin = m_state ? m_state->lookup(id) : nullptr;
  return plugin && plugin->WriteState(buffer, length);
}

ULONG COV4PlugInManager::StateCRC() const {
  if (!m_state || m_state->chain.empty()) return 0;
  // Each plug-in's state in the slot it reported for it, then its on flag as one byte. A plug-in
  // writes into a block of exactly the size it reported just before, so one that reports less than
  // it writes cannot reach past its slot into the next.
  std::vector<Bytef> all;
  for (COV4PostEffectPlugIn* plugin : m_state->chain) {
    ULONG length = 0;
    plugin->WriteState(nullptr, length);
    std::vector<Bytef> slot(length);
    ULONG written = length;
    if (length) plugin->WriteState(slot.data(), written);
    all.insert(all.end(), slot.begin(), slot.end());
    all.push_back(plugin->On() ? 1 : 0);
  }
  return ULONG(crc32(crc32(0L, Z_NULL, 0), all.data(), uInt(all.size())));
}

bool COV4PlugInManager::MoveDownPossible(const GUID& id) const {
  const int at = m_state ? m_state->find(id) : -1;
  return at >= 0 && at + 1 < int(m_state->chain.size());
}

bool COV4PlugInManager::MoveUpPossible(const GUID& id) const {
  const int at = m_state ? m_state->find(id) : -1;
  return at >= 1;
}

bool COV4PlugInManager::MoveDown(const GUID& id) const {
  if (!MoveDownPossible(id)) return false;
  const size_t at = size_t(m_state->find(id));
  std::swap(m_state->chain[at], m_state->chain[at + 1]);
  return true;
}

bool COV4PlugInManager::MoveUp(const GUID& id) const {
  if (!MoveUpPossible(id)) return false;
  const size_t at = size_t(m_state->find(id));
  std::swap(m_state->chain[at], m_state->chain[at - 1]);
  return true;
}

const COV4PlugInManager& COV4PlugInManager::operator=(const COV4PlugInManager& other) {
  if (this == &other || !m_state) return *this;
  m_state->clear();
  if (!other.m_state) return *this;
  for (COV4PostEffectPlugIn* source : other.m_state->chain) {
    GUID id{};
    if (!source->GetGUID(id)) continue;
    COV4PostEffectPlugInFactory* factory = ov4pp_registry().FindByGUID(id);
    COV4PostEffectPlugIn* copy = factory ? factory->Create() : nullptr;
    if (!copy) continue;  // its module is not loaded here, or the heap is exhausted
    copy->SetManager(m_state);
    ULONG length = 0;
    if (source->WriteState(nullptr, length)) {
      std::vector<BYTE> state(length);
      ULONG written = length;
      if (source->WriteState(state.data(), written)) copy->ReadState(state.data(), written < length ? written : length);
    }
    copy->SetOn(source->On());
    m_state->chain.push_back(copy);
  }
  return *this;
}
