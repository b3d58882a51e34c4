#!/usr/bin/env python3
"""The suite's one measure of recognition: jiwer's word error rate after the
same normalisation of both sides (letter case, punctuation, hyphens, and how the
digits of a number are grouped do not count as errors).

    word_error_rate.py            reads JSON pairs from standard input:
                                  [{"reference": ..., "hypothesis": ...}, ...]
                                  and prints one rate (0 to 1+) per line
"""

import json
import re
import sys

import jiwer


def normalised(text):
    text = text.lower()
    text = re.sub(r"(?<=\d)[,\s-]+(?=\d)", "", text)
    text = re.sub(r"[-‐–—/]", " ", text)
    text = re.sub(r"[^\w\s']", " ", text)
    text = re.sub(r"(?<!\w)'|'(?!\w)", " ", text)
    return " ".join(text.split())


def rate(reference, hypothesis):
    reference, hypothesis = normalised(reference), normalised(hypothesis)
    if not reference:
        return 0.0 if not hypothesis else float(len(hypothesis.split()))
    if not hypothesis:
        return 1.0
    return jiwer.wer(reference, hypothesis)


def main():
    pairs = json.load(sys.stdin)
    for pair in pairs:
        print(f"{rate(pair['reference'], pair['hypothesis']):.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
