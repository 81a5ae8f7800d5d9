# The two commands a newcomer needs: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: all deps build run test deb asan fuzz-smoke bench clean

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
	DEB_BUILD_OPTIONS=nocheck QTX_DEB_SIZE=warn scripts/deb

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

bench: build
	scripts/bench build

clean:
	rm -rf build build-asan
