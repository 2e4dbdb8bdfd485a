#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with Debian's mingw-w64 and
# packs build-windows/morrigalstane-<version>-win64.zip and the per-user
# installer build-windows/morrigalstane-<version>-setup.exe (NSIS).
#
# Qt 6.4.2 for mingw is built once from Debian's qt6-base source into the
# cache folder of scripts/windows/paths.sh and reused when its install is
# complete (niced: it takes 15-30 minutes of two idle cores). The host tools
# (moc, rcc, uic) come from Debian's Qt 6.4.2 in /usr.
#
#   bash scripts/build-windows.sh            Qt (if needed), program, tests, zip
#   bash scripts/build-windows.sh --qt-only  only the Qt cache
#   bash scripts/build-windows.sh --deps-only  only the codec and resampler libraries
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

source scripts/windows/paths.sh
TOOLCHAIN=$ROOT/scripts/windows/mingw-w64-x86_64.cmake
OUT=$ROOT/build-windows
BUILD=$OUT/build
JOBS=${JOBS:-2}
NICE=(nice -n 19)

log() { printf '[build-windows] %s\n' "$*" >&2; }

check_tools() {
  local missing=()
  for t in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres cmake ninja \
    zip makensis /usr/lib/qt6/libexec/moc; do
    command -v "$t" >/dev/null || missing+=("$t")
  done
  if ((${#missing[@]})); then
    log "missing: ${missing[*]} (run bash scripts/setup.sh --windows)"
    exit 1
  fi
}

# Debian's source leaves out the Wintab header (drawing tablets) that the
# Windows platform plugin uses: the plugin is built without tablet input.
# Without OpenGL and Direct2D the plugin must not reach for the dynamic GL
# loader or the DirectWrite font database (QtGui builds it with Direct2D).
without_wintab() {
  local dir=$1
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$dir/qwindowswindow.cpp"
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$dir/qwindowsintegration.cpp"
  grep -q 'QT_CONFIG(tabletevent)' "$dir/qwindowscontext.cpp" || return 0
  sed -i 's/QT_CONFIG(tabletevent)/0 \/\* no wintab.h \*\//' \
    "$dir/qwindowscontext.cpp" "$dir/qwindowspointerhandler.cpp" "$dir/qwindowspointerhandler.h"
  sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION QT_FEATURE_tabletevent AND FALSE/' \
    "$dir/CMakeLists.txt"
}

qt_source() {
  local src=$CACHE/src
  mkdir -p "$src"
  if [[ ! -f $src/qtbase-everywhere-src-$QT_VERSION/CMakeLists.txt ]]; then
    (cd "$src" && apt-get source --download-only qt6-base="$QT_VERSION+dfsg-10" >&2 \
      || apt-get source --download-only qt6-base >&2)
    (cd "$src" && tar xf qt6-base_"$QT_VERSION"+dfsg.orig.tar.xz)
  fi
  without_wintab "$src/qtbase-everywhere-src-$QT_VERSION/src/plugins/platforms/windows"
  echo "$src/qtbase-everywhere-src-$QT_VERSION"
}

build_qt() {
  if [[ -f $QT_PREFIX/.complete ]]; then
    log "Qt $QT_VERSION for mingw: reusing $QT_PREFIX"
    return
  fi
  local src bld
  src=$(qt_source)
  bld=$CACHE/qt-build
  log "Qt $QT_VERSION for mingw: building into $QT_PREFIX (niced, $JOBS jobs)"
  # Only what the program links (Core, Gui, Widgets, Network, and Test for
  # the test runners) and the Windows platform and style plugins.
  "${NICE[@]}" cmake -S "$src" -B "$bld" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DQT_FEATURE_sql=OFF -DQT_FEATURE_printsupport=OFF -DQT_FEATURE_concurrent=OFF \
    -DQT_FEATURE_xml=OFF -DQT_FEATURE_dbus=OFF -DQT_FEATURE_opengl=OFF \
    -DQT_FEATURE_vulkan=OFF -DQT_FEATURE_direct2d=OFF -DQT_FEATURE_freetype=OFF \
    -DQT_FEATURE_ssl=OFF -DQT_FEATURE_openssl=OFF -DQT_FEATURE_schannel=OFF \
    -DQT_FEATURE_sql_sqlite=OFF -DQT_FEATURE_zstd=OFF -DQT_FEATURE_icu=OFF \
    -DQT_FEATURE_system_zlib=OFF -DQT_FEATURE_system_pcre2=OFF \
    -DQT_FEATURE_system_libpng=OFF -DQT_FEATURE_system_libjpeg=OFF \
    -DQT_FEATURE_system_harfbuzz=OFF -DQT_FEATURE_system_doubleconversion=OFF \
    >"$CACHE/qt-configure.log" 2>&1 || { tail -40 "$CACHE/qt-configure.log"; exit 1; }
  "${NICE[@]}" cmake --build "$bld" -j"$JOBS" >"$CACHE/qt-build.log" 2>&1 \
    || { tail -40 "$CACHE/qt-build.log"; exit 1; }
  cmake --install "$bld" >"$CACHE/qt-install.log" 2>&1
  touch "$QT_PREFIX/.complete"
}

# GoogleTest for the test runners, from Debian's googletest source.
build_gtest() {
  if [[ -f $GTEST_PREFIX/.complete ]]; then
    return
  fi
  log "GoogleTest for mingw: building into $GTEST_PREFIX"
  "${NICE[@]}" cmake -S /usr/src/googletest -B "$CACHE/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF >"$CACHE/googletest.log" 2>&1 &&
    "${NICE[@]}" cmake --build "$CACHE/googletest-build" -j"$JOBS" >>"$CACHE/googletest.log" 2>&1 &&
    cmake --install "$CACHE/googletest-build" >>"$CACHE/googletest.log" 2>&1 ||
    { tail -30 "$CACHE/googletest.log"; exit 1; }
  touch "$GTEST_PREFIX/.complete"
}

# Static libraries from Debian's sources: libsoxr, libsndfile with the
# codecs it reads and writes FLAC and Ogg (Opus, Vorbis) with (libogg,
# libvorbis, libFLAC, libopus; the program's own Opus writer uses libopus
# and libogg too).
# .complete lists what the prefix holds: a cache made before a library was
# added builds only that one (each comes after those it needs).
DEPS="soxr ogg vorbis flac opus sndfile"

# Downloads and unpacks a Debian source package once; prints its folder.
deps_source() {
  local src=$1 pkg=$2 tarball
  if [[ ! -f $src/$pkg.unpacked ]]; then
    (cd "$src" && apt-get source --download-only "$pkg" >&2)
    tarball=$(ls "$src/${pkg}_"*.orig.tar.* | head -1)
    tar xf "$tarball" -C "$src"
    tar tf "$tarball" | head -1 | cut -d/ -f1 >"$src/$pkg.unpacked"
  fi
  echo "$src/$(cat "$src/$pkg.unpacked")"
}

# Configures, builds and installs one CMake project into the prefix.
# Fortified string calls and the stack protector would need mingw's libssp;
# libFLAC is static (FLAC__NO_DLL, which libsndfile's search for it omits).
deps_cmake() {
  local name=$1 dir=$2
  shift 2
  "${NICE[@]}" cmake -S "$dir" -B "$CACHE/deps-build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DMG_WINDOWS_DEPS="$DEPS_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" &&
    "${NICE[@]}" cmake --build "$CACHE/deps-build/$name" -j"$JOBS" &&
    cmake --install "$CACHE/deps-build/$name"
}

# The same for a project built with its configure script.
deps_configure() {
  local name=$1 dir=$2 build=$CACHE/deps-build/$1
  shift 2
  mkdir -p "$build"
  (cd "$build" &&
    "${NICE[@]}" "$dir/configure" --host=x86_64-w64-mingw32 --prefix="$DEPS_PREFIX" \
      --disable-shared --enable-static CC=x86_64-w64-mingw32-gcc-posix "$@" &&
    "${NICE[@]}" make -j"$JOBS" && make install)
}

# Builds one library of DEPS into the prefix.
deps_one() {
  local src=$CACHE/deps-src dir
  case $1 in
    soxr)
      dir=$(deps_source "$src" libsoxr)
      deps_cmake soxr "$dir" -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF || return 1
      # libsoxr writes no pkg-config file on Windows.
      cat >"$DEPS_PREFIX/lib/pkgconfig/soxr.pc" <<PC
prefix=$DEPS_PREFIX
Name: soxr
Description: SoX resampler (static, mingw)
Version: 0.1.3
Libs: -L\${prefix}/lib -lsoxr
Cflags: -I\${prefix}/include
PC
      ;;
    ogg) deps_cmake ogg "$(deps_source "$src" libogg)" -DINSTALL_DOCS=OFF ;;
    vorbis) deps_cmake vorbis "$(deps_source "$src" libvorbis)" ;;
    flac)
      deps_cmake flac "$(deps_source "$src" flac)" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
      ;;
    opus)
      deps_configure opus "$(deps_source "$src" opus)" --disable-doc --disable-extra-programs \
        --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
      ;;
    sndfile)
      deps_cmake sndfile "$(deps_source "$src" libsndfile)" -DENABLE_EXTERNAL_LIBS=ON \
        -DENABLE_MPEG=OFF -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF || return 1
      # Without every codec libsndfile reads and writes WAV only.
      grep -q '^Requires.private:.*flac.*opus' "$DEPS_PREFIX/lib/pkgconfig/sndfile.pc" ||
        { echo "libsndfile was built without its codecs"; return 1; }
      ;;
    *) echo "no recipe for $1"; return 1 ;;
  esac
}

