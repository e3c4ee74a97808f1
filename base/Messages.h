#pragma once

#include <string>
#include <vector>

// The warnings and notices of the last load and of the analyses since: every
// line printed through report() that begins "Warning" or "Note", kept so that
// the window can list them (a desktop launch shows no standard output).
// Lines printed to standard output are not changed by this.

// Adds every such line of `text` (one or more lines, as printed).
void noteMessages(const char* text);
// Adds the lines another process kept and printed already (an import's
// reader child), and the count of those it could not keep; lines that are not
// messages, or hold a line end, are not taken.
void keepMessages(const std::vector<std::string>& lines, size_t droppedElsewhere);
// The kept lines, oldest first, without their line ends.
const std::vector<std::string>& messages();
// Empties the list and gives what it held (a load starts afresh; a failed one
// puts the earlier list back with restoreMessages).
std::vector<std::string> takeMessages();
void restoreMessages(std::vector<std::string> kept);
// At most this many lines are kept; later ones are counted, not kept.
constexpr size_t MaxMessages = 10000;
// Lines that came after the list was full.
size_t droppedMessages();
// Changes with every change of the list, so that a reader can tell it is stale.
unsigned long messagesVersion();
