# run-korvane: build, run and test on Debian 12. Each target installs what it
# is missing with apt-get first.
BUILD := build
JOBS := $(shell nproc)
# ctest runs every Wine lane at once (tests/CMakeLists.txt), with the
# native tests beside them: the lanes wait much of their time (on the
# launcher, on its deadline, on the emulator's pace).
TEST_JOBS := 16
MAKEFLAGS += --no-print-directory
DEPS := scripts/install-deps.sh

.PHONY: all build wintests fuzzer run test bench fuzz dist clean

all: build

build:
	@$(DEPS) build
	@for arch in i686:win32 x86_64:win64; do \
	    cmake -S . -B $(BUILD)/$${arch#*:} -DCMAKE_BUILD_TYPE=MinSizeRel \
	        -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake)/mingw-$${arch%:*}.cmake >/dev/null || exit 1; \
	    cmake --build $(BUILD)/$${arch#*:} -j $(JOBS) || exit 1; \
	done
	@echo "built $(BUILD)/win32/run-korvane.exe (shipped) and $(BUILD)/win64/run-korvane.exe"

# Windows programs for the tests: the ps2client stand-in, drivers, screenshots,
# and the in-process tests, which build for the shipped i686 too.
wintests: build
	@$(DEPS) build test
	@cmake -S tests/windows -B $(BUILD)/wintests -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-x86_64-posix.cmake) >/dev/null
	@cmake --build $(BUILD)/wintests -j $(JOBS)
	@cmake -S tests/windows -B $(BUILD)/wintests32 -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-i686-posix.cmake) >/dev/null
	@cmake --build $(BUILD)/wintests32 -j $(JOBS) --target inproc planted

run: wintests
	@$(DEPS) wine
	@tests/wine/run-launcher.sh $(BUILD)

# The fuzz target, natively with clang and sanitizers.
fuzzer:
	@$(DEPS) build fuzz
	@cmake -S tests/fuzz -B $(BUILD)/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS)

# What it finds is written under build/, never into the tree.
fuzz: fuzzer
	@mkdir -p $(BUILD)/fuzz/corpus $(BUILD)/fuzz/findings
	$(BUILD)/fuzz/launchline_fuzz -max_total_time=$(or $(FUZZ_SECONDS),600) \
	    -artifact_prefix=$(BUILD)/fuzz/findings/ $(BUILD)/fuzz/corpus tests/fuzz/corpus

test: wintests fuzzer
	@$(DEPS) wine test
	@cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DFUZZ_BUILD=$(abspath $(BUILD)/fuzz) \
	    -DWIN32_BUILD=$(abspath $(BUILD)/win32) -DWIN64_BUILD=$(abspath $(BUILD)/win64) \
	    -DWINTESTS_BUILD=$(abspath $(BUILD)/wintests) -DWINTESTS32_BUILD=$(abspath $(BUILD)/wintests32) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS)
	@tests/wine/wine.sh how
	@cd $(BUILD)/native && ctest --output-on-failure -j $(TEST_JOBS)

bench: wintests
	@$(DEPS) wine
	@bench/run.sh $(BUILD)

# The release package: build/dist/run-korvane-VERSION-win32.zip and its checksums.
dist: build
	@$(DEPS) dist
	@scripts/dist.sh $(BUILD) $(BUILD)/dist

clean:
	rm -rf $(BUILD)
