#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
