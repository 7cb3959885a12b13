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

toyfront_missing_packages() {
  local missing=()
  for p in "${TOYFRONT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

toyfront_ensure_packages() {
  local missing
  missing=$(toyfront_missing_packages)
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
