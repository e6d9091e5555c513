#!/usr/bin/env bash
# Builds the libraries the WebAssembly build of the engine links, from Debian's
# source packages, with Debian's emscripten, into a cache outside the clone:
#
#   ${TV_WEB_DEPS:-$HOME/.cache/tutorvane/web-deps}/<key>/prefix
#
# The key is made from the Debian source versions, emscripten's version and
# this script's own contents, so a machine builds once and every later run
# (any clone) finds the finished prefix and returns at once. The prefix path is
# the one line this script prints on standard output; progress and the build
# logs go to standard error and to <key>/logs/.
#
# What it builds (static, single-threaded: a page inside a learning platform
# has no SharedArrayBuffer, so there are no threads):
#   - Qt 6 (QtCore, QtGui, the wasm platform plugin, the bundled freetype,
#     harfbuzz, libpng, libjpeg, pcre2 and fonts) from `qt6-base`;
#   - zlib from `zlib`, libdeflate from `libdeflate`, liblzma from `xz-utils`;
#   - a decoder-only FFmpeg from `ffmpeg` (libavcodec with the flv, flashsv,
#     flashsv2, vp6f, vp6a and mjpeg decoders, libavutil, libswscale);
#   - libjpeg: Qt's bundled copy (installed by Qt as libQt6BundledLibjpeg.a),
#     with its public headers copied into the prefix.
# The sources come through apt with a private sources list (a deb-src line for
# the mirror this machine uses) and private list and cache folders; the
# system's apt configuration is never changed. emscripten's own "ports"
# (-sUSE_ZLIB and the like) download at build time and fail here: not used.
#
# Needs root for apt-get install (emscripten, dpkg-dev, cmake, ninja), or the
# packages already installed. Every compiler runs under `nice -n 19` with
# TV_WEB_JOBS jobs (default 2), so a machine that runs other work keeps it.
#
# Still to do:
#   - Qt with -feature-sse2 (wasm SIMD) once the browsers it needs are settled
#     (Safari 16.4 or later): it makes rotated, smoothed pictures match the
#     desktop exactly.
set -euo pipefail

JOBS=${TV_WEB_JOBS:-2}
ROOT=${TV_WEB_DEPS:-$HOME/.cache/tutorvane/web-deps}
NICE=(nice -n 19)
SELF=$(readlink -f "${BASH_SOURCE[0]}")
log() { echo "build-web-deps: $*" >&2; }

# --- packages this script runs ---------------------------------------------
need=(emscripten llvm-14 dpkg-dev cmake ninja-build make python3 perl)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >&2
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
EM_VERSION=$(dpkg-query -W -f='${Version}' emscripten)

# --- private apt: a deb-src line for this machine's mirror -------------------
APT="$ROOT/apt"
mkdir -p "$APT/lists/partial" "$APT/archives/partial"
# One run at a time per cache (two clones building at once wait for each other).
exec 9>"$ROOT/lock"
flock 9
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=http://deb.debian.org/debian
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  m=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  [ -n "$m" ] && mirror=$m
fi
echo "deb-src $mirror $suite main" >"$APT/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT" -o "Dir::Cache::archives=$APT/archives"
  -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
# The lists are fetched once a day at most.
if [ -z "$(find "$APT/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null | head -1)" ]; then
  log "fetching the source lists for $mirror $suite"
  apt-get "${apt_opts[@]}" -qq update >&2