build_deps() {
  local have dep
  have=$(cat "$DEPS_PREFIX/.complete" 2>/dev/null || true)
  [[ $have == "$DEPS" ]] && return
  mkdir -p "$CACHE/deps-src" "$DEPS_PREFIX/lib/pkgconfig"
  log "$DEPS for mingw: building what is missing into $DEPS_PREFIX (log $CACHE/deps.log)"
  # The codecs find each other through the prefix alone, never the host.
  export PKG_CONFIG_LIBDIR=$DEPS_PREFIX/lib/pkgconfig
  : >"$CACHE/deps.log"
  for dep in $DEPS; do
    [[ " $have " == *" $dep "* ]] && continue
    deps_one "$dep" >>"$CACHE/deps.log" 2>&1 || { tail -30 "$CACHE/deps.log"; exit 1; }
    have="${have:+$have }$dep"
    echo "$have" >"$DEPS_PREFIX/.complete"
  done
  unset PKG_CONFIG_LIBDIR
  # In the order of DEPS, so the next run finds the cache complete.
  echo "$DEPS" >"$DEPS_PREFIX/.complete"
}

build_program() {
  log "program: build-windows/build"
  # Qt's own toolchain file puts its prefix on the find root and loads ours.
  # pkg-config looks at the Windows libraries only, never at the host's.
  PKG_CONFIG_LIBDIR=$DEPS_PREFIX/lib/pkgconfig "${NICE[@]}" cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DGTest_DIR="$GTEST_PREFIX/lib/cmake/GTest" -DMG_WINDOWS_DEPS="$DEPS_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_TESTING=ON >"$OUT/configure.log" 2>&1 || { tail -30 "$OUT/configure.log"; exit 1; }
  "${NICE[@]}" cmake --build "$BUILD" -j"$JOBS"
}

