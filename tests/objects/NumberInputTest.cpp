#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "objects/NumberInput.h"
#include "tests/support/TestSupport.h"

// The reference is the C library itself: the same text read by fscanf on a second
// stream must give the same result, the same bits, the same end-of-file flag and
// leave the same characters unread.

namespace {

std::string rest(std::FILE* f)
{
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
        s.push_back(char(c));
    return s;
}

struct Outcome {
    int result;
    unsigned char bits[8];
    bool atEnd;
    std::string left;
};

template <class T>
Outcome readWith(const std::string& text, bool fast, size_t buffer = 0)
{
    std::FILE* f = openText(text);
    if (buffer)
        std::setvbuf(f, nullptr, _IOFBF, buffer);
    T value{};
    std::memset(&value, 0x5a, sizeof value);  // unchanged on failure, in both
    Outcome o{};
    if constexpr (sizeof(T) == sizeof(int))
        o.result = fast ? readInt(f, reinterpret_cast<int*>(&value)) : std::fscanf(f, "%d", &value);
    else
        o.result = fast ? readDouble(f, reinterpret_cast<double*>(&value)) : std::fscanf(f, "%lf", &value);
    std::memcpy(o.bits, &value, sizeof value);
    o.atEnd = std::feof(f) != 0;
    o.left = rest(f);
    std::fclose(f);
    return o;
}

template <class T>
void expectSameAsScanf(const std::string& text, size_t buffer = 0)
{
    Outcome fast = readWith<T>(text, true, buffer);
    Outcome scanf = readWith<T>(text, false, buffer);
    EXPECT_EQ(fast.result, scanf.result) << '"' << text << '"';
    EXPECT_EQ(std::memcmp(fast.bits, scanf.bits, sizeof(T)), 0) << '"' << text << '"';
    EXPECT_EQ(fast.atEnd, scanf.atEnd) << '"' << text << '"';
    EXPECT_EQ(fast.left, scanf.left) << '"' << text << '"';
}

// Each word alone, at the end of the file, before white space and before more text.
const char* const Endings[] = {"", " ", "\n7", "\t\t 8", "x", ",5", "\n"};

}  // namespace

TEST(NumberInput, RealsAreReadAsScanfReadsThem)
{
    const char* words[] = {
        "0", "-0", "1", "+1", "1.5", ".5", "5.", "-.5e-3", "1e5", "1E+5", "1e", "1e+", "1e-", "2.5e-07",
        "1e-400", "1e400", "-1e400", "4.9e-324", "2.4e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
        "1.7976931348623159e308", "9007199254740993", "0.1000000000000000055511151231257827021181583404541015625",
        "123456789012345678901234567890", "0x1p3", "0X1.8P1", "inf", "-Infinity", "nan", "NAN(123)", "1,5", "abc",
        "-", "+", ".", "-.", "1.5abc", "--1", "+-1", "1e5.5", "00012.50", "  \n\t 3.25", "", "   ",
    };
    for (const char* w : words)
        for (const char* end : Endings)
            expectSameAsScanf<double>(std::string(w) + end);
}

TEST(NumberInput, IntegersAreReadAsScanfReadsThem)
{
    const char* words[] = {
        "0", "-0", "+7", "007", "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967297",
        "99999999999", "999999999999999999", "-999999999999999999", "9999999999999999999", "12345678901234567890123",
        "0x10", "abc", "-", "+", "1.5", "-x", "  \n\t 42", "", "   ",
    };
    for (const char* w : words)
        for (const char* end : Endings)
            expectSameAsScanf<int>(std::string(w) + end);
}

// Long files of random numbers in every common format, with numbers across the
// stream buffer's edges (also with a tiny buffer): every value is the same bits,
// and the stream ends in the same state.
TEST(NumberInput, LongFilesReadTheSameBits)
{
    std::mt19937_64 random(18);
    std::string text;
    std::vector<bool> isInt;
    const char* spaces[] = {" ", "\n", "  ", "\t", "\r\n", " \n "};
    for (int i = 0; i < 60000; ++i) {
        char word[64];
        double x = std::ldexp(double(random() >> 11), int(random() % 80) - 100) * (random() % 2 ? 1 : -1);
        switch (random() % 6) {
        case 0: std::snprintf(word, sizeof word, "%.17g", x); break;
        case 1: std::snprintf(word, sizeof word, "%.6f", x * 1e20); break;
        case 2: std::snprintf(word, sizeof word, "%e", x); break;
        case 3: std::snprintf(word, sizeof word, "%.3g", x); break;
        default: std::snprintf(word, sizeof word, "%d", int(random() % 2000001) - 1000000); break;
        }
        const bool asInt = random() % 4 == 0;
        if (asInt)
            std::snprintf(word, sizeof word, "%d", int(random()));
        isInt.push_back(asInt);
        text += word;
        text += spaces[random() % 6];
    }
    for (size_t buffer : {size_t(0), size_t(7)}) {
        std::FILE* fast = openText(text);
        std::FILE* slow = openText(text);
        if (buffer) {
            std::setvbuf(fast, nullptr, _IOFBF, buffer);
            std::setvbuf(slow, nullptr, _IOFBF, buffer);
        }
        size_t differences = 0;
        for (bool asInt : isInt) {
            if (asInt) {
                int a = 0, b = 0;
                differences += readInt(fast, &a) != std::fscanf(slow, "%d", &b) || a != b;
            } else {
                double a = 0, b = 0;
                differences += readDouble(fast, &a) != std::fscanf(slow, "%lf", &b) || std::memcmp(&a, &b, 8) != 0;
            }
        }
        skipSpace(fast);
        std::fscanf(slow, " ");
        EXPECT_EQ(differences, 0u) << "buffer " << buffer;
        EXPECT_EQ(std::feof(fast) != 0, std::feof(slow) != 0);
        EXPECT_TRUE(std::feof(fast));
        std::fclose(fast);
        std::fclose(slow);
    }
}

// Under a locale with a decimal comma scanf reads "1,5"; so does the fast reader.
TEST(NumberInput, FollowsTheLocalesDecimalPoint)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    for (const char* text : {"1,5 ", "1.5 ", "-2,25e3\n"})
        expectSameAsScanf<double>(text);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(NumberInput, BytesLeftInFilesAndMemoryButNotPipes)
{
    std::FILE* file = openText("12 34567");
    int n = 0;
    readInt(file, &n);
    EXPECT_EQ(bytesLeft(file), 6);
    EXPECT_TRUE(canHoldNumbers(file, 3));   // " 34567": three numbers need 5 bytes
    EXPECT_FALSE(canHoldNumbers(file, 4));  // four need 7
    readInt(file, &n);
    EXPECT_EQ(n, 34567);  // the lookups leave the position alone
    EXPECT_EQ(bytesLeft(file), 0);
    std::fclose(file);

    char text[] = "1 2 3 4";
    std::FILE* memory = fmemopen(text, std::strlen(text), "r");
    readInt(memory, &n);
    EXPECT_EQ(bytesLeft(memory), 6);
    readInt(memory, &n);
    EXPECT_EQ(n, 2);
    std::fclose(memory);

    std::FILE* pipe = popen("echo 1 2 3", "r");
    readInt(pipe, &n);
    EXPECT_EQ(bytesLeft(pipe), -1);
    EXPECT_TRUE(canHoldNumbers(pipe, 1e12));  // a pipe may hold anything
    readInt(pipe, &n);
    EXPECT_EQ(n, 2);
    pclose(pipe);
}
