#!/usr/bin/python3
"""Runs inside a terminal: puts the terminal in raw mode and appends every
byte it receives to the file named first, so a paste and a literal ^V (0x16)
are kept exactly as the terminal sent them."""
import os
import sys
import tty

tty.setraw(0)
with open(sys.argv[1], "ab", 0) as received:
    while True:
        data = os.read(0, 4096)
        if not data:
            break
        received.write(data)
