#pragma once
// The network-rendering queue manager's announcement, as it arrives on its mailslot: the queue
// folder in the ANSI code page and its NUL, then an XML document (ANSI) up to the next NUL or the
// message's end, whose element "TheMillInfo" names the manager's computer, address and user.
#include <nkt/wide_string.h>

#include <cstddef>
#include <utility>
#include <vector>

// The report lines of the announcement: for each property of "TheMillInfo" that exists, in the order
// computer name (label string 50853), address (50855), user name (50854), the label's string id and
// the property's text. 0, or 50851 when the message has no XML part or the part no "TheMillInfo".
// The message is read whole, up to its own size, and never past it.
int OV4ReadQueueAnnouncement(const char* bytes, size_t size, std::vector<std::pair<int, CNKTString>>& lines);
