/*
 * Turns a byte range into numbers in two passes over the same parts. findWords cuts the range
 * evenly, counts the words that start in each part and sums the counts, so that each part knows
 * the index of its first word. readReals and readInts then let the parts convert their own words
 * straight into their final places, without waiting for earlier parts. The results are gathered in
 * part order up to the first part that stopped early, so the count is an unbroken run from word 0.
 * BlockWords holds only pointers, so the bytes must stay in place while it is used.
 */
#include "objects/NumberBlock.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/RangeThreads.h"

const char* plainRealEnd(const char* begin, const char* end)
{
    const char* s = begin;
    if (s < end && (*s == '-' || *s == '+'))
        ++s;
    int mantissaDigits = 0;
    while (s < end && isDigitByte(*s)) {
        ++s;
        ++mantissaDigits;
    }
    if (s < end && *s == '.') {
        ++s;
        while (s < end && isDigitByte(*s)) {
            ++s;
            ++mantissaDigits;
        }
    }
    // A sign or a point alone is no number, while "5." and ".5" both pass.
    if (mantissaDigits == 0)
        return nullptr;
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char* x = s + 1;
        if (x < end && (*x == '-' || *x == '+'))
            ++x;
        // "1e+" is refused whole instead of ending after the 1.
        if (!(x < end && isDigitByte(*x)))
            return nullptr;
        while (x < end && isDigitByte(*x))
            ++x;
        s = x;
    }
    return s;
}

// The text should have passed plainRealEnd first, since from_chars alone would also take inf and
// nan. On failure *value is left untouched.
bool convertPlainReal(const char* begin, const char* to, double* value)
{
    // from_chars takes no '+'; it rounds correctly, as strtod (and scanf) do.
    const char* from = begin < to && *begin == '+' ? begin + 1 : begin;
    double v = 0;
    std::from_chars_result r = std::from_chars(from, to, v);
    if (r.ec != std::errc() || r.ptr != to)
        return false;
    *value = v;
    return true;
}

