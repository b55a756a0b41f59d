# Corvanel: build, run and test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# More CMake options; CI passes -DCORVANEL_WERROR=ON.
CMAKE_OPTIONS ?=

.PHONY: build run test package bench bench-check bench-build soak deps test-deps clean

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ln -sf $(BUILD_DIR)/compile_commands.json compile_commands.json

run: build
	./$(BUILD_DIR)/corvanel

test: test-deps build
	scripts/with-x.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The Debian package, built by dpkg-buildpackage from a copy of the sources as debian/rules says,
# into $(BUILD_DIR) (scripts/build-package.sh). DEB_BUILD_OPTIONS=nocheck leaves out its tests.
package:
	JOBS=$(JOBS) scripts/build-package.sh $(BUILD_DIR)

# Start-up, memory, idle and leaving figures against a bare-GTK program, with instructions and X
# round trips counted (see bench/README.md).
BENCH_PROGRAMS = $(BUILD_DIR)/corvanel $(BUILD_DIR)/bench/floor

bench: bench-build
	scripts/with-x.sh $(BUILD_DIR)/bench/startup-bench $(BENCH_PROGRAMS)

# Fails when a counted figure is over its budget; a few minutes. Not part of `test`.
bench-check: bench-build
	scripts/with-x.sh $(BUILD_DIR)/bench/startup-bench --check --pairs 5 --idle-seconds 1 \
		$(BENCH_PROGRAMS)

# Seeded random use: the same SEED gives the same ACTIONS, each run ended by Escape, Exit and the
# window manager's close request; memory printed as it goes (see bench/README.md). Not part of
# `test`.
SEED ?= 1
ACTIONS ?= 2000
soak: bench-build
	scripts/with-x.sh $(BUILD_DIR)/bench/soak --seed $(SEED) --actions $(ACTIONS) $(BUILD_DIR)/corvanel

bench-build: test-deps build
	cmake -S bench -B $(BUILD_DIR)/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR)/bench -j $(JOBS)

deps:
	scripts/install-deps.sh build

test-deps:
	scripts/install-deps.sh test

clean:
	rm -rf $(BUILD_DIR) compile_commands.json
