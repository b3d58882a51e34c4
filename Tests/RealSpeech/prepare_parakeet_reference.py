#!/usr/bin/env python3
"""Prepares, once per machine, what the Parakeet real-speech tests need in
the cache folder (the argument, else DANTREL_TEST_CACHE, else
~/.cache/dantrel-tests): a Python environment of its own with the Parakeet
reference (parakeet-requirements.txt: the model-definition library and
torch, kept apart from the Whisper environment so the Whisper tests never
wait for it), and the publisher's Parakeet v3 checkpoint downloaded by name
from the model hub (the standard client's own cache keeps its files).
Writes "parakeet-hub-snapshots.json" there: the local folder of the
checkpoint. A later run checks what is there and downloads nothing.

Exits 1 with one line on standard error when the hub or the package index
cannot be reached.
"""

import fcntl
import os
import sys

from prepare_real_speech import Environment, cache_folder, download_snapshots

HUB_MODELS = ("nvidia/parakeet-tdt-0.6b-v3",)
HUB_FILES = ["*.json", "model.safetensors"]
REQUIRED_MODULES = "import torch, transformers, soundfile, huggingface_hub; from transformers import AutoModelForTDT"


def main(argv):
    if len(argv) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    cache = cache_folder(argv)
    # A lock of its own: the Whisper setup never waits for torch's install.
    with open(os.path.join(cache, ".parakeet-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        environment = Environment(
            cache, "parakeet-venv", "parakeet-requirements.txt", REQUIRED_MODULES
        )
        environment.prepare("the Parakeet reference")
        download_snapshots(
            environment, os.path.join(cache, "parakeet-hub-snapshots.json"), HUB_MODELS, HUB_FILES
        )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
