# Installs the Debian packages the build, the tests and the benchmarks need,
# running apt-get only when one of them is missing. Sourced by ./run and ./test.

QUINTARA_PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n
  nlohmann-json3-dev
  libpcre2-dev libbenchmark-dev libsimdjson-dev
  clang libclang-rt-14-dev
  xvfb xauth libx11-dev
  util-linux
)

ensure_packages() {
  local missing=()
  local package
  for package in "${QUINTARA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
