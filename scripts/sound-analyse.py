#!/usr/bin/python3
"""Measures what a listener hears in captures made by scripts/sound-capture.sh.

  sound-analyse.py gaps FILE.wav                 digital silence inside the music
  sound-analyse.py level FILE.wav REF.wav        level over time against the file it plays
  sound-analyse.py pan FILE.wav TRACE            left/right balance against where the team is
  sound-analyse.py voices FILE.wav REF.wav TRACE level of each ho-ho-ho
  sound-analyse.py mix EFFECTS.wav CAROLS.wav    levels, clipping and stereo of the whole mix

Each prints one line per figure as "name value" and a verdict line; the exit status is 1 when a
limit given with --min/--max style options is broken, 2 on unusable input.
"""
import argparse
import struct
import sys

import numpy as np


def read_wav(path):
    """Samples as float64 in [-1, 1), shape (frames, channels), and the rate. Reads plain and
    extensible RIFF WAVE (OpenAL Soft's wave writer uses the latter), integer or float; a file
    whose writer was stopped before it fixed its sizes is read to its end."""
    with open(path, "rb") as f:
        blob = f.read()
    if len(blob) < 12 or blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            data = body
            break
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or len(fmt) < 16:
        raise ValueError(f"{path}: no format or no sound data")
    tag, channels, rate = struct.unpack("<HHI", fmt[:8])
    bits = struct.unpack("<H", fmt[14:16])[0]
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]  # the sub-format's first two bytes
    width = bits // 8
    if channels == 0 or width == 0:
        raise ValueError(f"{path}: empty format")
    data = data[: len(data) // (channels * width) * channels * width]
    if tag == 3 and width == 4:
        out = np.frombuffer(data, "<f4").astype(np.float64)
    elif tag == 1 and width == 1:
        out = (np.frombuffer(data, np.uint8).astype(np.float64) - 128.0) / 128.0
    elif tag == 1 and width == 2:
        out = np.frombuffer(data, "<i2").astype(np.float64) / 32768.0
    elif tag == 1 and width == 4:
        out = np.frombuffer(data, "<i4").astype(np.float64) / 2147483648.0
    else:
        raise ValueError(f"{path}: format {tag} with {bits}-bit samples is not supported")
    return out.reshape(-1, channels), rate


def db(x):
    return 20.0 * np.log10(np.maximum(x, 1e-12))


def window_rms(mono, rate, seconds):
    n = max(1, int(rate * seconds))
    count = len(mono) // n
    if count == 0:
        return np.zeros(0)
    return np.sqrt(np.mean(mono[: count * n].reshape(count, n) ** 2, axis=1))


def silence_runs(data):
    """(start, length) in frames of every run where all channels hold exactly zero."""
    silent = np.all(data == 0.0, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate(([0], silent, [0])))
    starts = np.flatnonzero(edges == 1)
    ends = np.flatnonzero(edges == -1)
    return starts, ends - starts


def cmd_gaps(a):
    data, rate = read_wav(a.file)
    starts, lengths = silence_runs(data)
    sound = np.flatnonzero(np.any(data != 0.0, axis=1))
    if len(sound) == 0:
        print("verdict FAIL: the capture is silent throughout")
        return 1
    first, last = sound[0], sound[-1]
    # Silence before the first note and after the last is the player starting and ending.
    inside = (starts > first) & (starts + lengths <= last)
    long_gaps = lengths[inside] > rate * a.max_gap_ms / 1000.0
    span = (last - first) / rate
    print(f"music_seconds {span:.1f}")
    print(f"gaps_over_{a.max_gap_ms:g}ms {int(np.sum(long_gaps))}")
    print(f"longest_gap_ms {1000.0 * (lengths[inside].max() if inside.any() else 0) / rate:.1f}")
    print(f"silent_share_percent {100.0 * np.sum(lengths[inside]) / max(1, last - first):.2f}")
    ok = np.sum(long_gaps) <= a.allowed and span >= a.min_seconds
    print("verdict", "ok" if ok else "FAIL")
    return 0 if ok else 1


def source_level_db(data, rate, ref_path, seconds):
    """Per window, the capture's level against the level of the file it plays (0 dB: as loud
    as the file itself at full gain)."""
    ref, _ = read_wav(ref_path)
    ref_rms = np.sqrt(np.mean(ref[:, 0] ** 2))
    # Both channels carry the source; their power sum is what OpenAL spreads between them.
    mono = np.sqrt(np.sum(data ** 2, axis=1))
    return db(window_rms(mono, rate, seconds) / ref_rms)


def trim_silence(data):
    """Drops digital silence before the first sound and after the last: a recorder runs before
    the program opens its stream and after it closes it."""
    sound = np.flatnonzero(np.any(data != 0.0, axis=1))
    return data[sound[0]: sound[-1] + 1] if len(sound) else data[:0]


def cmd_level(a):
    data, rate = read_wav(a.file)
    data = trim_silence(data)
    levels = source_level_db(data, rate, a.ref, a.window)
    if len(levels) == 0:
        print("verdict FAIL: capture too short")
        return 1
    share = 100.0 * np.mean(levels >= a.min_db)
    print(f"windows {len(levels)}")
    print(f"level_db_median {np.median(levels):.1f}")
    print(f"level_db_p10 {np.percentile(levels, 10):.1f}")
    print(f"level_db_min {levels.min():.1f}")
    print(f"level_db_max {levels.max():.1f}")
    print(f"share_at_or_above_{a.min_db:g}db_percent {share:.1f}")
    if a.timeline:
        print("timeline_db " + " ".join(f"{v:.0f}" for v in levels))
    ok = share >= a.min_share
    print("verdict", "ok" if ok else "FAIL")
    return 0 if ok else 1


def read_trace(path):
    """Rows of the sound trace: seconds, event, values."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                rows.append((float(parts[0]), parts[1], [float(v) for v in parts[2:]]))
    return rows


def cmd_pan(a):
    data, rate = read_wav(a.file)
    if data.shape[1] != 2:
        print("verdict FAIL: not a stereo capture")
        return 1
    n = int(rate * a.window)
    count = len(data) // n
    left = window_rms(data[:, 0], rate, a.window)
    right = window_rms(data[:, 1], rate, a.window)
    balance = db(right) - db(left)
    # Where the team is: the bells' direction seen from the listener, -1 left to +1 right.
    side = np.full(count, np.nan)
    sums = np.zeros(count)
    counts = np.zeros(count)
    for t, event, values in read_trace(a.trace):
        i = int(t / a.window)
        if event == "bells" and 0 <= i < count:
            sums[i] += values[0]
            counts[i] += 1
    has = counts > 0
    side[has] = sums[has] / counts[has]
    loud = db(np.maximum(left, right)) > -60.0
    use = has & loud
    if np.sum(use) < 4:
        print("verdict FAIL: too few windows with sound and a trace")
        return 1
    corr = float(np.corrcoef(side[use], balance[use])[0, 1])
    print(f"windows {int(np.sum(use))}")
    print(f"balance_db_range {np.percentile(balance[use], 5):.1f} {np.percentile(balance[use], 95):.1f}")
    print(f"balance_follows_team_correlation {corr:.2f}")
    ok = corr >= a.min_follow
    print("verdict", "ok" if ok else "FAIL")
    return 0 if ok else 1


def cmd_voices(a):
    data, rate = read_wav(a.file)
    ref, ref_rate = read_wav(a.ref)
    length = len(ref) / ref_rate
    ref_rms = np.sqrt(np.mean(ref[:, 0] ** 2))
    mono = np.sqrt(np.sum(data ** 2, axis=1))
    starts = [t for t, event, _ in read_trace(a.trace) if event == "voice"]
    levels = []
    for t in starts:
        lo, hi = int(t * rate), int((t + length) * rate)
        if hi > len(mono):
            continue  # cut off by the end of the capture
        levels.append(float(db(np.sqrt(np.mean(mono[lo:hi] ** 2)) / ref_rms)))
    print(f"voices {len(levels)}")
    print("voice_levels_db " + " ".join(f"{v:.1f}" for v in levels))
    ok = len(levels) >= 1 and min(levels) >= a.min_db
    print("verdict", "ok" if ok else "FAIL")
    return 0 if ok else 1


def cmd_mix(a):
    effects, erate = read_wav(a.effects)
    carols, crate = read_wav(a.carols)
    fail = False
    medians = {}
    for name, data, rate in (("effects", effects, erate), ("carols", carols, crate)):
        peak = np.max(np.abs(data)) if len(data) else 0.0
        clipped = int(np.sum(np.abs(data) >= 32767.0 / 32768.0))
        levels = db(window_rms(np.sqrt(np.mean(data ** 2, axis=1)), rate, 1.0))
        sounding = levels[levels > -70.0]
        print(f"{name}_peak_db {db(peak):.1f}")
        print(f"{name}_clipped_samples {clipped}")
        medians[name] = np.median(sounding) if len(sounding) else -120.0
        print(f"{name}_level_db_median {medians[name]:.1f}")
        if clipped > 0:
            fail = True
        if len(sounding) < len(levels) * 0.5:
            print(f"{name} silent for more than half the run")
            fail = True
    over = medians["carols"] - medians["effects"]
    print(f"carols_over_effects_db {over:.1f}")
    if over < a.min_carols_over:
        fail = True
    if effects.shape[1] == 2:
        l, r = effects[:, 0], effects[:, 1]
        corr = float(np.sum(l * r) / np.sqrt(np.sum(l * l) * np.sum(r * r) + 1e-30))
        print(f"effects_lr_correlation {corr:.3f}")
        if corr >= a.max_correlation:
            fail = True
    print("verdict", "FAIL" if fail else "ok")
    return 1 if fail else 0


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("gaps")
    g.add_argument("file")
    g.add_argument("--max-gap-ms", type=float, default=5.0)
    g.add_argument("--allowed", type=int, default=0)
    g.add_argument("--min-seconds", type=float, default=1.0)
    g.set_defaults(run=cmd_gaps)
    lv = sub.add_parser("level")
    lv.add_argument("file")
    lv.add_argument("ref")
    lv.add_argument("--window", type=float, default=1.0)
    lv.add_argument("--min-db", type=float, default=-35.0)
    lv.add_argument("--min-share", type=float, default=90.0)
    lv.add_argument("--timeline", action="store_true")
    lv.set_defaults(run=cmd_level)
    pn = sub.add_parser("pan")
    pn.add_argument("file")
    pn.add_argument("trace")
    pn.add_argument("--window", type=float, default=0.5)
    pn.add_argument("--min-follow", type=float, default=0.5)
    pn.set_defaults(run=cmd_pan)
    vo = sub.add_parser("voices")
    vo.add_argument("file")
    vo.add_argument("ref")
    vo.add_argument("trace")
    vo.add_argument("--min-db", type=float, default=-35.0)
    vo.set_defaults(run=cmd_voices)
    mx = sub.add_parser("mix")
    mx.add_argument("effects")
    mx.add_argument("carols")
    mx.add_argument("--max-correlation", type=float, default=0.9)
    mx.add_argument("--min-carols-over", type=float, default=3.0,
                    help="dB the carols' median level must exceed the effects'")
    mx.set_defaults(run=cmd_mix)
    a = p.parse_args()
    try:
        return a.run(a)
    except (OSError, ValueError, struct.error) as e:
        print(f"verdict FAIL: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
