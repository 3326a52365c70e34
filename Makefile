# Two entry points: `make test` and `make demo`. Each sets up everything on a fresh machine.
#   make test                       the machine's python3, in .venv and build/
#   make test PYTHON=/path/python   any other interpreter, in .venv-<X.Y> and build-<X.Y>/
#   make test-3.13, make test-3.14  Debian's CPython 3.13 (trixie) or 3.14 (forky), unpacked once
#                                   from its binary packages into ~/.cache/lumora
#                                   (tools/fetch-python.sh) and reused
#   make test-oldest                the Python tests over the build once more, beside the oldest
#                                   releases of the dependencies that the package admits
#   make wheel                      a manylinux wheel for $(PYTHON) in dist/; make wheel-check
#                                   installs it in a fresh venv and runs a small app with it
#   make test-asan                  the same tests under AddressSanitizer and UBSan, in build-asan/
#   make bench-interpreters         the kit's time with the internals off, on 3.12 and on 3.13,
#                                   against this build's
SHELL := /bin/bash
PYTHON ?= python3
# Another interpreter than the default gets a venv and build folder of its own, named after its
# version (and ABI flags), so that the default ones are left as they are.
ifeq ($(PYTHON),python3)
PYTAG :=
else
PYTAG := -$(shell $(PYTHON) -c 'import sys; print("%d.%d%s" % (*sys.version_info[:2], sys.abiflags))')
endif
VENV ?= .venv$(PYTAG)
BUILD ?= build$(PYTAG)
PY := $(VENV)/bin/python
JOBS ?= $(shell nproc)
CMAKE_OPTIONS ?=
SYSTEM_PACKAGES := zlib1g-dev libexpat1-dev libgtest-dev libisal-dev
RUN_ENV := PYTHONPATH=$(CURDIR)/$(BUILD)/python:$(CURDIR) PYTHONDONTWRITEBYTECODE=1
# The C++ sources held to .clang-format.
FORMAT_DIRS := src tests/cpp tests/runtime/ext bench/ext
# The Debian suites whose binary packages of CPython 3.13 and 3.14 are unpacked.
DEBIAN_SUITE_3.13 := trixie
DEBIAN_SUITE_3.14 := forky
# ccache serves a compile made in another folder at the same depth below this one (build/,
# build-3.13/, the wheel's build-wheel/, another clone of the repository).
export CCACHE_BASEDIR ?= $(CURDIR)
# The wheel's CMake build folder, kept between runs, and the folder of the repaired wheels.
WHEEL_BUILD ?= build-wheel$(PYTAG)
DIST ?= dist
OLDEST_VENV ?= .venv-oldest$(PYTAG)

.PHONY: all test demo bench bench-interpreters build toolchain sysdeps format-check format test-oldest \
        wheel wheel-check test-asan clean

all: build

$(VENV)/.stamp: requirements.txt requirements-test.txt requirements-dev.txt | toolchain
	$(PYTHON) -m venv $(VENV)
	$(VENV)/bin/pip install -q --disable-pip-version-check -r requirements-dev.txt
	touch $@

$(VENV)/.bench-stamp: $(VENV)/.stamp requirements-bench.txt
	$(VENV)/bin/pip install -q --disable-pip-version-check -r requirements-bench.txt
	touch $@

$(VENV)/.wheel-stamp: $(VENV)/.stamp requirements-wheel.txt
	$(VENV)/bin/pip install -q --disable-pip-version-check -r requirements-wheel.txt
	touch $@

$(OLDEST_VENV)/.stamp: requirements-oldest.txt requirements-test.txt | toolchain
	rm -rf $(OLDEST_VENV)
	$(PYTHON) -m venv $(OLDEST_VENV)
	$(OLDEST_VENV)/bin/pip install -q --disable-pip-version-check -r requirements-oldest.txt
	touch $@

# What a stock Debian lacks to make the venv and compile the modules (python3-venv, python3-dev,
# g++), installed by tools/apt-install.sh before the venv is made.
toolchain:
	@missing=$$(tools/missing-toolchain.sh $(PYTHON)) || exit 1; \
	if [ -n "$$missing" ]; then \
	  echo "installing $$missing"; \
	  tools/apt-install.sh $$missing; \
	fi

# The missing system packages, installed by tools/apt-install.sh, which first waits for the
# package manager's locks where another apt or dpkg run holds them.
sysdeps:
	@missing=""; for p in $(SYSTEM_PACKAGES) ccache; do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing$$missing"; \
	  tools/apt-install.sh $$missing; \
	fi

