# A throw-away PostgreSQL cluster for the tests and the benchmarks, sourced by
# scripts/test.sh and bench/run.sh:
#
#   . scripts/pg-test-cluster.sh
#   pg_test_cluster_start   # sets MORAVISTA_PG_URL and PGPASSFILE, or says why it cannot
#   ...
#   pg_test_cluster_stop    # also from a trap: stops the server and removes its folder
#
# The server runs from a data folder in a temporary directory, listening on 127.0.0.1 at a
# free port only, as an unprivileged user (the `postgres` account when the script runs as
# root, as CI does; the caller otherwise). A test role with a random password owns a test
# database; the password is only in a .pgpass of mode 0600 beside the data folder.

PG_TEST_DIR=""
PG_TEST_BIN=""
PG_TEST_OWNER=""

pg_test_note() { echo "postgresql: $*" >&2; }

# Runs a server program as the cluster's owner.
pg_test_as_owner() {
  if [ -n "$PG_TEST_OWNER" ]; then
    runuser -u "$PG_TEST_OWNER" -- "$@"
  else
    "$@"
  fi
}

pg_test_free_port() {
  local port
  for port in $(seq 55432 55532); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

pg_test_cluster_start() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    pg_test_note "server not installed: the PostgreSQL cases are skipped"
    return 1
  fi
  PG_TEST_BIN=$bindir
  if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    if ! id postgres >/dev/null 2>&1; then
      pg_test_note "no 'postgres' account to run the server: the PostgreSQL cases are skipped"
      return 1
    fi
    PG_TEST_OWNER=postgres
  fi
  PG_TEST_DIR=$(mktemp -d "${TMPDIR:-/tmp}/moravista-pg.XXXXXX")
  chmod 0711 "$PG_TEST_DIR"
  mkdir -m 0700 "$PG_TEST_DIR/data" "$PG_TEST_DIR/socket"
  if [ -n "$PG_TEST_OWNER" ]; then chown "$PG_TEST_OWNER" "$PG_TEST_DIR/data" "$PG_TEST_DIR/socket"; fi

  local password port
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  port=$(pg_test_free_port) || { pg_test_note "no free port"; pg_test_cluster_stop; return 1; }
  # The superuser logs in through the socket only (peer); the test role by password.
  if ! pg_test_as_owner "$bindir/initdb" -D "$PG_TEST_DIR/data" -U pgadmin --auth-local=trust \
       --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$PG_TEST_DIR/initdb.log" 2>&1; then
    pg_test_note "initdb failed (see below): the PostgreSQL cases are skipped"
    cat "$PG_TEST_DIR/initdb.log" >&2
    pg_test_cluster_stop
    return 1
  fi
  if ! pg_test_as_owner "$bindir/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/data/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_TEST_DIR/socket -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60" \
       start >/dev/null; then
    pg_test_note "the server did not start: the PostgreSQL cases are skipped"
    cat "$PG_TEST_DIR/data/server.log" >&2 2>/dev/null || true
    pg_test_cluster_stop
    return 1
  fi
  if ! pg_test_as_owner "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_TEST_DIR/socket" -p "$port" -U pgadmin \
       -d postgres >/dev/null <<SQL
CREATE ROLE moravista_test LOGIN PASSWORD '$password';
CREATE DATABASE moravista_test OWNER moravista_test;
SQL
  then
    pg_test_note "could not create the test role and database: the PostgreSQL cases are skipped"
    pg_test_cluster_stop
    return 1
  fi
  umask_before=$(umask)
  umask 077
  echo "127.0.0.1:$port:*:moravista_test:$password" >"$PG_TEST_DIR/pgpass"
  umask "$umask_before"
  chmod 0600 "$PG_TEST_DIR/pgpass"
  export PGPASSFILE="$PG_TEST_DIR/pgpass"
  export MORAVISTA_PG_URL="postgresql://moravista_test@127.0.0.1:$port/moravista_test"
  pg_test_note "test cluster on 127.0.0.1:$port (MORAVISTA_PG_URL=$MORAVISTA_PG_URL)"
  return 0
}

pg_test_cluster_stop() {
  if [ -n "$PG_TEST_DIR" ] && [ -d "$PG_TEST_DIR" ]; then
    if [ -f "$PG_TEST_DIR/data/postmaster.pid" ]; then
      pg_test_as_owner "$PG_TEST_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$PG_TEST_DIR"
  fi
  PG_TEST_DIR=""
}
