# A thin layer over CMake: `make play`, `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
CLANG_CXX ?= clang++
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build play play-palm play-levels play-sdl play-palm-sdl test test-plain test-asan test-clang format format-check bench clean fuzz install package web test-web bench-web level-tool

all: build

build:
	cmake -S . -B $(BUILD) -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The games play a copy of the shipped levels in the build folder and keep their
# options there, so the source tree stays as it is.
PLAY_DIR = $(BUILD)/play

play-levels: build
	mkdir -p $(PLAY_DIR)
	cp levels/*.glz levels/gloz.dat $(PLAY_DIR)/

play: play-levels
	cd $(PLAY_DIR) && ../gloz4-pc

play-palm: play-levels
	cd $(PLAY_DIR) && ../gloz4-palm

# The same in a desktop window (built where SDL2 and the console fonts are found).
SDL_MISSING = was not built: it needs libsdl2-dev and console-setup-linux

play-sdl: play-levels
	@test -x $(BUILD)/gloz4-pc-sdl || { echo "gloz4-pc-sdl $(SDL_MISSING)"; exit 1; }
	cd $(PLAY_DIR) && ../gloz4-pc-sdl

play-palm-sdl: play-levels
	@test -x $(BUILD)/gloz4-palm-sdl || { echo "gloz4-palm-sdl $(SDL_MISSING)"; exit 1; }
	cd $(PLAY_DIR) && ../gloz4-palm-sdl

# Programs to $(PREFIX)/bin, levels to $(PREFIX)/share/gloz4/levels, and so on,
# all below $(DESTDIR) when it is given.
PREFIX ?= /usr/local

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package, gloz4_VERSION_ARCH.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# Every test, in a plain build, again under the sanitizers and again built by
# clang (which warns where GCC does not), the web pages in a browser; then the format check.
test: test-plain test-asan test-clang test-web format-check

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DGLOZ_WERROR=ON -DGLOZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-clang:
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

# The tracked C++ sources (every one outside the build folders, in a tree that
# is no git checkout), formatted by .clang-format: `make format` rewrites them in
# place, `make format-check` lists those that differ and fails.
FORMAT_FILES ?= $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || \
	find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
	\( -name '*.cpp' -o -name '*.h' \) -print | sort)

format:
	@tools/checks/format.sh --fix $(FORMAT_FILES)

format-check:
	@tools/checks/format.sh $(FORMAT_FILES)

# Benchmarks in a release build of their own: figures, never a failure.
BENCH_BUILD ?= build-bench
BENCH_LEVEL ?= $(firstword $(wildcard levels/zapper.glz) $(sort $(wildcard levels/*.glz)))
BENCH_SECONDS ?= 10

bench:
	bench/needPackages.sh
	cmake -S . -B $(BENCH_BUILD) -DGLOZ_WERROR=ON -DGLOZ_BENCH=ON -DGLOZ_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target gloz-bench spinWait gloz4-pc
	if cmake --build $(BENCH_BUILD) --target help | grep -q gloz4-edit-sdl; then \
		cmake --build $(BENCH_BUILD) -j $(JOBS) --target gloz4-pc-sdl gloz4-edit-sdl; fi
	{ if [ -x $(BENCH_BUILD)/bench/gloz-bench ]; then $(BENCH_BUILD)/bench/gloz-bench; fi; \
	  bench/cpuWait.sh $(BENCH_BUILD)/gloz4-pc $(BENCH_BUILD)/bench/spinWait $(BENCH_LEVEL) $(BENCH_SECONDS); \
	  echo; \
	  if [ -x $(BENCH_BUILD)/gloz4-pc-sdl ] && [ -x $(BENCH_BUILD)/gloz4-edit-sdl ]; then \
	    bench/cpuWindow.sh $(BENCH_BUILD)/gloz4-pc-sdl $(BENCH_LEVEL) $(BENCH_SECONDS); \
	    bench/cpuWindow.sh $(BENCH_BUILD)/gloz4-pc-sdl $(BENCH_LEVEL) $(BENCH_SECONDS) 1600x1200; \
	    SDL_RENDER_DRIVER=software bench/cpuWindow.sh $(BENCH_BUILD)/gloz4-pc-sdl $(BENCH_LEVEL) $(BENCH_SECONDS); \
	    bench/cpuWindow.sh $(BENCH_BUILD)/gloz4-pc-sdl - $(BENCH_SECONDS); \
	    bench/cpuWindow.sh $(BENCH_BUILD)/gloz4-edit-sdl $(BENCH_LEVEL) $(BENCH_SECONDS); \
	  else echo "cpu of the window programs: skipped, they were not built (libsdl2-dev, console-setup-linux)"; fi; \
	  echo; \
	  if command -v emcmake >/dev/null && command -v node >/dev/null && command -v chromium >/dev/null; then \
	    $(MAKE) --no-print-directory bench-web; \
	  else echo "cpu of the page: skipped, it needs emscripten, nodejs and chromium"; fi; \
	} 2>&1 | tee $(BENCH_BUILD)/figures.txt
	bench/headline.sh $(BENCH_BUILD)/figures.txt

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(WEB_BUILD)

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

# The browser pages: build-web/web/gloz4-pc.html, gloz4-palm.html and index.html,
# built with Emscripten (its optimiser finds Debian's acorn through NODE_PATH).
WEB_BUILD ?= build-web
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):,)/usr/share/nodejs

web:
	emcmake cmake -S . -B $(WEB_BUILD) -DGLOZ_WERROR=ON -DGLOZ_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS) --target web

# gloz4-level alone, in the plain build.
level-tool:
	cmake -S . -B $(BUILD) -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target gloz4-level

# CPU of the browser while the game waits at "Normal" speed: figures only.
bench-web: web
	node tests/web/cpuWait.mjs $(WEB_BUILD)/web $(BENCH_SECONDS)

# The pages in headless Chromium, where emscripten and chromium are installed
# (the game's pages, then the editor's); the level link cases also run
# gloz4-level of the plain build.
test-web:
	@missing=; for t in emcmake em++ node chromium; do command -v $$t >/dev/null || missing="$$missing $$t"; done; \
	if [ -n "$$missing" ]; then \
		echo "SKIPPED: the browser tests need emscripten, nodejs and chromium (missing:$$missing)"; \
	else \
		$(MAKE) --no-print-directory web && $(MAKE) --no-print-directory level-tool && \
		GLOZ_LEVEL_TOOL=$(CURDIR)/$(BUILD)/tools/level/gloz4-level node tests/web/webTests.mjs $(WEB_BUILD)/web && \
		GLOZ_LEVEL_TOOL=$(CURDIR)/$(BUILD)/tools/level/gloz4-level node tests/web/editTests.mjs $(WEB_BUILD)/web; \
	fi
