#!/usr/bin/env bash
# Builds the game for the browser into build-web/: index.html, toyfront.js, toyfront.wasm and
# toyfront.data (the data folder and the font). The libraries it needs (SDL2, SDL2_ttf,
# SDL2_mixer, freetype, Bullet, SQLite, zlib) are built once from Debian's source packages into
# build-web/deps/, with an Emscripten configuration and cache of the build's own (the logs,
# and each step's CPU and wall seconds in times.txt, in build-web/deps/log/).
#
#   scripts/web.sh            build
#   scripts/web.sh --serve    build, then serve build-web/ on 127.0.0.1 (PORT, default 8080)
#   scripts/web.sh --deps     only the libraries
#   scripts/web.sh -- ARGS    passes ARGS to the game's configure (cmake --preset web ARGS)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/deps.sh
toyfront_ensure_web_packages || exit 1
jobs=$(toyfront_jobs)

serve=0
deps_only=0
configure=()
while [ $# -gt 0 ]; do
  arg=$1
  shift
  case "$arg" in
    --) configure=("$@"); break ;;
    --serve) serve=1 ;;
    --deps) deps_only=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

out=$root/build-web
deps=$out/deps
prefix=$deps/prefix
# Bumped whenever the recipe below changes, so that an old cache is rebuilt.
recipe=4

# Emscripten's own configuration is frozen and its cache read-only: the build keeps its own.
# Debian ships the system libraries prebuilt in every variant; the build's cache starts as
# links to them (building them again takes more than the libraries below), and anything
# Debian left out is built into it.
emroot=/usr/share/emscripten
mkdir -p "$deps"
export EM_CONFIG=$deps/emscripten.config
export EM_CACHE=$deps/emcache
if [ ! -f "$EM_CONFIG" ]; then
  sed -e 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' "$emroot/.emscripten" >"$EM_CONFIG"
  printf "\nCACHE = '%s'\n" "$EM_CACHE" >>"$EM_CONFIG"
fi
if [ ! -d "$EM_CACHE/sysroot" ] && [ -f "$emroot/cache/sysroot_install.stamp" ]; then
  mkdir -p "$EM_CACHE"
  cp -rs "$emroot/cache/sysroot" "$EM_CACHE/sysroot.part"
  mv "$EM_CACHE/sysroot.part" "$EM_CACHE/sysroot"
  # A real file: its absence would have the headers copied over the links.
  cp "$emroot/cache/sysroot_install.stamp" "$EM_CACHE/"
fi
# Emscripten's tools load Debian's JavaScript modules (acorn), which a node from elsewhere does
# not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Each library is built once; a run that stopped half-way goes on with those still missing.
# Each step's CPU and wall seconds go to the log folder's times.txt.
step() {
  local TIMEFORMAT="$1 user %U sys %S wall %R"
  shift
  { time "$@" 2>&3; } 3>&2 2>>"$deps/log/times.txt"
}
built() { [ -f "$prefix/built/$1" ]; }
mark_built() { touch "$prefix/built/$1"; }

