# Two entry points: `make run` starts the standalone app, `make test` runs every test.
# Both install what is missing first.

BUILD_DIR ?= build
TSAN_DIR ?= build-tsan
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: setup configure build run test test-tsan bench specimen artwork screenshots install uninstall clean

setup:
	@bash scripts/setup.sh

configure: setup
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-tsan

# The engine's concurrency test, built and run with ThreadSanitizer.
test-tsan: setup
	@test -f $(TSAN_DIR)/build.ninja || cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXEL_TSAN=ON >/dev/null
	cmake --build $(TSAN_DIR) -j $(JOBS) --target engine_stress_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir $(TSAN_DIR) --output-on-failure -R EngineStress

bench: build
	$(BUILD_DIR)/benchmarks/vexel_benchmarks --benchmark_counters_tabular=true

specimen: configure
	cmake --build $(BUILD_DIR) --target glyph_specimen
	@echo "$(BUILD_DIR)/glyph-specimen.png"

# The editor rendered headless in a few states: build/screenshots/*.png.
screenshots: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target editor_screenshots
	$(BUILD_DIR)/tools/editor_screenshots $(BUILD_DIR)/screenshots

artwork: configure
	cmake --build $(BUILD_DIR) --target artwork

# Per user (~/.vst3, ~/.lv2, ~/.local) by default; `make install PREFIX=/usr/local` as root
# for the whole system. `make uninstall` (with the same PREFIX) removes exactly that.
install: build
	@PREFIX="$(PREFIX)" bash scripts/install.sh install $(BUILD_DIR)

uninstall:
	@PREFIX="$(PREFIX)" bash scripts/install.sh uninstall

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR)
