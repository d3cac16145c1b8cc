#pragma once
// What tagged block inserts become while a drawing loads: plant instances, content objects and
// lights (with light folders, luminaires, daylight portals and dome light sources). Each is made
// when the face reader opens the insert's level and belongs to the document from its insertion on.
#include "ov4acad/translate.h"

struct ac_light;

// 1 when the chain carries light key 2000 with a value of 0 or more.
OV4_API int ac_is_lightsource(resbuf* data);
// The insert's block (group 2) is "OV3_LT_DOMESOURCE", case ignored; the wider test also accepts
// "OV4_DOMELIGHTSOURCE".
int ac_is_dome_source(const resbuf* data);
int ac_is_any_dome_source(const resbuf* data);
// While on, each light inserted gets the next number (from 1) as its IdLen.
void ac_set_light_numbering(int on);
// 1 while the numbering is on: the scene export is faceting its selection.
int ac_light_numbering_on(void);
// Reads the light from the insert's chain and places it by the enclosing level's transform (axes
// normalised; corners, corner count and area of area lights and portals; area of the others):
// ac_read_light_xdata's answer (2: a luminaire with a second source).
int ac_read_insert_light(ac_light* light, resbuf* data, const ac_translate_ctx* parent);
// Inserts a created light at the context's level (its folder, else the document's list), dimmed by
// the context's light scale below 1: 0 when a light scale of 0 leaves it out of every list (the
// caller still owns it), else 1.
int ac_add_render_light(struct _OV3_LIGHT* light, ac_translate_ctx* ctx);
// The light of a tagged insert whose level ctx has just been opened (data: the insert's chain):
// sets the level's light and zone scales, folder and own light and its flags; answers the number
// of core lights created and inserted.
int ac_insert_light_to_render(ac_translate_ctx* ctx, resbuf* data);

// The renderers of plant inserts (the insert's chain and its own level) and of content-object
// inserts (the chain, the enclosing level whose current entity is the insert, and the insert's own
// level): each answers 1 when it made its object, 0 when not. They are ac_plant_to_render and
// ac_rpc_to_render; a test may put its own in (null puts those back).
typedef int (*ac_plant_render_fn)(resbuf* data, ac_translate_ctx* ctx);
typedef int (*ac_content_render_fn)(resbuf* data, ac_translate_ctx* parent, ac_translate_ctx* own);
void ac_install_insert_renderers(ac_plant_render_fn plant, ac_content_render_fn content);
// The objects of the insert whose level ctx has just been opened (data: the insert's chain): a
// plant (key 3199 set; the level gets flag 0x100), else a content object (key 8000 of 0 or more;
// the enclosing level's properties are loaded and the level gets flag 0x40), else a light while no
// external solution is in use. Answers what the renderer or the light code answered (0: nothing).
int ac_insert_objects_to_render(ac_translate_ctx* ctx, resbuf* data);
