#!/usr/bin/env python3
"""Times transformers' Parakeet TDT decodes of one audio file (ParakeetForTDT,
greedy, on the CPU, float32 as the checkpoint holds it), with the model
already loaded: one decode first to warm up, then <repetitions> timed ones
(each reads the file, computes the features and runs until the last token).
Prints {"threads", "load_seconds", "resident_after_load_mb",
"peak_resident_mb", "decode_seconds": [...], "text"}: the resident size
after the load and the process's peak over the load and the decodes.

    parakeet_peer_timing.py <checkpoint folder> <audio file> <threads> <repetitions>
"""

import json
import sys
import time


def status_megabytes(field):
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def decode(torch, soundfile, processor, model, audio):
    samples, rate = soundfile.read(audio, dtype="float32")
    inputs = processor(samples, sampling_rate=rate, return_tensors="pt")
    with torch.inference_mode():
        output = model.generate(**inputs)
    sequences = output.sequences if hasattr(output, "sequences") else output
    return processor.batch_decode(sequences, skip_special_tokens=True)[0].strip()


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    folder, audio, threads, repetitions = argv
    import soundfile
    import torch
    from transformers import AutoProcessor, ParakeetForTDT

    # Both of torch's thread pools at the count given, so the decode uses no
    # more processors than the program it is compared with.
    torch.set_num_threads(int(threads))
    torch.set_num_interop_threads(int(threads))
    started = time.perf_counter()
    processor = AutoProcessor.from_pretrained(folder)
    model = ParakeetForTDT.from_pretrained(folder, dtype=torch.float32)
    model.eval()
    load_seconds = time.perf_counter() - started
    resident_after_load = status_megabytes("VmRSS")
    text = decode(torch, soundfile, processor, model, audio)
    decode_seconds = []
    for _ in range(int(repetitions)):
        started = time.perf_counter()
        decode(torch, soundfile, processor, model, audio)
        decode_seconds.append(time.perf_counter() - started)
    json.dump(
        {
            "threads": torch.get_num_threads(),
            "load_seconds": load_seconds,
            "resident_after_load_mb": resident_after_load,
            "peak_resident_mb": status_megabytes("VmHWM"),
            "decode_seconds": decode_seconds,
            "text": text,
        },
        sys.stdout,
        ensure_ascii=False,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
