# Entry points: make test, make demo, make bench; make package.
BUILD      ?= build
ASAN_BUILD ?= build-asan
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# Each fuzz target runs FUZZ_RUNS executions (0: no count), for at most
# FUZZ_SECONDS.
FUZZ_SECONDS ?= 600
FUZZ_RUNS ?= 1000000
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all bootstrap build test unit-asan test-sanitize fuzz demo bench package clean

all: build

bootstrap:
	@./cmake/bootstrap.sh

build: bootstrap
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Every test of the main build, then the unit tests under the sanitizers.
test: build unit-asan
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

unit-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQON_SANITIZE=ON -DQON_BUILD_MODULES=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L unit

# The libraries, tools and the modules under the address and
# undefined-behaviour sanitizers: the unit tests, then the Octave-level
# tests with the sanitizer runtimes preloaded into Octave; then the unit
# tests of the libraries that start worker threads (the reader's and the
# writer's crews, qon_load's batches) under the thread sanitizer.
test-sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQON_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L unit
	@./tests/sanitize/octave_tests.sh $(SANITIZE_BUILD) $(JOBS)
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQON_THREAD_SANITIZE=ON -DQON_BUILD_MODULES=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target unit_dataset unit_load unit_save
	@for t in unit_dataset unit_load unit_save; do \
	  TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/$$t --gtest_brief=1 || exit 1; done

# The fuzz targets of tests/fuzz side by side, each for FUZZ_RUNS
# executions, built with clang, libFuzzer and the sanitizers in its own
# build folder.
fuzz:
	@./cmake/bootstrap.sh --fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQON_FUZZ=ON -DQON_BUILD_MODULES=OFF -DQON_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS)

demo: build
	@./examples/demo.sh $(BUILD)

# The peers' packages come only with the benchmarks; without them each
# benchmark still runs its own side. The build is configured again after
# them, so that it finds fast_float for the reader's floor.
bench: build
	@./cmake/bootstrap.sh --bench || echo "bench: the peers' packages could not be installed"
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@./bench/run.sh $(BUILD)

# The Octave package: a source tarball for pkg install, in $(BUILD)/package.
package: build
	@./package/make_package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
