# The Tessivane Calculator on Debian 12: `make run` and `make test` install what is missing,
# configure, build, and then start the program or run every test.

SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Arguments for the program, e.g. make run ARGS=notes.kxm
ARGS ?=

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
	qt6-svg-dev qt6-image-formats-plugins libgl1-mesa-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libfftw3-dev libcminpack-dev xvfb xauth fonts-dejavu-core locales lua5.4

# Number texts must not follow the user's locale; the tests prove it where ',' is the decimal point.
TEST_LOCALE := de_DE.UTF-8

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
APT := $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get

.PHONY: all run test build configure deps test-locale clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q '^install ok installed$$' \
	    || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  $(APT) update; \
	  $(APT) install -y $$missing; \
	fi

test-locale: deps
	@if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then \
	  echo "Generating the $(TEST_LOCALE) locale for the tests"; \
	  $(SUDO) localedef -i de_DE -f UTF-8 $(TEST_LOCALE) \
	    || echo "warning: could not generate $(TEST_LOCALE); locale tests run in the C locale"; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): start it from a desktop session,"; \
	  echo "or try it without one: xvfb-run -a $(BUILD_DIR)/shell/tessivane-calc"; \
	  exit 1; \
	fi
	$(BUILD_DIR)/shell/tessivane-calc $(ARGS)

test: build test-locale
	@locale=C.UTF-8; \
	if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then locale=$(TEST_LOCALE); fi; \
	echo "ctest with LC_ALL=$$locale QT_QPA_PLATFORM=offscreen"; \
	LC_ALL=$$locale QT_QPA_PLATFORM=offscreen \
	  ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

clean:
	rm -rf $(BUILD_DIR) build-asan
