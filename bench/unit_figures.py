#!/usr/bin/env python3
"""Whole-process figures of the running unit, run by hand.

Starts the real program headless on a fresh base folder in these states and
prints, per state, the wake-ups a second (the voluntary context switches of
all its threads over the measuring time: each is a thread going to sleep
and so a wake-up to come), the preemptions a second (involuntary switches:
other work on a busy machine taking the processor from a running thread,
no wake-up of the unit's), the CPU it used, its resident memory (with its
anonymous and file-backed parts, and the largest mappings with --all) and
its three busiest threads by task name:

  idle        no transducer (fake_transducer), nothing shown but the start
  2d          the stand-in transducer pinging the lake, the 2D "Sonar View"
  imaging     the same, the side-imaging "Flankscan View"
  2d-stopped  the 2D view with the pings stopped (the stand-in coprocessor
              answering "fail", as a transducer pulled off)
  chart       the demonstration boat (scripts/demo-boat: the test chart card,
              the GPS on serial port 3, its own AIS vessels left out) moving
              round the island in "Chart View"
  chart-ais   the same with an AIS receiver on serial port 2 that reports 50
              vessels round the boat, 26 sentences a second (25 position
              reports and a static report each second, written together at
              the second as the demonstration's player writes its log)
  chart-3d    "Chart View" as in chart, after the bird's-eye view drew the
              card's 3D terrain

The chart states step back from the sonar view the unit starts in (EXIT), so
that no 3D view is passed on the way but in chart-3d: the first 3D frame
loads the PC's graphics library (Mesa's software renderer: its driver and
LLVM, some 60 MB of file-backed pages and 40 of its own heap), and LLVM
stays loaded for the process's life (it is marked not to be unloaded). They
need the build's tools beside the program (chartgen, cardslot, nvrseed,
nmeagen) and socat. It asserts nothing on time; its figures go in
docs/performance.md.

  bench/unit_figures.py [--program build/rel/src/app/pelvar] [--seconds 10] [states...]
"""
import argparse
import math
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
# SONAR_VIEW_PRIORITY, SONAR_SIDEVIEW, CHART_VIEW_PRIORITY, BIRDS_EYE_VIEW_PRIORITY
VIEWS = {"2d": 49, "imaging": 47, "chart": 28, "birds-eye": 23}
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AIS_VESSELS, AIS_PER_SECOND = 50, 26


def armoured(bits):
    """An AIS payload's bits (a string of 0 and 1) as VDM characters."""
    bits += "0" * (-len(bits) % 6)
    out = ""
    for i in range(0, len(bits), 6):
        v = int(bits[i:i + 6], 2)
        out += chr(v + 48 if v < 40 else v + 56)
    return out


def vdm(payload, channel):
    body = f"AIVDM,1,1,,{channel},{payload},0"
    x = 0
    for c in body:
        x ^= ord(c)
    return f"!{body}*{x:02X}\r\n"


def field(value, width):
    return format(value & ((1 << width) - 1), f"0{width}b")


def position_report(mmsi, lat, lon, knots, course, second):
    """Message 1: a class A vessel under way."""
    bits = (field(1, 6) + field(0, 2) + field(mmsi, 30) + field(0, 4) + field(-128, 8) +
            field(round(knots * 10), 10) + field(1, 1) + field(round(lon * 600000), 28) +
            field(round(lat * 600000), 27) + field(round(course * 10), 12) + field(round(course) % 360, 9) +
            field(second % 60, 6) + field(0, 2) + field(0, 3) + field(0, 1) + field(0, 19))
    return armoured(bits)


def static_report(mmsi, name):
    """Message 24 part A: the vessel's name."""
    text = ""
    for c in name.upper()[:20].ljust(20, "@"):
        v = ord(c)
        text += field(v - 64 if v >= 64 else v, 6)
    return armoured(field(24, 6) + field(0, 2) + field(mmsi, 30) + field(0, 2) + text + field(0, 8))


