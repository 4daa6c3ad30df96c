#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test VORTANE.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache python3 patch
    juce-modules-source libjack-jackd2-dev
    libgtest-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev ardour jackd2
    xvfb xauth libx11-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
