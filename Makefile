# Thin wrapper around CMake: `make`, `make demo`, `make check`. CONTRIBUTING.md has the table
# of every target: what it does, what it needs, how long it takes.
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

# Quiet steps for demo and the checks: CMake's and the compiler's output go to a log in the
# build directory, shown when the step fails.
# $(call quiet_configure,DIR,CMAKE-ARGS[,ENV])
quiet_configure = @test -f $(1)/cmake_install.cmake || { mkdir -p $(1) && \
	  echo "configuring $(1)" && $(3) cmake -S . -B $(1) $(2) > $(1)/configure.log 2>&1; } || \
	  { tail -n 40 $(1)/configure.log; echo "configure failed: see $(1)/configure.log" >&2; exit 1; }
# $(call quiet_build,DIR[,TARGETS])
quiet_build = @echo "building $(1)$(if $(2), ($(2)))"; \
	cmake --build $(1) -j $(JOBS) $(if $(2),--target $(2)) > $(1)/build.log 2>&1 || \
	  { tail -n 60 $(1)/build.log; echo "build failed: see $(1)/build.log" >&2; exit 1; }

# Only what the demo needs: the two programs. It converts the sample and shows the new file.
demo:
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD),mivlo mivlo-show)
	@sh examples/demo.sh $(BUILD)

# The summary a check appends to: given by `make check` to the suites it runs, else each check
# target keeps its own and prints it at its end.
SUMMARY_FILE ?=
summary_of = $(if $(SUMMARY_FILE),$(SUMMARY_FILE),$(1)/$(2).summary.txt)
start_summary = @mkdir -p $(1) && $(if $(SUMMARY_FILE),:,: > "$(call summary_of,$(1),$(2))")
end_summary = @$(if $(SUMMARY_FILE),:,sh tests/check/summary.sh "$(call summary_of,$(1),$(2))")
SUITE = sh tests/check/run_suite.sh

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

# Without GoogleTest the program builds but the unit and end-to-end tests do not: refuse
# rather than pass on what is left.
need_gtest = @test -f $(1)/tests/unit_tests || \
	  { echo "$(1) was configured without GoogleTest, so its tests were not built:" \
	    "install it (Debian: libgtest-dev), rm -rf $(1) and run make check again" >&2; \
	    exit 1; }

check-release:
	$(call start_summary,$(BUILD),check-release)
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD))
	$(call need_gtest,$(BUILD))
	@$(SUITE) release $(BUILD) "$(call summary_of,$(BUILD),check-release)" -j $(JOBS)
	$(call end_summary,$(BUILD),check-release)

check-sanitize:
	$(call start_summary,build-sanitize,check-sanitize)
	$(call quiet_configure,build-sanitize,-DCMAKE_BUILD_TYPE=Debug -DMIVLO_SANITIZE=ON)
	$(call quiet_build,build-sanitize)
	$(call need_gtest,build-sanitize)
	@$(SUITE) sanitizers build-sanitize "$(call summary_of,build-sanitize,check-sanitize)" \
	  -j $(JOBS)
	$(call end_summary,build-sanitize,check-sanitize)

fuzz:
	@command -v clang++ > /dev/null || \
	  { echo "make fuzz needs clang++ and its fuzzer runtime: install clang and libclang-rt-dev" >&2; exit 1; }
	$(call start_summary,build-fuzz,fuzz)
	$(call quiet_configure,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVLO_FUZZ=ON -DMIVLO_SANITIZE=ON,CXX=clang++)
	$(call quiet_build,build-fuzz,fuzz_convert fuzz_command_tail fuzz_drive fuzz_show_v1 fuzz_show_v2)
	@SUMMARY="$(call summary_of,build-fuzz,fuzz)" sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)
	$(call end_summary,build-fuzz,fuzz)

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
check-windows:
	@command -v x86_64-w64-mingw32-g++-posix > /dev/null || { echo "make check-windows needs" \
	  "the MinGW-w64 cross compiler: install g++-mingw-w64-x86-64-posix" >&2; exit 1; }
	@command -v wine > /dev/null || \
	  { echo "make check-windows needs Wine: install wine and wine64" >&2; exit 1; }
	@test -f /usr/src/googletest/CMakeLists.txt || { echo "make check-windows builds" \
	  "GoogleTest for Windows from its sources: install googletest" >&2; exit 1; }
	$(call start_summary,build-windows,check-windows)
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD))
	$(call need_gtest,$(BUILD))
	$(call quiet_configure,build-windows,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,build-windows)
	@$(WINE_ENV) wineboot -i > /dev/null 2>&1
	@$(WINE_ENV) $(SUITE) windows-unit build-windows \
	  "$(call summary_of,build-windows,check-windows)"
	@echo "windows-e2e: running the end-to-end tests against mivlo.exe under Wine"; \
	rm -f build-windows/windows-e2e.xml; \
	$(WINE_ENV) MIVLO_EMULATOR=wine MIVLO_BINARY="$(CURDIR)/build-windows/mivlo.exe" \
	  $(BUILD)/tests/e2e_tests --gtest_output=xml:build-windows/windows-e2e.xml \
	  > build-windows/windows-e2e.log 2>&1; status=$$?; \
	awk -v suite=windows-e2e -f tests/check/junit.awk build-windows/windows-e2e.xml \
	  >> "$(call summary_of,build-windows,check-windows)"; \
	if [ $$status -ne 0 ]; then grep -A 20 '^\[ RUN' build-windows/windows-e2e.log | \
	  grep -B 20 -m 5 '^\[  FAILED' | head -n 100; \
	  echo "    log: $(CURDIR)/build-windows/windows-e2e.log" \
	    >> "$(call summary_of,build-windows,check-windows)"; \
	  echo "windows-e2e failed: see build-windows/windows-e2e.log" >&2; exit 1; fi
	$(call end_summary,build-windows,check-windows)

