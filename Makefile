# tovric's Makefile: a thin wrapper around CMake's presets, CTest and the
# release scripts. `make help` lists its targets, the users' first. The
# set-up commands (make demo, make check) and the check targets install the
# Debian packages they need when they are missing, and say which first;
# make, make build and make install never do: a missing one stops them with
# its name and the command that installs it. Builds go to build/ (the
# presets' folder) and build-NAME for another processor or sanitizer; CMake
# reads CXX, CXXFLAGS and LDFLAGS at a build folder's first configure (make
# clean to change them).

# What a user may set (make VARIABLE=value TARGET, or in the environment):
# The prefix of an install as root, or of any install that gives PREFIX.
PREFIX ?= /usr/local
# The folder of bundles: PREFIX/lib/lv2; ~/.lv2 as a user who gives no PREFIX.
LV2DIR ?= $(if $(USER_INSTALL),$(HOME)/.lv2,$(PREFIX)/lib/lv2)
# A staging root in front of LV2DIR, as packagers stage an install.
DESTDIR ?=
# Compile jobs, and tests run at once (every core).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# More options for CMake's configure step (-DCMAKE_BUILD_TYPE=Debug, say).
CMAKE_FLAGS ?=
# ON: compiler warnings are errors, as in CI.
TOVRIC_WERROR ?= OFF

# Internal.
MAKEFLAGS += --no-print-directory
# Bundles go where LV2 hosts look: the user's ~/.lv2, or the system-wide
# PREFIX/lib/lv2 when installing as root or when PREFIX is given.
USER_INSTALL := $(and $(filter file,$(origin PREFIX)),$(filter-out 0,$(shell id -u)))
DEPS = scripts/install-deps.sh
NEED = scripts/install-deps.sh --check
# A build folder that another user made (make run with sudo, say) cannot be
# written: say so, rather than let CMake fail on its cache.
# Before anything else: make's presets need a CMake that some releases lack.
PRESETS = sh scripts/need-presets.sh
OWN_BUILD = $(PRESETS) && for path in build/ build/CMakeCache.txt; do [ ! -e $$path ] || [ -w $$path ] || \
	{ echo "make: $$path belongs to $$(stat -c %U $$path), not to you (was make run with sudo?)." >&2; \
	  echo "Remove it (sudo rm -rf build) and run make again as yourself." >&2; exit 1; }; done

# The presets (CMakePresets.json) read TOVRIC_WERROR from the environment;
# workflows build on JOBS cores.
export TOVRIC_WERROR
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)

# Under dpkg-buildpackage, a debian/rules of a plain `dh $@` drives this
# Makefile (debhelper prefers a Makefile to CMakeLists.txt). Each step is
# then handed to debhelper's own CMake build system: the plugin, with
# Debian's flags, installed into /usr/lib/lv2, and the module tests, which
# need GoogleTest alone, run against it (dh_auto_test runs make check);
# DEB_BUILD_OPTIONS=nocheck builds no test.
ifdef DEB_RULES_REQUIRES_ROOT
DH_CMAKE = --buildsystem=cmake
ifneq (,$(filter nocheck,$(DEB_BUILD_OPTIONS)))
DH_TESTS = -DBUILD_TESTING=OFF
else
DH_TESTS = -DBUILD_TESTING=ON -DTOVRIC_HOST_TESTS=OFF
endif
.PHONY: all check install clean
all:
	dh_auto_configure $(DH_CMAKE) -- $(DH_TESTS)
	dh_auto_build $(DH_CMAKE)
check:
	dh_auto_test $(DH_CMAKE)
install:
	dh_auto_install $(DH_CMAKE) --destdir=$(DESTDIR)
clean:
	dh_auto_clean $(DH_CMAKE)
else

# The processors other than this machine's; each is also a job of the
# package installer (its cross compiler and qemu).
CROSS := $(shell scripts/processor.sh cross)
# The Windows builds (cmake/windows.txt), each a job of the package installer
# too (its mingw-w64 compiler and Wine).
WINDOWS := $(shell scripts/processor.sh --windows list)

.PHONY: all build tests check demo bench bench-ardour install uninstall check-asan check-tsan \
	$(CROSS) $(addprefix check-,$(CROSS)) $(WINDOWS) check-windows check-builds dist release \
	check-release check-autopkgtest check-unstable check-arm-hosts check-ardour check-hosts check-mod \
	check-releases modgui-images format check-format \
	clean help

# Each target's line in make help is the ## comment on its rule's line
# (scripts/make-help.sh): ##user, ##dev or ##release, then its text.
all: build ##user what a bare make runs: build

# The plugin (and the tests, once make check has turned them on).
build: ##user the plugin, into build/lv2/tovric.lv2 (installs no package)
	@$(OWN_BUILD)
	@$(NEED) build
	@cmake --preset plugin $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset plugin -j $(JOBS)

demo: ##user set-up: installs its packages, builds, renders build/demo/
	@$(OWN_BUILD)
	@$(DEPS) demo
	@cmake --preset plugin $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset plugin -j $(JOBS)
	@scripts/demo.sh build

