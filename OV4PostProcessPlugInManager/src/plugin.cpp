// The plug-in base: its on flag, its binding to a manager, and the image and host services it
// forwards to that manager's image and host.
#include "chain_state.h"

// Gives an effect one object to ask for what it needs from outside: pixels, channels and picks go
// to the image, while colours, number texts, strings and help go to the host. The manager pointer
// is followed afresh on each call, so a new binding counts from the next call on. A new plug-in is
// off and unbound; until SetManager supplies a manager, queries return fixed neutral values and
// progress reports are dropped. The factory base enters itself in the registry on construction and
// leaves it on destruction.
COV4PostEffectPlugIn::COV4PostEffectPlugIn() : m_on(false), m_manager(nullptr) {}
COV4PostEffectPlugIn::~COV4PostEffectPlugIn() = default;

bool COV4PostEffectPlugIn::On() const { return m_on; }
void COV4PostEffectPlugIn::SetOn(bool on) { m_on = on; }
// True counts as success, so an effect that overrides neither step passes both. A false from
// PreProcessImage ends the manager's run at that effect.
bool COV4PostEffectPlugIn::PreProcessImage() { return true; }
bool COV4PostEffectPlugIn::PostProcessImage() { return true; }
// Just the pointer is kept: the plug-in does not own the manager, which has to outlive the calls
// made through it. Null unbinds.
void COV4PostEffectPlugIn::SetManager(Manager* manager) { m_manager = manager; }

namespace {

// Calls the image's operation, or gives the neutral answer when no image is bound.
template <class Result, class Call>
Result with_image(const COV4PostEffectPlugIn::Manager* m, Result none, Call call) {
  // Result is deduced from none, so callers spell out its type: a bare nullptr or 0 would make it
  // nullptr_t or int instead of unsigned char* or ULONG. m is const but the image behind its
  // pointer is not, which is how const methods reach the image's non-const operations.
  return m && m->image ? call(*m->image) : none;
}
template <class Result, class Call>
Result with_host(const COV4PostEffectPlugIn::Manager* m, Result none, Call call) {
  return m && m->host ? call(*m->host) : none;
}

}  // namespace

bool COV4PostEffectPlugIn::ChannelInformationAvailable(const GUID& channel) const {
  return with_image(m_manager, false, [&](IOV4PostProcessImage& i) { return i.ChannelInformationAvailable(channel); });
}
bool COV4PostEffectPlugIn::GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) const {
  // Without an image the lambda does not run, so min and max keep the caller's values; test the
  // result before using them.
  return with_image(m_manager, false,
                    [&](IOV4PostProcessImage& i) { return i.GetMinMaxValuesFromChannel(channel, min, max); });
}
bool COV4PostEffectPlugIn::GetDIBPixel(int x, int y, float& red, float& green, float& blue) const {
  return with_image(m_manager, false, [&](IOV4PostProcessImage& i) { return i.GetDIBPixel(x, y, red, green, blue); });
}
bool COV4PostEffectPlugIn::GetChannelValue(const GUID& channel, int x, int y, float& value) const {
  return with_image(m_manager, false, [&](IOV4PostProcessImage& i) { return i.GetChannelValue(channel, x, y, value); });
}
bool COV4PostEffectPlugIn::GetChannelValues(const GUID* channels, int x, int y, float* values, int count) const {
  return with_image(m_manager, false,
                    [&](IOV4PostProcessImage& i) { return i.GetChannelValues(channels, x, y, values, count); });
}
unsigned char* COV4PostEffectPlugIn::Bits() const {
  return with_image(m_manager, static_cast<unsigned char*>(nullptr), [](IOV4PostProcessImage& i) { return i.Bits(); });
}
ULONG COV4PostEffectPlugIn::Width() const {
  return with_image(m_manager, ULONG(0), [](IOV4PostProcessImage& i) { return i.Width(); });
}
ULONG COV4PostEffectPlugIn::Height() const {
  return with_image(m_manager, ULONG(0), [](IOV4PostProcessImage& i) { return i.Height(); });
}
ULONG COV4PostEffectPlugIn::LineLength() const {
  return with_image(m_manager, ULONG(0), [](IOV4PostProcessImage& i) { return i.LineLength(); });
}
ULONG COV4PostEffectPlugIn::BitsPerPixel() const {
  return with_image(m_manager, ULONG(0), [](IOV4PostProcessImage& i) { return i.BitsPerPixel(); });
}
bool COV4PostEffectPlugIn::Inverted() const {
  return with_image(m_manager, false, [](IOV4PostProcessImage& i) { return i.Inverted(); });
}
eOV4PepByteOrder COV4PostEffectPlugIn::ByteOrder() const {
  return with_image(m_manager, eOV4PepByteOrder(0), [](IOV4PostProcessImage& i) { return i.ByteOrder(); });
}
bool COV4PostEffectPlugIn::UpdateImage() {
  return with_image(m_manager, false, [](IOV4PostProcessImage& i) { return i.UpdateImage(); });
}
bool COV4PostEffectPlugIn::IsPickPointOnImageImplemented() const {
  return with_image(m_manager, false, [](IOV4PostProcessImage& i) { return i.IsPickPointOnImageImplemented(); });
}
bool COV4PostEffectPlugIn::IsPickRectangleOnImageImplemented() const {
  return with_image(m_manager, false, [](IOV4PostProcessImage& i) { return i.IsPickRectangleOnImageImplemented(); });
}

