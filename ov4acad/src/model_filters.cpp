// The selection filters of the two loading passes and the selection of a pass.
#include "ov4acad/model_load.h"

#include "ov4acad/materials.h"
#include "resbuf_util.h"

#include "acdbads.h"
#include "aced.h"

#include <cstring>
#include <vector>

std::u16string ac_escape_wildcards(const WCHAR* name) {
  std::u16string out;
  if (!name) return out;
  for (const WCHAR* c = name; *c; ++c) {
    // The characters the platform's patterns give a meaning of their own.
    if (std::u16string_view(u"#@.*?~[]-,`").find(*c) != std::u16string_view::npos) out.push_back(u'`');
    out.push_back(*c);
  }
  return out;
}

namespace {

resbuf* op(const WCHAR* text) { return acutBuildList(-4, text, RTNONE); }

// Appends the items of more after tail and answers the new tail.
resbuf* append(resbuf* tail, resbuf* more) {
  tail->rbnext = more;
  while (tail->rbnext) tail = tail->rbnext;
  return tail;
}

resbuf* light_app() {
  resbuf* r = acutBuildList(-3, RTNONE);
  r->rbnext = acutBuildList(1001, u"OV3_LIGHT", RTNONE);
  return r;
}

}  // namespace

resbuf* ac_layer_filter(void) {
  resbuf* head = op(u"<AND");
  resbuf* tail = append(head, op(u"!="));
  tail = append(tail, acutBuildList(67, 1, RTNONE));
  tail = append(tail, op(u"<OR"));
  // Names first, then the layers' own records: the table walk's cursor is the drawing's.
  std::vector<std::u16string> shown;
  for (resbuf* r = acdbTblNext(u"LAYER", 1); r; r = acdbTblNext(u"LAYER", 0)) {
    const resbuf* name = ov4::ac_rb_assoc(r, 2);
    if (name && name->resval.rstring && ac_layer_is_shown(r)) shown.push_back(ac_escape_wildcards(name->resval.rstring));
    acutRelRb(r);
  }
  for (const std::u16string& n : shown) tail = append(tail, acutBuildList(8, n.c_str(), RTNONE));
  tail = append(tail, op(u"OR>"));
  append(tail, op(u"AND>"));
  return head;
}

resbuf* ac_light_filter(void) {
  resbuf* head = op(u"<AND");
  resbuf* tail = append(head, light_app());
  tail = append(tail, ac_layer_filter());
  append(tail, op(u"AND>"));
  return head;
}

resbuf* ac_nonlight_filter(void) {
  resbuf* head = op(u"<AND");
  resbuf* tail = append(head, op(u"<NOT"));
  tail = append(tail, light_app());
  tail = append(tail, op(u"NOT>"));
  tail = append(tail, ac_layer_filter());
  append(tail, op(u"AND>"));
  return head;
}

int ac_select_for_translation(ac_translate_ctx* ctx, const resbuf* filter, const char* mode) {
  if (!ctx) return RTERROR;
  std::u16string wide;
  for (const char* c = mode ? mode : ""; *c; ++c) wide.push_back(char16_t(static_cast<unsigned char>(*c)));
  const int r = acedSSGet(wide.c_str(), nullptr, nullptr, filter, ctx->pass_set);
  if (r != RTNORM) return r;
  if (!(ctx->flags & OV4_CTX_AEC_SEPARATE)) {
    ads_name_set(ctx->pass_set, ctx->pipeline_set);
    ads_name_clear(ctx->pass_set);
    ctx->flags |= OV4_CTX_PIPELINE_SET;
    return RTNORM;
  }
  // AEC objects go to the custom-object pass, which walks the pass set; the pipeline gets the rest.
  ctx->flags |= OV4_CTX_CUSTOM_PASS;
  resbuf* no_aec = op(u"<NOT");
  resbuf* tail = append(no_aec, acutBuildList(RTDXF0, u"AEC*", RTNONE));
  append(tail, op(u"NOT>"));
  if (acedSSGet(u"_P", nullptr, nullptr, no_aec, ctx->pipeline_set) == RTNORM) ctx->flags |= OV4_CTX_PIPELINE_SET;
  acutRelRb(no_aec);
  return RTNORM;
}