# The plugin, the tests and the benchmarks.
tests: ##dev the plugin, the tests and the benchmarks, built, not run
	@$(OWN_BUILD)
	@$(DEPS) test bench
	@cmake --preset default $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset default -j $(JOBS)

check: tests ##user set-up: installs the tests' packages, builds and runs them
	@sh scripts/verdict.sh scripts/suite.sh default -j $(JOBS)

# The tests find the programs they need when the build is configured: a
# target that installs more after make tests configures again, so that its
# tests find them (a program not found is looked for again each time).
RECONFIGURE = cmake --preset default $(CMAKE_FLAGS) >/dev/null

bench: tests ##dev run()'s cost: instructions, branch misses, time vs rand()
	@$(DEPS) bench-instances
	@scripts/bench.sh build

# Many instances in headless Ardour, against a trivial plugin and none.
bench-ardour: tests ##dev many instances in headless Ardour, against a trivial plugin
	@$(DEPS) ardour bench-instances
	@scripts/bench-ardour.sh build

# The Windows DLL under Wine: run()'s loop read from its disassembly, how
# often a probability of 0 takes Input 1, and its time against rand().
.PHONY: bench-windows
bench-windows: windows-x86_64 ##dev the Windows DLL under Wine: run()'s loop, draws and time
	@scripts/bench-windows.sh build-windows-x86_64

# LV2DIR is for this install only: afterwards the build folder is back to
# the default, so that cmake --install --prefix works there as documented.
install: ##user the bundle into $(DESTDIR)$(LV2DIR)/tovric.lv2
	@$(OWN_BUILD)
	@$(NEED) build
	@cmake --preset plugin -DLV2DIR="$(LV2DIR)" $(CMAKE_FLAGS) >/dev/null
	@cmake --build --preset plugin -j $(JOBS)
	@scripts/install-check.sh build "$(DESTDIR)" "$(LV2DIR)"
	@DESTDIR="$(DESTDIR)" cmake --install build
	@cmake -U LV2DIR -S . -B build >/dev/null
	@echo "Installed $(DESTDIR)$(LV2DIR)/tovric.lv2"

# The files of the build's bundle, wherever make install put them.
uninstall: ##user removes the bundle from $(DESTDIR)$(LV2DIR)/tovric.lv2
	@$(OWN_BUILD)
	@$(NEED) build
	@cmake --preset plugin >/dev/null
	@scripts/uninstall.sh build "$(DESTDIR)" "$(LV2DIR)"

check-asan check-tsan: check-%: ##dev the tests under ASan and UBSan, or under TSan
	@$(PRESETS)
	@$(DEPS) test
	@sh scripts/verdict.sh scripts/suite.sh --workflow $*

# The other processors (cmake/processors.txt), with Debian's cross
# compilers; their tests run under qemu (i386 natively where the machine
# runs 32-bit x86).
$(CROSS): %: ##dev the plugin for that processor, into build-NAME
	@$(PRESETS)
	@$(DEPS) $*
	@TOVRIC_PROCESSOR=$* cmake --preset cross -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-$* -j $(JOBS) --target tovric
	@echo "Built build-$*/lv2/tovric.lv2"

$(addprefix check-,$(CROSS)): check-%: ##dev that processor's build and tests, under qemu-user
	@$(PRESETS)
	@$(DEPS) $*
	@TOVRIC_PROCESSOR=$* cmake --preset cross -DBUILD_TESTING=ON >/dev/null
	@TOVRIC_PROCESSOR=$* cmake --build --preset cross -j $(JOBS)
	@TOVRIC_PROCESSOR=$* sh scripts/verdict.sh scripts/suite.sh cross -j $(JOBS)

# The Windows DLLs, with Debian's mingw-w64; check-windows runs each one's
# tests under Wine, in a Wine prefix of its build folder.
$(WINDOWS): %: ##dev the Windows DLL, into build-NAME (Debian's mingw-w64)
	@$(PRESETS)
	@$(DEPS) $*
	@TOVRIC_WINDOWS=$* cmake --preset windows -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-$* -j $(JOBS) --target tovric
	@echo "Built build-$*/lv2/tovric.lv2"

check-windows: ##dev each Windows DLL's tests, under Wine
	@$(PRESETS)
	@$(DEPS) $(WINDOWS)
	@for name in $(WINDOWS); do \
	  TOVRIC_WINDOWS=$$name cmake --preset windows -DBUILD_TESTING=ON >/dev/null && \
	  TOVRIC_WINDOWS=$$name cmake --build --preset windows -j $(JOBS) && \
	  TOVRIC_WINDOWS=$$name sh scripts/verdict.sh scripts/suite.sh windows -j $(JOBS) || exit 1; \
	done

# The plugin built as packagers build it, on every processor, each library
# run through the module tests of the build for its processor.
check-builds: tests ##release the plugin built as packagers build it, every processor
	@$(DEPS) builds $(CROSS)
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh builds -j $(JOBS)

