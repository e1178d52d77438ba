#!/usr/bin/env bash
# Cross-compiles the Hangul repeat filter's engine and its Qt-free
# randomized test (the reference scan and the randomized table under every
# scan setting, UTF-16 and UTF-8, and every vector kernel the processor
# runs, here NEON, against the scalar code) for ARM64 with Debian's
# aarch64-linux-gnu-g++, and runs the test under qemu-aarch64; also compiles
# the adversarial texts; and quintara-clean's UTF-8 validator with its
# Qt-free test (every form against the scalar rule), run the same way. Fails
# when a build or a test fails, or when a test did not check the NEON kernel
# or the NEON form of the validator.
#   scripts/check-arm64.sh [BUILD_DIR]    (default build-arm64/)
# Needs the Debian packages g++-aarch64-linux-gnu and qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=aarch64-linux-gnu-g++
for tool in "$cxx" qemu-aarch64; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-arm64: $tool not found (Debian packages g++-aarch64-linux-gnu, qemu-user)" >&2
    exit 1
  fi
done

out=${1:-build-arm64}
mkdir -p "$out"
# The engine is every source in text/src/ and its subfolders.
mapfile -t sources < <(find text/src -name '*.cpp' | sort)
sources+=(tests/text/reference_check.cpp tests/text/reference_scan.cpp
          tests/text/tst_hangul_repeat_random.cpp)
echo "check-arm64: compiling for aarch64 in $out/"
"$cxx" -std=c++20 -O2 -Wall -Wextra -Werror -Itext/include -Itext/src -Itests/text "${sources[@]}" \
  -o "$out/tst_hangul_repeat_random"
# The filter's adversarial texts, shared by its tests and benchmarks, must
# build there too.
"$cxx" -std=c++20 -O2 -Wall -Wextra -Werror -c tests/support/adversarial_texts.cpp \
  -o "$out/adversarial_texts.o"
echo "check-arm64: running under qemu-aarch64"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/tst_hangul_repeat_random" | tee "$out/test.log"
# The kernel checked must be the NEON one.
if ! grep -q '^kernels checked:.* neon' "$out/test.log"; then
  echo "check-arm64: the NEON kernel was not checked" >&2
  exit 1
fi

echo "check-arm64: compiling quintara-clean's UTF-8 validator and its test for aarch64"
mapfile -t utf8_sources < <(find tools/quintara-clean -name 'clean_utf8_*.cpp' | sort)
"$cxx" -std=c++20 -O2 -Wall -Wextra -Werror -Itools/quintara-clean "${utf8_sources[@]}" \
  tests/tools/quintara-clean/tst_clean_utf8.cpp -o "$out/tst_clean_utf8"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/tst_clean_utf8" | tee "$out/utf8_test.log"
if ! grep -q '^utf-8 forms checked:.* neon' "$out/utf8_test.log"; then
  echo "check-arm64: the NEON form of the UTF-8 validator was not checked" >&2
  exit 1
fi
