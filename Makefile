# Top-level commands. Build directories: build/ (tests and demo),
# build-sanitize/ (ASan + UBSan), build-clang/ (the tests built with clang),
# build-bench/ (optimised benchmarks),
# build-arm/ (cross-built for the 32-bit ARM device, tests under qemu).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CTEST ?= ctest
# What `make demo` runs after the build: the reference host, writing out/.
DEMO ?= ./build/host/simhost/simhost --out out
# Extra options for configuring build/, e.g. CMAKE_ARGS=-DRFCORE_BUILD_TESTS=OFF.
CMAKE_ARGS ?=

# The builds below run make again inside CMake; no "Entering directory"
# lines from those.
MAKEFLAGS += --no-print-directory

.PHONY: all build demo test test-sanitize test-clang test-arm bench fuzz clean

all: build

# The configure log is shown only when configuring fails; the lines about
# skipped parts (tests without GoogleTest) are always shown.
build:
	@mkdir -p build
	@$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) > build/configure.log || { cat build/configure.log; exit 1; }
	@grep -h " are skipped" build/configure.log || true
	@$(CMAKE) --build build -j $(JOBS)

demo: build
	@$(DEMO)

test: build
	$(CTEST) --test-dir build --output-on-failure -j $(JOBS)

test-sanitize:
	$(CMAKE) -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRFCORE_SANITIZE=ON \
	  -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1
	$(CMAKE) --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(CTEST) --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The same tests built with clang in build-clang/ (scripts/install-fuzz-deps
# installs it).
test-clang:
	$(CMAKE) -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	$(CMAKE) --build build-clang -j $(JOBS)
	$(CTEST) --test-dir build-clang --output-on-failure -j $(JOBS)

# Needs scripts/install-arm-deps (cross compiler, qemu-user). GoogleTest is
# compiled for the target from the sources of Debian's googletest package.
test-arm:
	$(CMAKE) -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-armhf.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRFCORE_GTEST_FROM_SOURCE=ON \
	  -DRFCORE_BUILD_BENCH=OFF -DRFCORE_BUILD_FUZZ=OFF
	$(CMAKE) --build build-arm -j $(JOBS)
	$(CTEST) --test-dir build-arm --output-on-failure -j $(JOBS)

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRFCORE_BUILD_BENCH=ON -DRFCORE_BUILD_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done

# The libFuzzer targets (clang, ASan + UBSan) in build-fuzz/: the file
# reader and the calls of every routine, each run for FUZZ_SECONDS; the
# corpora grow in fuzz-corpus-work/.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize build-clang build-bench build-arm build-fuzz
