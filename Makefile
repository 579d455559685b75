# Quick start: `make run` builds and starts the program, `make test` runs the whole suite.
BUILD      ?= build
TEST_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure run test install package screenshots bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	bash scripts/install-deps.sh

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: deps all
	$(BUILD)/bin/wuxia-companion

test: deps
	@test -f $(TEST_BUILD)/build.ninja || cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DWUXIA_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# `make install PREFIX=/opt/wuxia` (default /usr/local; DESTDIR is honoured): the program, its
# menu entry, icons and metainfo.
PREFIX ?= /usr/local
install: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, written into $(BUILD)/.
package: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	cd $(BUILD) && cpack --config CPackDeb.cmake

# Pictures of the running program for the README, into docs/screenshots/.
screenshots: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	bash tools/screenshots/take.sh $(BUILD)/bin/wuxia-companion docs/screenshots

# Benchmarks on a Release build (no sanitizers); prints the table that bench/RESULTS.md records.
BENCH_BUILD ?= build-release
BENCH_RUNS  ?= 7
bench: deps
	@test -f $(BENCH_BUILD)/build.ninja || cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	/usr/bin/python3 bench/run.py --bin $(BENCH_BUILD)/bin --runs $(BENCH_RUNS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
