#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Report.h"
#include "tests/support/TestSupport.h"

// The lines kept: those that begin "Warning" or "Note", each without its line
// end and trailing blanks; others only printed.
TEST(Messages, KeepsTheWarningsAndNoticesOfWhatIsPrinted)
{
    takeMessages();
    testing::internal::CaptureStdout();
    report("reading patch.. \n");
    report("Warning: patch %d: bad \n", 3);
    report("Load complete \nNote: two lines in one call \nDone \n");
    report("Warnings start the same way\n");
    const std::string out = capturedStdout();
    EXPECT_EQ(out, "reading patch.. \nWarning: patch 3: bad \nLoad complete \nNote: two lines in one call \nDone \n"
                   "Warnings start the same way\n");
    const std::vector<std::string> expected = {"Warning: patch 3: bad", "Note: two lines in one call",
                                               "Warnings start the same way"};
    EXPECT_EQ(messages(), expected);
    // A worker's lines are kept when they are printed, in the loader's order.
    std::string buffer;
    captureReports(&buffer);
    report("Warning: from a worker \n");
    captureReports(nullptr);
    EXPECT_EQ(messages().size(), 3u);
    noteMessages(buffer.c_str());
    EXPECT_EQ(messages().back(), "Warning: from a worker");

    // A load takes them and may give them back.
    const unsigned long before = messagesVersion();
    std::vector<std::string> kept = takeMessages();
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(messagesVersion(), before);
    restoreMessages(kept);
    EXPECT_EQ(messages().size(), 4u);
    takeMessages();
}

TEST(Messages, AtMostMaxMessagesAreKeptTheRestCounted)
{
    takeMessages();
    std::string many;
    for (size_t k = 0; k < MaxMessages + 5; ++k)
        many += "Note: " + std::to_string(k) + "\n";
    noteMessages(many.c_str());
    EXPECT_EQ(messages().size(), MaxMessages);
    EXPECT_EQ(droppedMessages(), 5u);
    EXPECT_EQ(messages().front(), "Note: 0");
    takeMessages();
    EXPECT_EQ(droppedMessages(), 0u);
    noteMessages(nullptr);
    noteMessages("");
    noteMessages("Warning without an end");
    EXPECT_EQ(messages(), std::vector<std::string>{"Warning without an end"});
    takeMessages();
}
