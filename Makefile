# make check  build with the sanitizers and run every test, and check the format (installs nothing)
# make test   install missing build dependencies (make deps), then make check
# make format  rewrite the sources that differ from .clang-format (clang-format 14)
# make demo   build and start a demo host on 127.0.0.1:2323
# make bench  build in release mode and run the benchmarks
# make load   build in release mode and run a bounded load on a fresh nvhost on 127.0.0.1
# make latency  keystroke-to-echo times of every way in beside a typing crowd, against an epoll floor and sshd,
#               and an honest caller's echo without and with a background import
# make build  release build only
# make install  release build installed under PREFIX (default /usr/local; DESTDIR honoured)
# make deb    Debian package of the release build (build/deb/triviant_VERSION_ARCH.deb)
# make fuzz   build the fuzz targets with clang and run each for FUZZ_SECONDS (default 60)
# make crash  kill the tools and nvhost at random moments and after commits, replay power cuts, check every file

JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release
BENCH_DIR := build/bench
DEB_DIR := build/deb
PREFIX ?= /usr/local
CRASH_DIR := build/crash
CRASH_TRIALS ?= 50
CRASH_POWERCUTS ?= 100
# WERROR=ON turns warnings into errors (CI builds so).
WERROR ?= OFF

.PHONY: all deps build install deb check test format demo bench load latency fuzz crash clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=OFF -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(REL_DIR) -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(REL_DIR) --prefix $(PREFIX)

deb: deps
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DNV_TESTS=OFF -DNV_BENCH=OFF -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(DEB_DIR) -j $(JOBS)
	cd $(DEB_DIR) && cpack -G DEB

check:
	bash scripts/format.sh --check
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DNV_SANITIZE=ON -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory check

format:
	bash scripts/format.sh

latency:
	@bash scripts/deps.sh latency
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS) --target nvhost nvqdb nv_trvnt nv_trgam nv_echo_latency nv_import_latency
	bash scripts/echo_latency.sh $(BENCH_DIR)
	bash scripts/import_latency.sh $(BENCH_DIR)

demo: build
	bash scripts/demo.sh $(REL_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=ON -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/bench.sh $(BENCH_DIR)

fuzz:
	@bash scripts/deps.sh fuzz
	JOBS=$(JOBS) bash scripts/fuzz.sh

crash: deps
	cmake -S . -B $(CRASH_DIR) -DCMAKE_BUILD_TYPE=Release -DNV_TESTS=OFF -DNV_BENCH=OFF -DNV_CRASH=ON -DNV_WERROR=$(WERROR) >/dev/null
	cmake --build $(CRASH_DIR) -j $(JOBS)
	$(CRASH_DIR)/bin/nv_crash --trials $(CRASH_TRIALS) --powercuts $(CRASH_POWERCUTS)

load: build
	bash scripts/load.sh $(REL_DIR)

clean:
	rm -rf build
