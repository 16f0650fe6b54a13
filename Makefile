# The two commands a newcomer needs: `make demo` and `make test`.
BUILD ?= build
SAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_BUILD ?= build-bench
BENCH_DATA ?= build/bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all build test test-asan test-tsan demo clean bench fuzz fuzz-short install uninstall package debian-files

# What a target needs from Debian, checked (and installed as root) first.
DEPS = bash tools/install-deps.sh

all: build

# The tests are built unless every goal is one that needs only the programs.
TESTS = $(if $(MAKECMDGOALS),$(if $(filter-out demo install uninstall,$(MAKECMDGOALS)),ON,OFF),ON)

build:
	@$(DEPS) $(if $(filter test test-asan test-tsan,$(MAKECMDGOALS)),test,build)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVARNO_TESTS=$(TESTS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The tests of the build directory one is in; each skipped test is named
# with its reason after the run.
RUN_TESTS = ctest --output-on-failure -j $(JOBS); status=$$?; \
  bash $(CURDIR)/tools/skipped-tests.sh . ; exit $$status

test: build
	@cd $(BUILD) && $(RUN_TESTS)

test-asan:
	@$(DEPS) test
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNO_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	@cd $(SAN_BUILD) && $(RUN_TESTS)

# The same tests with ThreadSanitizer: the frame thread against the
# program's thread and the signal handlers.
test-tsan:
	@$(DEPS) test
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNO_THREAD_SANITIZE=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	@cd $(TSAN_BUILD) && $(RUN_TESTS)

demo: build
	bash tools/demo.sh $(BUILD)

# Figures of speed, memory and terminal traffic; see docs/performance.md.
bench: build
	@$(DEPS) bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVARNO_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_tools
	bash bench/run.sh $(BUILD) $(BENCH_BUILD)/bench $(BENCH_DATA)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# The three programs and their manual pages under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what install lays out for the same PREFIX and DESTDIR.
uninstall: build
	DESTDIR="$(DESTDIR)" bash tools/uninstall.sh $(BUILD) "$(PREFIX)"

# The Debian source package and the binary one (installed under /usr), built
# from debian/ by dpkg-buildpackage in a copy of the source in $(BUILD)/,
# where the .deb is written; the unit tests run once in that build
# (DEB_BUILD_OPTIONS=nocheck skips them). Then lintian on the .changes and
# hardening-check on the programs: any error or warning fails the target.
package:
	@$(DEPS) package
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" bash packaging/build-package.sh . $(BUILD)
	bash packaging/check-package.sh $(BUILD)

# debian/changelog from CHANGELOG.md and debian/copyright from LICENSE, as
# dpkg-buildpackage reads them (a test holds them equal).
debian-files:
	awk -v out=debian/changelog -v maintainer="$$(sed -n 's/^Maintainer: //p' debian/control)" \
	  -f packaging/changelog.awk CHANGELOG.md
	cmake -DLICENSE=LICENSE -DTARGET=debian/copyright -P packaging/copyright.cmake

# Every fuzz target for FUZZ_SECONDS seconds (clang, libFuzzer); fails on any
# finding. The corpora grow in $(FUZZ_BUILD)/fuzz-runs, not in the tree.
fuzz:
	@$(DEPS) fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNO_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=10
