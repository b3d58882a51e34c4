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
HUB_MODELS = ("openai/whisper-tiny.en", "openai/whisper-base.en", "openai/whisper-base")
HUB_FILES = ["*.json", "*.txt", "model.safetensors"]
REQUIRED_MODULES = "import numpy, safetensors, huggingface_hub, jiwer, faster_whisper, ctranslate2"


def fail(line):
    print(f"prepare_real_speech: {line}", file=sys.stderr, flush=True)
    sys.exit(1)


class Environment:
    """A Python environment in the cache: its folder, the pinned requirements
    it is made from (copied beside it as the stamp) and the modules that must
    import in it."""

    def __init__(self, cache, name, requirements, modules):
        self.folder = os.path.join(cache, name)
        self.requirements = os.path.join(HERE, requirements)
        self.modules = modules

    @property
    def python(self):
        return os.path.join(self.folder, "bin", "python")

    @property
    def stamp(self):
        return os.path.join(self.folder, "requirements.txt")

    def ready(self):
        if not os.path.exists(self.python) or not os.path.exists(self.stamp):
            return False
        with open(self.requirements, encoding="utf-8") as wanted, open(
            self.stamp, encoding="utf-8"
        ) as present:
            if wanted.read() != present.read():
                return False
        return subprocess.run([self.python, "-c", self.modules], capture_output=True).returncode == 0

    def make(self, what):
        shutil.rmtree(self.folder, ignore_errors=True)
        uv = shutil.which("uv")
        if uv:
            steps = [
                [uv, "venv", "--python", sys.executable, self.folder],
                [uv, "pip", "install", "--python", self.python, "-r", self.requirements],
            ]
        else:
            steps = [
                [sys.executable, "-m", "venv", self.folder],
                [self.python, "-m", "pip", "install", "--quiet", "-r", self.requirements],
            ]
        for step in steps:
            result = subprocess.run(step, capture_output=True, text=True)
            if result.returncode != 0:
                shutil.rmtree(self.folder, ignore_errors=True)
                reason = (result.stderr.strip().splitlines() or ["no output"])[-1]
                fail(f"could not install {what} from the package index ({reason})")
        shutil.copyfile(self.requirements, self.stamp)

    def prepare(self, what):
        if not self.ready():
            self.make(what)


# Runs inside the environment: downloads the hub models and converts them.
SNAPSHOTS = r"""
import json, sys
from huggingface_hub import snapshot_download
paths = {}
patterns = json.loads(sys.argv[2])
# The hub's mirror now and then names a revision it cannot list yet: asked
# again, it answers. Past a second refusal, a snapshot the hub client already
# holds whole is used; without one the hub's answer is the failure.
for repo in sys.argv[3:]:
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
"""


def download_snapshots(environment, snapshots_file, repositories, patterns):
    """Downloads the hub repositories' files by name with the hub's own
    client (its cache keeps them) and returns {repository: local folder},
    also written to snapshots_file."""
    result = subprocess.run(
        [environment.python, "-c", SNAPSHOTS, snapshots_file, json.dumps(patterns), *repositories],
        capture_output=True,
        text=True,
    )
    if result.returncode != 0:
        fail((result.stderr.strip().splitlines() or ["no output"])[-1])
    with open(snapshots_file, encoding="utf-8") as file:
        return json.load(file)


def cache_folder(argv):
    default = os.environ.get("DANTREL_TEST_CACHE") or os.path.expanduser("~/.cache/dantrel-tests")
    cache = os.path.abspath(argv[0] if argv else default)
    os.makedirs(cache, exist_ok=True)
    return cache


def main(argv):
    if len(argv) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    cache = cache_folder(argv)
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        environment = Environment(cache, "venv", "requirements.txt", REQUIRED_MODULES)
        environment.prepare("the reference recognizers")
        python = environment.python
        snapshots = download_snapshots(
            environment, os.path.join(cache, "hub-snapshots.json"), HUB_MODELS, HUB_FILES
        )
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
