# Builds mivlo and runs its checks: the Linux and Windows programs through CMake, MIVLO.COM for
# MS-DOS with clang -m16 (its rules are here), the page (web/build.sh), and every check suite,
# each ending with a summary. CONTRIBUTING.md has the table of every target: what it does, what
# it needs, how long it takes.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Seconds each fuzz target runs in `make check` (when clang is present) and in `make fuzz`.
FUZZ_SECONDS ?= 60
CLANGXX := $(shell command -v clang++ 2>/dev/null)

.PHONY: all configure demo check check-release check-sanitize fuzz bench windows check-windows dos check-dos check-freedos check-bios check-crash clean install package web check-web

# The two programs only, build/mivlo and build/mivlo-show; the tests are built by the targets
# that run them.
all: configure
	cmake --build $(BUILD) -j $(JOBS) --target mivlo mivlo-show

# A configure that failed leaves CMakeCache.txt but no build files: configure again unless the
# files of a successful generate (cmake_install.cmake, whatever the generator) are there.
configure:
	@test -f $(BUILD)/cmake_install.cmake || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# The steps of demo and of the checks, quiet: CMake's and the compiler's output go to a log in
# the build directory, shown when the step fails (configure DIR ARGS, build DIR [TARGETS],
# make DIR TARGETS, tests DIR).
STEP = JOBS=$(JOBS) sh tests/check/step.sh

# Only what the demo needs: the two programs. It converts the sample and shows the new file.
demo:
	@$(STEP) configure $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(BUILD) mivlo mivlo-show
	@sh examples/demo.sh $(BUILD)

# --- The checks ------------------------------------------------------------------------------
# Each check target reads: configure, build, run the suites, summarise. Each suite adds its
# lines to a summary (SUMMARY), which ends with "N passed, M failed". make check gives its own
# to every suite it runs (SUMMARY_FILE) and prints it at its end; a check target run alone
# keeps its own, in its build directory (OUT), begun empty and printed at its end.
SUMMARY_FILE ?=
ifeq ($(SUMMARY_FILE),)
SUMMARY = $(OUT)/$@.summary.txt
NEW_SUMMARY = mkdir -p $(OUT) && : > "$(SUMMARY)"
PRINT_SUMMARY = sh tests/check/summary.sh "$(SUMMARY)"
else
SUMMARY = $(SUMMARY_FILE)
NEW_SUMMARY = :
PRINT_SUMMARY = :
endif
# The suites: a CTest run, a GoogleTest program, a check script.
SUITE = sh tests/check/run_suite.sh
GTEST = sh tests/check/run_gtest.sh
SCRIPT = sh tests/check/run_script.sh
# Refuses a target, naming the Debian packages of what it lacks (COMMAND:PACKAGE, /PATH:PACKAGE).
NEED = sh tests/check/need.sh

# Every Linux suite: the release build's unit and end-to-end tests, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz target when
# clang is present (FUZZ_SECONDS each; `make check FUZZ_SECONDS=5` for a quicker run). Ends
# with a summary whose last line is "N passed, M failed".
NOT_RUN_BY_CHECK = "make check-windows (the Windows build under Wine)" \
  "make check-dos (MS-DOS: DOSBox, FreeDOS under QEMU, the BIOS drive test)" \
  "make package (the Debian package and lintian)" \
  "make check-web (the page: its module under Node, the page in headless Chromium)" \
  "make check-crash (power cuts replayed on ext4, xfs, btrfs and FAT in a Linux guest under QEMU)"
check:
	@mkdir -p $(BUILD)
	@MAKE="$(MAKE)" sh tests/check/run_checks.sh $(BUILD)/check-summary.txt \
	  "release check-release" "sanitizers check-sanitize" \
	  $(if $(CLANGXX),"fuzz fuzz",) -- $(NOT_RUN_BY_CHECK) \
	  $(if $(CLANGXX),,"make fuzz (clang++ not found: install clang and libclang-rt-dev)")

check-release: OUT = $(BUILD)
check-release:
	@$(NEW_SUMMARY)
	@$(STEP) configure $(OUT) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(OUT)
	@$(STEP) tests $(OUT)
	@$(SUITE) release $(OUT) "$(SUMMARY)" -j $(JOBS)
	@$(PRINT_SUMMARY)

