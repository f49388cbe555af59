# make test   install missing build dependencies, build with the sanitizers, run every test
# make demo   build and start a demo host on 127.0.0.1:2323
# make bench  build in release mode and run the benchmarks
# make load   build in release mode and run a bounded load on a fresh nvhost on 127.0.0.1
# make build  release build only

JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release
BENCH_DIR := build/bench

.PHONY: all deps build test demo bench load clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=OFF >/dev/null
	cmake --build $(REL_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DNV_SANITIZE=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

demo: build
	bash scripts/demo.sh $(REL_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/bench.sh $(BENCH_DIR)

load: build
	bash scripts/load.sh $(REL_DIR)

clean:
	rm -rf build
