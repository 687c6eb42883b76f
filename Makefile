# Two entry points: `make run` starts the standalone app, `make test` runs every test.
# Both install what is missing first.

BUILD_DIR ?= build
TSAN_DIR ?= build-tsan
ASAN_DIR ?= build-asan
FUZZ_SECONDS ?= 30
# Every core by default: the checks that need the machine to themselves run alone anyway.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=Release

WIN_DIR ?= build-windows
JUCE_DIR ?= $(firstword $(wildcard /usr/lib/*/cmake/JUCE-*))
WIN_PREFIX = $(abspath $(WIN_DIR))/deps
WIN_CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	-DVEXEL_WINDOWS_DEPS=$(WIN_PREFIX) -DCMAKE_PREFIX_PATH=$(WIN_PREFIX) \
	-DJUCE_DIR=$(JUCE_DIR) -DVEXEL_BENCHMARKS=OFF
WINE_ENV = WINEPREFIX=$(abspath $(WIN_DIR))/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

.PHONY: setup configure build run test test-main tsan-build test-tsan test-stress windows-all mutants sanitize-build test-sanitize fuzz fuzz-smoke windows test-windows bench specimen artwork screenshots check-ardour install uninstall clean package package-windows

setup:
	@bash scripts/setup.sh

configure: setup
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

# Every phase below in turn, each timed, ending with the table of their times; a phase
# that fails does not stop the ones that do not need it (scripts/test-all.sh).
test: setup
	@bash scripts/test-all.sh

# The tests of the Linux build (CTest).
test-main: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The engine's concurrency test, built and run with ThreadSanitizer.
TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"

tsan-build: setup
	@test -f $(TSAN_DIR)/build.ninja || cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXEL_TSAN=ON >/dev/null
	cmake --build $(TSAN_DIR) -j $(JOBS) --target engine_stress_tests

test-tsan: tsan-build
	$(TSAN_ENV) ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -R EngineStress

# For the developers, not part of `make test`: every check that starts a real program and
# the ThreadSanitizer stress test, STRESS_RUNS times each, with every core kept busy by
# stress-ng meanwhile; ends with a table of runs and failures (scripts/test-stress.sh).
STRESS_RUNS ?= 10
test-stress: build tsan-build windows-all
	@STRESS_RUNS=$(STRESS_RUNS) BUILD_DIR=$(BUILD_DIR) TSAN_DIR=$(TSAN_DIR) WIN_DIR=$(WIN_DIR) \
		$(TSAN_ENV) $(WINE_ENV) bash scripts/test-stress.sh

# The unit-test binaries and the fuzz targets, built once with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
SANITIZE_TARGETS = engine_tests export_tests ui_tests editor_tests cli_tests module_render_tests
FUZZ_TARGETS = fuzz_state fuzz_take fuzz_writers fuzz_module fuzz_arguments fuzz_audio_file
SANITIZER_ENV = ASAN_OPTIONS="detect_leaks=1" \
	UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

sanitize-build: setup
	@test -f $(ASAN_DIR)/build.ninja || CC=clang-14 CXX=clang++-14 cmake -S . -B $(ASAN_DIR) -G Ninja \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXEL_SANITIZE=ON -DVEXEL_BENCHMARKS=OFF >/dev/null
	@start=$$(date +%s); cmake --build $(ASAN_DIR) -j $(JOBS) --target $(SANITIZE_TARGETS) $(FUZZ_TARGETS) && \
		echo "sanitizer build: $$(( $$(date +%s) - start )) s"

test-sanitize: sanitize-build
	@echo "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer:"
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -L unit -E engine_stress

# Each fuzz target for FUZZ_SECONDS from the committed corpus (`make test` runs about 30 s
# each; `make fuzz FUZZ_SECONDS=3600` for longer). New inputs go to $(ASAN_DIR)/fuzz-corpus,
# crashes to $(ASAN_DIR)/fuzz-crashes.
fuzz-smoke fuzz: sanitize-build
	@$(SANITIZER_ENV) JOBS=$(JOBS) bash scripts/run-fuzzers.sh $(ASAN_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The standalone .exe and the VST3 for 64-bit Windows, cross-built with MinGW-w64 into
# $(WIN_DIR)/VexelSampler_artefacts/Release/.
windows: setup
	@JOBS=$(JOBS) bash scripts/windows-deps.sh $(WIN_DIR)
	@test -f $(WIN_DIR)/build.ninja || $(WINE_ENV) cmake -S . -B $(WIN_DIR) $(WIN_CMAKE_FLAGS) >/dev/null
	$(WINE_ENV) cmake --build $(WIN_DIR) -j $(JOBS) --target VexelSampler_Standalone VexelSampler_VST3 vexel-sample

# Everything of the Windows build, its tests run under Wine.
windows-all: windows
	$(WINE_ENV) cmake --build $(WIN_DIR) -j $(JOBS)

test-windows: windows-all
	@$(WINE_ENV) bash scripts/run-windows-tests.sh $(WIN_DIR) $(JOBS)

bench: build
	$(BUILD_DIR)/benchmarks/vexel_benchmarks

specimen: configure
	cmake --build $(BUILD_DIR) --target glyph_specimen
	@echo "$(BUILD_DIR)/glyph-specimen.png"

# The editor rendered headless in a few states: build/screenshots/*.png.
# The window's keys in Ardour 7.3's GUI (VST3 and LV2; installs Ardour when missing):
# Space reaches Ardour once the pointer leaves our window, E and Tab work over it. Then
# MIDI notes on Ardour's MIDI tracks playing the take.
check-ardour: build
	tests/host/run_ardour_midi_check.sh "$(BUILD_DIR)/VexelSampler_artefacts/Release/VST3/VEXEL SAMPLER.vst3" \
		"$(BUILD_DIR)/VexelSampler_artefacts/Release/LV2/VEXEL SAMPLER.lv2" $(BUILD_DIR)/tests/make_standalone_settings
	tests/host/run_ardour_keys_check.sh "$(BUILD_DIR)/VexelSampler_artefacts/Release/VST3/VEXEL SAMPLER.vst3" \
		"$(BUILD_DIR)/VexelSampler_artefacts/Release/LV2/VEXEL SAMPLER.lv2" $(BUILD_DIR)/screenshots

# One-line mutations of a clean copy and the unit tests that must notice each
# (scripts/mutants.sh lists them); for the developers, not part of `make test`.
mutants:
	scripts/mutants.sh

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

# Releases into dist/: the Debian package (after `make build`), the Windows installer and
# zip (after `make windows`), and SHA256SUMS for what is there.
DIST_DIR ?= dist

package: build
	@bash scripts/package-deb.sh $(BUILD_DIR) $(DIST_DIR)
	@bash scripts/package-sums.sh $(DIST_DIR)

package-windows: windows
	@bash scripts/package-windows.sh $(WIN_DIR) $(DIST_DIR)
	@bash scripts/package-sums.sh $(DIST_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(ASAN_DIR) $(WIN_DIR) $(DIST_DIR)