check-sanitize: OUT = build-sanitize
check-sanitize:
	@$(NEW_SUMMARY)
	@$(STEP) configure $(OUT) -DCMAKE_BUILD_TYPE=Debug -DMIVLO_SANITIZE=ON
	@$(STEP) build $(OUT)
	@$(STEP) tests $(OUT)
	@$(SUITE) sanitizers $(OUT) "$(SUMMARY)" -j $(JOBS)
	@$(PRINT_SUMMARY)

fuzz: OUT = build-fuzz
fuzz:
	@command -v clang++ > /dev/null || \
	  { echo "make fuzz needs clang++ and its fuzzer runtime: install clang and libclang-rt-dev" >&2; exit 1; }
	@$(NEW_SUMMARY)
	@CXX=clang++ $(STEP) configure $(OUT) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVLO_FUZZ=ON \
	  -DMIVLO_SANITIZE=ON
	@$(STEP) build $(OUT) fuzzers
	@SUMMARY="$(SUMMARY)" sh fuzz/run.sh $(OUT) $(FUZZ_SECONDS)
	@$(PRINT_SUMMARY)

# The conversion against cp and dd on the same files; prints one table.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target mivlo mivlo-show make_bench_file alternate
	sh bench/run.sh $(BUILD)
	@if $(MAKE) -s dos > /dev/null 2>&1; then \
	  echo "MIVLO.COM: $$(wc -c < build-dos/MIVLO.COM) bytes (goal 24,576, limit 32,768)"; \
	else echo "MIVLO.COM: not built here (make dos needs clang++ and g++-multilib)"; fi

# mivlo.exe and mivlo-show.exe for 64-bit Windows, cross-built with MinGW-w64, linked statically.
windows:
	@test -f build-windows/cmake_install.cmake || \
	  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release
	cmake --build build-windows -j $(JOBS) --target mivlo mivlo-show

# The tests that apply on Windows, run against the .exe under Wine: the unit tests and the
# corpus replays through CTest's emulator, then the end-to-end tests of the native build,
# which start mivlo.exe under Wine and skip what Windows does not have.
# Wine takes the arguments' bytes in the locale's character set: UTF-8, as the tests write names.
WINE_ENV = WINEDEBUG=-all WINEPREFIX="$(CURDIR)/build-windows/wine" LC_ALL=C.UTF-8
check-windows: OUT = build-windows
check-windows:
	@$(NEED) check-windows x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
	  wine:"wine wine64" /usr/src/googletest/CMakeLists.txt:googletest
	@$(NEW_SUMMARY)
	@$(STEP) configure $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(BUILD)
	@$(STEP) tests $(BUILD)
	@$(STEP) configure $(OUT) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(OUT)
	@$(WINE_ENV) wineboot -i > /dev/null 2>&1
	@$(WINE_ENV) $(SUITE) windows-unit $(OUT) "$(SUMMARY)"
	@$(WINE_ENV) MIVLO_EMULATOR=wine MIVLO_BINARY="$(CURDIR)/$(OUT)/mivlo.exe" \
	  $(GTEST) windows-e2e $(OUT) "$(SUMMARY)" "the end-to-end tests against mivlo.exe under Wine" \
	  $(BUILD)/tests/e2e_tests
	@$(PRINT_SUMMARY)

# MIVLO.COM for MS-DOS: a tiny-model program from the same portable code, freestanding C++ for a
# 386 in real mode, started and linked by the files in src/platform/dos.
DOS_CXX ?= clang++
DOS_FLAGS = -m16 -march=i386 -std=c++20 -Os -ffreestanding -fno-exceptions -fno-rtti \
  -fno-threadsafe-statics -fno-use-cxa-atexit -fno-pic -fno-stack-protector \
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-delete-null-pointer-checks \
  -mno-sse -mno-mmx -mno-80387 -ffunction-sections -fdata-sections \
  -Wall -Wextra -Werror -Isrc -Isrc/platform/dos -MMD -MP
