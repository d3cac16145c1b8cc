#pragma once
// The user's private runtime folder and the simulated machine, shared by the stand-ins that let
// processes of one user meet (mailslots, the top-level windows of other processes).
#include <string>

namespace ovw {
// This machine's name: OV_COMPUTERNAME, else the host name up to its first '.', in capitals.
std::string this_machine();
// One file name for a machine or slot name: lower case, everything but letters, digits, '.', '_' and
// '-' written as %XX, so that no name can climb out of its folder.
std::string file_part(const std::string& name);
// A folder that only this user owns and enters, made when missing; false when it cannot be ours alone.
bool private_folder(const std::string& dir);
// "<runtime>/<name>", private to the user ($XDG_RUNTIME_DIR, else /tmp/orvista-<uid>); empty, with
// the last error ERROR_ACCESS_DENIED, when it cannot be made the user's alone.
std::string runtime_subfolder(const std::string& name);
}  // namespace ovw