class AisFleet:
    """An AIS receiver on the unit's serial port 2 (a socat pseudo-terminal
    pair), reporting AIS_VESSELS vessels round a position, AIS_PER_SECOND
    sentences a second, each second's sentences written together."""

    def __init__(self, board):
        self.link = os.path.join(board, "dev", "ais-player")
        self.socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={board}/dev/ttyO2",
                                       f"pty,raw,echo=0,link={self.link}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.link):
                break
            time.sleep(0.05)
        self.stopping = False
        self.thread = None

    def start(self, lat, lon):
        import threading
        self.lat, self.lon = lat, lon
        self.thread = threading.Thread(target=self.play, daemon=True)
        self.thread.start()

    def play(self):
        fd = os.open(self.link, os.O_WRONLY | os.O_NOCTTY)
        second = 0
        next_at = time.time()
        while not self.stopping:
            text = ""
            for k in range(AIS_VESSELS):
                if (k + second) % 2:
                    continue
                angle = (k * 7.2 + second * 0.05) % 360
                lat = self.lat + 0.02 * math.cos(math.radians(angle)) * (1 + k % 5) / 5
                lon = self.lon + 0.03 * math.sin(math.radians(angle)) * (1 + k % 5) / 5
                text += vdm(position_report(366100000 + k, lat, lon, 4 + k % 10, (angle + 90) % 360, second),
                            "AB"[k % 2])
            k = second % AIS_VESSELS
            text += vdm(static_report(366100000 + k, f"VESSEL {k}"), "A")
            try:
                os.write(fd, text.encode())
            except OSError:
                break
            second += 1
            next_at += 1
            time.sleep(max(0.0, next_at - time.time()))
        os.close(fd)

    def stop(self):
        self.stopping = True
        if self.thread is not None:
            self.thread.join(5)
        self.socat.terminate()
        self.socat.wait()


class Unit:
    def __init__(self, program, args, base=None):
        self.base = base or tempfile.mkdtemp(prefix="pelvar-figures-")
        self.board = os.path.join(self.base, "board")
        os.makedirs(self.board, exist_ok=True)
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
        """tid -> (name, voluntary switches, involuntary switches, CPU ticks)."""
        out = {}
        root = f"/proc/{self.proc.pid}/task"
        for tid in os.listdir(root):
            try:
                with open(f"{root}/{tid}/comm") as f:
                    name = f.read().strip()
                switches = preempted = 0
                with open(f"{root}/{tid}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches"):
                            switches = int(line.split()[1])
                        elif line.startswith("nonvoluntary_ctxt_switches"):
                            preempted = int(line.split()[1])
                with open(f"{root}/{tid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks = int(fields[11]) + int(fields[12])  # utime, stime
            except OSError:
                continue
            out[tid] = (name, switches, preempted, ticks)
        return out

    def resident_kb(self):
        with open(f"/proc/{self.proc.pid}/statm") as f:
            return int(f.read().split()[1]) * PAGE // 1024

    def mappings(self):
        """(anonymous kB, file-backed kB, [(resident kB, name)]) of the
        process's mappings, from smaps."""
        anon = files = 0
        rows = {}
        name = ""
        with open(f"/proc/{self.proc.pid}/smaps") as f:
            for line in f:
                head = line.split()
                if not head:
                    continue
                if not head[0].endswith(":"):
                    name = head[5] if len(head) > 5 else "[anonymous]"
                elif head[0] == "Rss:":
                    rows[name] = rows.get(name, 0) + int(head[1])
                elif head[0] == "Anonymous:":
                    anon += int(head[1])
                    rows[name] = rows.get(name, 0)
        total = sum(rows.values())
        files = total - anon
        return anon, files, sorted(((kb, n) for n, kb in rows.items()), reverse=True)

    def stop(self):
        for player in getattr(self, "players", []):
            player()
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


def show_view(unit, layer, key=KEY_VIEW):
    """VIEW (or EXIT, which steps back) tapped until the view is on screen
    (at most 30 taps)."""
    wanted = f"view task: view {layer} on screen"
    for _ in range(30):
        last = [l for l in unit.output().splitlines() if "view task: view " in l]
        if last and last[-1].endswith(wanted):
            return True
        unit.key(key)
        time.sleep(0.8)
    return False


def demo_unit(program, with_ais):
    """The unit on the demonstration boat (its own AIS vessels left out),
    with AIS_VESSELS more on port 2 when asked."""
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(program))))
    base = tempfile.mkdtemp(prefix="pelvar-figures-")
    board = os.path.join(base, "board")
    for folder in ("mnt/mmc0", "mnt/mmc1", "dev", "sys"):
        os.makedirs(os.path.join(board, folder), exist_ok=True)
    for slot in (0, 1):
        os.makedirs(os.path.join(base, "cards", f"mmc{slot}"), exist_ok=True)
    # The demonstration's first-start settings, and "Chart View" as the view
    # the unit was left in: it starts there, with no other view on the way
    # (a 3D view would load the graphics library, see below).
    # The quick setup counted as done: an EXIT for it would reach the view
    # keys instead, which step back a view.
    subprocess.check_call([os.path.join(build, "tools/nvrseed/nvrseed"), base, "SAIS=1", "SCPA=0.5", "STCP=180",
                           "SQCD=1", "SRDF=0", f"SVEW={VIEWS['chart']}"], stdout=subprocess.DEVNULL)
    env = dict(os.environ, PELVAR_DEMO_AIS="0")
    subprocess.check_call([os.path.join(SOURCE, "scripts/demo-boat"), "start", build, base, board], env=env,
                          stdout=subprocess.DEVNULL)
    for slot in (0, 1):
        subprocess.check_call([os.path.join(build, "tools/cardslot/cardslot"), "insert", str(slot), "--board", board,
                               "--folder", os.path.join(base, "cards", f"mmc{slot}")], stdout=subprocess.DEVNULL)
    # The receiver's line is there when the unit opens its ports.
    fleet = AisFleet(board) if with_ais else None
    unit = Unit(program, ["nodisclaimer"], base=base)
    unit.players = [lambda: subprocess.call([os.path.join(SOURCE, "scripts/demo-boat"), "stop", base],
                                            stdout=subprocess.DEVNULL)]
    if fleet:
        unit.players.insert(0, fleet.stop)
        fix = os.path.join(base, "demo", "fix.txt")
        for _ in range(100):
            if os.path.exists(fix) and open(fix).read().split():
                break
            time.sleep(0.1)
        lat, lon = (float(v) for v in open(fix).read().split()[:2])
        fleet.start(lat, lon)
    return unit


