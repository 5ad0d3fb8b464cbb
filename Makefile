# Entry points: `make run` starts Stripvault, `make test` runs the tests
# (all but those labelled `slow`).
# Both install what is missing and configure first; `make run` builds the two
# programs and what they need, `make test` everything (tests, benchmarks).
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# ccache: share hits between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

# Stripvault and the page renderer it starts for PDF books.
PROGRAMS := stripvault leafpress

.PHONY: all deps configure build programs run test fuzz-smoke clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

run: programs
	./$(BUILD)/bin/stripvault

# The bounded fuzz run goes first so that CTest's summary closes the output.
test: build fuzz-smoke
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -LE slow -j $(JOBS)

fuzz-smoke: deps
	JOBS=$(JOBS) bash scripts/fuzz-smoke.sh

clean:
	rm -rf $(BUILD)
