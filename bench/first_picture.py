#!/usr/bin/env python3
"""Waits for the first picture on an Xvfb screen and prints when it came.

Usage: first_picture.py <Xvfb -fbdir folder> <launch time, epoch seconds> <timeout seconds>

Xvfb (started with -fbdir and -br: a black root window) keeps its screen in the file
Xvfb_screen0 of that folder.  The first picture is the first moment any pixel of the screen is
not black: a program's cleared black window does not count, its first drawn frame does.  Polls
every millisecond; prints the milliseconds from the launch, or "-" when nothing came in time.
"""
import mmap
import sys
import time
from pathlib import Path


def main():
    screen = Path(sys.argv[1]) / "Xvfb_screen0"
    launch = float(sys.argv[2])
    deadline = time.time() + float(sys.argv[3])
    with open(screen, "rb") as f:
        fb = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        header = int.from_bytes(fb[0:4], "big")  # XWD header size; the colour map follows
        ncolours = int.from_bytes(fb[76:80], "big")
        start = header + 12 * ncolours
        size = len(fb) - start
        while time.time() < deadline:
            # Pixels are 32 bits with an unused high byte: black is all zero bytes.
            if fb[start:].count(0) != size:
                print(f"{(time.time() - launch) * 1e3:.0f}")
                return
            time.sleep(0.001)
    print("-")


if __name__ == "__main__":
    main()
