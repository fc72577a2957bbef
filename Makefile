BUILD ?= build
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test fuzz bench clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/orvexa

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

# libFuzzer targets of the readers of outside files (clang, address and undefined sanitizers); not part of `make test`.
fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUVEL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# The storage layer's speed against bare SQLite, in a Release build of its own; not part of `make test`.
# BENCH_ARGS passes options, e.g. BENCH_ARGS="--quick" or BENCH_ARGS="--only trial".
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUVEL_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target tuvel_bench
	build-bench/bench/tuvel_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) build-fuzz build-bench
