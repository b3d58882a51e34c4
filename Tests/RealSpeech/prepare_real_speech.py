#!/usr/bin/env python3
"""Prepares, once per machine, what the real-speech tests need in the cache
folder (the argument, else DANTREL_TEST_CACHE, else ~/.cache/dantrel-tests):
a Python environment with the reference recognizers
(requirements.txt), the Whisper models of the model hub (the standard
client's own cache keeps their files), and each one as a faster-whisper
(CTranslate2) folder. Writes "hub-snapshots.json" there: the local folder of
each hub model. A later run checks what is there and downloads nothing.

The whisper.cpp files are the suite's setup test's job: it tries the
program's own download first and runs convert_whisper_to_ggml.py only for
the files the hub does not serve.

Exits 1 with one line on standard error when the hub or the package index
cannot be reached.
"""

import fcntl
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HUB_MODELS = (
    "openai/whisper-tiny.en",
    "openai/whisper-base.en",
    "openai/whisper-base",
    "openai/whisper-small",
)
HUB_FILES = ["*.json", "*.txt", "model.safetensors"]
REQUIRED_MODULES = "import numpy, safetensors, huggingface_hub, jiwer, faster_whisper, ctranslate2"


def fail(line):
    print(f"prepare_real_speech: {line}", file=sys.stderr, flush=True)
    sys.exit(1)


def venv_python(cache):
    return os.path.join(cache, "venv", "bin", "python")


def requirements_stamp(cache):
    return os.path.join(cache, "venv", "requirements.txt")


def environment_ready(cache):
    python = venv_python(cache)
    if not os.path.exists(python) or not os.path.exists(requirements_stamp(cache)):
        return False
    with open(os.path.join(HERE, "requirements.txt"), encoding="utf-8") as wanted, open(
        requirements_stamp(cache), encoding="utf-8"
    ) as present:
        if wanted.read() != present.read():
            return False
    return subprocess.run([python, "-c", REQUIRED_MODULES], capture_output=True).returncode == 0


def make_environment(cache):
    venv = os.path.join(cache, "venv")
    shutil.rmtree(venv, ignore_errors=True)
    requirements = os.path.join(HERE, "requirements.txt")
    uv = shutil.which("uv")
    if uv:
        steps = [
            [uv, "venv", "--python", sys.executable, venv],
            [uv, "pip", "install", "--python", venv_python(cache), "-r", requirements],
        ]
    else:
        steps = [
            [sys.executable, "-m", "venv", venv],
            [venv_python(cache), "-m", "pip", "install", "--quiet", "-r", requirements],
        ]
    for step in steps:
        result = subprocess.run(step, capture_output=True, text=True)
        if result.returncode != 0:
            shutil.rmtree(venv, ignore_errors=True)
            reason = (result.stderr.strip().splitlines() or ["no output"])[-1]
            fail(f"could not install the reference recognizers from the package index ({reason})")
    shutil.copyfile(requirements, requirements_stamp(cache))


# Runs inside the environment: downloads the hub models and converts them.
SNAPSHOTS = r"""
import json, sys
from huggingface_hub import snapshot_download
paths = {}
patterns = %r
# The hub's mirror now and then names a revision it cannot list yet: asked
# again, it answers. Past a second refusal, a snapshot the hub client already
# holds whole is used; without one the hub's answer is the failure.
for repo in sys.argv[2:]:
    failure = None
    for attempt in range(2):
        try:
            paths[repo] = snapshot_download(repo, allow_patterns=patterns)
            break
        except Exception as error:
            failure = failure or error
    else:
        try:
            paths[repo] = snapshot_download(repo, allow_patterns=patterns, local_files_only=True)
            print(f"the model hub did not give {repo} ({type(failure).__name__}): using the copy already downloaded", file=sys.stderr)
        except Exception:
            print(f"the model hub at huggingface.co did not give {repo}: {type(failure).__name__}: {failure}".splitlines()[0], file=sys.stderr)
            sys.exit(1)
json.dump(paths, open(sys.argv[1], "w"), indent=1)
""" % (HUB_FILES,)


def main(argv):
    if len(argv) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    default = os.environ.get("DANTREL_TEST_CACHE") or os.path.expanduser("~/.cache/dantrel-tests")
    cache = os.path.abspath(argv[0] if argv else default)
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not environment_ready(cache):
            make_environment(cache)
        python = venv_python(cache)
        snapshots_file = os.path.join(cache, "hub-snapshots.json")
        result = subprocess.run(
            [python, "-c", SNAPSHOTS, snapshots_file, *HUB_MODELS], capture_output=True, text=True
        )
        if result.returncode != 0:
            fail((result.stderr.strip().splitlines() or ["no output"])[-1])
        with open(snapshots_file, encoding="utf-8") as file:
            snapshots = json.load(file)
        converter = os.path.join(HERE, "convert_whisper_to_ctranslate2.py")
        for repo, snapshot in snapshots.items():
            name = repo.split("/whisper-", 1)[1]
            target = os.path.join(cache, "faster-whisper", name)
            stamp = os.path.join(target, "snapshot")
            if os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == snapshot:
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            result = subprocess.run([python, converter, snapshot, target], capture_output=True, text=True)
            if result.returncode != 0:
                fail(f"could not convert {repo} for faster-whisper: {result.stderr.strip()}")
            with open(stamp, "w", encoding="utf-8") as file:
                file.write(snapshot)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
