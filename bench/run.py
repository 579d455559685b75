#!/usr/bin/python3
"""Runs the benchmarks and prints their table.

    /usr/bin/python3 bench/run.py [--bin build-release/bin] [--runs 7] [--only start,memory,...]

Every scenario runs --runs times; each figure is printed as median, minimum and maximum, next
to its reference measured in the same run, so the ratio holds on a busy machine. Window
timings come from bench-mapwatch on a private Xvfb without a window manager; the in-process
scenarios come from wuxia-bench. Nothing here is a test: a missed target is printed, not
failed.
"""

import argparse
import math
import os
import platform
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import wave

SCENARIOS = ["start", "memory", "tag", "sweep", "folder", "play", "theme", "soak"]


class Row:
    def __init__(self, name, unit, target, reference_name=None, limit=None, info=False):
        self.name, self.unit, self.target = name, unit, target
        self.reference_name = reference_name
        self.limit = limit  # ratio limit (with a reference) or absolute limit (without)
        self.info = info
        self.values, self.references = [], []

    def add(self, value, reference=None):
        self.values.append(value)
        if reference is not None:
            self.references.append(reference)


def fmt(x, unit):
    if x is None:
        return "-"
    if unit == "MiB":
        return f"{x:.1f}"
    return f"{x:.1f}" if abs(x) >= 10 else f"{x:.2f}"


