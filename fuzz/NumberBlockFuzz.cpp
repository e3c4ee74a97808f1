// Number blocks against the one-by-one readers: the first byte chooses the
// parts and threads and whether the words are reals or ints; the block's
// numbers and where each ends must be those of readDouble or readInt on the
// same text.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "objects/NumberBlock.h"
#include "objects/NumberInput.h"

template <class T, class ReadOne>
void compare(const char* text, size_t size, const BlockWords& words, const BlockRead& read, const T* block,
             ReadOne readOne)
{
    if (read.count > words.count())
        __builtin_trap();
    std::FILE* f = openInput(reinterpret_cast<const uint8_t*>(text), size);
    if (!f)
        return;
    for (size_t k = 0; k < read.count; ++k) {
        T value{};
        if (readOne(f, &value) != 1 || std::memcmp(&value, &block[k], sizeof(T)) != 0 ||
            std::ftell(f) != wordEnd(words, k) - text)
            __builtin_trap();
    }
    std::fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int parts = 1 + data[0] % 64;
    const int threads = 1 + (data[0] >> 6) % 4;
    const bool reals = (data[1] & 1) != 0;
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    const BlockWords words = findWords(text, text + length, parts, threads);
    const size_t maxCount = data[1] >> 1 == 127 ? words.count() / 2 : words.count() + 1;
    if (reals) {
        std::vector<double> block(words.count() + 1);
        const BlockRead read = readReals(words, maxCount, RealTarget{block.data(), 1, 1}, threads);
        compare(text, length, words, read, block.data(), readDouble);
    } else {
        std::vector<int> block(words.count() + 1);
        const BlockRead read = readInts(words, maxCount, block.data(), threads);
        compare(text, length, words, read, block.data(), readInt);
    }
    return 0;
}
