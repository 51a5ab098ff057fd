"""Reading a process tree from /proc: its members, their summed PSS and CPU time."""

import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command name, or None when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def members(root):
    """The root, all its descendants, and every process of its session (the programs run
    in a session of their own, so helpers that were reparented still count)."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = _stat_fields(int(entry))
        if fields is None:
            continue
        parents[int(entry)] = int(fields[1])
        sessions[int(entry)] = int(fields[3])
    tree = {root} if root in parents else set()
    grown = True
    while grown:
        grown = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grown = True
    tree.update(pid for pid, session in sessions.items() if session == root)
    return sorted(tree)


def pss_kib(root):
    total = 0
    for pid in members(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def cpu_seconds(root):
    """utime+stime of every member, plus what their reaped children used (cutime+cstime)."""
    ticks = 0
    for pid in members(root):
        fields = _stat_fields(pid)
        if fields is not None:
            ticks += sum(int(value) for value in fields[11:15])
    return ticks / CLOCK_TICKS


def names(root):
    result = []
    for pid in members(root):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                argv = cmdline.read().split(b"\0")
            result.append(os.path.basename(argv[0].decode(errors="replace")))
        except OSError:
            pass
    return result
