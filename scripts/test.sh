#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${TG_BUILD_DIR:-build}
# Sound tests use OpenAL Soft's null backend; nothing here needs a sound card or a display.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
