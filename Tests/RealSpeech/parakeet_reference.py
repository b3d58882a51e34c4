#!/usr/bin/env python3
"""The Parakeet reference: the model-definition library's ParakeetForTDT on
the publisher's checkpoint, with its own processor and greedy generate, as
the model card runs it, on 32-bit floats on the CPU. Each WAV file (16 kHz,
one channel) is decoded alone and gives one line of JSON on standard output,
in the order given:

    {"file", "text", "duration",
     "tokens": [{"id", "token", "frame", "frames", "start", "end"}]}

"tokens" are the emitted tokens in order (no blanks): "frame" is the 80 ms
encoder frame the token was emitted at, "frames" its predicted duration,
"start" and "end" the processor's own timestamps in seconds (left out when
the processor did not time every token).

    parakeet_reference.py <checkpoint folder> <threads> <wav file>...
"""

import json
import sys

import numpy
import soundfile
import torch
from transformers import AutoModelForTDT, AutoProcessor


def read_samples(path, sampling_rate):
    samples, rate = soundfile.read(path, dtype="float32", always_2d=True)
    if rate != sampling_rate:
        raise SystemExit(f"parakeet_reference: {path} is {rate} Hz, not {sampling_rate} Hz")
    if samples.shape[1] != 1:
        raise SystemExit(f"parakeet_reference: {path} has {samples.shape[1]} channels, not one")
    return numpy.ascontiguousarray(samples[:, 0])


def transcribe(model, processor, path):
    sampling_rate = processor.feature_extractor.sampling_rate
    samples = read_samples(path, sampling_rate)
    inputs = processor(samples, sampling_rate=sampling_rate)
    inputs.to(model.device, dtype=model.dtype)
    with torch.inference_mode():
        output = model.generate(**inputs, return_dict_in_generate=True)
    sequence = output.sequences[0]
    durations = output.durations[0]
    text, timestamps = processor.decode(
        output.sequences, durations=output.durations, skip_special_tokens=True
    )
    if isinstance(text, list):
        text = text[0]
    frames = durations.cumsum(dim=-1) - durations
    skipped = {processor.tokenizer.pad_token_id, processor.blank_token_id}
    emitted = [
        (int(token), int(frames[step]), int(durations[step]))
        for step, token in enumerate(sequence)
        if int(token) not in skipped
    ]
    pieces = processor.tokenizer.convert_ids_to_tokens([token for token, _, _ in emitted])
    timed = timestamps[0]
    tokens = []
    for index, ((token, frame, span), piece) in enumerate(zip(emitted, pieces)):
        entry = {"id": token, "token": piece, "frame": frame, "frames": span}
        # The processor leaves out a token its tokenizer's stream holds back
        # (part of a character): then no token takes another's time, and
        # all keep their frames only.
        if len(timed) == len(emitted):
            entry["start"] = float(timed[index]["start"])
            entry["end"] = float(timed[index]["end"])
        tokens.append(entry)
    return {
        "file": path,
        "text": text.strip(),
        "duration": len(samples) / sampling_rate,
        "tokens": tokens,
    }


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, threads, files = argv[0], int(argv[1]), argv[2:]
    torch.set_num_threads(threads)
    processor = AutoProcessor.from_pretrained(folder)
    model = AutoModelForTDT.from_pretrained(folder, dtype=torch.float32)
    model.eval()
    for path in files:
        print(json.dumps(transcribe(model, processor, path), ensure_ascii=False), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
