// A rand() of another cost than the C library's, preloaded: the plugin's own
// instruction count must not move with it.

#include <cstdlib>

extern "C" int rand() {
  static unsigned state = 1;
  for (int round = 0; round < 7; ++round) {
    state = state * 1103515245u + 12345u;
  }
  return static_cast<int>((state >> 1) & RAND_MAX);
}
