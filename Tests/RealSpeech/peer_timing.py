#!/usr/bin/env python3
"""Times faster-whisper's decodes of one audio file, greedy, with the model
already loaded: one decode first to warm up, then <repetitions> timed ones
(each reads the file and runs until the last segment is produced).
Prints {"compute_type", "load_seconds", "decode_seconds": [...], "text"}.

    peer_timing.py <model folder> <audio file> <threads> <compute type> <repetitions> [language]
"""

import json
import sys
import time

from faster_whisper import WhisperModel


def decode(model, audio, language):
    pieces, _ = model.transcribe(audio, language=language, beam_size=1, best_of=1)
    return "".join(p.text for p in pieces).strip()


def main(argv):
    if len(argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        return 2
    folder, audio, threads, compute_type, repetitions = argv[:5]
    language = argv[5] if len(argv) == 6 else None
    started = time.perf_counter()
    model = WhisperModel(folder, device="cpu", compute_type=compute_type, cpu_threads=int(threads))
    load_seconds = time.perf_counter() - started
    text = decode(model, audio, language)
    decode_seconds = []
    for _ in range(int(repetitions)):
        started = time.perf_counter()
        decode(model, audio, language)
        decode_seconds.append(time.perf_counter() - started)
    json.dump(
        {
            "compute_type": compute_type,
            "load_seconds": load_seconds,
            "decode_seconds": decode_seconds,
            "text": text,
        },
        sys.stdout,
        ensure_ascii=False,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
