#!/usr/bin/env python3
"""The peer recognizer: faster-whisper on one audio file, greedy, with the
given model folder, threads and language (auto-detected when absent).
Prints {"text", "language", "segments": [{"start", "end", "text"}]} as JSON.

    peer_transcribe.py <model folder> <audio file> <threads> [language]
"""

import json
import sys

from faster_whisper import WhisperModel


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    folder, audio, threads = argv[:3]
    language = argv[3] if len(argv) == 4 else None
    model = WhisperModel(folder, device="cpu", compute_type="float32", cpu_threads=int(threads))
    pieces, info = model.transcribe(audio, language=language, beam_size=1, best_of=1)
    segments = [{"start": p.start, "end": p.end, "text": p.text} for p in pieces]
    json.dump(
        {
            "text": "".join(s["text"] for s in segments).strip(),
            "language": info.language,
            "segments": segments,
        },
        sys.stdout,
        ensure_ascii=False,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
