#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its figures as ratios against a plain
# reference measured in the same run. Arguments go to the first four (--registrations N,
# --repeat N, --archive FILE, --regenerate; bench_browse and bench_rilevo also --moves N, bench_grids
# --pages N); they share the generated archive (bench_verifica also makes one a tenth of its size).
# bench_browse measures PostgreSQL too, on the server MORAVISTA_PG_URL names (the archive is
# copied into its schema bench_browse once, and reused while it holds the same rows), or
# else on a throw-away local cluster of this run's own, where the copy is made every run.
# bench_transito takes its own from BENCH_TRANSITO_ARGS (--lines N, --repeat N, --archive FILE,
# --regenerate), bench_importa from BENCH_IMPORTA_ARGS (--registrations N, --repeat N,
# --folder DIR, --regenerate); bench_avvio (the programs' start) from BENCH_AVVIO_ARGS
# (--repeat N).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
if [ -z "${MORAVISTA_PG_URL:-}" ]; then
  . ./scripts/pg-test-cluster.sh
  trap pg_test_cluster_stop EXIT
  trap 'exit 130' INT TERM  # the cluster is stopped on an interrupt too
  pg_test_cluster_start || echo "NOTE: no PostgreSQL server for this run: bench_browse measures SQLite only" >&2
fi
./build/bin/bench_browse "$@"
./build/bin/bench_grids "$@"
./build/bin/bench_rilevo "$@"
./build/bin/bench_verifica "$@"
# shellcheck disable=SC2086
./build/bin/bench_avvio ${BENCH_AVVIO_ARGS:-}
# shellcheck disable=SC2086
./build/bin/bench_transito ${BENCH_TRANSITO_ARGS:-}
# shellcheck disable=SC2086
./build/bin/bench_importa ${BENCH_IMPORTA_ARGS:-}
