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

// Samples that a copy through a float register could change: quieted,
// flushed or canonicalised.
constexpr uint32_t special_samples[] = {
    0x80000000u, // -0
    0x00000001u, // smallest subnormal
    0x807fffffu, // largest negative subnormal
    0x7fc12345u, // quiet NaN with payload
    0xffc00001u, // negative quiet NaN
    0x7f800001u, // signalling NaN
    0xff812345u, // negative signalling NaN with payload
    0x7f800000u, // +inf
    0xff800000u, // -inf
    0x7f7fffffu, // largest finite
};

} // namespace tovric_test
