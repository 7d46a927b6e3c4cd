# A thin layer over CMake: `make play`, `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build play play-palm test test-plain test-asan bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DGLOZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd levels && ../$(BUILD)/gloz4-pc

play-palm: build
	cd levels && ../$(BUILD)/gloz4-palm

# Every test, in a plain build and again under the sanitizers.
test: test-plain test-asan

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DGLOZ_WERROR=ON -DGLOZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
