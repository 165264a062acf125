#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: on SQLite, and on PostgreSQL too
# through a local cluster of the run's own (unless MORAVISTA_PG_URL already names a
# server). Without a server the PostgreSQL cases are skipped, with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
# The Debian package, installed into the system and removed again: in CI, or when asked.
if [ "${CI:-}" = true ] || [ "${MORAVISTA_PACKAGE_CHECK:-}" = 1 ]; then
  ./scripts/package-check.sh
fi
export QT_QPA_PLATFORM=offscreen
if [ -z "${MORAVISTA_PG_URL:-}" ]; then
  . ./scripts/pg-test-cluster.sh
  trap pg_test_cluster_stop EXIT
  trap 'exit 130' INT TERM  # the cluster is stopped on an interrupt too
  pg_test_cluster_start || echo "NOTE: no PostgreSQL server for this run: its test cases are skipped" >&2
fi
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
