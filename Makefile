# The two commands of the README: `make play` and `make test`. Each installs what is missing first.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DORVANE_WERROR=ON
endif

.PHONY: play test build setup configure bench clean

play: build
	./$(BUILD_DIR)/app/orvane $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: setup
	cmake --preset $(PRESET) $(CMAKE_FLAGS) >/dev/null

setup:
	@bash scripts/setup.sh

clean:
	rm -rf build