$(BUILD)/build.ninja: $(VENV)/.stamp CMakeLists.txt | sysdeps
	$(VENV)/bin/cmake -S . -B $(BUILD) -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DPython_EXECUTABLE=$(CURDIR)/$(PY) -DCMAKE_BUILD_TYPE=Release $(CMAKE_OPTIONS)

build: $(BUILD)/build.ninja
	$(VENV)/bin/cmake --build $(BUILD) -j $(JOBS)

# The Python tests run in parallel (pytest-xdist, TEST_JOBS workers or as many as the third
# argument says, each test file on one worker so that a module's fixtures are made once), then
# the tests marked `alone` one after another: those that time their own work against each other,
# which other work on the machine would skew.
TEST_JOBS ?= $(JOBS)
PYTEST = $(1) -m pytest -q -p no:cacheprovider $(2) -n $(or $(3),$(TEST_JOBS)) --dist loadfile -m "not alone" tests && \
  $(1) -m pytest -q -p no:cacheprovider $(2) -m alone tests

test: build
	cd $(BUILD) && ../$(VENV)/bin/ctest --output-on-failure -j $(JOBS)
	$(call PYTEST,$(RUN_ENV) $(PY))
	$(FORMAT_CHECK)
	$(PY) tools/check_dialect.py

# The floors of pyproject.toml's dependency ranges hold: the same build passes the Python tests
# beside the oldest releases they admit.
test-oldest: build $(OLDEST_VENV)/.stamp
	$(call PYTEST,$(RUN_ENV) $(OLDEST_VENV)/bin/python)

