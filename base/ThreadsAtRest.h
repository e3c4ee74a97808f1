#pragma once

// Before a fork: a child has only the forking thread, and a lock that another
// thread held at the fork stays held in the child for good. The C library's
// allocator guards itself across a fork, but not every allocator does (the
// sanitizers' do not), nor every library: a thread just started, or preempted
// in its work, may hold one.

// Waits until every other thread of this process is asleep (blocked in the
// kernel, not running or ready to run), or `seconds` have passed. True when
// they all were.
bool waitForOtherThreadsAtRest(double seconds);
