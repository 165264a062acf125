#!/usr/bin/env bash
# Starts the suite's main program on the configured archives; when no live archive is
# configured yet, it first creates the demo archive (embedded SQLite).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
if [ -x "$bin/lombrivo" ] && ! "$bin/lombrivo" alias list 2>/dev/null | grep -q '^Lombrivo\b'; then
  "$bin/lombrivo" init --demo
  "$bin/lombrivo" init --alias LombrivoStorico --demo
fi
for prog in Moravista Rilevo CurrencyCalc lombrivo; do
  if [ -x "$bin/$prog" ]; then
    if [ "$prog" = lombrivo ]; then exec "$bin/$prog" alias list; fi
    exec "$bin/$prog" "$@"
  fi
done
echo "run: nothing built yet" >&2
exit 1
