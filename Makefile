# Entry points: make test, make demo, make bench; make package.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all bootstrap build test unit-asan demo bench package clean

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

demo: build
	@./examples/demo.sh $(BUILD)

# The peers' Octave packages come only with the benchmarks; without them
# each benchmark still runs its own side.
bench: build
	@./cmake/bootstrap.sh --bench || echo "bench: the peers' Octave packages could not be installed"
	@./bench/run.sh $(BUILD)

# The Octave package: a source tarball for pkg install, in $(BUILD)/package.
package:
	@./package/make_package.sh $(BUILD)/package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