fi
srcver() { apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'; }
QT_VER=$(srcver qt6-base)
ZLIB_VER=$(srcver zlib)
DEFLATE_VER=$(srcver libdeflate)
XZ_VER=$(srcver xz-utils)
FFMPEG_VER=$(srcver ffmpeg)
[ -n "$QT_VER" ] && [ -n "$ZLIB_VER" ] && [ -n "$DEFLATE_VER" ] && [ -n "$XZ_VER" ] && [ -n "$FFMPEG_VER" ] || { log "source versions not found"; exit 1; }

KEY=$(printf '%s\n' "qt6-base=$QT_VER" "zlib=$ZLIB_VER" "libdeflate=$DEFLATE_VER" "xz-utils=$XZ_VER" "ffmpeg=$FFMPEG_VER" \
  "emscripten=$EM_VERSION" "script=$(sha256sum "$SELF" | cut -c1-64)" | sha256sum | cut -c1-16)
DIR="$ROOT/$KEY"
PREFIX="$DIR/prefix"
if [ -f "$DIR/done" ]; then
  echo "$PREFIX"
  exit 0
fi
log "building into $DIR (qt6-base $QT_VER, zlib $ZLIB_VER, libdeflate $DEFLATE_VER, xz-utils $XZ_VER, ffmpeg $FFMPEG_VER, emscripten $EM_VERSION)"
mkdir -p "$DIR/src" "$DIR/logs" "$PREFIX"
LOGS="$DIR/logs"
export NODE_PATH=/usr/share/nodejs

# Downloads and unpacks one source package into $DIR/src/<name>; prints the folder.
fetch() {
  local name=$1 ver=$2 dl="$APT/sources/$1"
  mkdir -p "$dl"
  # The .dsc's name has the version without its epoch.
  local dsc="$dl/${name}_${ver#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    log "downloading the source of $name $ver"
    (cd "$dl" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$ver" >&2)
  fi
  local out="$DIR/src/$name"
  if [ ! -d "$out" ]; then
    # apt checked the files against the signed Release file; the .dsc's own
    # signature needs keyrings this machine need not have.
    dpkg-source --no-check -x "$dsc" "$out" >"$LOGS/$name-unpack.log" 2>&1
  fi
  echo "$out"
}

# Run a logged step; on failure show the log's tail.
step() {
  local logname=$1; shift
  local t0=$SECONDS
  if ! "$@" >"$LOGS/$logname.log" 2>&1; then
    log "$logname failed; the end of $LOGS/$logname.log:"
    tail -30 "$LOGS/$logname.log" >&2
    exit 1
  fi
  log "$logname: $((SECONDS - t0)) s"
}

# --- zlib ---------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libz.a" ]; then
  src=$(fetch zlib "$ZLIB_VER")
  # Debian's zlib source lacks files its CMakeLists names (win32/), and that
  # CMakeLists renames zconf.h inside the source: compile the library directly.
  mkdir -p "$DIR/build/zlib" "$PREFIX/lib" "$PREFIX/include"
  zfiles=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
    inftrees trees uncompr zutil)
  step zlib-build bash -c "cd '$DIR/build/zlib' && for f in ${zfiles[*]}; do
      ${NICE[*]} emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c '$src/'\$f.c -o \$f.o || exit 1; done
    emar rcs libz.a *.o"
  cp "$DIR/build/zlib/libz.a" "$PREFIX/lib/libz.a"
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
fi

# --- libdeflate ---------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libdeflate.a" ]; then
  src=$(fetch libdeflate "$DEFLATE_VER")
  rm -rf "$DIR/build/libdeflate"
  if [ -f "$src/CMakeLists.txt" ]; then
    step libdeflate-configure "${NICE[@]}" emcmake cmake -S "$src" -B "$DIR/build/libdeflate" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN \
      -DLIBDEFLATE_BUILD_SHARED_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF
    step libdeflate-build "${NICE[@]}" cmake --build "$DIR/build/libdeflate" -j "$JOBS"
    step libdeflate-install cmake --install "$DIR/build/libdeflate"
  else
    # Older releases build with a plain Makefile.
    cp -a "$src" "$DIR/build/libdeflate"
    step libdeflate-build "${NICE[@]}" emmake make -C "$DIR/build/libdeflate" -j "$JOBS" libdeflate.a \
      CC=emcc AR=emar DISABLE_SHARED=1
    mkdir -p "$PREFIX/lib" "$PREFIX/include"
    cp "$DIR/build/libdeflate/libdeflate.a" "$PREFIX/lib/"
    cp "$src/libdeflate.h" "$PREFIX/include/"
  fi
fi

# --- liblzma (decoder of LZMA-compressed SWF clips) ----------------------------
if [ ! -f "$PREFIX/lib/liblzma.a" ]; then
  src=$(fetch xz-utils "$XZ_VER")
  rm -rf "$DIR/build/xz"
  mkdir -p "$DIR/build/xz"
  step xz-configure bash -c "cd '$DIR/build/xz' && ${NICE[*]} emconfigure '$src/configure' \
    --host=wasm32-unknown-emscripten --prefix='$PREFIX' --enable-static --disable-shared \
    --disable-threads --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-scripts --disable-doc --disable-nls --disable-assembler"
  step xz-build "${NICE[@]}" emmake make -C "$DIR/build/xz/src/liblzma" -j "$JOBS"
  step xz-install emmake make -C "$DIR/build/xz/src/liblzma" install
fi

# --- FFmpeg: the decoders of the video in SWF clips, and swscale ---------------
# Decoders only, in plain C (no assembly, no threads, no CPU detection); the
# Screen Video decoders need zlib, the one built above.
if [ ! -f "$PREFIX/lib/libavcodec.a" ]; then
  src=$(fetch ffmpeg "$FFMPEG_VER")
  rm -rf "$DIR/build/ffmpeg"
  mkdir -p "$DIR/build/ffmpeg"
  step ffmpeg-configure bash -c "cd '$DIR/build/ffmpeg' && ${NICE[*]} emconfigure '$src/configure' \
    --prefix='$PREFIX' --cc=emcc --cxx=em++ --ar=emar --ranlib=emranlib --nm=llvm-nm-14 \
    --target-os=none --arch=x86_32 --enable-cross-compile --disable-asm --disable-inline-asm \
    --disable-pthreads --disable-runtime-cpudetect --disable-autodetect --disable-debug \
    --disable-everything --disable-programs --disable-doc --disable-network \
    --disable-avdevice --disable-avformat --disable-avfilter --disable-swresample --disable-postproc \
    --enable-decoder=flv,flashsv,flashsv2,vp6f,vp6a,mjpeg --enable-swscale --enable-zlib \
    --enable-static --disable-shared \
    --extra-cflags=-I'$PREFIX/include' --extra-ldflags=-L'$PREFIX/lib'"
  step ffmpeg-build "${NICE[@]}" emmake make -C "$DIR/build/ffmpeg" -j "$JOBS"
  step ffmpeg-install emmake make -C "$DIR/build/ffmpeg" install
fi

# --- Qt -------------------------------------------------------------------------
# Qt's configure looks for an emsdk folder ($EMSDK): a stand-in that points at
# Debian's emscripten satisfies it.
# Qt's configure finds emscripten through an emsdk folder ($EMSDK): it reads
# EMSCRIPTEN_ROOT (relative to $EMSDK) from $EMSDK/.emscripten and runs emcc and
# the CMake toolchain file from there. A stand-in folder of links into
# Debian's emscripten satisfies it.
EMSDK_DIR="$DIR/emsdk"
rm -rf "$EMSDK_DIR"
mkdir -p "$EMSDK_DIR/upstream/emscripten"
echo "EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'" >"$EMSDK_DIR/.emscripten"
for f in /usr/share/emscripten/* /usr/share/emscripten/.emscripten; do
  ln -s "$f" "$EMSDK_DIR/upstream/emscripten/"
done
for t in emcc em++ emar emranlib emcmake emconfigure emmake em-config; do
  ln -sf "/usr/bin/$t" "$EMSDK_DIR/upstream/emscripten/$t"
done
export EMSDK="$EMSDK_DIR"
QT="$PREFIX/qt"
if [ ! -f "$QT/lib/cmake/Qt6Gui/Qt6GuiConfig.cmake" ]; then
  src=$(fetch qt6-base "$QT_VER")
  rm -rf "$DIR/build/qt"
  mkdir -p "$DIR/build/qt"
  step qt-configure bash -c "cd '$DIR/build/qt' && ${NICE[*]} '$src/configure' \
    -prefix '$QT' -platform wasm-emscripten -qt-host-path /usr -release -static \
    -no-widgets -opengl es2 -nomake examples -nomake tests \
    -no-feature-network -no-feature-sql -no-feature-testlib -no-feature-printsupport \
    -no-feature-concurrent -no-feature-xml -no-feature-dbus \
    -- -G Ninja -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"
  step qt-build "${NICE[@]}" cmake --build "$DIR/build/qt" -j "$JOBS"
  step qt-install cmake --install "$DIR/build/qt"
fi
# The SWF bitmaps use libjpeg's own interface: Qt's bundled libjpeg is
# installed as a static library; its public headers go beside it.
if [ ! -f "$PREFIX/include/jpeglib.h" ]; then
  jsrc="$DIR/src/qt6-base/src/3rdparty/libjpeg/src"
  cp "$jsrc/jpeglib.h" "$jsrc/jerror.h" "$jsrc/jconfig.h" "$jsrc/jmorecfg.h" "$PREFIX/include/"
fi

# What the web CMake build reads.
cat >"$PREFIX/web-deps.cmake" <<EOF
# Written by scripts/build-web-deps.sh.
set(TV_WEB_DEPS_KEY "$KEY")
set(TV_WEB_QT_VERSION "$QT_VER")
set(TV_WEB_ZLIB_VERSION "$ZLIB_VER")
set(TV_WEB_DEFLATE_VERSION "$DEFLATE_VER")
set(TV_WEB_XZ_VERSION "$XZ_VER")
set(TV_WEB_FFMPEG_VERSION "$FFMPEG_VER")
set(TV_WEB_EMSCRIPTEN_VERSION "$EM_VERSION")
EOF
# The build folders are not needed any more; the sources stay for the notices.
rm -rf "$DIR/build"
touch "$DIR/done"
echo "$PREFIX"
