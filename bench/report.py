#!/usr/bin/env python3
"""Turns the raw output of scripts/bench.sh into one markdown table per measurement.

Usage: report.py <results folder> <clock ticks per second>
"""
import json
import statistics
import sys
from pathlib import Path

BUDGET_US = 1e6 / 35  # one tick of the 35 Hz host


def benchmarks(path):
    data = json.loads(Path(path).read_text())
    return [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def us(b, key):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b[key] * scale


def world(folder):
    print("| World (CPU time) | per step | per flake | share of the 28.6 ms tick | allocations |")
    print("|---|---:|---:|---:|---:|")
    for b in benchmarks(folder / "world.json"):
        name = b["name"]
        t = us(b, "cpu_time")
        flakes = 3000 if name.startswith("BM_WorldStep") else int(name.split("/")[1])
        what = {"BM_WorldStep": "one world step, 3000 flakes",
                "BM_SnowMove": f"snowfall move, {flakes} flakes",
                "BM_SnowMoveAndDraw": f"snowfall move + vertex fill + draw, {flakes} flakes"}
        label = what[name.split("/")[0]]
        per_flake = "-" if name.startswith("BM_WorldStep") else f"{t * 1e3 / flakes:.1f} ns"
        print(f"| {label} | {t:.1f} us | {per_flake} | "
              f"{t / BUDGET_US * 100:.2f} % | {b.get('allocs', 0):.0f} |")
    print()


def frames(folder):
    print("| Frame, headless llvmpipe | fps measured | CPU per frame (all threads) | "
          "main thread | fps on 2 idle cores (est.) | allocations |")
    print("|---|---:|---:|---:|---:|---:|")
    for b in benchmarks(folder / "frame.json"):
        parts = dict(p.split(":") for p in b["name"].split("/")[1:4])
        size = f"{parts['w']}x{parts['h']}"
        cpu, main = b["cpu_ms"], b["main_ms"]
        # llvmpipe bins the frame on the main thread and rasterises it on its two threads.
        est = 1e3 / (main + (cpu - main) / 2) if cpu > 0 else 0
        print(f"| {size}, {b.get('label', '')} | {b['fps']:.1f} | {cpu:.1f} ms | {main:.1f} ms | "
              f"{est:.0f} | {b.get('allocs', 0):.0f} |")
    print()


def startup(folder):
    first, cpu, rss = [], [], []
    for line in (folder / "startup.txt").read_text().splitlines():
        words = line.split()
        if line.startswith("tinselgrove: first frame drawn"):
            first.append(float(words[4]))
            cpu.append(float(words[8]))
        elif line.startswith("rss "):
            rss.append(int(words[1]) / 1024)
    if not first:
        print("Start-up: no first frame was reported\n")
        return
    print("| Start-up, headless 1280x720 (median of 5) | value |")
    print("|---|---:|")
    print(f"| launch to first frame drawn | {statistics.median(first):.0f} ms "
          f"(min {min(first):.0f}) |")
    print(f"| CPU used until then | {statistics.median(cpu):.0f} ms |")
    print(f"| peak resident memory | {max(rss):.0f} MB |")
    print()


def per_frame_ms(user, sys_, wall, fps):
    """CPU of all threads per frame drawn, in milliseconds (0 when no frame was counted)."""
    return (user + sys_) / (fps * wall) * 1e3 if fps > 0 else 0


def windowed(folder, ticks):
    rows = {}
    for line in (folder / "windowed.txt").read_text().split("\n"):
        w = line.split()
        if len(w) < 10:
            continue
        name, user, sys_, wall, rss, fps, xticks, delay, first, firstcpu = (
            w[0], float(w[1]), float(w[2]), float(w[3]), int(w[4]), float(w[5]), int(w[6]),
            w[7], w[8], w[9])
        picture = w[10] if len(w) > 10 else "-"
        cpu = user + sys_
        rows[name] = dict(cpu=cpu, wall=wall, rss=rss / 1024, fps=fps, x=xticks / ticks / wall,
                          delay=delay, first=first, picture=picture, share=cpu / wall,
                          per_frame=per_frame_ms(user, sys_, wall, fps))
    labels = {"quiet": "tinselgrove, sound and music off",
              "sound": "tinselgrove, sound and music on",
              "carols": "tinselgrove, music (carols) on, sound off",
              "fps25": "tinselgrove, off, --max-fps 25",
              "fps15": "tinselgrove, off, --max-fps 15",
              "atlantis": "atlantis", "sproingies": "sproingies",
              "pixelcity": "pixelcity (rss-glx, --maxfps 35, its own window)"}
    print("| Windowed 1280x720, Xvfb | -delay | fps | share of one core | CPU per frame | "
          "share at 35 fps | X server | peak RSS | first frame | first picture |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, label in labels.items():
        r = rows.get(name)
        if not r:
            continue
        first = f"{float(r['first']):.0f} ms" if r["first"] != "-" else "-"
        picture = f"{float(r['picture']):.0f} ms" if r["picture"] != "-" else "-"
        print(f"| {label} | {r['delay']} | {r['fps']:.1f} | {r['share'] * 100:.1f} % | "
              f"{r['per_frame']:.1f} ms | {r['per_frame'] * 35 / 10:.1f} % | "
              f"{r['x'] * 100:.1f} % | {r['rss']:.0f} MB | {first} | {picture} |")
    print()
    for ours in ("fps25", "fps15"):
        if ours in rows and "quiet" in rows and rows["quiet"]["share"] > 0:
            print(f"- {labels[ours]}: {rows[ours]['fps']:.1f} fps, share of a core "
                  f"{rows[ours]['share'] / rows['quiet']['share']:.2f} times that at 35 fps "
                  f"(frames {rows[ours]['fps'] / max(rows['quiet']['fps'], 1e-9):.2f} times)")
    for ours in ("quiet", "sound"):
        for hack in ("atlantis", "sproingies", "pixelcity"):
            if ours in rows and hack in rows and rows[hack]["per_frame"] > 0:
                ratio = rows[ours]["per_frame"] / rows[hack]["per_frame"]
                print(f"- {labels[ours]} / {hack}: CPU per frame ratio {ratio:.2f} "
                      f"(share of a core {rows[ours]['share'] / rows[hack]['share']:.2f})")
    print()


def pairs(folder):
    runs = {}
    for line in (folder / "pairs.txt").read_text().splitlines():
        w = line.split()
        if len(w) == 5 and float(w[4]) > 0:
            runs[w[0]] = per_frame_ms(*map(float, w[1:]))
    ratios = []
    print("| Back-to-back pair | tinselgrove, sound and music off | atlantis | ratio |")
    print("|---|---:|---:|---:|")
    i = 1
    while f"pair-tg-{i}" in runs or f"pair-atlantis-{i}" in runs:
        tg, at = runs.get(f"pair-tg-{i}"), runs.get(f"pair-atlantis-{i}")
        if tg and at:
            ratios.append(tg / at)
            print(f"| {i} | {tg:.1f} ms | {at:.1f} ms | {tg / at:.2f} |")
        i += 1
    if ratios:
        print(f"\n- CPU per frame, tinselgrove / atlantis, median of {len(ratios)} pairs: "
              f"{statistics.median(ratios):.2f} (from {min(ratios):.2f} to {max(ratios):.2f})")
    print()


def startup_window(folder):
    times = {}
    for line in (folder / "startup-window.txt").read_text().splitlines():
        w = line.split()
        if len(w) == 2 and w[1] != "-":
            times.setdefault(w[0], []).append(float(w[1]))
    print("| Start-up in a 1280x720 window, Xvfb: launch to first picture | median | min | "
          "max | launches |")
    print("|---|---:|---:|---:|---:|")
    for name in ("tinselgrove", "atlantis"):
        t = times.get(name, [])
        if t:
            print(f"| {name} | {statistics.median(t):.0f} ms | {min(t):.0f} ms | "
                  f"{max(t):.0f} ms | {len(t)} |")
    if times.get("tinselgrove") and times.get("atlantis"):
        ratio = statistics.median(times["tinselgrove"]) / statistics.median(times["atlantis"])
        print(f"\n- tinselgrove / atlantis: {ratio:.2f}")
    print()


def main():
    folder = Path(sys.argv[1])
    ticks = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
    load = (folder / "load.txt").read_text().split("\n")
    print(f"Machine: {load[1].strip()} cores; load average before the run: "
          f"{load[0].split('load average:')[-1].strip()}; measured processes run under "
          f"`{load[2].strip()}`\n")
    for name, part in (("world.json", world), ("frame.json", frames),
                       ("startup.txt", startup), ("startup-window.txt", startup_window),
                       ("windowed.txt", windowed), ("pairs.txt", pairs)):
        if (folder / name).exists():
            part(folder, ticks) if part is windowed else part(folder)


if __name__ == "__main__":
    main()
