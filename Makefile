# Thin wrapper around CMake: `make`, `make demo`, `make check`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Seconds each fuzz target runs in `make check` (when clang is present) and in `make fuzz`.
FUZZ_SECONDS ?= 60
CLANGXX := $(shell command -v clang++ 2>/dev/null)

.PHONY: all configure demo check check-release check-sanitize fuzz bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

demo: all
	@sh examples/demo.sh $(BUILD)

# Every test: the release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target when clang is present.
check: check-release check-sanitize
ifneq ($(CLANGXX),)
	$(MAKE) fuzz
else
	@echo "clang++ not found: the short fuzz run is skipped (the corpus replays ran above)"
endif

check-release: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check-sanitize:
	@test -f build-sanitize/CMakeCache.txt || \
	  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMIVLO_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

fuzz:
	@test -f build-fuzz/CMakeCache.txt || \
	  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DMIVLO_FUZZ=ON -DMIVLO_SANITIZE=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_convert fuzz_command_tail fuzz_drive
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The conversion against cp and dd on the same files; prints one table.
bench: all
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
