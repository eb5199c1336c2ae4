// A plugin instance as a host drives one, its ports connected to vectors it
// owns, whatever loaded the library (dlopen here, LoadLibrary under Wine);
// and test signals that never touch rand().
#pragma once

#include "bits.hpp"
#include "ports.h"

#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovric_test {

constexpr const char* bundle_dir = TOVRIC_BUNDLE_DIR;
constexpr const char* plugin_uri = TOVRIC_URI;

// The ports as the plugin's source defines them.
using Port = tovric::Port;

// Connects the four ports of an instance, in index order.
inline void connect_all(const LV2_Descriptor* d, LV2_Handle h, void* in1,
                        void* in2, void* probability, void* out) {
  d->connect_port(h, Port::in1, in1);
  d->connect_port(h, Port::in2, in2);
  d->connect_port(h, Port::probability, probability);
  d->connect_port(h, Port::out, out);
}

// One plugin instance with its four ports connected to vectors it owns.
class Instance {
public:
  Instance(const LV2_Descriptor* d, size_t frames, double rate = 48000.0)
      : in1(frames), in2(frames), probability(frames), out(frames), d_(d) {
    const LV2_Feature* const no_features[] = {nullptr};
    handle_ = d_->instantiate(d_, rate, bundle_dir, no_features);
    if (handle_ != nullptr) {
      connect_all(d_, handle_, in1.data(), in2.data(), probability.data(),
                  out.data());
    }
  }
  ~Instance() {
    if (handle_ != nullptr) {
      d_->cleanup(handle_);
    }
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  LV2_Handle handle() const {
    return handle_;
  }
  void connect(uint32_t port, void* data) {
    d_->connect_port(handle_, port, data);
  }
  // Points all four ports at the vectors' sample `offset`, as a host does
  // when it walks a long buffer block by block.
  void connect_at(size_t offset) {
    connect_all(d_, handle_, in1.data() + offset, in2.data() + offset,
                probability.data() + offset, out.data() + offset);
  }
  void run(uint32_t frames) {
    d_->run(handle_, frames);
  }
  void run() {
    run(static_cast<uint32_t>(out.size()));
  }

  std::vector<float> in1, in2, probability, out;

private:
  const LV2_Descriptor* d_;
  LV2_Handle handle_ = nullptr;
};

inline void fill_bits(std::vector<float>& buffer, uint32_t u) {
  for (float& f : buffer) {
    set_bits(f, u);
  }
}

// Deterministic test signals that never touch rand(), so they leave the
// plugin's generator alone.
class SignalSource {
public:
  explicit SignalSource(uint64_t seed) : state_(seed | 1u) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 32);
  }
  // Uniform in [lo, hi).
  float uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(next() >> 8) * 0x1p-24f;
  }

private:
  uint64_t state_;
};

} // namespace tovric_test