# The wheel is built by scikit-build-core with the venv's pinned tools (no isolated build
# environment, whose temporary paths would defeat ccache) and the compilers CMake picks for
# `make build` (scikit-build-core would take the interpreter's, by another name that ccache
# tells apart), then auditwheel bundles the libraries that the manylinux policy does not let a
# wheel take from the system (libisal) and tags it after the glibc symbols it uses.
wheel: $(VENV)/.wheel-stamp | sysdeps
	rm -rf $(WHEEL_BUILD)/unrepaired $(WHEEL_BUILD)/repaired
	CC=$${CC:-cc} CXX=$${CXX:-c++} CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) \
	  $(PY) -m pip wheel -q --disable-pip-version-check --no-deps --no-build-isolation \
	  -C build-dir=$(CURDIR)/$(WHEEL_BUILD) -w $(WHEEL_BUILD)/unrepaired .
	PATH=$(CURDIR)/$(VENV)/bin:$$PATH auditwheel repair -w $(WHEEL_BUILD)/repaired \
	  $(WHEEL_BUILD)/unrepaired/*.whl
	mkdir -p $(DIST) && cp $(WHEEL_BUILD)/repaired/*.whl $(DIST)/
	@echo "wheel: $(DIST)/$$(cd $(WHEEL_BUILD)/repaired && ls *.whl)"

wheel-check: wheel
	tools/check-wheel.sh $(PYTHON) $(WHEEL_BUILD)/repaired/*.whl

# Every module, the test extensions and the kernel tests built with AddressSanitizer and UBSan
# into a folder of their own (the normal build/ is left as it is), then the kernel tests and the
# whole pytest suite run under them. Optimised with debug information, so reports name lines.
ASAN_BUILD := build-asan$(PYTAG)
ASAN_CMAKE_OPTIONS := -DLUMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The interpreter is not built with the sanitizers, so their runtimes are preloaded: ASan must
# be the first library loaded, before any instrumented extension module. Extension modules that
# are not instrumented (numpy, lxml, shapely, ...) need nothing: ASan's allocator serves them.
ASAN_PRELOAD = $(shell gcc -print-file-name=libasan.so) $(shell gcc -print-file-name=libubsan.so)
# abort_on_error=1: a report ends in abort() rather than exit(1); under pytest, Python's fault
#   handler then prints the Python stack, which names the test that ran.
# print_stacktrace=1: a UBSan report shows the calls that led to it, not only the line.
UBSAN_ENV := UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1
# For the interpreter:
# detect_leaks=0: the interpreter does not free everything it holds at exit, and LeakSanitizer
#   would report all of it (the kernel tests keep leak detection).
# PYTHONMALLOC=malloc: Python objects are allocated with malloc instead of pymalloc's arenas,
#   so an over-read of a bytes, str or list buffer lands in ASan's red zones.
# --capture=sys: the sanitizers write their reports to file descriptor 2, which pytest's default
#   capture takes over (and loses when the process aborts).
# ulimit -s: ASan's red zones make stack frames far bigger (a level of parameter nesting takes
#   about 5 KB instead of 300 bytes), so the tests that walk deep nesting get 16 times the usual
#   8 MiB of stack, keeping the margin they have in the normal build.
# Recursive (=), so that gcc runs only when test-asan does: `make test` and `make demo` read this
# Makefile before they install the toolchain.
ASAN_PYTHON_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=0 $(UBSAN_ENV) PYTHONMALLOC=malloc \
  LD_PRELOAD="$(ASAN_PRELOAD)" \
  PYTHONPATH=$(CURDIR)/$(ASAN_BUILD)/python:$(CURDIR) PYTHONDONTWRITEBYTECODE=1
# Under the sanitizers a pytest worker holds about 1 GiB once it has collected the suite, and each
# interpreter that a test starts 0.4 GiB or more (the deep-walk runners, which keep to a fifth
# of the memory, up to 3.5 GiB): ASAN_TEST_JOBS workers, as many as TEST_JOBS but no more than one
# for each 2.5 GiB of the machine's memory.
ASAN_TEST_JOBS ?= $(shell awk -v jobs=$(TEST_JOBS) '/^MemTotal:/ { n = int($$2 / 2621440); \
  print (n < 1 ? 1 : n < jobs ? n : jobs) }' /proc/meminfo)

test-asan:
	@for lib in $(ASAN_PRELOAD); do [ -e "$$lib" ] || { \
	  echo "$$lib is missing: the compiler's sanitizer runtimes are needed"; exit 1; }; done
	$(MAKE) --no-print-directory build BUILD=$(ASAN_BUILD) CMAKE_OPTIONS="$(ASAN_CMAKE_OPTIONS)"
	cd $(ASAN_BUILD) && ASAN_OPTIONS=abort_on_error=1 $(UBSAN_ENV) ../$(VENV)/bin/ctest --output-on-failure -j $(JOBS)
	ulimit -s 131072 && $(call PYTEST,$(ASAN_PYTHON_ENV) $(PY),--capture=sys,$(ASAN_TEST_JOBS))

# Every C++ file is laid out as .clang-format says (`make format` rewrites them so).
FORMAT_FILES = find $(FORMAT_DIRS) \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 | sort -z
FORMAT_CHECK = $(FORMAT_FILES) | xargs -0 $(VENV)/bin/clang-format --dry-run --Werror && \
  echo "format check: every C++ file is formatted"

format-check: $(VENV)/.stamp
	@$(FORMAT_CHECK)

format: $(VENV)/.stamp
	$(FORMAT_FILES) | xargs -0 $(VENV)/bin/clang-format -i

demo: build
	$(RUN_ENV) $(PY) examples/demo/app.py $(CURDIR)/$(BUILD)/demo

bench: build $(VENV)/.bench-stamp
	@for b in bench/bench_*.py; do echo "== $$b"; $(RUN_ENV) $(PY) $$b || exit 1; done

# The kit's own time in the benches of Python-facing code on this build with the internals off, on
# CPython 3.12 (where the machine has one) and on the CPython 3.13 of test-3.13, against this
# build ($(PYTHON), internals on); each in a build and venv of its own. BENCH_ARGS goes to
# bench/interpreters.py (--benches a,b --passes N, or --instructions: counts under callgrind).
bench-interpreters: build $(VENV)/.bench-stamp
	@$(MAKE) --no-print-directory build BUILD=build-off$(PYTAG) \
	  CMAKE_OPTIONS="$(CMAKE_OPTIONS) -DLUMORA_CPYTHON_INTERNALS=OFF" >/dev/null
	@sides="on=$(PY):$(BUILD)/python off=$(PY):build-off$(PYTAG)/python"; \
	for python in $$(tools/find-python.sh 3.12) $$(tools/fetch-python.sh 3.13 $(DEBIAN_SUITE_3.13)); do \
	  tag=$$($$python -c 'import sys; print("%d.%d%s" % (*sys.version_info[:2], sys.abiflags))'); \
	  $(MAKE) --no-print-directory build .venv-$$tag/.bench-stamp PYTHON=$$python >/dev/null || exit 1; \
	  sides="$$sides $$tag=.venv-$$tag/bin/python:build-$$tag/python"; \
	done; \
	$(PY) bench/interpreters.py $$sides $(BENCH_ARGS)

# The interpreters are unpacked once into the cache outside the work tree; later runs reuse them.
.PHONY: python-3.13 test-3.13 python-3.14 test-3.14
python-3.13 python-3.14: python-%:
	@tools/fetch-python.sh $* $(DEBIAN_SUITE_$*)

test-3.13 test-3.14: test-%:
	python=$$(tools/fetch-python.sh $* $(DEBIAN_SUITE_$*)) && \
	  $(MAKE) --no-print-directory test PYTHON=$$python

clean:
	rm -rf $(BUILD) $(WHEEL_BUILD)
