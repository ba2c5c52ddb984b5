# Entry points for building, playing and testing house-escape.
#
#   make play [ARGS=...]   build the release game and run it
#   make test              build release and sanitizer builds, run every test in both
#   make bench             release build and the walkthrough film, then the benchmarks
#   make gallery           release build, then screenshots of the game into gallery/
#   make soak [SEED=] [MINUTES=]  sanitizer build, then random play (default: seed 1, 600 moves)
#   make package           release build, then a .deb of it (build/release/house-escape_*.deb)
#   make phone-deb         cross build for arm64 (build/arm64), then its .deb
#                          (build/arm64/house-escape_*_arm64.deb)
#   make phone-test        that build's tests under emulation (part of make test)
#   make fuzz [SECONDS=60] build the libFuzzer targets (clang) and run them all, side by side
#   make walkthrough-video [SCENARIO=...]
#                          release build, then the walkthrough video recorded from SCENARIO
#                          (tests/scenarios/walkthrough.txt unless given) into the game's data
#   make build             release build only
#   make clean             remove build/ and gallery/
#
# Every target first checks the Debian packages it uses (tools/deps.sh: `make build` the build's
# alone). Build folders are configured once and then rebuilt incrementally; CMake itself
# reconfigures when a CMakeLists.txt changes. The tests, benchmarks and -Werror are build options
# that the targets using them turn on, and a folder keeps them on from then on.

SHELL := bash
.SHELLFLAGS := -eu -o pipefail -c
.NOTPARALLEL:
.DEFAULT_GOAL := build

NPROC ?= $(shell nproc)
ARGS ?=
SCENARIO ?= tests/scenarios/walkthrough.txt
RELEASE := build/release
ASAN := build/asan
FUZZ := build/fuzz
ARM64 := build/arm64
SECONDS ?= 60
# The fuzz targets, as fuzz/targets.cmake lists them.
FUZZ_TARGETS := $(shell sed -n 's/^set(HE_FUZZ_TARGETS \(.*\))$$/\1/p' fuzz/targets.cmake)
# The tests run the fuzz targets too (HE_SKIP_FUZZ=1 leaves them out). tools/deps.sh installs
# clang, so on a fresh machine they are built as well, not passed over.
FUZZ_IN_TESTS := $(if $(filter-out 0,$(HE_SKIP_FUZZ)),,fuzz-build)
# Ninja when there is no build folder yet; an existing folder keeps the generator it was made with.
GENERATOR := $(if $(shell command -v ninja),-G Ninja,)

# Test processes at once: one a core, but no more than the memory free when the run starts holds
# (a sanitized test process takes up to about 600 MiB; a release one about a third of that).
# Reckoned when each run starts, so test runs side by side on one machine share it, not thrash it.
jobs_for = $(shell awk -v n=$(NPROC) -v per=$(1) '/^MemAvailable:/ { j = int($$2 / 1024 / per); print (j < 1 ? 1 : (j > n ? n : j)) }' /proc/meminfo)

# For the sanitizer runs; the build step gets them too, because the build runs our own tools and
# lists the tests of the sanitized test binary.
SANITIZER_ENV := \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# What each target needs: the groups of tools/deps.sh, and the build options it turns on in the
# release and sanitizer folders. Both reach the targets it depends on, which add their own.
DEPS := build
ON :=
play walkthrough-video package: DEPS += play record
test gallery bench soak promo-server: DEPS += play record test
fuzz fuzz-build: DEPS += test
test: ON += HE_TESTS HE_BENCH HE_WERROR
gallery soak: ON += HE_TESTS
bench: ON += HE_TESTS HE_BENCH
promo-server: ON += HE_PROMO_SERVER

# $(call configure,folder,cmake options[,options to turn on]): configures a build folder unless
# that already succeeded (the tests and benchmarks left out unless turned on), then turns on the
# options that its cache holds off.
define configure
	@if [[ ! -f $(1)/.configured ]]; then \
	  gen="$(GENERATOR)"; [[ -f $(1)/CMakeCache.txt ]] && gen=""; \
	  opts="-DHE_TESTS=OFF -DHE_BENCH=OFF $(2)$(foreach o,$(3), -D$(o)=ON)"; \
	  echo "cmake -S . -B $(1) $$gen $$opts"; \
	  cmake -S . -B $(1) $$gen $$opts && touch $(1)/.configured; \
	fi; \
	on=""; \
	for o in $(3); do grep -qx "$$o:BOOL=ON" $(1)/CMakeCache.txt || on+=" -D$$o=ON"; done; \
	if [[ -n "$$on" ]]; then echo "cmake -S . -B $(1)$$on"; cmake -S . -B $(1)$$on >/dev/null; fi
endef

.PHONY: deps build play test bench gallery soak clean release asan package fuzz fuzz-build walkthrough-video \
        arm64 phone-deb phone-test

deps:
	@bash tools/deps.sh $(DEPS)

release: deps
	$(call configure,$(RELEASE),-DCMAKE_BUILD_TYPE=Release,$(ON))
	cmake --build $(RELEASE) -j $(NPROC)

asan: deps
	$(call configure,$(ASAN),-DCMAKE_BUILD_TYPE=Debug -DHE_SANITIZE=ON,$(ON))
	env $(SANITIZER_ENV) cmake --build $(ASAN) -j $(NPROC)

build: release

