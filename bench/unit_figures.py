#!/usr/bin/env python3
"""Whole-process figures of the running unit, run by hand.

Starts the real program headless on a fresh base folder in four states and
prints, per state, the wake-ups a second (voluntary and involuntary context
switches of all its threads over the measuring time), the CPU it used, its
resident memory and its three busiest threads by task name:

  idle        no transducer (fake_transducer), nothing shown but the start
  2d          the stand-in transducer pinging the lake, the 2D "Sonar View"
  imaging     the same, the side-imaging "Flankscan View"
  2d-stopped  the 2D view with the pings stopped (the stand-in coprocessor
              answering "fail", as a transducer pulled off)

It asserts nothing on time; its figures go in the closing notes.

  bench/unit_figures.py [--program build/rel/src/app/pelvar] [--seconds 10] [states...]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")
KEY_EXIT, KEY_VIEW = 30, 28
VIEWS = {"2d": 49, "imaging": 47}  # SONAR_VIEW_PRIORITY, SONAR_SIDEVIEW


class Unit:
    def __init__(self, program, args):
        self.base = tempfile.mkdtemp(prefix="pelvar-figures-")
        self.board = os.path.join(self.base, "board")
        os.mkdir(self.board)
        env = dict(os.environ, PELVAR_CWD=self.base, PELVAR_BOARD=self.board, PELVAR_HEADLESS="1")
        self.log = open(os.path.join(self.base, "out.log"), "wb")
        # As root the unit gets a network namespace of its own (its loopback
        # only), so that other units on the machine hold none of its ports.
        self.netns = None
        # The unit runs in its own base folder: a relative path is taken
        # from where the script was started.
        command = [os.path.abspath(program)] + args
        if os.geteuid() == 0 and shutil.which("ip"):
            name = f"pelvar-figures-{os.getpid()}"
            if subprocess.call(["ip", "netns", "add", name], stderr=subprocess.DEVNULL) == 0:
                self.netns = name
                subprocess.call(["ip", "-n", name, "link", "set", "lo", "up"])
                command = ["ip", "netns", "exec", name] + command
        self.proc = subprocess.Popen(command, cwd=self.base, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.fifo = None

    def output(self):
        with open(os.path.join(self.base, "out.log"), "rb") as f:
            return f.read().decode("latin-1")

    def wait_log(self, text, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if text in self.output():
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def key(self, code):
        if self.fifo is None:
            path = os.path.join(self.board, "dev/input/event6")
            for _ in range(200):
                try:
                    self.fifo = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                    break
                except OSError:
                    time.sleep(0.05)
        for value in (1, 0):
            os.write(self.fifo, struct.pack("llHHi", 0, 0, 1, code, value))
            time.sleep(0.15)

    def threads(self):
        """tid -> (name, context switches, CPU ticks)."""
        out = {}
        root = f"/proc/{self.proc.pid}/task"
        for tid in os.listdir(root):
            try:
                with open(f"{root}/{tid}/comm") as f:
                    name = f.read().strip()
                switches = 0
                with open(f"{root}/{tid}/status") as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
                with open(f"{root}/{tid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks = int(fields[11]) + int(fields[12])  # utime, stime
            except OSError:
                continue
            out[tid] = (name, switches, ticks)
        return out

    def resident_kb(self):
        with open(f"/proc/{self.proc.pid}/statm") as f:
            return int(f.read().split()[1]) * PAGE // 1024

    def stop(self):
        if self.fifo is not None:
            os.close(self.fifo)
        self.proc.terminate()
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        if self.netns:
            subprocess.call(["ip", "netns", "del", self.netns])
        shutil.rmtree(self.base, ignore_errors=True)


def show_view(unit, layer):
    """VIEW tapped until the view is on screen (at most 30 taps)."""
    wanted = f"view task: view {layer} on screen"
    for _ in range(30):
        last = [l for l in unit.output().splitlines() if "view task: view " in l]
        if last and last[-1].endswith(wanted):
            return True
        unit.key(KEY_VIEW)
        time.sleep(0.8)
    return False


def prepare(state, program):
    if state == "idle":
        unit = Unit(program, ["nodisclaimer", "fake_transducer"])
        if not unit.wait_log("t_n_ping:", 60):
            return unit, "the ping task never said what it does"
        # Idle is measured once the start is over, not during its tail.
        if not unit.wait_log("system started", 60):
            return unit, "the unit never finished its start"
        time.sleep(5)
        return unit, None
    unit = Unit(program, ["nodisclaimer"])
    if not unit.wait_log("t_n_ping: pinging transducer 10", 60) or not unit.wait_log(
            "sonar menus: 2D views and menus of transducer 10", 30):
        return unit, "the stand-in transducer never pinged"
    unit.wait_log("sonar menus: views of the sonar sources", 10)
    time.sleep(1)
    unit.key(KEY_EXIT)  # the first start's quick setup
    time.sleep(1)
    if not show_view(unit, VIEWS["imaging" if state == "imaging" else "2d"]):
        return unit, "the view never came on screen"
    if state == "2d-stopped":
        with open(os.path.join(unit.board, "dev/sonar0"), "w") as f:
            f.write("fail\n")
    time.sleep(5)
    return unit, None


def measure(unit, seconds):
    before, t0 = unit.threads(), time.time()
    time.sleep(seconds)
    after, t1 = unit.threads(), time.time()
    span = t1 - t0
    rows = []
    for tid, (name, switches, ticks) in after.items():
        s0, k0 = before.get(tid, (name, 0, 0))[1:]
        rows.append((name, (switches - s0) / span, (ticks - k0) / CLK_TCK / span * 100))
    wakeups = sum(r[1] for r in rows)
    cpu = sum(r[2] for r in rows)
    busiest = sorted(rows, key=lambda r: (r[1], r[2]), reverse=True)
    return wakeups, cpu, unit.resident_kb(), busiest


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(here, "..", "build/rel/src/app/pelvar"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--all", action="store_true", help="list every thread, not only the three busiest")
    parser.add_argument("states", nargs="*", default=["idle", "2d", "imaging", "2d-stopped"])
    a = parser.parse_args()
    if not os.access(a.program, os.X_OK):
        sys.exit(f"{a.program}: no program (build it: ninja -C build/rel pelvar)")
    print(f"{'state':12s} {'wake-ups/s':>10s} {'CPU %':>7s} {'RSS MB':>7s}  busiest threads (wake-ups/s, CPU %)")
    for state in a.states:
        unit, problem = prepare(state, a.program)
        try:
            if problem:
                print(f"{state:12s} not measured: {problem}")
                continue
            wakeups, cpu, rss, busiest = measure(unit, a.seconds)
            names = ", ".join(f"{n} {w:.0f}/s {c:.1f}%" for n, w, c in (busiest if a.all else busiest[:3]) if w or c)
            print(f"{state:12s} {wakeups:10.0f} {cpu:7.2f} {rss / 1024:7.1f}  {names}", flush=True)
        finally:
            unit.stop()


if __name__ == "__main__":
    main()
