# Thin wrapper around CMake, CTest and the release scripts. The set-up
# commands (make demo, make check) and the check targets install the Debian
# packages they need when they are missing, and say which first; make,
# make build and make install never do: a missing one stops them with its
# name and the command that installs it.

MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TOVRIC_WERROR ?= OFF
CMAKE_FLAGS ?=
DEPS = scripts/install-deps.sh
NEED = scripts/install-deps.sh --check

# Bundles go where LV2 hosts look: the user's ~/.lv2, or the system-wide
# /usr/local/lib/lv2 when installing as root.
ifeq ($(shell id -u),0)
LV2DIR ?= /usr/local/lib/lv2
else
LV2DIR ?= $(HOME)/.lv2
endif

, := ,
configure = cmake -S . -B $(1) -DTOVRIC_WERROR=$(TOVRIC_WERROR) $(CMAKE_FLAGS) $(2) >/dev/null

# Under dpkg-buildpackage, a debian/rules of a plain `dh $@` drives this
# Makefile (debhelper prefers a Makefile to CMakeLists.txt). Each step is
# then handed to debhelper's own CMake build system: the plugin alone, with
# Debian's flags, installed into /usr/lib/lv2; the tests stay off, as their
# hosts are no build dependency.
ifdef DEB_RULES_REQUIRES_ROOT
DH_CMAKE = --buildsystem=cmake
.PHONY: all check install clean
all:
	dh_auto_configure $(DH_CMAKE) -- -DBUILD_TESTING=OFF
	dh_auto_build $(DH_CMAKE)
check:
	@echo "tovric: the test suite is not run in a package build (make check, outside one)"
install:
	dh_auto_install $(DH_CMAKE) --destdir=$(DESTDIR)
clean:
	dh_auto_clean $(DH_CMAKE)
else

.PHONY: all build tests check demo bench bench-ardour install uninstall check-asan check-tsan \
	arm64 check-arm64 armhf check-armhf riscv64 check-riscv64 i386 \
	check-i386 $(addprefix tests-,$(CROSS)) check-builds dist release \
	check-release check-ardour check-hosts check-mod modgui-images format check-format clean

all: build

# The plugin (and the tests, once make check has turned them on).
build:
	@$(NEED) build
	@$(call configure,$(BUILD),)
	@cmake --build $(BUILD) -j $(JOBS)

# The plugin, the tests and the benchmarks.
tests:
	@$(DEPS) test bench
	@$(call configure,$(BUILD),-DBUILD_TESTING=ON -DTOVRIC_BENCH=ON)
	@cmake --build $(BUILD) -j $(JOBS)

check: tests
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo:
	@$(DEPS) demo
	@$(call configure,$(BUILD),)
	@cmake --build $(BUILD) -j $(JOBS) --target tovric
	@scripts/demo.sh $(BUILD)

bench: tests
	@$(DEPS) bench-instances
	@scripts/bench.sh $(BUILD)

# Many instances in headless Ardour, against a trivial plugin and none.
bench-ardour: tests
	@$(DEPS) ardour bench-instances
	@scripts/bench-ardour.sh $(BUILD)

# LV2DIR is for this install only: afterwards the build folder is back to
# the default, so that cmake --install --prefix works there as documented.
install:
	@$(NEED) build
	@$(call configure,$(BUILD),-DLV2DIR=$(LV2DIR))
	@cmake --build $(BUILD) -j $(JOBS) --target tovric
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD)
	@cmake -U LV2DIR -S . -B $(BUILD) >/dev/null
	@echo "Installed $(DESTDIR)$(LV2DIR)/tovric.lv2"

uninstall:
	@scripts/uninstall.sh $(BUILD) "$(DESTDIR)" "$(LV2DIR)"