bool convertPlainInt(const char* begin, const char* to, int* value)
{
    const char* s = begin;
    const bool negative = s < to && *s == '-';
    if (s < to && (*s == '-' || *s == '+'))
        ++s;
    // Nine digits reach at most 999999999, so the magnitude cannot overflow a 32-bit int; leading
    // zeros count as digits too.
    if (s == to || to - s > 9)
        return false;
    int magnitude = 0;
    for (; s < to; ++s) {
        if (!isDigitByte(*s))
            return false;
        magnitude = magnitude * 10 + (*s - '0');
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

BlockWords findWords(const char* begin, const char* end, int parts, int threads)
{
    BlockWords words;
    words.begin = begin;
    words.end = end;
    const size_t size = size_t(end - begin);
    // At least one part, even for an empty range, and no more parts than bytes. 10 bytes in 4
    // parts are cut at 0, 2, 5, 7 and 10.
    parts = int(std::max<size_t>(1, std::min<size_t>(size_t(std::max(parts, 1)), size)));
    for (int p = 0; p <= parts; ++p)
        words.partBegin.push_back(begin + size * size_t(p) / size_t(parts));
    words.firstWord.assign(size_t(parts) + 1, 0);
    runParts(parts, threads, [&](int p) {
        const char* from = words.partBegin[size_t(p)];
        const char* to = words.partBegin[size_t(p) + 1];
        size_t starts = 0;
        // Looking one byte back keeps a cut word from being counted twice: in "1234 5" cut after 3
        // bytes, the second part counts only the 5.
        bool afterSpace = from == begin || isSpaceByte(from[-1]);
        for (const char* q = from; q < to; ++q) {
            const bool space = isSpaceByte(*q);
            starts += afterSpace && !space;
            afterSpace = space;
        }
        words.firstWord[size_t(p) + 1] = starts;
    });
    // Counts 2, 0, 3 become 0, 2, 2, 5: a part without words shares its index with the next part.
    for (size_t p = 1; p < words.firstWord.size(); ++p)
        words.firstWord[p] += words.firstWord[p - 1];
    return words;
}

namespace {

// The first word starting at or after `q` (which is not inside a word).
const char* skipSpace(const char* q, const char* end)
{
    while (q < end && isSpaceByte(*q))
        ++q;
    return q;
}
const char* skipWord(const char* q, const char* end)
{
    while (q < end && !isSpaceByte(*q))
        ++q;
    return q;
}

// Where part p's own words start: a word running into it from the part
// before belongs to that part.
const char* firstWordOfPart(const BlockWords& words, size_t p)
{
    const char* q = words.partBegin[p];
    if (q > words.begin && !isSpaceByte(q[-1]))
        q = skipWord(q, words.end);
    return skipSpace(q, words.end);
}

// Converts the words of each part with a converter that `startAt(index)` makes
// for the part's first word, whose `(first, last)` stores the next word or says
// false; gathers the parts in order.
template <class StartAt>
BlockRead readWords(const BlockWords& words, size_t maxCount, int threads, StartAt startAt)
{
    const size_t parts = words.partBegin.size() - 1;
    struct PartRead {
        size_t count = 0;
        BlockStop stop = BlockStop::Count;
    };
    std::vector<PartRead> reads(parts);
    runParts(int(parts), threads, [&](int part) {
        const size_t p = size_t(part);
        const size_t first = words.firstWord[p];
        if (first >= maxCount)
            return;
        const size_t wanted = std::min(words.firstWord[p + 1], maxCount) - first;
        // Counted here, not in the shared table, which other threads write.
        size_t count = 0;
        BlockStop stop = BlockStop::Count;
        const char* q = firstWordOfPart(words, p);
        auto convert = startAt(first);
        for (; count < wanted; ++count) {
            q = skipSpace(q, words.end);
            const char* w = skipWord(q, words.end);
            // A word touching the range's end may go on beyond it, so it is not converted.
            if (w == words.end) {
                stop = BlockStop::RangeEnd;
                break;
            }
            if (!convert(q, w)) {
                stop = BlockStop::Word;
                break;
            }
            q = w;
        }
        reads[p] = {count, stop};
    });
    BlockRead result;
    for (size_t p = 0; p < parts && words.firstWord[p] < maxCount; ++p) {
        result.count += reads[p].count;
        // If the first part holds 5 words and the third word of the second is malformed, the count
        // is 5 + 2 = 7, the index of that word.
        if (reads[p].stop != BlockStop::Count) {
            result.stop = reads[p].stop;
            return result;
        }
    }
    if (result.count < maxCount)
        result.stop = BlockStop::RangeEnd;
    return result;
}

}  // namespace

// Among parts sharing an index, upper_bound leads to the last, which passes over wordless ones:
// firstWord 0, 2, 2, 5 and k = 2 give part 2. Only words from that part's first up to k are then
// walked.
const char* wordEnd(const BlockWords& words, size_t k)
{
    // The last part whose first word is k or before.
    size_t p = size_t(std::upper_bound(words.firstWord.begin(), words.firstWord.end() - 1, k) -
                      words.firstWord.begin()) - 1;
    const char* q = firstWordOfPart(words, p);
    for (size_t i = words.firstWord[p]; i < k; ++i)
        q = skipSpace(skipWord(q, words.end), words.end);
    return skipWord(q, words.end);
}

BlockRead readReals(const BlockWords& words, size_t maxCount, RealTarget out, int threads)
{
    return readWords(words, maxCount, threads, [&](size_t k) {
        // The place moves on word by word, a group after another.
        double* at = out.base + (k / out.group) * out.stride + k % out.group;
        size_t inGroup = k % out.group;
        return [&out, at, inGroup](const char* first, const char* last) mutable {
            if (plainRealEnd(first, last) != last || !convertPlainReal(first, last, at))
                return false;
            if (++inGroup < out.group) {
                ++at;
            } else {
                // With group 3 and stride 4, the step from word 2 at base[2] is 4 - 3 + 1 = 2,
                // landing on base[4] for word 3.
                at += out.stride - out.group + 1;
                inGroup = 0;
            }
            return true;
        };
    });
}

BlockRead readInts(const BlockWords& words, size_t maxCount, int* out, int threads)
{
    return readWords(words, maxCount, threads, [&](size_t k) {
        return [at = out + k](const char* first, const char* last) mutable { return convertPlainInt(first, last, at++); };
    });
}
