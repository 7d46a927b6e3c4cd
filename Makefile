# A thin layer over CMake: `make play`, `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build play play-palm play-sdl play-palm-sdl test test-plain test-asan bench clean fuzz

all: build

build:
	cmake -S . -B $(BUILD) -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd levels && ../$(BUILD)/gloz4-pc

play-palm: build
	cd levels && ../$(BUILD)/gloz4-palm

# The same in a desktop window (built where SDL2 and the console fonts are found).
SDL_MISSING = was not built: it needs libsdl2-dev and console-setup-linux

play-sdl: build
	@test -x $(BUILD)/gloz4-pc-sdl || { echo "gloz4-pc-sdl $(SDL_MISSING)"; exit 1; }
	cd levels && ../$(BUILD)/gloz4-pc-sdl

play-palm-sdl: build
	@test -x $(BUILD)/gloz4-palm-sdl || { echo "gloz4-palm-sdl $(SDL_MISSING)"; exit 1; }
	cd levels && ../$(BUILD)/gloz4-palm-sdl

# Every test, in a plain build and again under the sanitizers.
test: test-plain test-asan

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DGLOZ_WERROR=ON -DGLOZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Benchmarks in a release build of their own: figures, never a failure.
BENCH_BUILD ?= build-bench
BENCH_LEVEL ?= $(firstword $(wildcard levels/zapper.glz) $(sort $(wildcard levels/*.glz)))
BENCH_SECONDS ?= 10

bench:
	bench/needPackages.sh
	cmake -S . -B $(BENCH_BUILD) -DGLOZ_WERROR=ON -DGLOZ_BENCH=ON -DGLOZ_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target gloz-bench spinWait gloz4-pc
	if [ -x $(BENCH_BUILD)/bench/gloz-bench ]; then $(BENCH_BUILD)/bench/gloz-bench; fi
	bench/cpuWait.sh $(BENCH_BUILD)/gloz4-pc $(BENCH_BUILD)/bench/spinWait $(BENCH_LEVEL) $(BENCH_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# libFuzzer targets (clang), each run FUZZ_SECONDS seconds on its seeds from
# tests/fuzz/corpus (the level targets on the shipped levels too); what they
# find goes to $(FUZZ_BUILD)/findings.
FUZZ_BUILD ?= build-libfuzzer
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++
# target:seed folder
FUZZ_TARGETS ?= fuzz_level_pc:level fuzz_level_palm:level fuzz_level_list:level_list \
	fuzz_options:options fuzz_key_script:key_script fuzz_key_decoder:key_decoder

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DGLOZ_TESTS=OFF \
		-DGLOZ_SANITIZE=ON -DGLOZ_FUZZ=ON -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(foreach t,$(FUZZ_TARGETS),$(firstword $(subst :, ,$(t))))
	@mkdir -p $(FUZZ_BUILD)/findings
	@set -e; for t in $(FUZZ_TARGETS); do \
		name=$${t%%:*}; seeds=$${t#*:}; \
		mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
		echo "== $$name, $(FUZZ_SECONDS) s"; \
		extra=; [ "$$seeds" = level ] && extra=$(CURDIR)/levels; \
		$(FUZZ_BUILD)/tests/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/findings/$$name- \
			$(CURDIR)/$(FUZZ_BUILD)/corpus/$$name $(CURDIR)/tests/fuzz/corpus/$$seeds $$extra; \
	done
