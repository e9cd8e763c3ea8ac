# The Tessivane Calculator on Debian 12: `make run` and `make test` install what is missing,
# configure, build, and then start the program or run every test; `make install` builds and
# installs the program with its desktop entry, icon and MIME type.

SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Arguments for the program, e.g. make run ARGS=notes.kxm
ARGS ?=
# Where `make install` puts the program; DESTDIR=/some/root stages it below another root.
PREFIX ?= /usr/local
# Compiler warnings are errors in CI (CI=true), where the tree must stay free of them; a user's
# newer compiler may warn about more, so they stay warnings otherwise. WERROR=ON asks for it.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
	qt6-svg-dev qt6-image-formats-plugins libgl1-mesa-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libfftw3-dev libcminpack-dev xvfb xauth fonts-dejavu-core locales lua5.4 \
	desktop-file-utils shared-mime-info libxml2-utils

# The fuzzers need clang, libFuzzer (in the compiler runtime) and llvm-symbolizer for their reports.
FUZZ_PACKAGES := clang libclang-rt-dev llvm
FUZZ_DIR ?= build-fuzz
# Seconds each fuzzer runs in `make fuzz`; CI runs each for a minute.
FUZZ_TIME ?= 600

# Number texts must not follow the user's locale; the tests prove it where ',' is the decimal point.
TEST_LOCALE := de_DE.UTF-8

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
APT := $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get

.PHONY: all run test build configure deps test-locale install clean fuzz fuzz-build fuzz-deps

all: build

fuzz-deps: PACKAGES += $(FUZZ_PACKAGES)
deps fuzz-deps:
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
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DTESSIVANE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): start it from a desktop session,"; \
	  echo "or try it without one: xvfb-run -a $(BUILD_DIR)/app/tessivane-calc"; \
	  exit 1; \
	fi
	$(BUILD_DIR)/app/tessivane-calc $(ARGS)

test: build test-locale
	@locale=C.UTF-8; \
	if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then locale=$(TEST_LOCALE); fi; \
	echo "ctest with LC_ALL=$$locale QT_QPA_PLATFORM=offscreen"; \
	LC_ALL=$$locale QT_QPA_PLATFORM=offscreen \
	  ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

# Installs through sudo only where the prefix (or the nearest folder that exists) is not writable.
install: build
	@dest="$(DESTDIR)$(PREFIX)"; \
	while [ ! -e "$$dest" ]; do dest="$$(dirname "$$dest")"; done; \
	sudo=""; [ -w "$$dest" ] || sudo="$(SUDO)"; \
	echo "cmake --install $(BUILD_DIR) --prefix $(PREFIX)$(if $(DESTDIR), (DESTDIR=$(DESTDIR)))"; \
	$$sudo env DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The libFuzzer programs of fuzz/ with the sanitizers, then FUZZ_TIME seconds of each.
fuzz-build: fuzz-deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTESSIVANE_FUZZ=ON -DTESSIVANE_WERROR=$(WERROR)
	cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS)

fuzz: fuzz-build
	fuzz/run $(FUZZ_DIR) $(FUZZ_TIME)

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan $(FUZZ_DIR)
