/*
 * Picks warnings and notes out of printed text and holds them in one bounded list. The functions
 * that change the list take the same mutex, as text may come from several threads. Printed text is
 * split into lines here, while lines from another process come already split. Changes raise a
 * version number, so a reader need compare only that.
 */
#include "base/Messages.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::vector<std::string> kept;
size_t dropped = 0;
unsigned long version = 0;
// report() may run on the load's worker threads.
std::mutex guard;

bool isMessage(const char* line, size_t length)
{
    // Only the beginning counts, so "Notes" passes too; the length is checked first because a line
    // within a longer text does not end in a null.
    auto starts = [&](const char* word) {
        const size_t n = std::strlen(word);
        return length >= n && std::strncmp(line, word, n) == 0;
    };
    return starts("Warning") || starts("Note");
}

}  // namespace

void noteMessages(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(guard);
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        if (isMessage(line, length)) {
            // Trailing blanks, which many printed lines end in, are not part of the row.
            size_t shown = length;
            while (shown > 0 && (line[shown - 1] == ' ' || line[shown - 1] == '\r'))
                --shown;
            if (kept.size() < MaxMessages)
                kept.emplace_back(line, shown);
            else
                ++dropped;
            // A dropped line is a change too, since droppedMessages() then gives another number.
            ++version;
        }
        // For an empty line length is 0, and stepping over its line end is what moves the loop on.
        line += length;
        if (*line == '\n')
            ++line;
    }
}

void keepMessages(const std::vector<std::string>& lines, size_t droppedElsewhere)
{
    std::lock_guard<std::mutex> lock(guard);
    for (const std::string& line : lines) {
        if (!isMessage(line.data(), line.size()) || line.find('\n') != std::string::npos)
            continue;
        if (kept.size() < MaxMessages)
            kept.push_back(line);
        else
            ++dropped;
        ++version;
    }
    if (droppedElsewhere > 0) {
        // Capped at the largest size_t, so the sum cannot wrap round to a small count.
        dropped += std::min(droppedElsewhere, size_t(-1) - dropped);
        ++version;
    }
}

const std::vector<std::string>& messages() { return kept; }

std::vector<std::string> takeMessages()
{
    std::lock_guard<std::mutex> lock(guard);
    std::vector<std::string> out;
    out.swap(kept);
    dropped = 0;
    ++version;
    return out;
}

void restoreMessages(std::vector<std::string> earlier)
{
    std::lock_guard<std::mutex> lock(guard);
    kept = std::move(earlier);
    dropped = 0;
    ++version;
}

size_t droppedMessages() { return dropped; }

unsigned long messagesVersion() { return version; }
