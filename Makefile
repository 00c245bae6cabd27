# The two commands: `make run` builds and starts the game, `make test` builds and passes every test.
# Both install what is missing first (scripts/install-deps).
JOBS ?= $(shell nproc)
ARGS ?=

BIND ?= 127.0.0.1
PORT ?= 8080

.PHONY: all deps run relay test build install debug asan tsan bench format clean web web-run web-test \
	coverage lint chaos

all: build

deps:
	@scripts/install-deps

run: deps
	@cmake --preset release --log-level=WARNING >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tictactics
	./build/release/src/app/tictactics $(ARGS)

# The relay server for online play, in the foreground (Ctrl-C stops it); ARGS as for run, e.g.
# make relay ARGS="--bind 0.0.0.0".
relay: deps
	@cmake --preset release --log-level=WARNING >/dev/null
	@cmake --build --preset release -j $(JOBS) --target tictactics-relay
	./build/release/src/relay/tictactics-relay $(ARGS)

test: deps
	scripts/check-layers
	@cmake --preset ci --log-level=WARNING >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)
	@cmake --preset tsan --log-level=WARNING >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target thread_tests
	ctest --preset tsan -j $(JOBS) -L threads
	@$(MAKE) --no-print-directory web-test
	JOBS=$(JOBS) scripts/fuzz-smoke

# Online play on a bad network: every fault scenario on test hosts (network namespaces, so as root), about
# ten minutes, one table at the end (make test runs a short form).
chaos: build
	python3 scripts/chaos.py $(ARGS)

# make install PREFIX=/usr/local: the release build of the game, the relay and the tools, the string
# tables, a desktop entry and its icon, the relay's systemd unit and its options' environment file.
PREFIX ?= /usr/local
install: deps
	@cmake --preset release --log-level=WARNING >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

build: deps
	@cmake --preset ci --log-level=WARNING >/dev/null
	cmake --build --preset ci -j $(JOBS)

# The game for the browser in build/web (the libraries are built once, into build/web-deps).
web: deps
	@JOBS=$(JOBS) scripts/web-libs
	@cmake --preset web --log-level=WARNING >/dev/null
	cmake --build --preset web -j $(JOBS)

# Serves build/web; BIND=0.0.0.0 for a phone on the same network.
web-run: web
	BIND=$(BIND) PORT=$(PORT) node scripts/web-serve.mjs

# The browser tests: headless Chromium as a phone, driven by playwright-core.
web-test: web
	@JOBS=$(JOBS) scripts/web-test

asan tsan debug: deps
	@cmake --preset $@ --log-level=WARNING >/dev/null
	cmake --build --preset $@ -j $(JOBS)
	ctest --preset $@ -j $(JOBS)

bench: deps
	@cmake --preset release --log-level=WARNING >/dev/null
	cmake --build --preset release -j $(JOBS) --target ai_bench
	./build/release/bench/ai_bench

# Line coverage of src/ by the tests (the coverage preset: gcov, no optimisation), reported per layer by
# scripts/coverage-report. Left out: the timing-bound attack tests, and the search equivalence at depths
# 3 to 5 (over half an hour each unoptimised; depths 1 and 2 reach the same code). Information for finding blind spots, not a gate:
# a failing test is reported, and the report still counts what ran.
coverage: deps
	@cmake --preset coverage --log-level=WARNING >/dev/null
	cmake --build --preset coverage -j $(JOBS)
	find build/coverage -name '*.gcda' -delete
	ctest --preset coverage -j $(JOBS) || echo "coverage: some tests failed; the report counts what ran"
	JOBS=$(JOBS) scripts/coverage-report

# clang-tidy-16 with .clang-tidy over the ci preset's compile database (LINT_DIRS="src tools tests" to
# widen it). Not part of make test: it takes minutes and the tree is not clean yet.
lint: deps
	JOBS=$(JOBS) scripts/lint

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
