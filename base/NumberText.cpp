#include "base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "1.2300e-04" -> "1.23e-4": no trailing zeros of the fraction, no '+' and no
// leading zeros in the exponent.
void tidy(char* text)
{
    char* e = std::strchr(text, 'e');
    char exponent[16] = "";
    if (e) {
        const char* p = e + 1;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        while (*p == '0' && p[1])
            ++p;
        std::snprintf(exponent, sizeof exponent, "e%s%s", negative ? "-" : "", p);
        *e = 0;
    }
    if (std::strchr(text, '.')) {
        char* end = text + std::strlen(text);
        while (end > text && end[-1] == '0')
            *--end = 0;
        if (end > text && end[-1] == '.')
            *--end = 0;
    }
    std::strcat(text, exponent);
}

}  // namespace

char* formatSignificant(double value, int digits, char* out, size_t size)
{
    if (size == 0)
        return out;
    digits = std::clamp(digits, 1, 17);
    char text[64];
    if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "nan");
    } else if (value == 0) {
        std::snprintf(text, sizeof text, "0");
    } else if (std::isinf(value)) {
        std::snprintf(text, sizeof text, value < 0 ? "-inf" : "inf");
    } else {
        // Plain from 0.001 to below 10^digits, as %g does above; small values in
        // exponent form, where plain text would be mostly zeros.
        const double magnitude = std::fabs(value);
        if (magnitude < 1e-3)
            std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        else
            std::snprintf(text, sizeof text, "%.*g", digits, value);
        tidy(text);
    }
    std::snprintf(out, size, "%s", text);
    return out;
}

void formatDistinct(const double* values, int count, char (*texts)[20])
{
    for (int digits = ShownDigits;; ++digits) {
        for (int i = 0; i < count; ++i)
            formatSignificant(values[i], digits, texts[i], sizeof texts[i]);
        if (digits >= 12)
            return;
        bool distinct = true;
        for (int i = 1; i < count && distinct; ++i)
            distinct = values[i] == values[i - 1] || std::strcmp(texts[i], texts[i - 1]) != 0;
        if (distinct)
            return;
    }
}

char* formatCoordinate(double value, double modelSize, char* out, size_t size)
{
    int digits = ShownDigits;
    const double step = std::isfinite(modelSize) && modelSize > 0 ? modelSize * 1e-5 : 0;
    const double magnitude = std::max(std::fabs(value), modelSize);
    if (step > 0 && std::isfinite(magnitude))
        digits = std::max(digits, int(std::ceil(std::log10(magnitude / step))));
    // Nearer to 0 than half a step is 0 at the model's scale (no "1e-17" of
    // rounding); below 0.001 the exponent form counts digits from the first one.
    if (step > 0 && std::fabs(value) < 0.5 * step)
        value = 0;
    else if (std::fabs(value) < 1e-3 && step > 0)
        digits = std::max(ShownDigits, int(std::ceil(std::log10(std::fabs(value) / step))));
    return formatSignificant(value, std::min(digits, 15), out, size);
}
