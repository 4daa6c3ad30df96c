#!/usr/bin/env bash
# Sets the machine up, builds the Release deliverables and starts the standalone application.
# It builds in a folder of its own, build/run, with every option stated, so that it never changes
# the configuration tools/test.sh and the developers' build/release rely on (CMake's cache would
# otherwise keep whatever this script set).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORTANE_BUILD_TESTS=OFF -DVORTANE_BUILD_BENCHMARKS=OFF \
    -DVORTANE_SANITIZE=OFF -DVORTANE_TSAN=OFF -DVORTANE_FUZZ=OFF
cmake --build build/run --target VORTANE_Standalone VORTANE_VST3

echo "VST3 bundle: build/run/VORTANE_artefacts/Release/VST3/VORTANE.vst3"
exec build/run/VORTANE_artefacts/Release/Standalone/VORTANE "$@"