build_deps() {
  local src=$deps/src build=$deps/build log=$deps/log
  if [ "$(cat "$prefix/built/recipe" 2>/dev/null)" != "$recipe" ]; then
    rm -rf "$src" "$build" "$prefix"
  fi
  rm -rf "$log"
  mkdir -p "$src" "$build" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/built" "$log"
  echo "$recipe" >"$prefix/built/recipe"

  if [ ! -f "$src/unpacked" ]; then
  echo "== web: fetching the libraries' Debian sources"
  # A list of its own with a deb-src line for the archive the machine already uses; the
  # machine's own apt sources and lists stay as they are.
  local apt=$deps/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  local uri suite
  uri=$(grep -rhoE '^(URIs:|deb) +(\[[^]]*\] +)?https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
        /etc/apt/sources.list.d/ 2>/dev/null | grep -oE 'https?://[^ ]+' | head -n1 || true)
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src ${uri:-http://deb.debian.org/debian} $suite main" >"$apt/sources.list"
  local aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o APT::Sandbox::User=root)
  apt-get "${aptopts[@]}" update -qq
  (cd "$src" && apt-get "${aptopts[@]}" source -qq --download-only \
     libsdl2 libsdl2-ttf libsdl2-mixer freetype bullet sqlite3 zlib >/dev/null)
  # The upstream trees as released; Debian's patches concern its own packaging.
  for f in "$src"/*.orig.tar.*; do
    case "$f" in *.asc|*-ft2demos*|*-ft2docs*|*-www*) continue ;; esac
    tar -C "$src" -xf "$f"
  done
  touch "$src/unpacked"
  fi
  local sdl ttf mixer ft bullet sqlite zlib
  sdl=$(echo "$src"/SDL2-2*) ttf=$(echo "$src"/SDL2_ttf-*) mixer=$(echo "$src"/SDL2_mixer-*)
  ft=$(echo "$src"/freetype-*) bullet=$(echo "$src"/bullet3-*) sqlite=$(echo "$src"/sqlite3-*)
  zlib=$(echo "$src"/zlib-*)

  # -O2 for every library (CMake's Release would add -O3); the compiler checks of the
  # configure steps link without optimising, which is faster and finds the same.
  local cflags="-O2 -DNDEBUG"
  local cm=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_INSTALL_PREFIX=$prefix"
            "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_FIND_ROOT_PATH=$prefix"
            -DBUILD_SHARED_LIBS=OFF "-DCMAKE_C_FLAGS_RELEASE=$cflags"
            "-DCMAKE_CXX_FLAGS_RELEASE=$cflags")

  echo "== web: the system libraries of Emscripten's cache"
  # Built once before the libraries (when Debian's cache lacks them), so that parallel builds
  # do not race for them.
  if ! built emcache; then
    echo 'int main(){return 0;}' >"$build/prime.c"
    step prime emcc -O2 "$build/prime.c" -o "$build/prime.js" >"$log/prime.txt" 2>&1
    mark_built emcache
  fi

  echo "== web: zlib and freetype, SQLite, Bullet and SDL2 (in parallel; logs in $log)"
  (
    if ! built zlib; then
      # zlib: its sources as they are, into one static library.
      mkdir -p "$build/zlib" && cd "$build/zlib"
      # The game deflates PNG files in memory: no gz* file functions.
      for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
        step "zlib $c" emcc $cflags -DZ_HAVE_UNISTD_H -c "$zlib/$c.c" -o "$c.o"
      done
      emar rcs "$prefix/lib/libz.a" ./*.o
      cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
      mark_built zlib
    fi >"$log/zlib.txt" 2>&1
    built freetype && exit 0
    # freetype: TrueType outlines only; its compressed fonts go through the zlib above (its
    # own copy would clash with it).
    step "freetype configure" emcmake cmake -S "$ft" -B "$build/freetype" "${cm[@]}" \
      -DFT_REQUIRE_ZLIB=ON "-DZLIB_LIBRARY=$prefix/lib/libz.a" \
      "-DZLIB_INCLUDE_DIR=$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    step "freetype build" cmake --build "$build/freetype" -j "$jobs" --target install
    mark_built freetype
  ) >"$log/freetype.txt" 2>&1 &
  local zlib_pid=$!
  (
    built sqlite && exit 0
    # SQLite: the amalgamation, made by its own makefile (tclsh and the host's compiler for
    # its tools) from Debian's source tree; the configure script would only find out about
    # the host, which the amalgamation's text does not depend on.
    mkdir -p "$build/sqlite" && cd "$build/sqlite"
    step "sqlite amalgamation" make -f "$sqlite/main.mk" TOP="$sqlite" BCC=cc TCC=cc NAWK=awk \
      TCLSH_CMD=tclsh sqlite3.c >/dev/null
    step "sqlite compile" emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
      -DSQLITE_DEFAULT_MEMSTATUS=0 -c sqlite3.c -o sqlite3.o
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
    mark_built sqlite
  ) >"$log/sqlite.txt" 2>&1 &
  local sqlite_pid=$!
  (
    built bullet && exit 0
    # Bullet: the collision and dynamics libraries and their maths only, each compiled from
    # the one source of Bullet's that includes all of its files (its CMake build compiles the
    # same files one by one, and a dozen libraries the game does not link).
    mkdir -p "$build/bullet" "$prefix/include/bullet" && cd "$build/bullet"
    local lib pids=()
    for lib in LinearMath BulletCollision BulletDynamics; do
      step "bullet $lib" em++ $cflags "-I$bullet/src" -c "$bullet/src/bt${lib}All.cpp" \
        -o "$lib.o" &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    for lib in LinearMath BulletCollision BulletDynamics; do
      emar rcs "$prefix/lib/lib$lib.a" "$lib.o"
    done
    (cd "$bullet/src" && find LinearMath BulletCollision BulletDynamics -name '*.h' \
       -exec cp --parents {} "$prefix/include/bullet/" \; &&
     cp btBulletCollisionCommon.h btBulletDynamicsCommon.h "$prefix/include/bullet/")
    mark_built bullet
  ) >"$log/bullet.txt" 2>&1 &
  local bullet_pid=$!
  (
    built sdl2 && exit 0
    # SDL2: video (WebGL), events, touch, audio, timers, power and the file system; no
    # threads, joystick, haptics, sensors, locale or 2D renderer.
    # Its configure asks about a hundred and sixty questions of the C library, each a program
    # compiled and linked (minutes): for the versions of SDL2 and Emscripten they were asked
    # of once, their answers are given; any other pair asks them again.
    local answers=()
    if grep -qx "# SDL2 $(basename "$sdl" | sed 's/^SDL2-//'), Emscripten $(cat "$emroot/emscripten-version.txt")" \
         "$root/cmake/WebSdl2Checks.cmake"; then
      answers=(-C "$root/cmake/WebSdl2Checks.cmake")
    fi
    step "sdl2 configure" emcmake cmake "${answers[@]}" -S "$sdl" -B "$build/sdl2" "${cm[@]}" -DSDL_SHARED=OFF \
      -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_THREADS=OFF \
      -DSDL_PTHREADS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
      -DSDL_LOCALE=OFF -DSDL_RENDER=OFF -DSDL_DISKAUDIO=OFF -DSDL_POWER=ON -DSDL_FILESYSTEM=ON
    step "sdl2 build" cmake --build "$build/sdl2" -j "$jobs" --target install
    mark_built sdl2
  ) >"$log/sdl2.txt" 2>&1 &
  local sdl_pid=$!

  local failed=()
  wait $zlib_pid || failed+=(zlib freetype)
  wait $sqlite_pid || failed+=(sqlite)
  wait $bullet_pid || failed+=(bullet)
  wait $sdl_pid || failed+=(sdl2)
  if [ ${#failed[@]} -gt 0 ]; then
    for f in "${failed[@]}"; do tail -n 30 "$log/$f.txt" >&2; done
    echo "web.sh: could not build: ${failed[*]} (logs in $log)" >&2
    return 1
  fi

  echo "== web: SDL2_ttf and SDL2_mixer"
  (
    # SDL2_ttf on SDL2 and freetype.
    built sdl2_ttf && exit 0
    step "sdl2_ttf configure" emcmake cmake -S "$ttf" -B "$build/sdl2_ttf" "${cm[@]}" \
      -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
    step "sdl2_ttf build" cmake --build "$build/sdl2_ttf" -j "$jobs" --target install
    mark_built sdl2_ttf
  ) >"$log/sdl2_ttf.txt" 2>&1 &
  local ttf_pid=$!
  (
    built sdl2_mixer && exit 0
    # The game hands the mixer raw samples it made itself (Mix_QuickLoad_RAW) and plays no
    # music: no decoders.
    step "sdl2_mixer configure" emcmake cmake -S "$mixer" -B "$build/sdl2_mixer" "${cm[@]}" \
      -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
      -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
      -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=OFF
    step "sdl2_mixer build" cmake --build "$build/sdl2_mixer" -j "$jobs" --target install
    mark_built sdl2_mixer
  ) >"$log/sdl2_mixer.txt" 2>&1 &
  local mixer_pid=$!
  wait $ttf_pid || failed+=(sdl2_ttf)
  wait $mixer_pid || failed+=(sdl2_mixer)
  if [ ${#failed[@]} -gt 0 ]; then
    for f in "${failed[@]}"; do tail -n 30 "$log/$f.txt" >&2; done
    echo "web.sh: could not build: ${failed[*]} (logs in $log)" >&2
    return 1
  fi
  # nlohmann-json is header-only: the system's headers, on their own.
  cp -r /usr/include/nlohmann "$prefix/include/"
  # The sources and intermediate trees are not needed again.
  rm -rf "$src" "$build" "$deps/apt"
  mark_built all
}

if ! built all || [ "$(cat "$prefix/built/recipe" 2>/dev/null)" != "$recipe" ]; then
  build_deps
fi
[ "$deps_only" = 1 ] && exit 0

echo "== web: the game"
cmake --preset web "${configure[@]}" >/dev/null
cmake --build --preset web -j "$jobs"

if [ "$serve" = 1 ]; then
  port=${PORT:-8080}
  echo "== web: serving $out on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
