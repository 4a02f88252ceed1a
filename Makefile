# Two commands set everything up on a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-asan
WINDOWS_BUILD_DIR ?= build-windows
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench format clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./scripts/run-window.sh $(BUILD_DIR)/orvanta

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory sanitize
	$(MAKE) --no-print-directory test-windows

# The core and window tests again, built apart under AddressSanitizer and
# UndefinedBehaviorSanitizer; `make test` runs them after the others.
.PHONY: sanitize
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Qt-free core and its tests built as Windows programs with MinGW-w64 and run under Wine,
# whose prefix lives in the build folder; `make test` runs them after the others.
.PHONY: test-windows
test-windows: deps
	cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DORVANTA_CORE_ONLY=ON
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target orvanta_core_tests
	./scripts/run-wine.sh $(WINDOWS_BUILD_DIR) $(WINDOWS_BUILD_DIR)/tests/core/orvanta_core_tests.exe

# A .tar.gz of a folder with the program, its help, a menu entry and the icon, for a Debian 12
# machine with Qt's packages installed: $(BUILD_DIR)/orvanta-<version>-debian12-<machine>.tar.gz;
# and a .deb that installs it with everything it needs: $(BUILD_DIR)/orvanta_<version>_<arch>.deb.
.PHONY: package
package: build
	cd $(BUILD_DIR) && cpack

bench: build
	$(BUILD_DIR)/bench/orvanta_bench

# The libFuzzer targets of fuzz/, built with clang apart from the normal build, each run for
# FUZZ_SECONDS seconds, one after the other (FUZZ_TARGETS picks some).
.PHONY: fuzz
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)
	./fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# clang-tidy with the checked-in .clang-tidy over every source file of src/ that this build
# compiles (the Windows-only files are left to the Windows build).
.PHONY: tidy
tidy: build
	git ls-files 'src/*.cpp' | while read -r file; do \
		grep -qF "\"file\": \"$(CURDIR)/$$file\"" $(BUILD_DIR)/compile_commands.json && echo "$$file"; \
	done | xargs clang-tidy -p $(BUILD_DIR) --quiet --warnings-as-errors='*'

format:
	find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(WINDOWS_BUILD_DIR)
