/*
 * Exercises the base array functions in three ways: growth, sizes that cannot be met, and use
 * across a fork. A refused size has to print one message and end with status 1, which arrives here
 * as an exception so that the remaining cases still run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Allocation.h"
#include "geometry/Geometry.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Allocation, GrowIntsKeepsTheEntries)
{
    int* a = allocInts(2);
    a[0] = 7;
    a[1] = 9;
    a = growInts(a, 2, 4);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 9);
    freeArray(a);
}

TEST(Allocation, ImpossibleSizesEndWithTheMemoryMessage)
{
    FatalCatcher catcher;
    // SIZE_MAX / 4 doubles of 8 bytes come to about twice SIZE_MAX, and SIZE_MAX / 2 times 3 to
    // about 1.5 times, so both would wrap round to a smaller number.
    struct Case {
        const char* what;
        void (*allocate)();
    } cases[] = {
        {"overflowing byte size", [] { allocDoubles(SIZE_MAX / 4); }},
        {"overflowing product", [] { checkedProduct(SIZE_MAX / 2, 3); }},
        {"more than the machine has", [] { allocVec4s(size_t(1) << 50); }},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // Stays 0 if the call returns, so a size wrongly accepted fails the status check.
        int status = 0;
        try {
            c.allocate();
        } catch (const FatalStatus& f) {
            status = f.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "not enough memory\n") << c.what;
        EXPECT_EQ(status, 1) << c.what;
    }
}

// A large block freed, then small ones in its place: a fork's child (the
// import's reader) still has them. The first large block is mapped on its own;
// freeing it makes the allocator take the next one from the heap.
TEST(Allocation, AForkKeepsWhatIsLaterAllocatedWhereLargeBlocksWere)
{
    for (size_t bytes : {size_t(4) << 20, size_t(2) << 20, size_t(3) << 20}) {
        void* large = allocBytes(bytes, 1);
        freeArray(large);
    }
    std::vector<char*> small;
    // 50000 blocks of 64 bytes take 3.2 million bytes, more than the 3 MiB block just freed.
    for (int i = 0; i < 50000; ++i) {
        small.push_back(static_cast<char*>(std::malloc(64)));
        small.back()[0] = 1;
    }
    char* kept = static_cast<char*>(allocBytes(size_t(8) << 20, 1));
    kept[0] = 1;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int sum = 0;
        for (char* p : small)
            sum += p[0];
        std::free(std::malloc(1 << 16));
        // _exit skips the exit handlers and unflushed output inherited from the parent; status 3
        // tells wrong contents from a crash.
        _exit(sum == 50000 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    for (char* p : small)
        std::free(p);
    freeArray(kept);
}

}  // namespace
