#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its figures as ratios against a plain
# reference measured in the same run. Arguments go to the first three (--registrations N,
# --repeat N, --archive FILE, --regenerate; bench_browse and bench_rilevo also --moves N, bench_grids
# --pages N); they share the generated archive.
# bench_transito takes its own from BENCH_TRANSITO_ARGS (--lines N, --repeat N, --archive FILE,
# --regenerate).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
./build/bin/bench_browse "$@"
./build/bin/bench_grids "$@"
./build/bin/bench_rilevo "$@"
# shellcheck disable=SC2086
./build/bin/bench_transito ${BENCH_TRANSITO_ARGS:-}
