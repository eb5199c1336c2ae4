# Thin wrapper around CMake and CTest. Every target installs the Debian
# packages it needs when they are missing.

MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TOVRIC_WERROR ?= OFF
CMAKE_FLAGS ?=
DEPS = scripts/install-deps.sh

# Bundles go where LV2 hosts look: the user's ~/.lv2, or the system-wide
# /usr/local/lib/lv2 when installing as root.
ifeq ($(shell id -u),0)
LV2DIR ?= /usr/local/lib/lv2
else
LV2DIR ?= $(HOME)/.lv2
endif

, := ,
configure = cmake -S . -B $(1) -DTOVRIC_WERROR=$(TOVRIC_WERROR) $(CMAKE_FLAGS) $(2) >/dev/null

.PHONY: all build check demo bench install uninstall check-asan check-tsan \
	arm64 check-arm64 format clean

all: build

build:
	@$(DEPS) test bench
	@$(call configure,$(BUILD),-DTOVRIC_TESTS=ON -DTOVRIC_BENCH=ON)
	@cmake --build $(BUILD) -j $(JOBS)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo:
	@$(DEPS) demo
	@$(call configure,$(BUILD),-DTOVRIC_TESTS=OFF)
	@cmake --build $(BUILD) -j $(JOBS) --target tovric
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

install:
	@$(DEPS)
	@$(call configure,$(BUILD),-DTOVRIC_TESTS=OFF -DLV2DIR=$(LV2DIR))
	@cmake --build $(BUILD) -j $(JOBS) --target tovric
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD)
	@echo "Installed $(DESTDIR)$(LV2DIR)/tovric.lv2"

uninstall:
	@scripts/uninstall.sh $(BUILD) "$(DESTDIR)" "$(LV2DIR)"

check-asan:
	@$(DEPS) test
	@$(call configure,$(BUILD)-asan,-DTOVRIC_SANITIZE=address$(,)undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

check-tsan:
	@$(DEPS) test
	@$(call configure,$(BUILD)-tsan,-DTOVRIC_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(BUILD)-tsan -j $(JOBS)
	@cd $(BUILD)-tsan && ctest --output-on-failure -j $(JOBS)

arm64:
	@$(DEPS) arm64
	@$(call configure,$(BUILD)-arm64,-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTOVRIC_TESTS=OFF)
	@cmake --build $(BUILD)-arm64 -j $(JOBS)
	@echo "Built $(BUILD)-arm64/tovric.lv2"

check-arm64:
	@$(DEPS) arm64
	@$(call configure,$(BUILD)-arm64,-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTOVRIC_TESTS=ON)
	@cmake --build $(BUILD)-arm64 -j $(JOBS)
	@cd $(BUILD)-arm64 && ctest --output-on-failure -j $(JOBS)

format:
	@clang-format -i src/*.cpp tests/*.cpp tests/support/*.hpp tests/support/*.cpp bench/*.cpp

clean:
	@rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-arm64