# The release's files, under build/release (scripts/release.sh's head
# lists them). Neither needs a configured build: make dist runs no
# compiler, make release builds the plugin alone, from the tarball.
dist: ##release the source tarballs, into build/release
	@$(DEPS) dist
	@scripts/release.sh dist build/release

release: ##release every release file and SHA256SUMS, into build/release
	@$(DEPS) build release
	@scripts/release.sh all build/release

# The release artefacts checked: contents, lintian, the packages installed
# into a staging root and run by real hosts (the others' libraries under
# their test builds), the Debian source, the tarball built on its own, and
# bytes that repeat across two runs.
check-release: tests ##release the release's files checked, run by hosts, reproduced
	@$(DEPS) release $(CROSS)
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh release -j $(JOBS)

# The package's autopkgtest on fresh roots of this Debian release: it passes
# under the chroot and null runners, and fails (exit 4) on the package
# rebuilt to always take Input 2. Downloads the roots' packages.
check-autopkgtest: tests ##release the package's autopkgtest, in fresh roots
	@$(DEPS) autopkgtest
	@sh tests/release/check_autopkgtest.sh build

# The Debian source built and linted in a fresh root of Debian unstable,
# with its Build-Depends alone: an early warning (CI tells its failure).
check-unstable: tests ##release the Debian source built in Debian unstable (a warning)
	@$(DEPS) unstable
	@sh tests/release/check_unstable.sh build

# The release's packages and archives in Debian's own LV2 host programs of
# the processors marked arm_hosts yes in cmake/processors.txt, in a root of
# their userland under qemu: the userland of this machine's release (or of
# TOVRIC_USERLAND_RELEASE), as cmake/debian-releases.txt pins it, is
# downloaded first (into ~/.cache).
ARM_HOSTS := $(shell scripts/processor.sh where arm_hosts yes)
check-arm-hosts: tests ##release the release in Debian's own Arm hosts, under qemu-user
	@$(DEPS) release $(CROSS)
	@$(RECONFIGURE)
	@for name in $(ARM_HOSTS); do scripts/debian-userland.sh $$name || exit 1; done
	@sh scripts/verdict.sh scripts/suite.sh arm-hosts -j $(JOBS)

check-ardour: tests ##dev the plugin in headless Ardour
	@$(DEPS) ardour
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh ardour

# The LV2 host programs, a test per row of tests/hosts/cases.txt, each
# output judged sample by sample.
check-hosts: tests ##dev the LV2 host programs, each output judged sample by sample
	@$(DEPS) hosts
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh hosts -j $(JOBS)

# The pedal that MOD's pedalboard draws, checked in headless Chromium, and
# the bundle's MOD metadata against MOD's own schemas where they are present.
check-mod: tests ##dev the MOD pedal in headless Chromium, and the MOD metadata
	@$(DEPS) mod
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh mod

# The README walked on a fresh root of each supported Debian release
# (cmake/debian-releases.txt), as a user in an awkward home; as root, since
# it makes the roots and enters them (see docs/testing.md). Then testing,
# an early warning: its failure is told, not fatal.
check-releases: tests ##release the README walked in a fresh root of each Debian release
	@$(DEPS) releases
	@$(RECONFIGURE)
	@sh scripts/verdict.sh scripts/suite.sh releases -LE '^early$$'
	@sh scripts/verdict.sh scripts/suite.sh releases -L '^early$$' || \
	  echo "WARNING: Debian testing's walk failed (above); an early warning, not fatal"

# The pedal's screenshot and thumbnail, drawn from its template.
modgui-images: build ##dev the pedal's screenshot and thumbnail, drawn again
	@$(DEPS) mod
	@/usr/bin/python3 scripts/modgui_images.py build/lv2/tovric.lv2 tovric.lv2/modgui

FORMATTED = src/*.cpp src/*.h tests/unit/*.cpp tests/bundle/*.cpp tests/tools/*.cpp tests/support/*.hpp tests/support/*.cpp tests/windows/*.cpp \
	tests/hosts/*.cpp bench/*.cpp bench/*.hpp

# The C++ sources as clang-format lays them out; check-format also holds
# every shell file to shellcheck (tests/lint/shell_lint.sh).
format: ##dev the C++ sources laid out by clang-format
	@$(DEPS) format
	@clang-format -i $(FORMATTED)

check-format: ##dev clang-format's layout, and shellcheck on every shell file
	@$(DEPS) format
	@clang-format --dry-run -Werror $(FORMATTED)
	@sh tests/lint/shell_lint.sh

clean: ##user removes the build folders (build, build-*)
	@rm -rf build build-asan build-tsan $(addprefix build-,$(CROSS) $(WINDOWS))

# This list, from the ## comments on the rules' lines. MAKEFILE_LIST is
# passed whole, quoted: make splits a folder's name with a space in it.
help: ##user this list, and the variables with their values now
	@sh scripts/make-help.sh "$(MAKEFILE_LIST)"

endif
