#pragma once
// What the network-rendering programs say about the machine they run on, and the mailslot paths
// they speak through.
#include <string>

// "\\<machine>\mailslot\<slot>": "." for this machine, "*" for every machine.
std::string NRSlotPath(const char* machine, const char* slot);
// The first address a name lookup of this host gives, dotted; empty when there is none.
std::string NRLocalIpText();
// This machine's name at its whole length; empty when there is none.
std::string NRLocalComputerName();
// The user's name; false when it cannot be read.
bool NRLocalUserName(std::string& name);
