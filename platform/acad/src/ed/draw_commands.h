#pragma once
// Drawing and editing commands of their own file (ARC, MOVE), on the command processor's answers
// and helpers.
#include "ed_internal.h"

#include <string>
#include <vector>

namespace ovacad {

// A point answer in world coordinates (user coordinates unless typed with a leading "*").
bool command_point_answer(const std::u16string& text, AcGePoint3d& point);
// The current layer's name ("0" when unset).
std::u16string command_layer();
// The objects named until an empty answer (they become the previous set); RTERROR for a bad one.
int command_objects(CommandArgs& a, std::vector<Stub*>& objects);
// Moves an entity's own points by m (no turn) and tells the drawing's reactors.
void command_transform(Stub* s, const AcGeMatrix3d& m);

int cmd_arc(CommandArgs& a);
int cmd_move(CommandArgs& a);

// REGEN (regen.cpp); COPY, EXPLODE, LIST and the grip and stretch edits (entity_commands.cpp).
int cmd_regen(Args& a);
int cmd_copy(Args& a);
int cmd_explode(Args& a);
int cmd_list(Args& a);
int cmd_grip_stretch(Args& a);
int cmd_stretch(Args& a);

}  // namespace ovacad
