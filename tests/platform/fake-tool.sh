#!/bin/sh
# Stands in for the mail command and the disk utility in tests: records its arguments
# (one a line), what the suite put in its environment and its standard input under
# MORAVISTA_HOME, writes FAKE_TOOL_STDERR (with its \n) on its standard error, then ends
# with FAKE_TOOL_EXIT (0 by default).
out="$MORAVISTA_HOME/fake-tool"
printf '%s\n' "$@" > "$out.args.tmp"
printf 'drive=%s id=%s options=%s\n' "$MORAVISTA_DRIVE" "$MORAVISTA_FORMAT_ID" "$MORAVISTA_FORMAT_OPTIONS" > "$out.env"
cat > "$out.stdin"
mv "$out.args.tmp" "$out.args"
if [ -n "$FAKE_TOOL_STDERR" ]; then printf '%b' "$FAKE_TOOL_STDERR" >&2; fi
exit "${FAKE_TOOL_EXIT:-0}"
