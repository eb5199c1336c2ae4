// Loads the built plugin module the way a host does: dlopen, then
// lv2_descriptor looked up by name.
#pragma once

#include "instance.hpp"

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace tovric_test {

// The library under test: the one this build made, or another build of it
// named by TOVRIC_MODULE (the build matrix points the same tests at each
// configuration's library).
inline const char* module_path() {
  const char* other = std::getenv("TOVRIC_MODULE");
  return other != nullptr && *other != '\0' ? other : TOVRIC_MODULE_PATH;
}

using DescriptorFunction = const LV2_Descriptor* (*)(uint32_t);

class Module {
public:
  Module() : handle_(dlopen(module_path(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ != nullptr) {
      entry_ = reinterpret_cast<DescriptorFunction>(
          dlsym(handle_, "lv2_descriptor"));
    }
  }
  ~Module() {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool loaded() const {
    return handle_ != nullptr && entry_ != nullptr;
  }
  DescriptorFunction entry() const {
    return entry_;
  }
  const LV2_Descriptor* descriptor() const {
    return entry_ != nullptr ? entry_(0) : nullptr;
  }

private:
  void* handle_;
  DescriptorFunction entry_ = nullptr;
};

} // namespace tovric_test
