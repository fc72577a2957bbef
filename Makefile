BUILD ?= build
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test test-asan fuzz fuzz-smoke bench clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/orvexa

# Then the journal's rows on their public path (Text items, no private Qt header), as a Qt without Qt Quick's
# private text node builds them: their tests, the Qt Quick tests, and the journal drawn the same by both paths.
test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)
	cmake -S . -B $(BUILD)-public -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUVEL_PUBLIC_JOURNAL_ROW=ON
	cmake --build $(BUILD)-public -j $(JOBS) --target orvexa tst_journalrow tst_qml
	cd $(BUILD)-public && ctest --output-on-failure --timeout 300 -j $(JOBS) -R '^(tst_journalrow|tst_qml)$$'
	scripts/journal-rows-alike $(BUILD)/orvexa $(BUILD)-public/orvexa

# The whole test suite built with the address and undefined-behaviour sanitizers, in a build of its own; a report
# fails the test that made it. Slow: run it in the background, e.g. `make test-asan JOBS=3`. The layers are shared
# libraries there, which the test programs share instead of each carrying its own instrumented copy of them.
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUVEL_SHARED_LAYERS=ON "-DCMAKE_CXX_FLAGS=$(ASAN_FLAGS)" \
		"-DCMAKE_EXE_LINKER_FLAGS=$(ASAN_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(ASAN_FLAGS)"
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure --timeout 1200 -j $(JOBS)

# libFuzzer targets of the readers of outside files (clang, address and undefined sanitizers); not part of `make test`.
fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUVEL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# Every fuzz target built (with only the libraries it links) and run for FUZZ_SECONDS over its seed corpus, new
# inputs going to a scratch folder; a crash fails. Part of `.ci/run`.
# The partner, goods and exchange imports link the whole service layer (fuzz/CMakeLists.txt), which the build
# takes most of its time for.
FUZZ_TARGETS := $(sort $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp))))
FUZZ_SECONDS ?= 5
fuzz-smoke: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUVEL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@scratch=$$(mktemp -d); trap 'rm -rf "$$scratch"' EXIT; \
	for t in $(FUZZ_TARGETS); do \
		mkdir -p "$$scratch/$$t"; \
		echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
		build-fuzz/fuzz/$$t "$$scratch/$$t" fuzz/corpus/$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 \
			-timeout=30 -print_final_stats=0 >"$$scratch/$$t.log" 2>&1 \
			|| { tail -n 60 "$$scratch/$$t.log"; echo "fuzz: $$t failed"; exit 1; }; \
	done

# The storage layer's speed against bare SQLite, in a Release build of its own; not part of `make test`.
# BENCH_ARGS passes options, e.g. BENCH_ARGS="--quick" or BENCH_ARGS="--only trial".
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUVEL_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target tuvel_bench
	build-bench/bench/tuvel_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(BUILD)-public build-asan build-fuzz build-bench
