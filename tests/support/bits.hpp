// Samples are written and read as bits, never passed as a float value: on
// 32-bit x86 a float return goes through the x87 unit, which quiets a
// signalling NaN on the way.
#pragma once

#include <cstdint>
#include <cstring>

namespace tovric_test {

inline uint32_t bits(const float& f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline void set_bits(float& f, uint32_t u) {
  std::memcpy(&f, &u, sizeof f);
}

} // namespace tovric_test
