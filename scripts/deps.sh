# Sourced by the other scripts: makes sure the Debian packages the build needs are installed.
# As root it installs what is missing with apt-get; otherwise it prints the line to run.

TOYFRONT_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev nlohmann-json3-dev libbullet-dev libcurl4-openssl-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core fontconfig libfontconfig-dev
  libgl-dev libopengl-dev libgl1-mesa-dri zlib1g-dev libunwind-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  dpkg-dev appstream desktop-file-utils
  clang libclang-rt-14-dev
)

# The web build's (scripts/web.sh and the test script's web test): Emscripten, the tools that
# make SQLite's amalgamation, and the browser the test drives. Only those who build the web
# version need them.
TOYFRONT_WEB_PACKAGES=(
  emscripten cmake ninja-build nlohmann-json3-dev fonts-dejavu-core tcl make xz-utils python3
  chromium
)

toyfront_missing_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

toyfront_ensure_packages() {
  toyfront_install_missing "${TOYFRONT_PACKAGES[@]}"
}

toyfront_ensure_web_packages() {
  local extra=()
  # Node.js and npm may come from elsewhere than Debian; Debian's are installed only when
  # there are none.
  command -v node >/dev/null 2>&1 || extra+=(nodejs)
  command -v npm >/dev/null 2>&1 || extra+=(npm)
  toyfront_install_missing "${TOYFRONT_WEB_PACKAGES[@]}" "${extra[@]}"
}

toyfront_install_missing() {
  local missing
  missing=$(toyfront_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq $missing >/dev/null || {
      echo "apt-get could not install: $missing" >&2
      return 1
    }
  else
    echo "Toyfront needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    return 1
  fi
}

toyfront_jobs() {
  nproc 2>/dev/null || echo 2
}