check-asan:
	@$(DEPS) test
	@$(call configure,$(BUILD)-asan,-DBUILD_TESTING=ON -DTOVRIC_SANITIZE=address$(,)undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

check-tsan:
	@$(DEPS) test
	@$(call configure,$(BUILD)-tsan,-DBUILD_TESTING=ON -DTOVRIC_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	@cmake --build $(BUILD)-tsan -j $(JOBS)
	@cd $(BUILD)-tsan && ctest --output-on-failure -j $(JOBS)

# Cross builds for 64-bit and 32-bit Arm, 64-bit RISC-V and 32-bit x86, with
# Debian's cross compilers, named as Debian names the architectures; their
# tests run under qemu (i386 natively where the machine runs 32-bit x86).
CROSS = arm64 armhf riscv64 i386
toolchain_arm64 = cmake/aarch64-linux-gnu.cmake
toolchain_armhf = cmake/arm-linux-gnueabihf.cmake
toolchain_riscv64 = cmake/riscv64-linux-gnu.cmake
toolchain_i386 = cmake/i686-linux-gnu.cmake

$(CROSS): %:
	@$(DEPS) $*
	@$(call configure,$(BUILD)-$*,-DCMAKE_TOOLCHAIN_FILE=$(toolchain_$*))
	@cmake --build $(BUILD)-$* -j $(JOBS) --target tovric
	@echo "Built $(BUILD)-$*/lv2/tovric.lv2"

$(addprefix tests-,$(CROSS)): tests-%:
	@$(DEPS) $*
	@$(call configure,$(BUILD)-$*,-DCMAKE_TOOLCHAIN_FILE=$(toolchain_$*) -DBUILD_TESTING=ON)
	@cmake --build $(BUILD)-$* -j $(JOBS)

$(addprefix check-,$(CROSS)): check-%: tests-%
	@cd $(BUILD)-$* && ctest --output-on-failure -j $(JOBS)

# The plugin built as packagers build it, on every processor, each library
# run through the module tests of the build for its processor.
check-builds: tests $(addprefix tests-,$(CROSS))
	@$(DEPS) builds
	@scripts/build-matrix.sh $(BUILD)

# Source tarball, per-architecture bundle archives with SHA256SUMS, and
# Debian packages, all under $(BUILD)/release.
dist:
	@$(DEPS) dist
	@scripts/release.sh dist $(BUILD)/release

release:
	@$(DEPS) release
	@scripts/release.sh all $(BUILD)/release

# The release artefacts checked: contents, lintian, the packages installed
# into a staging root and run by real hosts (arm ones under qemu), the
# tarball built on its own, and bytes that repeat across two runs.
check-release: tests $(addprefix tests-,$(CROSS))
	@$(DEPS) release
	@scripts/check-release.sh $(BUILD)

check-ardour: tests
	@$(DEPS) ardour
	@tests/ardour/check_ardour.sh $(BUILD)

# ecasound, FFmpeg and PipeWire's filter-chain (with and without
# WirePlumber), each on a real file, each output judged sample by sample.
check-hosts: tests
	@$(DEPS) hosts
	@tests/hosts/check_hosts.sh $(BUILD)

# The pedal that MOD's pedalboard draws, checked in headless Chromium, and
# the bundle's MOD metadata against MOD's own schemas where they are present.
check-mod: tests
	@$(DEPS) mod
	@cd $(BUILD) && ctest --output-on-failure -L mod

# The pedal's screenshot and thumbnail, drawn from its template.
modgui-images: build
	@$(DEPS) mod
	@/usr/bin/python3 scripts/modgui_images.py $(BUILD)/lv2/tovric.lv2 tovric.lv2/modgui

FORMATTED = src/*.cpp tests/*.cpp tests/support/*.hpp tests/support/*.cpp \
	tests/ardour/*.cpp tests/hosts/*.cpp bench/*.cpp bench/*.hpp

format:
	@$(DEPS) format
	@clang-format -i $(FORMATTED)

check-format:
	@$(DEPS) format
	@clang-format --dry-run -Werror $(FORMATTED)

clean:
	@rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(addprefix $(BUILD)-,$(CROSS))

endif
