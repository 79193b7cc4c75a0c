#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the
# benchmarks need (and python3 and git, with which .ci/run regenerates the
# generated sources and compares them), and only those that are missing:
# with everything in place it changes nothing and needs no network. Runs as
# root, or through sudo.
# With --sanitizers it adds clang with its sanitizer and libFuzzer run-times
# and the symbolizer that names the frames of a report (the sanitizer builds
# of docs/developer-notes.md).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth python3 git
)

for option in "$@"; do
    case "$option" in
        --sanitizers) packages+=(clang libclang-rt-14-dev llvm) ;;
        *) echo "usage: $0 [--sanitizers]" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" = 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