# MIVLO.COM for MS-DOS: a tiny-model program from the same portable code, freestanding C++ for a
# 386 in real mode, started and linked by the files in src/platform/dos.
DOS_CXX ?= clang++
DOS_FLAGS = -m16 -march=i386 -std=c++20 -Os -ffreestanding -fno-exceptions -fno-rtti \
  -fno-threadsafe-statics -fno-use-cxa-atexit -fno-pic -fno-stack-protector \
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-delete-null-pointer-checks \
  -mno-sse -mno-mmx -mno-80387 -ffunction-sections -fdata-sections \
  -Wall -Wextra -Werror -Isrc -Isrc/platform/dos -MMD -MP
# The portable sources (src/portable.txt), then MS-DOS's own folder, its start-up code last.
# MIVLO.COM's code lies in the order of this list: sorted by name, it comes out 4 bytes longer.
DOS_SOURCES = $(shell sed '/^\#/d' src/portable.txt) \
  src/platform/dos/main.cpp src/platform/dos/console.cpp src/platform/dos/dos.cpp \
  src/platform/dos/old_file.cpp src/platform/dos/target.cpp src/platform/dos/cleanup.cpp \
  src/platform/dos/disk.cpp src/platform/dos/drives.cpp src/platform/dos/runtime.cpp \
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

# What the MS-DOS checks need beyond make check: command and the Debian package it comes in.
DOS_TOOLS = dosbox:dosbox mcopy:mtools mkfs.fat:dosfstools qemu-system-i386:qemu-system-x86 \
  bochs:bochs script:bsdutils clang++:clang
# $(call need_tools,COMMAND:PACKAGE ...,TARGET)
need_tools = @missing=; for pair in $(1); do command -v $${pair%%:*} > /dev/null || \
	  missing="$$missing $${pair\#*:}"; done; \
	[ -d /usr/include/x86_64-linux-gnu/c++/12/32 ] || missing="$$missing g++-multilib"; \
	[ -f /usr/share/bochs/BIOS-bochs-latest ] || missing="$$missing bochsbios"; \
	[ -f /usr/share/vgabios/vgabios.bin ] || missing="$$missing vgabios"; \
	ls /usr/lib/*/bochs/plugins/libbx_term_gui.so* > /dev/null 2>&1 || missing="$$missing bochs-term"; \
	[ -z "$$missing" ] || { echo "make $(2) needs these Debian packages:$$missing" >&2; exit 1; }
DOS_SCRIPT = sh tests/check/run_script.sh

build-dos/tools: build-dos/MIVLO.COM build-dos/FAULT.COM build-dos/BOOT.IMG
	@touch $@

# The drive test on bare BIOSes, then MIVLO.COM against the native build in headless DOSBox
# sessions, then on the FreeDOS kernel under QEMU at four DOS versions; a summary at the end.
check-dos:
	$(call need_tools,$(DOS_TOOLS),check-dos)
	$(call start_summary,build-dos,check-dos)
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD))
	@echo "building build-dos"; mkdir -p build-dos; \
	$(MAKE) --no-print-directory -s build-dos/tools > build-dos/build.log 2>&1 || \
	  { tail -n 40 build-dos/build.log; echo "build failed: see build-dos/build.log" >&2; exit 1; }
	@rc=0; summary="$(call summary_of,build-dos,check-dos)"; \
	$(DOS_SCRIPT) bios "$$summary" build-dos/bios.log \
	  sh tests/bios/check_bios.sh build-dos/BOOT.IMG || rc=1; \
	$(DOS_SCRIPT) dosbox "$$summary" build-dos/dosbox.log \
	  sh tests/dos/check_dos.sh $(DOS_TEST_ARGS) || rc=1; \
	$(DOS_SCRIPT) freedos "$$summary" build-dos/freedos.log \
	  sh tests/dos/check_freedos.sh $(DOS_TEST_ARGS) || rc=1; \
	$(if $(SUMMARY_FILE),:,sh tests/check/summary.sh "$$summary";) exit $$rc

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
CRASH_TOOLS = qemu-system-x86_64:qemu-system-x86 mke2fs:e2fsprogs debugfs:e2fsprogs \
  mkfs.xfs:xfsprogs mkfs.btrfs:btrfs-progs mkfs.fat:dosfstools fsck.fat:dosfstools mcopy:mtools \
  cpio:cpio python3:python3
check-crash:
	@missing=; for pair in $(CRASH_TOOLS); do command -v $${pair%%:*} > /dev/null || \
	  missing="$$missing $${pair\#*:}"; done; \
	[ -f /bin/busybox ] || missing="$$missing busybox-static"; \
	[ -z "$$missing" ] || { echo "make check-crash needs these Debian packages:$$missing" >&2; \
	  exit 1; }
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD),mivlo)
	@! readelf -l $(BUILD)/mivlo | grep -q 'program interpreter' || { echo "make check-crash" \
	  "runs $(BUILD)/mivlo in a guest without a C library: configure with -DMIVLO_STATIC=ON" >&2; \
	  exit 1; }
	@sh tests/crash/build_guest.sh build-crash/guest
	$(if $(FREEDOS_IMAGE),@$(MAKE) --no-print-directory -s dos)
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
	$(call quiet_configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	$(call quiet_build,$(BUILD),mivlo mivlo-show make_bench_file)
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
