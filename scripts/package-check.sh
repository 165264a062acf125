#!/usr/bin/env bash
# The Debian package as an administrator meets it: builds it, checks what it holds, runs
# lintian, desktop-file-validate and appstreamcli on it, installs it with apt-get, starts
# the installed menu under Xvfb and checks its window, and removes the package again
# (also when a check fails). It installs into the system: scripts/test.sh runs it in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
fail() { echo "package-check: $*" >&2; exit 1; }

deb=$(realpath "$(./scripts/package.sh | tail -n 1)")
echo "package-check: $deb"
work=$(mktemp -d "${TMPDIR:-/tmp}/moravista-package.XXXXXX")
installed=""
finish() {
  if [ -n "$installed" ]; then
    $SUDO apt-get purge -y -qq -o DPkg::Lock::Timeout=600 moravista >/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

# --- what it holds -------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/libexec/moravista/{Moravista,Rilevo,LedgerFeed,CurrencyCalc} \
         /usr/bin/{Moravista,Rilevo,LedgerFeed,CurrencyCalc,lombrivo} \
         /usr/share/moravista/help/MORAVISTA.HLP \
         /usr/share/applications/it.moravista.{Moravista,Rilevo,LedgerFeed,CurrencyCalc}.desktop \
         /usr/share/icons/hicolor/{16x16,48x48,256x256}/apps/it.moravista.Moravista.png \
         /usr/share/metainfo/it.moravista.Moravista.metainfo.xml \
         /usr/share/man/man1/{lombrivo,moravista,Rilevo}.1.gz \
         /usr/share/bash-completion/completions/lombrivo \
         /usr/share/doc/moravista/copyright; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
if grep -Ei 'test|bench|shellprobe|gtest|/tools/' "$work/contents"; then
  fail "the package holds files of the tests, the benchmarks or the build tools (above)"
fi
dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}' \
  | grep -Eqx 'g\+\+|gcc|cpp|cmake|ninja-build|.*-dev|googletest|xvfb|postgresql(-[0-9]+)?' \
  && fail "build or test packages among the runtime dependencies: $(dpkg-deb -f "$deb" Depends)"
echo "package-check: Depends: $(dpkg-deb -f "$deb" Depends)"

# --- the checks of the distribution -------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/it.moravista.Moravista.metainfo.xml"

# --- installed, run, removed ----------------------------------------------------------------
$SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
installed=1
[ -x /usr/libexec/moravista/Moravista ] || fail "not installed"
home="$work/home"
mkdir -m 0700 "$home"
export MORAVISTA_HOME="$home"
lombrivo --version
lombrivo init --demo >/dev/null
# The menu started as its desktop entry does; its window and the converter it starts from its
# own folder are looked for on the X server, with their window classes.
cat >"$work/menu.sh" <<'SH'
set -eu
Moravista & menu=$!
for _ in $(seq 60); do
  xwininfo -root -tree >"$WORK/windows" 2>/dev/null || true
  if grep -q '"MoraVISTA - Menu Generale (Vers\.[^"]*": ("Moravista" "Moravista")' "$WORK/windows" \
     && grep -q '"Currency Calc": ("CurrencyCalc" "CurrencyCalc")' "$WORK/windows"; then
    break
  fi
  sleep 1
done
grep -E 'MoraVISTA|Currency Calc' "$WORK/windows" || true
converter=$(xwininfo -root -tree | awk '/"Currency Calc": \("CurrencyCalc"/ {print $1; exit}')
if [ -n "$converter" ]; then
  cpid=$(xprop -id "$converter" _NET_WM_PID | awk '{print $3}')
  [ "$(readlink "/proc/$cpid/exe")" = /usr/libexec/moravista/CurrencyCalc ] || echo "converter from elsewhere" >>"$WORK/windows.bad"
  kill "$cpid" 2>/dev/null || true
fi
kill "$menu" 2>/dev/null || true
wait "$menu" 2>/dev/null || true
grep -q '"MoraVISTA - Menu Generale (Vers\.[^"]*": ("Moravista" "Moravista")' "$WORK/windows"
grep -q '"Currency Calc": ("CurrencyCalc" "CurrencyCalc")' "$WORK/windows"
[ ! -e "$WORK/windows.bad" ]
SH
WORK="$work" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/menu.sh" \
  || fail "the installed menu did not show its window and the converter"
echo "package-check: the installed menu and its converter showed their windows"

$SUDO apt-get purge -y -qq -o DPkg::Lock::Timeout=600 moravista >/dev/null
installed=""
if dpkg-query -W -f='${Status}' moravista 2>/dev/null | grep -q installed || [ -e /usr/libexec/moravista ]; then
  fail "the package was not removed cleanly"
fi
echo "package-check: installed, run and removed cleanly"
