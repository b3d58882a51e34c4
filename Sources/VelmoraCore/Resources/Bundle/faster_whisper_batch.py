#!/usr/bin/env python3
"""Transcribes one audio file with faster-whisper for Dantrel's batch runtime.

On success the only thing written to standard output is one JSON object:
{"text": ..., "language": ... or null, "duration": seconds,
 "segments": [{"start": seconds, "end": seconds, "text": ...}, ...]}
Everything else (progress, warnings, download bars) goes to standard error.
On failure the exit status is non-zero and standard error ends with the
reason. Models are downloaded into and loaded from --cache-dir.
"""

import argparse
import json
import os
import sys


class UsageError(Exception):
    pass


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def parse_arguments(argv):
    parser = ArgumentParser(description=__doc__)
    parser.add_argument("--audio", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--cache-dir", required=True)
    parser.add_argument("--compute-type", default="int8")
    parser.add_argument("--cpu-threads", type=int, default=1)
    parser.add_argument("--language", default=None)
    return parser.parse_args(argv)


def transcribe(arguments):
    from faster_whisper import WhisperModel

    model = WhisperModel(
        arguments.model,
        device="cpu",
        compute_type=arguments.compute_type,
        cpu_threads=max(1, arguments.cpu_threads),
        download_root=arguments.cache_dir,
    )
    pieces, info = model.transcribe(arguments.audio, language=arguments.language or None)
    segments = [
        {"start": float(piece.start), "end": float(piece.end), "text": piece.text}
        for piece in pieces
    ]
    return {
        "text": "".join(segment["text"] for segment in segments).strip(),
        "language": getattr(info, "language", None) or arguments.language or None,
        "duration": float(getattr(info, "duration", 0.0) or 0.0),
        "segments": segments,
    }


def fail(message, status):
    # Whatever the libraries left in the buffer comes first, so the reason
    # is the last thing on standard error.
    sys.stdout.flush()
    print(message, file=sys.stderr, flush=True)
    return status


def main(argv):
    # Keep the real standard output for the result alone: anything printed
    # while the model loads and runs, by Python or by native libraries,
    # lands on standard error.
    result_stream = os.fdopen(os.dup(sys.stdout.fileno()), "w", encoding="utf-8")
    sys.stdout.flush()
    os.dup2(sys.stderr.fileno(), sys.stdout.fileno())
    try:
        arguments = parse_arguments(argv)
        os.makedirs(arguments.cache_dir, exist_ok=True)
        if not os.path.isfile(arguments.audio):
            raise UsageError(f"Audio file not found: {arguments.audio}")
        result = transcribe(arguments)
    except UsageError as error:
        return fail(f"faster-whisper helper: {error}", 2)
    except ImportError as error:
        return fail(f"faster-whisper is not installed in the managed runtime: {error}", 1)
    except Exception as error:  # noqa: BLE001 - any failure is reported to the user
        return fail(f"faster-whisper failed: {error}", 1)
    sys.stdout.flush()
    json.dump(result, result_stream, ensure_ascii=False)
    result_stream.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
