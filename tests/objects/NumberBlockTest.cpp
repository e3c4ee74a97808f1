#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "objects/NumberBlock.h"
#include "objects/NumberInput.h"
#include "tests/support/TestSupport.h"

// The reference is the one-by-one reader on a real file, and scanf itself: the
// numbers a block gives must be those readDouble and readInt (and fscanf's
// "%lf" and "%d") return for the same text, and the
// block must end exactly where the table says (the first word that is not a
// plain number, or the range's end), whatever the parts the range is cut into.

namespace {

constexpr size_t All = std::numeric_limits<size_t>::max();

struct Case {
    const char* text;
    size_t maxCount;
    size_t count;  // numbers the block reads
    BlockStop stop;
};

// Every cut of the text into parts (up to one byte each), on one thread and on
// several; the numbers and where the block ends must not change.
template <class T, class ReadBlock, class ReadOne>
void expectLikeOneByOne(const Case& c, ReadBlock readBlock, ReadOne readOne, const char* format)
{
    const std::string text(c.text, std::strlen(c.text));
    std::vector<T> serial;
    std::vector<long> serialEnd;
    std::FILE* f = openText(text);
    std::FILE* g = openText(text);
    for (size_t k = 0; k < c.count; ++k) {
        T value{}, scanned{};
        ASSERT_EQ(readOne(f, &value), 1) << '"' << text << "\" word " << k;
        ASSERT_EQ(std::fscanf(g, format, &scanned), 1);
        EXPECT_EQ(std::memcmp(&value, &scanned, sizeof(T)), 0);
        serial.push_back(value);
        serialEnd.push_back(std::ftell(f));
        EXPECT_EQ(std::ftell(g), serialEnd.back());
    }
    std::fclose(f);
    std::fclose(g);
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (int threads : {1, 4})
        for (int parts = 1; parts <= int(text.size()) + 1; ++parts) {
            const BlockWords words = findWords(begin, end, parts, threads);
            std::vector<T> block(words.count() + 1, T(-7));
            const BlockRead r = readBlock(words, c.maxCount, block.data(), threads);
            SCOPED_TRACE('"' + text + "\" in " + std::to_string(parts) + " parts on " + std::to_string(threads));
            ASSERT_EQ(r.count, c.count);
            EXPECT_EQ(r.stop, c.stop);
            for (size_t k = 0; k < r.count; ++k) {
                EXPECT_EQ(std::memcmp(&block[k], &serial[k], sizeof(T)), 0) << "word " << k;
                EXPECT_EQ(wordEnd(words, k) - begin, serialEnd[k]) << "word " << k;
            }
        }
}

TEST(NumberBlock, RealsAsReadDoubleReadsThem)
{
    const Case cases[] = {
        {"1 -2 +3 4.5 -.5 6. 1e5 1E-5 +2.5e+3 0.1 007 \n", All, 11, BlockStop::RangeEnd},
        {"0.1000000000000000055511151231257827021181583404541015625 123456789012345678901234567890 ", All, 2,
         BlockStop::RangeEnd},
        {"1.7976931348623157e308 2.2250738585072014e-308 -0 ", All, 3, BlockStop::RangeEnd},
        // White space of every kind, before, between and after.
        {" \n\t 1\r\n2\r\n\t3\v4\f5  \r\n", All, 5, BlockStop::RangeEnd},
        // The next record's text after the block: only maxCount are read.
        {"1 2 3 4 group 7 ", 3, 3, BlockStop::Count},
        {"1 2 3", 3, 2, BlockStop::RangeEnd},  // the last word may go on past the range
        {"1 2 3e", All, 2, BlockStop::RangeEnd},
        {"", All, 0, BlockStop::RangeEnd},
        {"   ", All, 0, BlockStop::RangeEnd},
        // Words that the one-by-one reader leaves to scanf stop the block.
        {"1 2 1e400 3 ", All, 2, BlockStop::Word},
        {"1 1e-400 3 ", All, 1, BlockStop::Word},
        {"1 4.9e-324 2.5e-320 3 ", All, 4, BlockStop::RangeEnd},  // subnormal, as strtod rounds them
        {"1 0x1p3 3 ", All, 1, BlockStop::Word},
        {"1 inf 3 ", All, 1, BlockStop::Word},
        {"1 -nan 3 ", All, 1, BlockStop::Word},
        {"1 2e 3 ", All, 1, BlockStop::Word},
        {"1 2e+ 3 ", All, 1, BlockStop::Word},
        {"1 . 3 ", All, 1, BlockStop::Word},
        {"1 - 3 ", All, 1, BlockStop::Word},
        {"1 1.5.5 3 ", All, 1, BlockStop::Word},
        {"1 2,5 3 ", All, 1, BlockStop::Word},
        {"1 7x 3 ", All, 1, BlockStop::Word},
        {"1 ++7 3 ", All, 1, BlockStop::Word},
        {"1 2\xa0 3 ", All, 1, BlockStop::Word},
        {"\xef\xbb\xbf" "1 2 ", All, 0, BlockStop::Word},
    };
    auto block = [](const BlockWords& w, size_t maxCount, double* out, int threads) {
        return readReals(w, maxCount, RealTarget{out, 1, 1}, threads);
    };
    for (const Case& c : cases)
        expectLikeOneByOne<double>(c, block, readDouble, "%lf");
}

TEST(NumberBlock, IntsAsReadIntReadsThem)
{
    const Case cases[] = {
        {"3 0 1 2\n4 10 11 12 13\n", All, 9, BlockStop::RangeEnd},
        {"+5 -7 0 -0 000000012 123456789 -999999999 ", All, 7, BlockStop::RangeEnd},
        {"3 1 2 3 4.5 ", 4, 4, BlockStop::Count},
        {"1 1234567890 2 ", All, 1, BlockStop::Word},  // ten digits: left to the reader's own path
        {"1 3.0 2 ", All, 1, BlockStop::Word},
        {"1 1e3 2 ", All, 1, BlockStop::Word},
        {"1 0x10 2 ", All, 1, BlockStop::Word},
        {"1 + 2 ", All, 1, BlockStop::Word},
        {"1 -- 2 ", All, 1, BlockStop::Word},
        {"1 2a 2 ", All, 1, BlockStop::Word},
        {"1\r\n2\r\n3", All, 2, BlockStop::RangeEnd},
    };
    auto block = [](const BlockWords& w, size_t maxCount, int* out, int threads) {
        return readInts(w, maxCount, out, threads);
    };
    for (const Case& c : cases)
        expectLikeOneByOne<int>(c, block, readInt, "%d");
}

// A part boundary inside every word of a long block, on many threads: the
// values land at their own indices, in groups with a stride.
TEST(NumberBlock, GroupsWithAStrideAcrossManyParts)
{
    std::string text;
    const int count = 3000;
    for (int k = 0; k < count; ++k)
        text += std::to_string(k) + "." + std::to_string(k % 7) + (k % 3 == 2 ? "\n" : " ");
    std::vector<double> out(size_t(count / 3) * 5, -1);
    const BlockWords words = findWords(text.data(), text.data() + text.size(), int(text.size() / 3), 8);
    ASSERT_EQ(words.count(), size_t(count));
    const BlockRead r = readReals(words, All, RealTarget{out.data(), 3, 5}, 8);
    EXPECT_EQ(r.count, size_t(count));
    for (int k = 0; k < count; ++k)
        EXPECT_EQ(out[size_t(k / 3) * 5 + size_t(k % 3)], std::stod(std::to_string(k) + "." + std::to_string(k % 7)));
    for (size_t v = 0; v < out.size(); v += 5)
        EXPECT_EQ(out[v + 3], -1);
}

}  // namespace