def prepare(state, program):
    if state in ("chart", "chart-ais", "chart-3d"):
        unit = demo_unit(program, state == "chart-ais")
        if not unit.wait_log("system started", 90):
            return unit, "the unit never finished its start"
        # The start shows the saved view, then the transducer's sonar view
        # once its views are made.
        unit.wait_log("sonar menus: views of the sonar sources", 30)
        time.sleep(2)
        if state == "chart-3d":
            if not show_view(unit, VIEWS["birds-eye"]) or not unit.wait_log("3D chart: terrain at scale", 30):
                return unit, "the bird's-eye view never drew its terrain"
            time.sleep(3)
        # EXIT steps back through the views: from the sonar views to the
        # chart views without the bird's-eye view on the way.
        if not show_view(unit, VIEWS["chart"], KEY_EXIT if state != "chart-3d" else KEY_VIEW):
            return unit, "the view never came on screen"
        if state == "chart-ais" and not unit.wait_log("AIS receiver on source", 30):
            return unit, "the AIS vessels never reached the unit"
        # The boat has moved and the chart been drawn round it a while.
        time.sleep(10)
        return unit, None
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
    for tid, (name, switches, preempted, ticks) in after.items():
        s0, p0, k0 = before.get(tid, (name, 0, 0, 0))[1:]
        rows.append((name, (switches - s0) / span, (ticks - k0) / CLK_TCK / span * 100, (preempted - p0) / span))
    wakeups = sum(r[1] for r in rows)
    cpu = sum(r[2] for r in rows)
    preemptions = sum(r[3] for r in rows)
    busiest = sorted(rows, key=lambda r: (r[1], r[2]), reverse=True)
    return wakeups, preemptions, cpu, unit.resident_kb(), busiest, unit.mappings()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(here, "..", "build/rel/src/app/pelvar"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--all", action="store_true", help="list every thread, not only the three busiest")
    parser.add_argument("states", nargs="*",
                        default=["idle", "2d", "imaging", "2d-stopped", "chart", "chart-ais", "chart-3d"])
    a = parser.parse_args()
    if not os.access(a.program, os.X_OK):
        sys.exit(f"{a.program}: no program (build it: ninja -C build/rel pelvar)")
    print(f"{'state':12s} {'wake-ups/s':>10s} {'preempt/s':>9s} {'CPU %':>7s} {'RSS MB':>7s} {'anon':>6s}"
          f" {'file':>6s}  busiest threads (wake-ups/s, CPU %)")
    for state in a.states:
        unit, problem = prepare(state, a.program)
        try:
            if problem:
                print(f"{state:12s} not measured: {problem}")
                continue
            wakeups, preemptions, cpu, rss, busiest, (anon, files, maps) = measure(unit, a.seconds)
            names = ", ".join(f"{n} {w:.0f}/s {c:.1f}%" for n, w, c, _ in (busiest if a.all else busiest[:3])
                              if w or c)
            print(f"{state:12s} {wakeups:10.0f} {preemptions:9.0f} {cpu:7.2f} {rss / 1024:7.1f} {anon / 1024:6.1f}"
                  f" {files / 1024:6.1f}  {names}", flush=True)
            if a.all:
                for kb, name in maps[:12]:
                    print(f"{'':12s} {kb / 1024:8.1f} MB  {name}")
        finally:
            unit.stop()


if __name__ == "__main__":
    main()