# The portable sources (src/portable.txt), then MS-DOS's own folder, its start-up code last.
DOS_SOURCES = $(shell sed '/^\#/d' src/portable.txt) $(sort $(wildcard src/platform/dos/*.cpp)) \
  src/platform/dos/start.S
DOS_OBJECTS = $(patsubst %,build-dos/%.o,$(DOS_SOURCES))

dos: build-dos/MIVLO.COM

build-dos/%.o: %
	@mkdir -p $(@D)
	$(DOS_CXX) $(DOS_FLAGS) -c $< -o $@

build-dos/MIVLO.COM: $(DOS_OBJECTS) src/platform/dos/dos.ld
	ld -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments -T src/platform/dos/dos.ld -o build-dos/mivlo.elf \
	  $(DOS_OBJECTS)
	objcopy -O binary build-dos/mivlo.elf $@

-include $(DOS_OBJECTS:.o=.d)

# The drive test on a bare PC, booted from a disk image: the same INT 13h disk services.
BIOS_SOURCES = src/records/fields.cpp src/drive/drive.cpp src/platform/dos/disk.cpp \
  src/platform/dos/runtime.cpp tests/bios/bios_main.cpp tests/bios/start.S
BIOS_OBJECTS = $(patsubst %,build-dos/%.o,$(BIOS_SOURCES))

build-dos/BOOT.IMG: $(BIOS_OBJECTS) build-dos/tests/bios/boot.S.o src/platform/dos/dos.ld
	ld -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments -T src/platform/dos/dos.ld \
	  -o build-dos/bios.elf $(BIOS_OBJECTS)
	objcopy -O binary build-dos/bios.elf build-dos/bios.bin
	ld -m elf_i386 -nostdlib --section-start=.boot=0x7c00 -e _boot -o build-dos/boot.elf build-dos/tests/bios/boot.S.o
	objcopy -O binary -j .boot build-dos/boot.elf build-dos/boot.bin
	sh tests/bios/make_image.sh build-dos/boot.bin build-dos/bios.bin $@

# FAULT.COM, which the MS-DOS tests start MIVLO.COM through to make one DOS call go wrong.
build-dos/FAULT.COM: build-dos/tests/dos/fault.S.o src/platform/dos/dos.ld
	ld -m elf_i386 -nostdlib --no-warn-rwx-segments -T src/platform/dos/dos.ld -o build-dos/fault.elf $<
	objcopy -O binary build-dos/fault.elf $@

DOS_TEST_ARGS = $(BUILD) build-dos/MIVLO.COM build-dos/FAULT.COM

# What the MS-DOS checks need beyond make check.
DOS_NEEDS = dosbox:dosbox mcopy:mtools mkfs.fat:dosfstools qemu-system-i386:qemu-system-x86 \
  bochs:bochs script:bsdutils clang++:clang /usr/include/x86_64-linux-gnu/c++/12/32:g++-multilib \
  /usr/share/bochs/BIOS-bochs-latest:bochsbios /usr/share/vgabios/vgabios.bin:vgabios \
  '/usr/lib/*/bochs/plugins/libbx_term_gui.so*:bochs-term'

# The drive test on bare BIOSes, then MIVLO.COM against the native build in headless DOSBox
# sessions, then on the FreeDOS kernel under QEMU at four DOS versions; a summary at the end.
check-dos: OUT = build-dos
check-dos:
	@$(NEED) check-dos $(DOS_NEEDS)
	@$(NEW_SUMMARY)
	@$(STEP) configure $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(BUILD)
	@MAKE="$(MAKE)" $(STEP) make $(OUT) build-dos/MIVLO.COM build-dos/FAULT.COM build-dos/BOOT.IMG
	@rc=0; \
	$(SCRIPT) bios "$(SUMMARY)" $(OUT)/bios.log tests/bios/check_bios.sh build-dos/BOOT.IMG || rc=1; \
	$(SCRIPT) dosbox "$(SUMMARY)" $(OUT)/dosbox.log tests/dos/check_dos.sh $(DOS_TEST_ARGS) || rc=1; \
	$(SCRIPT) freedos "$(SUMMARY)" $(OUT)/freedos.log tests/dos/check_freedos.sh $(DOS_TEST_ARGS) || \
	  rc=1; \
	$(PRINT_SUMMARY); exit $$rc

# The FreeDOS part alone. FREEDOS_IMAGE names its boot diskette (an absolute path); without it
# the part is skipped with a line that says so, except under CI=true, where that fails.
check-freedos: configure dos build-dos/FAULT.COM
	cmake --build $(BUILD) -j $(JOBS) --target mivlo make_bench_file
	sh tests/dos/check_freedos.sh $(DOS_TEST_ARGS)

# The drive test booted under QEMU (SeaBIOS) and Bochs, headless, for every set-up of drive A:.
check-bios: build-dos/BOOT.IMG
	sh tests/bios/check_bios.sh build-dos/BOOT.IMG

# Power cuts: conversions recorded write by write in a Linux guest under QEMU, each log replayed
# into the disks a cut could leave and the target classed in every one (tests/crash/). The
# guest's kernel is fetched with apt-get download into build-crash/. With FREEDOS_IMAGE (see
# check-dos), MIVLO.COM is recorded on FreeDOS too. CRASH_PART=ci runs the short part that
# .ci/run runs.
CRASH_PART ?= all
CRASH_NEEDS = qemu-system-x86_64:qemu-system-x86 mke2fs:e2fsprogs debugfs:e2fsprogs \
  mkfs.xfs:xfsprogs mkfs.btrfs:btrfs-progs mkfs.fat:dosfstools fsck.fat:dosfstools mcopy:mtools \
  cpio:cpio python3:python3 /bin/busybox:busybox-static
check-crash:
	@$(NEED) check-crash $(CRASH_NEEDS)
	@$(STEP) configure $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(BUILD) mivlo
	@! readelf -l $(BUILD)/mivlo | grep -q 'program interpreter' || { echo "make check-crash" \
	  "runs $(BUILD)/mivlo in a guest without a C library: configure with -DMIVLO_STATIC=ON" >&2; \
	  exit 1; }
	@sh tests/crash/build_guest.sh build-crash/guest
	$(if $(FREEDOS_IMAGE),@MAKE="$(MAKE)" $(STEP) make build-dos build-dos/MIVLO.COM)
	@python3 tests/crash/crash_check.py --guest build-crash/guest --mivlo $(BUILD)/mivlo \
	  --work build-crash/work --part $(CRASH_PART) \
	  $(if $(FREEDOS_IMAGE),--freedos "$(FREEDOS_IMAGE)" --dos-com build-dos/MIVLO.COM)

# The page, in build-web/: the WebAssembly module made from the portable code and
# src/platform/web/, the page as served (index.html beside its script and module), and the same
# page as one file that works opened from disk (mivlo.html). Needs clang, lld, wasi-libc and
# libc++-14-dev-wasm32.
PROJECT_VERSION = $(shell sed -n 's/^project(mivlo VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
web:
	@sh web/build.sh build-web $(PROJECT_VERSION)

# The module under Node against build/mivlo and build/mivlo-show on the project's files, then the
# page in Debian's headless Chromium, driven by npm's puppeteer-core (installed into tests/web/
# from its lock file); ends with a summary whose last line is "N passed, M failed".
check-web: web
	@command -v node > /dev/null && command -v npm > /dev/null || \
	  { echo "make check-web needs Node.js and npm: install nodejs and npm" >&2; exit 1; }
	@test -x "$${CHROMIUM:-/usr/bin/chromium}" || \
	  { echo "make check-web needs Chromium: install chromium" >&2; exit 1; }
	@$(STEP) configure $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@$(STEP) build $(BUILD) mivlo mivlo-show make_bench_file
	@test -d tests/web/node_modules/puppeteer-core || \
	  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
	@node tests/web/run.js $(BUILD) build-web

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-windows build-dos build-web build-crash dist

# Installs under PREFIX (DESTDIR is honoured): bin/mivlo and bin/mivlo-show, their manual pages
# in share/man/man1/, and format.md, changelog and copyright in share/doc/mivlo/.
PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/mivlo_<version>_<arch>.deb, checked by lintian and by unpacking it.
package: all
	sh tests/package_test.sh $(BUILD)

# What the users of each system install, in dist/: the Debian package (make package), the static
# Linux programs as a tar.gz, a zip for Windows, a FreeDOS package for MS-DOS and SHA256SUMS over
# them, all named with the CMake project version (packaging/dist.sh); then each is unpacked and
# what it holds is run: on Linux, under Wine and on FreeDOS under QEMU (tests/dist/dist_test.sh).
.PHONY: dist
dist: package windows dos build-dos/FAULT.COM web
	sh packaging/dist.sh $(BUILD) build-windows build-dos/MIVLO.COM dist build-web/mivlo.html
	@$(WINE_ENV) sh tests/dist/dist_test.sh dist $(BUILD) build-dos/FAULT.COM