version() {
  sed -n 's/^project(Morrigalstane VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

# The mingw runtime DLLs the program and Qt link against.
mingw_runtime() {
  local path
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
    [[ -f $path ]] || { log "mingw runtime $dll not found"; exit 1; }
    echo "$path"
  done
}

# The program folder: what a clean Windows 10/11 machine needs to run it.
stage() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/platforms" "$dir/styles" "$dir/translations"
  cp "$BUILD/app/morrigalstane.exe" "$BUILD/app/morrigalstane-desktop.dll" "$dir/"
  for lib in Core Gui Widgets Network; do
    cp "$QT_PREFIX/bin/Qt6$lib.dll" "$dir/"
  done
  cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$dir/platforms/"
  cp "$QT_PREFIX"/plugins/styles/*.dll "$dir/styles/" 2>/dev/null || true
  while read -r dll; do
    [[ -n $dll ]] && cp "$dll" "$dir/"
  done < <(mingw_runtime)
  find "$BUILD" -name '*.qm' -exec cp {} "$dir/translations/" \; 2>/dev/null || true
  # Qt's own Chinese texts for its standard dialogs and buttons.
  for qm in /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qt_zh_CN.qm; do
    [[ -f $qm ]] && cp "$qm" "$dir/translations/"
  done
  # Qt finds its plugins and its own translations beside the program.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$dir/qt.conf"
  x86_64-w64-mingw32-strip --strip-unneeded "$dir"/*.exe "$dir"/*.dll "$dir"/*/*.dll
  sed "s/@VERSION@/$(version)/g" "$ROOT/scripts/windows/README.txt" | sed 's/$/\r/' >"$dir/README.txt"
}

package() {
  local name="morrigalstane-$(version)-win64"
  stage "$OUT/$name"
  rm -f "$OUT/$name.zip"
  (cd "$OUT" && zip -qr9 "$name.zip" "$name")
  log "package: $OUT/$name.zip ($(du -h "$OUT/$name.zip" | cut -f1))"
}

# morrigalstane-<version>-setup.exe: the staged folder as a per-user install
# (scripts/windows/installer.nsi). The uninstaller's list of what to remove
# is made here from the folder, deepest first.
installer() {
  local name=$1 dir=$OUT/$1 files=$OUT/installer-files.nsh
  local setup="$OUT/morrigalstane-$(version)-setup.exe"
  {
    (cd "$dir" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    (cd "$dir" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
  } >"$files"
  rm -f "$setup"
  makensis -V2 -DVERSION="$(version)" -DSOURCE="$dir" -DFILES="$files" -DOUTFILE="$setup" \
    "$ROOT/scripts/windows/installer.nsi" >"$OUT/installer.log" 2>&1 ||
    { tail -20 "$OUT/installer.log"; exit 1; }
  log "installer: $setup ($(du -h "$setup" | cut -f1))"
}

main() {
  check_tools
  mkdir -p "$CACHE"
  case ${1:-} in
    --qt-only) build_qt; return ;;
    --deps-only) build_deps; return ;;
  esac
  build_qt
  build_gtest
  build_deps
  mkdir -p "$OUT"
  build_program
  package
  installer "morrigalstane-$(version)-win64"
}

main "$@"
