# The two commands: `make run` and `make test`. Both install what is missing,
# configure and build; then start the program or run every test. `make run`
# needs only what the program needs; `make test` adds the tests' packages and
# builds the tests and the benchmarks too.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja $(LAUNCHER) $(CMAKE_FLAGS)

.PHONY: all deps test-deps configure test-configure build test-build run test bench clean

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --tests

configure: deps
	@$(CONFIGURE) >/dev/null

test-configure: test-deps
	@$(CONFIGURE) -DBUILD_TESTING=ON -DLUMI_BENCH=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test-build: test-configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/lumicraft

test: test-build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: test-build
	@if [ -x bench/run ]; then bench/run $(BUILD); else echo "no benchmarks yet"; fi

clean:
	rm -rf $(BUILD)
