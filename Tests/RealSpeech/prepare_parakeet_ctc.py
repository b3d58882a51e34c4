#!/usr/bin/env python3
"""Fetches, once per machine, the publisher's Parakeet CTC 0.6B checkpoint
that the custom-vocabulary tests spot and rescore terms with, by name from
the model hub, into the cache folder (the argument, else DANTREL_TEST_CACHE,
else ~/.cache/dantrel-tests), with the hub client of the Parakeet reference's
environment (the ParakeetReferenceRuntime setup makes it; the standard
client's own cache keeps the files). Writes "parakeet-ctc-hub-snapshots.json"
there: the local folder of the checkpoint. A later run downloads nothing.

Exits 1 with one line on standard error when the hub cannot be reached.
"""

import fcntl
import os
import sys

from prepare_parakeet_reference import REQUIRED_MODULES
from prepare_real_speech import Environment, cache_folder, download_snapshots

HUB_MODELS = ("nvidia/parakeet-ctc-0.6b",)
HUB_FILES = ["*.json", "model.safetensors"]


def main(argv):
    if len(argv) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    cache = cache_folder(argv)
    # The reference's lock: its environment is used, never made twice at once.
    with open(os.path.join(cache, ".parakeet-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        environment = Environment(
            cache, "parakeet-venv", "parakeet-requirements.txt", REQUIRED_MODULES
        )
        environment.prepare("the Parakeet reference")
        download_snapshots(
            environment, os.path.join(cache, "parakeet-ctc-hub-snapshots.json"), HUB_MODELS, HUB_FILES
        )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
