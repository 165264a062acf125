#!/usr/bin/python3
"""Prints as JSON the accessibility tree that a screen reader finds on the AT-SPI bus for
the application of a process: each object with its role, name, states, actions and key
bindings; a table with its rows, columns, column titles and the cells of its first row
(not every cell: a table may hold thousands).

Usage: atspi_albero.py PID [SECONDS]   waits up to SECONDS (default 30) for the
application to show at least one window on the bus.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 40


def states(node):
    return sorted(s.value_nick for s in node.get_state_set().get_states())


def actions(node):
    out = []
    act = node.get_action_iface()
    if act is None:
        return out
    for i in range(Atspi.Action.get_n_actions(act)):
        out.append({"name": Atspi.Action.get_action_name(act, i),
                    "keys": Atspi.Action.get_key_binding(act, i) or ""})
    return out


def table(node):
    t = node.get_table_iface()
    if t is None:
        return None
    rows = Atspi.Table.get_n_rows(t)
    cols = Atspi.Table.get_n_columns(t)
    first = []
    headers = []
    for c in range(cols):
        headers.append(Atspi.Table.get_column_description(t, c) or "")
        if rows > 0:
            cell = Atspi.Table.get_accessible_at(t, 0, c)
            first.append(cell.get_name() if cell is not None else None)
    return {"rows": rows, "columns": cols, "headers": headers, "first_row": first}


def walk(node, depth):
    item = {
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "states": states(node),
        "actions": actions(node),
        "children": [],
    }
    tab = table(node)
    if tab is not None:
        item["table"] = tab
    if depth >= MAX_DEPTH:
        return item
    n = node.get_child_count()
    for i in range(n):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        # A table's cells are summed up above.
        if tab is not None and child.get_role_name() in ("table cell", "column header", "row header"):
            continue
        item["children"].append(walk(child, depth + 1))
    return item


def find_application(pid, seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            try:
                if app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except gi.repository.GLib.Error:
                continue
        if time.monotonic() > deadline:
            return None
        time.sleep(0.3)


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    Atspi.set_timeout(5000, 20000)
    app = find_application(pid, seconds)
    if app is None:
        print(json.dumps({"error": "application not on the accessibility bus"}))
        return 2
    print(json.dumps(walk(app, 0), ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