def table(rows):
    head = ["scenario", "unit", "median", "min", "max", "reference", "ref. median", "ratio",
            "target", "met?"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for r in rows:
        if not r.values:
            lines.append(f"| {r.name} | {r.unit} | not yet measured | | | "
                         f"{r.reference_name or 'none'} | | | {r.target} | |")
            continue
        med = statistics.median(r.values)
        ref = statistics.median(r.references) if r.references else None
        ratio = med / ref if ref else None
        if r.info or r.limit is None:
            met = ""
        elif r.references:
            met = "yes" if ratio <= r.limit else "no"
        else:
            met = "yes" if med <= r.limit else "no"
        lines.append("| " + " | ".join([
            r.name, r.unit, fmt(med, r.unit), fmt(min(r.values), r.unit),
            fmt(max(r.values), r.unit), r.reference_name or "none", fmt(ref, r.unit),
            f"{ratio:.2f}" if ratio is not None else "-", r.target, met]) + " |")
    return "\n".join(lines)


class Server:
    """A helper server started by the script; stop() ends it, politely first."""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Xvfb(Server):
    def __init__(self):
        for n in range(150 + os.getpid() % 200, 700, 11):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            self.display = f":{n}"
            self.process = subprocess.Popen(
                ["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(200):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    return
                if self.process.poll() is not None:
                    break
                time.sleep(0.02)
            self.stop()
        raise RuntimeError("could not start Xvfb")



def run(cmd, env, timeout=120):
    try:
        result = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=timeout)
    except subprocess.TimeoutExpired:  # the child is killed; a hung run counts as failed
        print(f"{os.path.basename(cmd[0])} {' '.join(cmd[1:2])}: no end after {timeout} s",
              file=sys.stderr)
        return -1, ""
    if result.returncode != 0:
        # What a failed run said about itself goes with the table's warnings.
        tail = "\n".join(result.stderr.strip().splitlines()[-5:])
        print(f"{os.path.basename(cmd[0])} {' '.join(cmd[1:2])}: status {result.returncode}"
              + (f": {tail}" if tail else ""), file=sys.stderr)
    return result.returncode, result.stdout


def parse_pairs(text):
    figures = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                figures[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return figures


def watch(bin_dir, env, program, maps, settle_ms=500, idle_ms=0):
    code, out = run([os.path.join(bin_dir, "bench-mapwatch"), "--maps", str(maps),
                     "--settle-ms", str(settle_ms), "--idle-ms", str(idle_ms), "--", program],
                    env)
    events = {"map": [], "unmap": [], "memory": None, "idle": None}
    for line in out.splitlines():
        p = line.split()
        if p[0] == "map":  # time, window, width, height, processor time by then
            events["map"].append((float(p[1]), p[2], int(p[3]), int(p[4]), float(p[5])))
        elif p[0] == "idle":  # processor time used while left alone, and for how long
            events["idle"] = 100.0 * float(p[1]) / float(p[2])
        elif p[0] == "unmap":  # time, window, processor time by then
            events["unmap"].append((float(p[1]), p[2], float(p[3])))
        elif p[0] == "memory":
            events["memory"] = int(p[1]) / 1024.0
    if code != 0 or len(events["map"]) < maps:
        raise RuntimeError(f"{program}: mappings not seen ({out.strip()})")
    return events


def machine():
    cpu = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    try:
        qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                            capture_output=True, text=True).stdout or "?"
    except OSError:
        qt = "?"
    mem = ""
    try:
        kb = int(open("/proc/meminfo").readline().split()[1])
        mem = f", {kb / 1048576:.1f} GiB RAM"
    except (OSError, ValueError, IndexError):
        pass
    return (f"{time.strftime('%Y-%m-%d %H:%M %Z')}; {cpu}, {os.cpu_count()} CPUs{mem}; "
            f"Linux {platform.release()}; Qt {qt}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default="build-release/bin")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", default=",".join(SCENARIOS))
    args = parser.parse_args()
    wanted = set(args.only.split(","))
    bin_dir = os.path.abspath(args.bin)
    program = os.path.join(bin_dir, "wuxia-companion")
    minimal = os.path.join(bin_dir, "bench-minimal")
    bench = os.path.join(bin_dir, "wuxia-bench")

    rows = {
        "start_intro": Row("start: intro window mapped", "ms", "<= 1.2 x",
                           "bench-minimal mapped", 1.2),
        "start_intro_cpu": Row("(cpu) start: intro window mapped", "ms CPU", "-",
                               "bench-minimal mapped", None, info=True),
        "start_cpu": Row("start: CPU, start to guide window mapped, paced sweep included",
                         "ms CPU", "<= 1.3 x", "bench-minimal mapped + unpaced sweep lines "
                         "into a QImage", 1.3),
        "start_cpu_floor": Row("(info) start: CPU, start to guide window mapped, paced sweep "
                               "included", "ms CPU", "-", "bench-floor mapped: skin + text, + "
                               "unpaced sweep lines into a QImage", None, info=True),
        "start_guide": Row("start: guide window mapped, less the paced sweep", "ms", "<= 1.3 x",
                           "bench-minimal mapped", 1.3),
        "start_floor": Row("(info) start: guide window mapped, less the paced sweep", "ms", "-",
                           "bench-floor mapped: skin + text", None, info=True),
        "sweep_paced": Row("(info) paced sweep on screen, intro mapped to unmapped", "ms",
                           "-", None, None, info=True),
        "sweep_paced_cpu": Row("(cpu) paced sweep on screen, intro mapped to unmapped", "ms CPU",
                               "-", "the reveal unpaced, offscreen", None, info=True),
        # Left alone, the program only blinks the focused pane's text caret: two redraws a
        # second, about 0.1 % of a core. Anything that wakes it up more shows.
        "idle": Row("idle: CPU, guide window shown and left alone for 2 s", "% of a core",
                    "<= 0.2 %", None, 0.2),
        "mem_guide": Row("memory: VmHWM, guide window shown", "MiB", "<= 1.3 x",
                         "bench-minimal", 1.3),
        "mem_guide_floor": Row("(info) memory: VmHWM, guide window shown", "MiB", "-",
                               "bench-floor: skin + text", None, info=True),
        "mem_play": Row("memory: VmHWM, player window open and playing", "MiB", "<= 1.8 x",
                        "bench-minimal", 1.8),
        "mem_tag": Row("memory: VmHWM, player playing an MP3 after the largest ID3v2 tag (256 MiB "
                       "stated, sparse)", "MiB", "<= 1.05 x", "the same window playing the plain "
                       "MP3", 1.05),
        "playing": Row("playing: CPU, 128 kbit/s MP3, player window left alone for 2 s",
                       "% of a core", "<= 1.5 %", None, 1.5),
        "mem_open": Row("(info) memory: VmHWM, player window open, before it plays", "MiB", "-",
                        "bench-minimal", None, info=True),
        "mem_play_guide": Row("(info) memory: VmHWM, player window open and playing", "MiB", "-",
                              "guide window shown (same run)", None, info=True),
        "sweep": Row("sweep: CPU of the reveal, 15,449 lines + 149 pumps, unpaced", "ms",
                     "<= 1.5 x", "same lines into a QImage", 1.5),
    }
    for n in ("1,000", "20,000", "100,000"):
        rows[f"folder_{n}"] = Row(f"folder: Dir1_Change, {n} mp3 + {n} other", "ms", "<= 1.3 x",
                                  "raw directory listing", 1.3)
        rows[f"folder_cpu_{n}"] = Row(f"(cpu) folder: Dir1_Change, {n} mp3 + {n} other",
                                      "ms CPU", "-", "raw directory listing", None, info=True)
    rows["folder_click"] = Row("folder: double-click to the laid-out list, 1,000 mp3 + 1,000 "
                               "other", "ms", "<= 16 ms", None, 16)
    rows["folder_answer"] = Row("folder: longest input wait while listing 100,000", "ms",
                                "<= 100 ms", None, 100)
    rows["folder_open"] = Row("(info) folder: opening the folder of 100,000 in the folder list, "
                              "to a full file list (one pass for both)", "ms", "-", None, None,
                              info=True)
    rows["play"] = Row("play: click to first sound at the sink", "ms", "<= 200 ms", None, 200)
    rows["play_bound"] = Row("(info) play: the same, upper bound (the recording's piece "
                             "arrived)", "ms", "-", None, None, info=True)
    rows["play_again"] = Row("(info) play: again after stop, same window", "ms", "-", None,
                             None, info=True)
    rows["theme"] = Row("theme: click to the MP3 handler started", "ms", "<= 100 ms", None, 100)
    rows["theme_handler"] = Row("(info) theme: the program's part, click handled (extract, "
                                "start the handler)", "ms", "-", None, None, info=True)
    rows["theme_xdg"] = Row("(info) theme: xdg-open alone to the handler started", "ms", "-",
                            None, None, info=True)
    rows["soak_player"] = Row("soak: RSS growth, 1,000 player open-play-close", "MiB",
                              "<= 2 MiB", None, 2)
    rows["soak_cycle"] = Row("(info) soak: one open-play-close cycle", "ms", "-", None, None,
                             info=True)
    rows["soak_topics"] = Row("soak: RSS growth, 10,000 topic clicks", "MiB", "<= 1 MiB",
                              None, 1)

    runtime = tempfile.mkdtemp(prefix="wuxia-bench-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    for key in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"):
        env.pop(key, None)
    env["XDG_RUNTIME_DIR"] = runtime
    xvfb = Xvfb()
    env["DISPLAY"] = xvfb.display
    sound = None
    failed = []  # scenarios of the player whose run broke off, by name
    try:
        if wanted & {"memory", "tag", "play", "soak"}:
            sound = PulseServer(runtime)
            env["PULSE_SERVER"] = sound.address
            env["HOME"] = sound.home  # pulse clients keep their cookie and state there
            mp3 = make_mp3(runtime)
        if wanted & {"start", "memory"}:
            # Warm the page cache and font caches before the first measured start.
            watch(bin_dir, env, minimal, 1, 0)
            watch(bin_dir, env, program, 2, 0)
            for _ in range(args.runs):
                ref = watch(bin_dir, env, minimal, 1)
                floor = watch(bin_dir, env, os.path.join(bin_dir, "bench-floor"), 1)
                ev = watch(bin_dir, env, program, 2, idle_ms=2000)
                code, out = run([bench, "sweep"], env)
                sweep = parse_pairs(out)
                lines_cpu, sweep_cpu = sweep.get("lines_cpu_ms"), sweep.get("sweep_cpu_ms")
                if lines_cpu is None or sweep_cpu is None:
                    raise RuntimeError("sweep scenario failed")
                ref_map, ref_cpu = ref["map"][0][0], ref["map"][0][4]
                intro_map, guide_map = ev["map"][0][0], ev["map"][1][0]
                intro_unmap, intro_unmap_cpu = next(
                    (t, cpu) for t, w, cpu in ev["unmap"] if w == ev["map"][0][1])
                rows["start_intro"].add(intro_map, ref_map)
                rows["start_intro_cpu"].add(ev["map"][0][4], ref_cpu)
                rows["start_cpu"].add(ev["map"][1][4], ref_cpu + lines_cpu)
                rows["start_cpu_floor"].add(ev["map"][1][4], floor["map"][0][4] + lines_cpu)
                rows["idle"].add(ev["idle"])
                # The sweep is paced by the display; what is left is the program's own cost:
                # start to intro mapped, plus the hand-over from the intro to the guide.
                rows["start_guide"].add(guide_map - (intro_unmap - intro_map), ref_map)
                rows["start_floor"].add(guide_map - (intro_unmap - intro_map), floor["map"][0][0])
                rows["sweep_paced"].add(intro_unmap - intro_map)
                rows["sweep_paced_cpu"].add(intro_unmap_cpu - ev["map"][0][4], sweep_cpu)
                rows["mem_guide"].add(ev["memory"], ref["memory"])
                rows["mem_guide_floor"].add(ev["memory"], floor["memory"])
                if "memory" in wanted:
                    code, out = run([bench, "memory-play", mp3], env)
                    f = parse_pairs(out)
                    if code != 0 or "vmhwm_kb" not in f:
                        raise RuntimeError("memory-play scenario failed")
                    rows["mem_play"].add(f["vmhwm_kb"] / 1024.0, ref["memory"])
                    rows["playing"].add(f["playing_cpu_percent"])
                    rows["mem_open"].add(f["open_vmhwm_kb"] / 1024.0, ref["memory"])
                    rows["mem_play_guide"].add(f["vmhwm_kb"] / 1024.0, ev["memory"])
        if "tag" in wanted:
            tagged = make_tagged_mp3(runtime, mp3)
            for _ in range(args.runs):
                peaks = []
                for played in (mp3, tagged):
                    code, out = run([bench, "memory-play", played], env)
                    f = parse_pairs(out)
                    if code != 0 or "vmhwm_kb" not in f:
                        raise RuntimeError("memory-play scenario failed on " + played)
                    peaks.append(f["vmhwm_kb"] / 1024.0)
                rows["mem_tag"].add(peaks[1], peaks[0])
        if "sweep" in wanted:
            for _ in range(args.runs):
                code, out = run([bench, "sweep"], env)
                f = parse_pairs(out)
                rows["sweep"].add(f["sweep_cpu_ms"], f["lines_cpu_ms"])
        if "folder" in wanted:
            run_folders(bench, env, args.runs, rows)
        if "play" in wanted:
            for _ in range(args.runs):
                code, out = run([bench, "play", mp3], env)
                f = parse_pairs(out)
                if code != 0 or "play_ms" not in f:
                    failed.append("play")
                    continue
                rows["play"].add(f["play_ms"])
                rows["play_bound"].add(f["play_bound_ms"])
                rows["play_again"].add(f["play_again_ms"])
        for scenario in ("theme", "soak"):
            if scenario in wanted:
                run_scenario(scenario, bench, env, args.runs, rows, runtime, bin_dir)
        if "soak" in wanted:
            for _ in range(min(args.runs, 3)):  # 1,000 cycles a run: three runs are enough
                code, out = run([bench, "soak-player", mp3, "1000"], env, timeout=900)
                f = parse_pairs(out)
                if code != 0 or "rss_after_kb" not in f:
                    failed.append("soak-player")  # a run that broke off is left out
                    continue
                rows["soak_player"].add((f["rss_after_kb"] - f["rss_before_kb"]) / 1024.0)
                rows["soak_cycle"].add(f["cycle_ms"])
                print("soak-player resident set (kB): " + ", ".join(
                    f"{k[4:-3]} {int(v)}" for k, v in f.items() if k.startswith("rss_")),
                    file=sys.stderr)
    finally:
        if sound:
            sound.stop()
        xvfb.stop()
        shutil.rmtree(runtime, ignore_errors=True)

    print(f"Machine: {machine()}")
    print(f"Runs per scenario: {args.runs}")
    if failed:
        print("Runs that broke off (left out): " + ", ".join(
            f"{name} x {failed.count(name)}" for name in sorted(set(failed))))
    print()
    print(table(rows.values()))


class PulseServer(Server):
    """A private PulseAudio server whose only sink, "bench", discards what it is given; its
    monitor is what the play scenario records."""

    def __init__(self, runtime):
        self.home = os.path.join(runtime, "pulse")
        os.makedirs(self.home, exist_ok=True)
        socket = os.path.join(self.home, "native")
        self.address = "unix:" + socket
        env = dict(os.environ, XDG_RUNTIME_DIR=self.home, PULSE_RUNTIME_PATH=self.home,
                   HOME=self.home)
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disable-shm=yes",
             "--load=module-null-sink sink_name=bench",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(socket):
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        self.stop()
        raise RuntimeError("could not start pulseaudio")



def make_mp3(runtime):
    """Four seconds of a 440 Hz tone at half of full scale, from its first sample, as MP3."""
    wav, mp3 = os.path.join(runtime, "tone.wav"), os.path.join(runtime, "tone.mp3")
    rate = 44100
    frames = bytearray()
    for i in range(rate * 4):
        frames += struct.pack("<h", round(0.5 * 32767 * math.sin(2 * math.pi * 440 * i / rate)))
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
    return mp3


def make_tagged_mp3(runtime, mp3):
    """The same tone after the largest ID3v2 tag a header can state: a title frame, then
    padding to 256 MiB (a hole in the file, taking no disk)."""
    size = 0x0FFFFFFF
    def syncsafe(n):
        return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
    title = b"\3" + "大标签".encode()
    path = os.path.join(runtime, "tagged.mp3")
    with open(path, "wb") as out, open(mp3, "rb") as sound:
        out.write(b"ID3\4\0\0" + syncsafe(size) + b"TIT2" + syncsafe(len(title)) + b"\0\0" + title)
        out.truncate(10 + size)
        out.seek(10 + size)
        out.write(sound.read())
    return path


def make_folder(parent, count):
    """A folder of `count` MP3 files (one in ten spelled .MP3) among `count` other files,
    created in a shuffled order so that the directory's order is not the sorted one."""
    folder = os.path.join(parent, f"{count}")
    os.mkdir(folder)
    order = list(range(count))
    random.Random(count).shuffle(order)
    others = (".txt", ".jpg", ".ogg", ".m3u")
    for k in order:
        mp3 = f"{k:06d} 江湖曲 track.{'MP3' if k % 10 == 0 else 'mp3'}"
        other = f"{k:06d} 江湖曲 track{others[k % 4]}"
        for name in (mp3, other):
            os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
    return folder


def run_folders(bench, env, runs, rows):
    """Dir1_Change on folders of 1,000, 20,000 and 100,000 MP3 files, each among as many
    other files, made under /tmp for this run and removed afterwards."""
    parent = tempfile.mkdtemp(prefix="wuxia-bench-folders-", dir="/tmp")
    try:
        sizes = {"1,000": 1000, "20,000": 20000, "100,000": 100000}
        folders = {label: make_folder(parent, n) for label, n in sizes.items()}
        for _ in range(runs):
            for label, n in sizes.items():
                args = [bench, "folder", folders[label], str(n)]
                if n == 100000:
                    args.append("wait")
                code, out = run(args, env)
                f = parse_pairs(out)
                if code != 0 or "folder_ms" not in f:
                    raise RuntimeError(f"folder scenario failed on {n} files")
                rows[f"folder_{label}"].add(f["folder_ms"], f["raw_ms"])
                rows[f"folder_cpu_{label}"].add(f["folder_cpu_ms"], f["raw_cpu_ms"])
                if n == 1000:
                    rows["folder_click"].add(f["double_click_ms"])
                if "input_wait_ms" in f:
                    rows["folder_answer"].add(f["input_wait_ms"])
                    rows["folder_open"].add(f["open_folder_ms"])
    finally:
        shutil.rmtree(parent, ignore_errors=True)


def private_desktop(runtime, bin_dir, env):
    """An environment whose desktop opens audio/mpeg with bench-recorder (xdg-open rules)."""
    data = os.path.join(runtime, "desktop", "data")
    config = os.path.join(runtime, "desktop", "config")
    os.makedirs(os.path.join(data, "applications"), exist_ok=True)
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(data, "applications", "bench-recorder.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Bench recorder\n"
                f"Exec={os.path.join(bin_dir, 'bench-recorder')} %f\n"
                "MimeType=audio/mpeg;\nNoDisplay=true\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\naudio/mpeg=bench-recorder.desktop\n")
    desktop = dict(env)
    for key in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                "GNOME_DESKTOP_SESSION_ID", "BROWSER"):
        desktop.pop(key, None)
    desktop.update(XDG_DATA_HOME=data, XDG_CONFIG_HOME=config,
                   XDG_DATA_DIRS=f"{data}:/usr/local/share:/usr/share",
                   XDG_CONFIG_DIRS=f"{config}:/etc/xdg",
                   BENCH_RECORDER_OUT=os.path.join(runtime, "recorder.log"))
    return desktop


def run_scenario(scenario, bench, env, runs, rows, runtime, bin_dir):
    """The scenarios that need the guide and player windows, when wuxia-bench has them."""
    code, out = run([bench, "list"], env)
    available = out.split()
    if scenario == "soak" and "soak-topics" in available:
        for _ in range(min(runs, 3)):  # 10,000 clicks a run: three runs are enough
            code, out = run([bench, "soak-topics", "10000"], env, timeout=600)
            f = parse_pairs(out)
            rows["soak_topics"].add((f["rss_after_kb"] - f["rss_before_kb"]) / 1024.0)
    if scenario not in available:
        return
    if scenario == "theme":
        desktop = private_desktop(runtime, bin_dir, env)
        for _ in range(runs):
            code, out = run([bench, "theme"], desktop)
            f = parse_pairs(out)
            if code != 0 or "theme_ms" not in f:
                raise RuntimeError("theme scenario failed")
            rows["theme"].add(f["theme_ms"])
            rows["theme_handler"].add(f["theme_handler_ms"])
            rows["theme_xdg"].add(f["xdg_open_ms"])


if __name__ == "__main__":
    sys.exit(main())
