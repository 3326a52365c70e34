# Two entry points: `make test` and `make demo`. Each sets up everything on a fresh machine.
SHELL := /bin/bash
PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
BUILD := build
JOBS ?= $(shell nproc)
SYSTEM_PACKAGES := zlib1g-dev libexpat1-dev libgtest-dev libisal-dev
RUN_ENV := PYTHONPATH=$(CURDIR)/$(BUILD)/python:$(CURDIR) PYTHONDONTWRITEBYTECODE=1

.PHONY: all test demo bench build sysdeps clean

all: build

$(VENV)/.stamp: requirements.txt requirements-dev.txt
	$(PYTHON) -m venv $(VENV)
	$(VENV)/bin/pip install -q --disable-pip-version-check -r requirements-dev.txt
	touch $@

$(VENV)/.bench-stamp: $(VENV)/.stamp requirements-bench.txt
	$(VENV)/bin/pip install -q --disable-pip-version-check -r requirements-bench.txt
	touch $@

sysdeps:
	@missing=""; for p in $(SYSTEM_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing ccache >/dev/null; \
	fi

$(BUILD)/build.ninja: $(VENV)/.stamp CMakeLists.txt | sysdeps
	$(VENV)/bin/cmake -S . -B $(BUILD) -G Ninja -DCMAKE_MAKE_PROGRAM=$(CURDIR)/$(VENV)/bin/ninja \
	  -DPython_EXECUTABLE=$(CURDIR)/$(PY) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/build.ninja
	$(VENV)/bin/cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ../$(VENV)/bin/ctest --output-on-failure -j $(JOBS)
	$(RUN_ENV) $(PY) -m pytest -q -p no:cacheprovider tests

demo: build
	$(RUN_ENV) $(PY) examples/demo/app.py

bench: build $(VENV)/.bench-stamp
	@for b in bench/bench_*.py; do echo "== $$b"; $(RUN_ENV) $(PY) $$b || exit 1; done

clean:
	rm -rf $(BUILD)
