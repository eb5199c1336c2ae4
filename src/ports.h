// The plugin's four ports: the index a host connects each to, and the
// symbol and direction that the bundle's Turtle gives it (the tests hold
// the Turtle to this table).
#pragma once

#include <cstdint>

namespace tovric {

enum Port : uint32_t { in1 = 0, in2 = 1, probability = 2, out = 3 };
constexpr uint32_t port_count = 4;

struct PortInfo {
  Port index;
  const char* symbol;
  bool is_output;
};
constexpr PortInfo ports[port_count] = {{in1, "in1", false},
                                        {in2, "in2", false},
                                        {probability, "probability", false},
                                        {out, "out", true}};

} // namespace tovric
