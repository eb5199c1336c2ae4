// The test executable defines rand() itself and exports it, so the plugin's
// calls of rand() resolve here. By default it forwards to libc's generator
// (so srand() in a test still seeds what the plugin sees); a test may instead
// script the exact values to return. Every call is counted.
#pragma once

#include <cstdint>
#include <vector>

namespace tovric_test {

// Calls of rand() since the last reset, from anywhere in the process.
uint64_t rand_calls();
void reset_rand_calls();

// Returns the given values in order, then repeats the last one.
void script_rand(std::vector<int> values);
// Back to libc's generator.
void unscript_rand();

// libc's own rand(), bypassing the override (for reference models).
int libc_rand();

} // namespace tovric_test
