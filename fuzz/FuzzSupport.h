#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What every fuzz target shares: a fatal input error throws instead of ending
// the process, standard output goes nowhere, and the input is a memory stream.

struct FatalInput {
    int status;
};

// The input as a read-only stream; null for an empty input.
std::FILE* openInput(const uint8_t* data, size_t size);

// Runs the reader, stopping quietly at a fatal input error (whose message has
// been printed by then, as the program would print it).
template <class Read>
void readGuarded(Read&& read)
{
    try {
        read();
    } catch (const FatalInput&) {
    }
}
