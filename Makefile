# The two commands a newcomer needs: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: all deps build run test deb asan fuzz-smoke fuzz-long bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	scripts/run

test: build
	ctest --preset default -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke
	DEB_BUILD_OPTIONS=nocheck scripts/deb

# The Debian package, built from a clean copy of the tree in build/deb/ and checked (file list,
# dependencies, size, lintian). DEB_BUILD_OPTIONS=nocheck skips its unit tests.
deb: deps
	scripts/deb

# Sanitizer build of the unit and gui suites and the fuzz targets.
asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Builds only the fuzz targets with clang + libFuzzer + sanitizers and runs each for a short while.
fuzz-smoke: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target fuzz_all
	scripts/fuzz-smoke build-asan

# The fuzz targets optimised (clang -O2 -g, ASan + UBSan, libFuzzer), each run for FUZZ_SECONDS
# (default 600), FUZZ_JOBS at a time (default 4): prints the executions of every target.
fuzz-long: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz-long build-fuzz

bench: build
	scripts/bench build

clean:
	rm -rf build build-asan build-fuzz
