#pragma once

#include <cstddef>
#include <vector>

// Blocks of numbers in a byte range, read in parts on several threads with the
// same values as readInt and readDouble give one by one. A word (a run of bytes
// that are not white space) is taken only when it is a plain decimal that those
// readers convert in place and white space follows it inside the range; the
// block stops before any other word, so that the caller goes on one by one
// from there and malformed text takes the one-by-one path.

// White space as the C locale's isspace: blank, \t, \n, \v, \f, \r.
inline bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigitByte(char c) { return unsigned(c) - '0' < 10u; }

// The end of the plain real number at `begin`: an optional sign, digits with an
// optional point (one digit at least), an optional exponent with its digits.
// Null when the text there does not start with one.
const char* plainRealEnd(const char* begin, const char* end);
// The plain real [begin, to) correctly rounded, as strtod rounds; false when it
// does not fit a finite double (or is subnormal), which scanf is left to read.
bool convertPlainReal(const char* begin, const char* to, double* value);
// [begin, to) as an int when it is an optional sign and 1 to 9 digits.
bool convertPlainInt(const char* begin, const char* to, int* value);

// The words of [begin, end) found in parts: part p is the byte range
// [partBegin[p], partBegin[p + 1]) and holds the words that start in it, the
// first of which is word firstWord[p] of the range.
struct BlockWords {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::vector<const char*> partBegin;
    std::vector<size_t> firstWord;  // one more entry than parts: the last is the count
    size_t count() const { return firstWord.back(); }
};
BlockWords findWords(const char* begin, const char* end, int parts, int threads);
// Just past word k (below count()).
const char* wordEnd(const BlockWords& words, size_t k);

enum class BlockStop {
    Count,     // maxCount numbers read
    RangeEnd,  // the range ended first, or its last word reaches the range's end
    Word,      // a word that is not a plain number (or out of range) comes first
};
struct BlockRead {
    size_t count = 0;  // numbers read: words 0 .. count - 1
    BlockStop stop = BlockStop::Count;
};

// Where reals go: word k to base[(k / group) * stride + k % group].
struct RealTarget {
    double* base;
    size_t group;
    size_t stride;
};
// Reads the first maxCount words as reals. Words after the stop may be written
// too, where their part ran on past it.
BlockRead readReals(const BlockWords& words, size_t maxCount, RealTarget out, int threads);
// The same for ints, word k to out[k].
BlockRead readInts(const BlockWords& words, size_t maxCount, int* out, int threads);