namespace {

// The pick's cursor while the image asks the user, the one before it afterwards.
template <class Pick>
bool pick_with_cursor(HICON cursor, Pick pick) {
  HCURSOR saved = GetCursor();
  // A null cursor leaves the one in force: with an arrow showing, a null pick runs under the
  // arrow, a pick given a cross under the cross.
  if (cursor) SetCursor(cursor);
  const bool picked = pick();
  // A pick that returned false comes through here too; its result waits in picked until the old
  // cursor is back.
  SetCursor(saved);
  return picked;
}

}  // namespace

bool COV4PostEffectPlugIn::PickPointOnImage(int& x, int& y, HICON cursor) const {
  return with_image(m_manager, false, [&](IOV4PostProcessImage& i) {
    return pick_with_cursor(cursor, [&] { return i.PickPointOnImage(x, y, cursor); });
  });
}
bool COV4PostEffectPlugIn::PickRectangleOnImage(RECT& rect, HICON cursor) const {
  return with_image(m_manager, false, [&](IOV4PostProcessImage& i) {
    return pick_with_cursor(cursor, [&] { return i.PickRectangleOnImage(rect, cursor); });
  });
}

void COV4PostEffectPlugIn::OnProcessImageProgress(float fraction) const {
  if (!m_manager || !m_manager->image) return;
  // Zero-filled, so an effect whose GetName fails without writing still reports an empty,
  // terminated name. The 63 passed below keeps the last element free for the terminator.
  WCHAR name[64] = {};
  // GetName is not const: asking its own name does not change the effect.
  const_cast<COV4PostEffectPlugIn*>(this)->GetName(name, 63);
  name[63] = 0;
  m_manager->image->OnProcessImageProgress(name, fraction);
}
bool COV4PostEffectPlugIn::IsProcessInterrupted() const {
  return with_image(m_manager, false, [](IOV4PostProcessImage& i) { return i.IsProcessInterrupted(); });
}

bool COV4PostEffectPlugIn::IsColorPickerImplemented() const {
  return with_host(m_manager, false, [](IOV4PostProcessHost& h) { return h.IsColorPickerImplemented(); });
}
bool COV4PostEffectPlugIn::ColorPickerUI(HWND parent, float* const color) const {
  return with_host(m_manager, false, [&](IOV4PostProcessHost& h) { return h.ColorPickerUI(parent, color); });
}
double COV4PostEffectPlugIn::ParseNumber(const WCHAR* text) const {
  // A missing host also gives 0.0, which cannot be told from a text that parses to zero.
  return with_host(m_manager, 0.0, [&](IOV4PostProcessHost& h) { return h.ParseNumber(text); });
}
bool COV4PostEffectPlugIn::FormatNumber(double value, WCHAR* buffer, ULONG capacity) const {
  return with_host(m_manager, false, [&](IOV4PostProcessHost& h) { return h.FormatNumber(value, buffer, capacity); });
}
bool COV4PostEffectPlugIn::GetLocalizedString(WCHAR* buffer, ULONG capacity, UINT id) const {
  return with_host(m_manager, false, [&](IOV4PostProcessHost& h) { return h.GetLocalizedString(buffer, capacity, id); });
}
int COV4PostEffectPlugIn::GetHostLocale() const {
  return with_host(m_manager, 1033, [](IOV4PostProcessHost& h) { return h.GetHostLocale(); });
}
bool COV4PostEffectPlugIn::ProvideHelp(const WCHAR* topic) {
  return with_host(m_manager, false, [&](IOV4PostProcessHost& h) { return h.ProvideHelp(topic); });
}

// The derived factory is not yet constructed here, so the registry can note the pointer but not
// call the derived Create through it. Static factories in one source file register in the order of
// their definitions.
COV4PostEffectPlugInFactory::COV4PostEffectPlugInFactory() { ov4pp_registry().Add(this); }
// A module that is unloaded takes its factories out of the registry with it.
COV4PostEffectPlugInFactory::~COV4PostEffectPlugInFactory() { ov4pp_registry().Remove(this); }
