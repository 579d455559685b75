# Quick start: `make run` builds and starts the program, `make test` runs the whole suite.
BUILD      ?= build
TEST_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps package-deps test-deps configure run test install package screenshots bench fuzz soak clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# What building and running need; package-deps adds what cpack needs, test-deps what the
# tests, benchmarks, fuzzing, packaging and the asset generators need.
deps:
	bash scripts/install-deps.sh run

package-deps:
	bash scripts/install-deps.sh package

test-deps:
	bash scripts/install-deps.sh test

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	$(BUILD)/bin/wuxia-companion

test: test-deps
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
package: package-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	cd $(BUILD) && cpack

# Pictures of the running program for the README, into docs/screenshots/.
screenshots: test-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target wuxia-companion
	bash tools/screenshots/take.sh $(BUILD)/bin/wuxia-companion docs/screenshots

# Benchmarks on a Release build (no sanitizers); prints the table that bench/RESULTS.md records.
BENCH_BUILD ?= build-release
BENCH_RUNS  ?= 7
bench: test-deps
	@test -f $(BENCH_BUILD)/build.ninja || cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	/usr/bin/python3 bench/run.py --bin $(BENCH_BUILD)/bin --runs $(BENCH_RUNS)

# Fuzzing with libFuzzer (clang): each target in fuzz/ runs FUZZ_SECONDS from its seeds, with
# memory limits that catch an allocation the input's size does not justify. New inputs go to
# $(FUZZ_BUILD)/corpus/, crashes to $(FUZZ_BUILD)/findings/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := fuzz_package fuzz_staterecord fuzz_trackpath
fuzz: test-deps
	@test -f $(FUZZ_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DWUXIA_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@rm -rf $(FUZZ_BUILD)/seeds && mkdir -p $(FUZZ_BUILD)/seeds/staterecord
	/usr/bin/python3 fuzz/make_seeds.py assets $(FUZZ_BUILD)/seeds/package
	cp -r fuzz/seeds/trackpath $(FUZZ_BUILD)/seeds/
	ASAN_OPTIONS=detect_leaks=0 WUXIA_WRITE_SEEDS=$(FUZZ_BUILD)/seeds/staterecord $(FUZZ_BUILD)/fuzz/fuzz_staterecord -runs=0 >/dev/null 2>&1
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
		echo "== $$t: $(FUZZ_SECONDS) s"; \
		QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=$$(test $$t = fuzz_trackpath && echo 0 || echo 1) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2560 \
			-malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ \
			$(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$${t#fuzz_} || exit 1; \
	done

# The long runs (1,000 player cycles, 10,000 topic clicks) on the sanitizer build, each
# bounded by SOAK_SECONDS as a hang guard; LeakSanitizer reports leaks at the end. A small
# quarantine keeps the printed resident sizes about live memory, not freed blocks held back.
SOAK_SECONDS ?= 600
soak: test-deps
	@test -f $(TEST_BUILD)/build.ninja || cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DWUXIA_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS) --target soak_runs
	cd $(TEST_BUILD) && QT_QPA_PLATFORM=offscreen SOAK_SECONDS=$(SOAK_SECONDS) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		tests/bin/soak_runs all

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
