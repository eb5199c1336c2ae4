// A page that faults on any access: connected as a port buffer it proves
// that the plugin never touches that buffer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

namespace tovric_test {

class GuardPage {
public:
  GuardPage()
      : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        page_(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                   0)) {}
  ~GuardPage() {
    if (page_ != MAP_FAILED) {
      munmap(page_, size_);
    }
  }
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  bool ok() const {
    return page_ != MAP_FAILED;
  }
  float* data() const {
    return static_cast<float*>(page_);
  }

private:
  size_t size_;
  void* page_;
};

} // namespace tovric_test
