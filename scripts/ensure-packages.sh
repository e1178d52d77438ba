# Installs the Debian packages a command needs, by group, running apt-get only
# when one of them is missing. Sourced by ./run and ./test:
#   ensure_packages build tests bench
# An entry "a|b" is satisfied by either package; when neither is installed,
# the first one the archive offers is installed (for names that carry a
# compiler version).

# Configuring and building Quintara and quintara-clean, and running it.
QUINTARA_PACKAGES_build=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n
  nlohmann-json3-dev
)
# The test suite: the window-manager test's X server and Xlib, flock, setpriv
# and prlimit (util-linux) for the process tests, strace for the test of
# the order in which a save syncs and renames, and groff for the test that
# quintara-clean's manual page renders without warnings; simdjson, whose
# UTF-8 validator the tool's own validator is tested and benchmarked against
# (and which the Python module's check uses where it is found).
QUINTARA_PACKAGES_tests=(
  xvfb xauth libx11-dev
  util-linux strace groff-base libsimdjson-dev
)
# The Python module, for Debian's own interpreter (/usr/bin/python3), with
# pip for the test that installs it, pytest for its tests and Dask for its
# example.
QUINTARA_PACKAGES_python=(
  python3-dev pybind11-dev python3-pybind11 python3-pip python3-setuptools python3-wheel
  python3-pytest python3-dask python3-distributed
)
# The benchmarks and their peers.
QUINTARA_PACKAGES_bench=(
  libbenchmark-dev libpcre2-dev
)
# The fuzz target: clang with libFuzzer and its sanitizer runtimes.
QUINTARA_PACKAGES_fuzz=(
  clang
  "libclang-rt-14-dev|libclang-rt-dev"
)
# The arm64 cross build, run under user-mode emulation.
QUINTARA_PACKAGES_arm64=(
  g++-aarch64-linux-gnu qemu-user
)

quintara_package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

quintara_package_available() {
  apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [^(]'
}

ensure_packages() {
  local group entry package choice
  local missing=() alternatives=()
  for group in "$@"; do
    local -n packages="QUINTARA_PACKAGES_${group}"
    for entry in "${packages[@]}"; do
      choice=""
      IFS='|' read -r -a alternatives <<<"$entry"
      for package in "${alternatives[@]}"; do
        if quintara_package_installed "$package"; then
          choice=installed
          break
        fi
      done
      [ "$choice" = installed ] && continue
      missing+=("$entry")
    done
    unset -n packages
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  local install=()
  for entry in "${missing[@]}"; do
    IFS='|' read -r -a alternatives <<<"$entry"
    choice="${alternatives[0]}"
    for package in "${alternatives[@]}"; do
      if quintara_package_available "$package"; then
        choice="$package"
        break
      fi
    done
    install+=("$choice")
  done
  echo "Installing missing packages: ${install[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${install[@]}"
}
