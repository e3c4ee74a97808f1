/*
 * Formats the text in full, whatever its length, and sends it to the thread's buffer or to
 * standard output. Only text that goes to standard output is passed on to the message list.
 */
#include "base/Report.h"

#include "base/Messages.h"

#include <cstdarg>
#include <cstdio>

static thread_local std::string* reportBuffer = nullptr;

void captureReports(std::string* buffer) { reportBuffer = buffer; }

void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char line[512];
    va_list again;
    // The first vsnprintf uses up args, so a second pass over a long text needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(line, sizeof line, format, args);
    std::string longer;
    const char* text = line;
    if (length < 0) {
        line[0] = '\0';
        length = 0;
    } else if (size_t(length) >= sizeof line) {
        // length leaves out the closing null: 511 characters fit in line, 512 need the longer
        // buffer.
        longer.assign(size_t(length) + 1, '\0');
        std::vsnprintf(&longer[0], longer.size(), format, again);
        text = longer.c_str();
    }
    if (reportBuffer) {
        reportBuffer->append(text, size_t(length));
    } else {
        std::fwrite(text, 1, size_t(length), stdout);
        noteMessages(text);
    }
    va_end(again);
    va_end(args);
}
