# Two set-up commands: `make run` and `make test`. Both install what the
# project needs (Debian packages), configure, build and then run.
JOBS ?= 2
RELEASE := build/release
CHECK := build/check
FUZZ_SECONDS ?= 50
SECONDS ?= 600

.PHONY: run test fuzz-long deps release check tsan clean

deps:
	@bash scripts/install-deps.sh

release: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

.PHONY: install deb
PREFIX ?= /usr/local

# Installs the release build under PREFIX: the programs, the desktop entry,
# icons, file type, manual pages and documentation, and the web player
# (built by make web) for pack --web and --scorm. DESTDIR, when given, is
# put in front of every path (to stage the files for a package).
install: release web
	@DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip

# A Debian package of the release build with the web player, in build/deb.
deb: release web
	@cpack --config $(RELEASE)/CPackConfig.cmake -B build/deb >/dev/null
	@ls build/deb/*.deb

# Plays the demo tutorial in a window; without a display, renders it headless
# to PNG frames instead and says where they are.
run: release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(RELEASE)/tutorvane $(RELEASE)/demo.udm; \
	else \
	  rm -rf $(RELEASE)/demo-frames; \
	  $(RELEASE)/tutorvane-tool render $(RELEASE)/demo.udm --ticks 900 --script demo/walkthrough.script --frames $(RELEASE)/demo-frames --every 15 --log $(RELEASE)/demo-log.jsonl; \
	  echo "No display: the demo was rendered headless, answered by demo/walkthrough.script, to $(RELEASE)/demo-frames (one PNG every 15 ticks, log in $(RELEASE)/demo-log.jsonl)"; \
	fi

# Tests run under AddressSanitizer and UndefinedBehaviorSanitizer, built with
# warnings as errors; then the fuzz targets run for a bounded time (the
# loader's and the player's FUZZ_SECONDS each, the SWF targets half that)
# over seeds from the movie writer and the SWF test files. At -O1, as the
# sanitizers' authors advise, the fuzz targets run about twice as many inputs
# a second as at -O0, and every report stays.
check: deps
	@cmake -S . -B $(CHECK) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DCMAKE_CXX_COMPILER=clang++ -DTV_SANITIZE=ON -DTV_FUZZ=ON -DTV_BENCH=OFF -DTV_WERROR=ON >/dev/null
	@cmake --build $(CHECK) -j $(JOBS)

# The sound streams and their refill thread under ThreadSanitizer: a small
# build of just that code and its tests.
tsan: deps
	@cmake -S tests/tsan -B build/tsan -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build/tsan -j $(JOBS)

# The native tests (ctest of the check and tsan builds), the fuzz targets,
# then the web player's browser tests against the check build (web-test).
test: check tsan
	cd $(CHECK) && ctest --output-on-failure -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(JOBS)
	bash fuzz/run.sh $(CHECK) $(FUZZ_SECONDS)
	@$(MAKE) --no-print-directory web-test WEB_TOOL_BUILD=$(CHECK)

# Every fuzz target for SECONDS each (`make fuzz-long SECONDS=3600`); the
# corpora grown are kept in build/check/fuzz-long for the next run.
fuzz-long: check
	bash fuzz/run.sh $(CHECK) $(SECONDS) --long

# The engine for the browser (WebAssembly): builds the web dependencies once
# per machine into their cache (scripts/build-web-deps.sh), then configures
# build/web with that Qt's qt-cmake (emscripten) and builds web/ there: the
# engine, the node test program and the web player's page folder
# (build/web/page). The page plays the demo, movie.udm: the release or check
# build's (the newer), else the release build makes it. Every compiler runs
# under nice -n 19. See web/README.md.
.PHONY: web web-test web-serve
WEB := build/web
web:
	@prefix=$$(bash scripts/build-web-deps.sh) && \
	  export EMSDK="$$(dirname "$$prefix")/emsdk" NODE_PATH=/usr/share/nodejs && \
	  nice -n 19 "$$prefix/qt/bin/qt-cmake" -S web -B $(WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DTV_WEB_DEPS="$$prefix" >/dev/null && \
	  nice -n 19 cmake --build $(WEB) -j $(JOBS)
	@if [ ! -f $(RELEASE)/demo.udm ] && [ ! -f $(CHECK)/demo.udm ]; then \
	  bash scripts/install-deps.sh && \
	  cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF >/dev/null && \
	  nice -n 19 cmake --build $(RELEASE) -j $(JOBS) --target demo_movie; fi
	@cp "$$(ls -t $(RELEASE)/demo.udm $(CHECK)/demo.udm 2>/dev/null | head -1)" $(WEB)/page/movie.udm

# The web player in a real browser: every web/tests/*.test.mjs and
# web/tests/browser-smoke.mjs (web/tests/run.sh), in Debian's chromium,
# headless, driven by playwright-core from npm (into web/node_modules, from
# web/package-lock.json; its own browser download is skipped). The tests
# compare the page with the desktop's tutorvane-tool of WEB_TOOL_BUILD (the
# check build when it has one, else the release build, made when missing).
WEB_TOOL_BUILD ?= $(if $(wildcard $(CHECK)/tutorvane-tool),$(CHECK),$(RELEASE))
web-test: web
	@bash scripts/install-deps.sh --web
	@# npm ci (from the lock) unless node_modules was installed after the lock last changed
	@if [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then \
	  cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null; fi
	@if [ ! -x $(WEB_TOOL_BUILD)/tutorvane-tool ] || [ ! -x $(WEB_TOOL_BUILD)/tv-make-sample ]; then \
	  if [ "$(WEB_TOOL_BUILD)" != "$(RELEASE)" ]; then \
	    echo "web-test: $(WEB_TOOL_BUILD) has no tutorvane-tool and tv-make-sample to compare with"; exit 1; fi; \
	  cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF >/dev/null && \
	  nice -n 19 cmake --build $(RELEASE) -j $(JOBS) --target tutorvane-tool tv-make-sample; fi
	TV_WEB_PAGE=$(WEB)/page TV_TOOL=$(WEB_TOOL_BUILD)/tutorvane-tool bash web/tests/run.sh

# Builds the web player and serves its page folder (the demo) on
# http://127.0.0.1:8000/ until stopped (Ctrl+C); PORT chooses another port.
PORT ?= 8000
web-serve: web
	@command -v node >/dev/null || bash scripts/install-deps.sh --web
	node web/tests/serve.mjs $(WEB)/page $(PORT)

clean:
	rm -rf build
