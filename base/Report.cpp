#include "base/Report.h"

#include <cstdarg>
#include <cstdio>

static thread_local std::string* reportBuffer = nullptr;

void captureReports(std::string* buffer) { reportBuffer = buffer; }

void report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (!reportBuffer) {
        std::vprintf(format, args);
        va_end(args);
        return;
    }
    char line[512];
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(line, sizeof line, format, args);
    if (length >= 0 && size_t(length) < sizeof line) {
        reportBuffer->append(line, size_t(length));
    } else if (length > 0) {
        std::string longer(size_t(length) + 1, '\0');
        std::vsnprintf(&longer[0], longer.size(), format, again);
        reportBuffer->append(longer.c_str(), size_t(length));
    }
    va_end(again);
    va_end(args);
}
