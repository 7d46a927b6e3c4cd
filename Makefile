# A thin layer over CMake's presets (CMakePresets.json): `make play`, `make test`.
# Each build has its folder: build/ (release), build-asan/, build-clang/,
# build-web/, build-bench/, build-libfuzzer/.
# BUILD: the release preset's folder, where make play, install and package look.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Emscripten's optimiser finds Debian's acorn there.
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):,)/usr/share/nodejs

CONFIGURE = cmake --preset $(1) $(CMAKE_FLAGS) $(2) >/dev/null
BUILD_PRESET = cmake --build --preset $(1) -j $(JOBS)
TEST_PRESET = ctest --preset $(1) -j $(JOBS)

.PHONY: all build play play-palm play-levels play-sdl play-palm-sdl test test-plain test-asan \
	test-clang test-web format format-check bench bench-web clean fuzz install package web level-tool

all: build

build:
	$(call CONFIGURE,release,-B $(BUILD))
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

# Every test: the plain build's (with the pages in a browser), again under the
# sanitizers and again built by clang (which warns where GCC does not); then
# the format check. `ctest --test-dir build -L LABEL` picks a part: rules,
# terminal, window, web, install, edit, tools, checks.
test: test-plain test-asan test-clang format-check

# (The release and web test presets, in $(BUILD).)
test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	$(call CONFIGURE,asan)
	$(call BUILD_PRESET,asan)
	$(call TEST_PRESET,asan)

test-clang:
	$(call CONFIGURE,clang)
	$(call BUILD_PRESET,clang)
	$(call TEST_PRESET,clang)

# The pages in headless Chromium alone (they skip, saying so, where emscripten,
# nodejs or chromium is missing).
test-web: build
	ctest --test-dir $(BUILD) -L web --output-on-failure -j $(JOBS)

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

# The browser pages: build-web/web/gloz4-pc.html, gloz4-palm.html, index.html and
# the editor's gloz4-edit.html, built with Emscripten.
web:
	$(call CONFIGURE,web)
	$(call BUILD_PRESET,web)

# gloz4-level alone, in the plain build.
level-tool:
	$(call CONFIGURE,release,-B $(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target gloz4-level

# Benchmarks in a Release build of their own: figures, never a failure.
BENCH_LEVEL ?= $(firstword $(wildcard levels/zapper.glz) $(sort $(wildcard levels/*.glz)))
BENCH_SECONDS ?= 10

bench:
	bench/needPackages.sh
	$(call CONFIGURE,bench)
	$(call BUILD_PRESET,bench)
	MAKE="$(MAKE)" bench/run.sh build-bench $(BENCH_LEVEL) $(BENCH_SECONDS)

# CPU of the browser while the game waits at "Normal" speed: figures only.
bench-web: web
	node tests/web/cpuWait.mjs build-web/web $(BENCH_SECONDS)

# libFuzzer targets (clang), each run FUZZ_SECONDS seconds on its seeds from
# tests/fuzz/corpus (the level targets on the shipped levels too); what they
# find goes to build-libfuzzer/findings.
FUZZ_SECONDS ?= 60
# target:seed folder
FUZZ_TARGETS ?= fuzz_level_pc:level fuzz_level_palm:level fuzz_level_list:level_list \
	fuzz_options:options fuzz_key_script:key_script fuzz_key_decoder:key_decoder

fuzz:
	$(call CONFIGURE,fuzz)
	$(call BUILD_PRESET,fuzz)
	tests/fuzz/run.sh build-libfuzzer $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-clang build-web build-bench build-libfuzzer