# The walkthrough panel plays the game's own recording: made on the first play (about a minute),
# then again only when the content or the walkthrough scenario changes.
play: deps
	$(call configure,$(RELEASE),-DCMAKE_BUILD_TYPE=Release,$(ON))
	cmake --build $(RELEASE) -j $(NPROC) --target house-escape walkthrough-video
	$(RELEASE)/house-escape $(ARGS)

# Both builds must succeed; then both test runs go ahead, and the target fails if either failed.
test: release asan $(FUZZ_IN_TESTS)
	@status=0; \
	echo "== tests: release"; \
	ctest --test-dir $(RELEASE) --output-on-failure --no-tests=error -j $(call jobs_for,200) || status=1; \
	echo "== tests: address and undefined-behaviour sanitizers"; \
	env $(SANITIZER_ENV) \
	  ctest --test-dir $(ASAN) --output-on-failure --no-tests=error -j $(call jobs_for,600) || status=1; \
	$(MAKE) --no-print-directory phone-test || status=1; \
	if (( status != 0 )); then echo "== tests FAILED"; fi; \
	exit $$status

# The tour of the memory rows plays the walkthrough film, made first.
bench: walkthrough-video
	bash $(RELEASE)/bench/run_bench.sh $(ARGS)

SEED ?= 1
MINUTES ?= 0
soak: asan
	env $(SANITIZER_ENV) HE_SOAK_SEED=$(SEED) HE_SOAK_MINUTES=$(MINUTES) SDL_AUDIODRIVER=dummy \
	  $(ASAN)/tests/he_tests --gtest_filter='Soak.*'

# The package carries the walkthrough recording, made first (only when the content or the scenario
# changed since).
package: walkthrough-video
	cd $(RELEASE) && cpack -G DEB

# The arm64 build: Debian's cross toolchain and arm64 libraries (tools/deps.sh --arm64); the
# sounds and the walkthrough recording are the release build's (HE_HOST_BUILD). Its tests are
# built too, for phone-test to run under emulation.
arm64: release
	@bash tools/deps.sh --arm64
	$(call configure,$(ARM64),-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/packaging/aarch64-linux-gnu.cmake -DHE_HOST_BUILD=$(CURDIR)/$(RELEASE) -DHE_BENCH=OFF,HE_TESTS)
	cmake --build $(ARM64) -j $(NPROC)

phone-deb: walkthrough-video arm64
	cd $(ARM64) && cpack -G DEB

# The arm64 build's tests under user-mode emulation (qemu-aarch64-static): the unit tests, the
# scenarios (the walkthrough to the congratulations screen among them), the install and the
# package. The tests that need a display (host.*, window.*) are the release build's alone. Each
# test gets a second run if its first fails: emulated, everything is several times slower, and the
# few tests that wait for a local server in real time can run out of it on a loaded machine.
# As root the cross tools are installed when missing; otherwise, or with HE_SKIP_ARM64=1, one line
# says why the tests are skipped.
phone-test:
	@why=""; \
	if [[ "$${HE_SKIP_ARM64:-0}" != 0 ]]; then why="HE_SKIP_ARM64 is set"; \
	elif [[ $$(id -u) != 0 ]] && ! missing=$$(bash tools/deps.sh --arm64 --check); then \
	  why="not root, and these are missing: $$missing (sudo bash tools/deps.sh --arm64 installs them)"; \
	fi; \
	if [[ -n $$why ]]; then echo "== tests: arm64 under emulation SKIPPED: $$why"; exit 0; fi; \
	$(MAKE) --no-print-directory arm64; \
	echo "== tests: arm64 under emulation"; \
	ctest --test-dir $(ARM64) --output-on-failure --no-tests=error -j $(call jobs_for,300) -E '^(host|window)\.' \
	  --repeat until-pass:2

fuzz-build: deps
	$(call configure,$(FUZZ),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHE_FUZZ=ON)
	cmake --build $(FUZZ) -j $(NPROC) --target fuzzers

# Every target at once, each for SECONDS; the run fails if any target found a fault.
fuzz: fuzz-build
	@status=0; pids=(); \
	for t in $(FUZZ_TARGETS); do bash fuzz/run.sh $(FUZZ) $$t $(SECONDS) & pids+=($$!); done; \
	for p in "$${pids[@]}"; do wait $$p || status=1; done; \
	if (( status != 0 )); then echo "== fuzz: a target found a fault"; fi; \
	exit $$status

gallery: walkthrough-video
	bash $(RELEASE)/tests/gallery.sh $(CURDIR)/gallery

walkthrough-video: release
	@[[ -f "$(SCENARIO)" ]] || { echo "walkthrough-video: no scenario $(SCENARIO) (SCENARIO=FILE names another)"; exit 1; }
	cmake -S . -B $(RELEASE) -DHE_WALKTHROUGH_SCENARIO=$(abspath $(SCENARIO)) >/dev/null
	cmake --build $(RELEASE) --target walkthrough-video

clean:
	rm -rf build gallery

# The local promotion server for the catalogue: `make promo-server [ARGS="--port N --shape NAME"]`,
# then play with `make play ARGS="--promo-host 127.0.0.1:8642"`.
.PHONY: promo-server
promo-server: deps
	$(call configure,$(RELEASE),-DCMAKE_BUILD_TYPE=Release,$(ON))
	cmake --build $(RELEASE) -j $(NPROC) --target promo-server
	$(RELEASE)/tools/promo-server $(ARGS)
