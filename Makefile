# Corvanel: build, run and test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# More CMake options; CI passes -DCORVANEL_WERROR=ON.
CMAKE_OPTIONS ?=

.PHONY: build run test package bench deps test-deps clean

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ln -sf $(BUILD_DIR)/compile_commands.json compile_commands.json

run: build
	./$(BUILD_DIR)/corvanel

test: test-deps build
	scripts/with-x.sh ctest --test-dir $(BUILD_DIR) --output-on-failure

package: build
	cmake --build $(BUILD_DIR) --target package

# Start-up, memory and idle figures against a bare-GTK program (see bench/README.md).
bench: test-deps build
	cmake -S bench -B $(BUILD_DIR)/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR)/bench -j $(JOBS)
	scripts/with-x.sh $(BUILD_DIR)/bench/startup-bench $(BUILD_DIR)/corvanel $(BUILD_DIR)/bench/floor

deps:
	scripts/install-deps.sh build

test-deps:
	scripts/install-deps.sh test

clean:
	rm -rf $(BUILD_DIR) compile_commands.json
