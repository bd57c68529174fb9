# Two commands do everything on a fresh Debian machine:
#   make run    installs, builds, prepares the ROM folder and starts vexa
#   make test   installs, builds and runs the whole test suite, then again
#               under AddressSanitizer and UndefinedBehaviorSanitizer, the
#               audio-path tests under ThreadSanitizer, the handheld's
#               ARM build under qemu-arm against the desktop build, and
#               every fuzz target for a few seconds
#   make fuzz   runs every fuzz target for FUZZ_SECONDS (default 60)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ARM_BUILD ?= build-arm
FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target: make fuzz, and the short run in make test.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5
ARGS ?=
JOBS ?= $(shell nproc)
# Compiler warnings are errors in the test builds (and so in CI); `make run`
# leaves the build folder's setting as it is (off in a fresh one). WERROR=OFF
# on the command line turns it off for the tests too.
WERROR ?=
test test-release test-asan test-tsan test-arm test-fuzz: WERROR = ON
werror_option = $(if $(WERROR),-DVEXA_WERROR=$(WERROR))

.PHONY: all deps deps-arm build build-arm run test test-release test-asan test-tsan test-arm test-fuzz fuzz fuzz-build bench bench-arm clean

all: build

deps:
	@bash scripts/install-deps.sh

deps-arm:
	@bash scripts/install-deps.sh --arm

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(werror_option)
	cmake --build $(BUILD) -j $(JOBS)

# The handheld's processor: 32-bit ARM9, built with Debian's cross compiler.
build-arm: deps-arm
	cmake -S . -B $(ARM_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/arm-linux-gnueabi.cmake) $(werror_option)
	cmake --build $(ARM_BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh "$(abspath $(BUILD))/vexa" "$(abspath $(BUILD))/run" "$(abspath $(BUILD))/z80/vexa_demo.bin" $(ARGS)

test: test-release test-asan test-tsan test-arm test-fuzz

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=address,undefined $(werror_option)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(abspath scripts/lsan.supp) UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=thread $(werror_option)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L audio

# The unit suite and end-to-end tests under qemu-arm, then the ARM build's
# output against the desktop build's, bit for bit.
test-arm: build build-arm
	cd $(ARM_BUILD) && ctest --output-on-failure -j $(JOBS)
	bash scripts/compare-arm.sh $(ARM_BUILD) $(BUILD)

# The fuzz targets: clang with libFuzzer, ASan and UBSan, in a folder of their own.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DVEXA_SANITIZE=address,undefined -DVEXA_FUZZ=ON $(werror_option)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TEST_SECONDS)

bench: build
	$(BUILD)/vexa-bench
	cd $(BUILD)/run && ../vexa-headless --bench

# Instructions per emulated frame: ARM under qemu-arm, desktop under callgrind.
bench-arm: build build-arm
	bash scripts/bench-arm.sh $(ARM_BUILD) $(BUILD) $(BUILD)/libvexa_insn_count.so

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(ARM_BUILD) $(FUZZ_BUILD)
