// Work shared out over threads, such that a system that gives no more threads (a process limit,
// no memory for a stack) only makes it slower: std::thread throws then, and a thread left
// joinable while that unwinds ends the program.
#pragma once

#include <cstddef>
#include <functional>

namespace z8 {

// Runs work(0) .. work(count - 1): work(0) on the calling thread and each other on a thread of its
// own where the system starts one; the parts it refuses run on the calling thread after work(0).
// Returns once every part has run and every thread is joined. A part must not throw.
void runOnThreads(size_t count, const std::function<void(size_t)>& work);

}  // namespace z8
