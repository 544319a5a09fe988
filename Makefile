# The two commands of the README: `make play` and `make test`. Each installs what is missing first.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DORVANE_WERROR=ON
endif

.PHONY: play test build setup configure bench clean web serve-web test-web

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

# The browser version (README, "In the browser"): the C libraries once into build/web-deps, then the game
# and its page into build/web/site.
WEB_PORT ?= 8080
export NODE_PATH ?= /usr/share/nodejs

web:
	@bash scripts/web/setup.sh
	@JOBS=$(JOBS) bash scripts/web/deps.sh
	cmake --preset web >/dev/null
	cmake --build build/web -j $(JOBS)

serve-web:
	/usr/bin/python3 scripts/web/serve.py --port $(WEB_PORT)

test-web: web
	@cd tests/web && { [ -d node_modules/puppeteer-core ] || npm install --no-audit --no-fund --silent; }
	node tests/web/run.mjs
