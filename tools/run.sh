#!/usr/bin/env bash
# Sets the machine up, builds the Release deliverables and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTANE_BUILD_TESTS=OFF
cmake --build build/release --target VORTANE_Standalone VORTANE_VST3

echo "VST3 bundle: build/release/VORTANE_artefacts/Release/VST3/VORTANE.vst3"
exec build/release/VORTANE_artefacts/Release/Standalone/VORTANE "$@"
