#!/usr/bin/env python3
"""Tests of check_layer_order.py over small source trees made for each case."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layer_order  # noqa: E402

ARCHITECTURE = """# Architecture

```layers
Meetings
Library Engines
Audio
Contracts
```

```kestrune-areas
ASR TTS
```
"""

# Every tree holds these files; a case adds one including file.
BASE_FILES = [
    "Sources/VelmoraCore/Meetings/MeetingStore.h",
    "Sources/VelmoraCore/Library/LibraryStore.h",
    "Sources/VelmoraCore/Engines/Engine.h",
    "Sources/VelmoraCore/Audio/AudioInputEngine.h",
    "Sources/VelmoraCore/Audio/AudioFile.h",
    "Sources/VelmoraCore/Support/Clock.h",
    "Sources/VelmoraCore/Platform/Pulse/PulseSource.h",
    "Sources/VelmoraCore/Contracts/Audio/AudioBuffer.h",
    "Sources/VelmoraCore/Newcomer/Thing.h",
    "Sources/Velmora/Views/View.h",
    "Sources/Kestrune/ASR/AsrError.h",
    "Sources/Kestrune/TTS/TtsCache.h",
    "Sources/Kestrune/Shared/Errors.h",
]


def make_tree(root, including_file, include_line):
    with open(os.path.join(root, "ARCHITECTURE.md"), "w") as fh:
        fh.write(ARCHITECTURE)
    for rel in BASE_FILES + [including_file]:
        os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
        with open(os.path.join(root, rel), "a") as fh:
            fh.write("#pragma once\n")
    with open(os.path.join(root, including_file), "a") as fh:
        fh.write(include_line + "\n")


class CheckLayerOrderTest(unittest.TestCase):
    def found(self, including_file, include_line):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, including_file, include_line)
            return check_layer_order.violations(root)

    def test_includes_that_keep_the_order_pass(self):
        allowed = [
            # A higher feature includes a lower one, by full path or as a sibling.
            ("Sources/VelmoraCore/Meetings/MeetingRules.cpp", '#include "VelmoraCore/Library/LibraryStore.h"'),
            ("Sources/VelmoraCore/Meetings/MeetingRules.cpp", '#include "MeetingStore.h"'),
            ("Sources/VelmoraCore/Engines/Whisper/WhisperEngine.cpp", '#include "VelmoraCore/Audio/AudioFile.h"'),
            # Everyone may include Support/ and Platform/.
            ("Sources/VelmoraCore/Audio/AudioCapture.cpp", '#include "VelmoraCore/Support/Clock.h"'),
            ("Sources/VelmoraCore/Audio/AudioCapture.cpp", '#include "VelmoraCore/Platform/Pulse/PulseSource.h"'),
            # Platform/ and the features include Contracts/, which includes Support/.
            ("Sources/VelmoraCore/Platform/Pulse/PulseInput.h", '#include "VelmoraCore/Contracts/Audio/AudioBuffer.h"'),
            ("Sources/VelmoraCore/Meetings/MeetingStore.h", '#include "VelmoraCore/Contracts/Audio/AudioBuffer.h"'),
            ("Sources/VelmoraCore/Contracts/Audio/AudioSource.h", '#include "VelmoraCore/Support/Clock.h"'),
            # Kestrune's areas include Shared/; includes that resolve to nothing are not judged.
            ("Sources/Kestrune/ASR/Recognizer.cpp", '#include "Kestrune/Shared/Errors.h"'),
            ("Sources/VelmoraCore/Audio/AudioCapture.cpp", '#include "generated/moc_AudioCapture.cpp"'),
            ("Sources/VelmoraCore/Platform/X11/Display.cpp", "#include <X11/Xlib.h>"),
            ("Sources/VelmoraCore/Platform/Wayland/Keyboard.cpp",
             "#include <virtual-keyboard-unstable-v1-client-protocol.h>"),
        ]
        for including_file, include_line in allowed:
            with self.subTest(including_file=including_file, include=include_line):
                self.assertEqual(self.found(including_file, include_line), [])

    def test_each_broken_rule_is_named_with_file_and_include(self):
        broken = [
            ("Sources/VelmoraCore/Library/LibraryRules.cpp", '#include "VelmoraCore/Meetings/MeetingStore.h"',
             "Library/ may not include Meetings/, which is in a layer above it"),
            ("Sources/VelmoraCore/Library/LibraryRules.cpp", '#include "VelmoraCore/Engines/Engine.h"',
             "Library/ may not include Engines/, which is in the same layer as it"),
            ("Sources/VelmoraCore/Support/Text.cpp", '#include "VelmoraCore/Audio/AudioFile.h"',
             "Support/ includes nothing above it"),
            ("Sources/VelmoraCore/Platform/Pulse/PulseInput.cpp", '#include "VelmoraCore/Audio/AudioFile.h"',
             "Platform/ includes Support/, AppProfile/ and only the feature contracts"),
            # No feature header is Platform's, not even an interface a feature declares.
            ("Sources/VelmoraCore/Platform/Pulse/PulseInput.h", '#include "VelmoraCore/Audio/AudioInputEngine.h"',
             "Platform/ includes Support/, AppProfile/ and only the feature contracts"),
            ("Sources/VelmoraCore/Audio/AudioCapture.h", '#include "VelmoraCore/Platform/Pulse/PulseSource.h"',
             "a feature header never includes a Platform/ header"),
            ("Sources/VelmoraCore/Contracts/Audio/AudioSource.cpp", '#include "VelmoraCore/Platform/Pulse/PulseSource.h"',
             "Contracts/ sits under Platform/"),
            ("Sources/VelmoraCore/Contracts/Audio/AudioSource.h", '#include "VelmoraCore/Audio/AudioFile.h"',
             "Contracts/ may not include Audio/, which is in a layer above it"),
            ("Sources/VelmoraCore/Newcomer/Thing.cpp", '#include "VelmoraCore/Audio/AudioFile.h"',
             "Newcomer/ is not in the layer order of ARCHITECTURE.md"),
            ("Sources/VelmoraCore/Audio/AudioFile.cpp", '#include "Velmora/Views/View.h"',
             "VelmoraCore never includes the program"),
            ("Sources/VelmoraCore/Audio/AudioFile.cpp", "#include <pulse/pulseaudio.h>",
             "headers are included only in VelmoraCore/Platform/"),
            ("Sources/VelmoraCore/Text/Paste.cpp", "#include <wayland-client.h>",
             "headers are included only in VelmoraCore/Platform/"),
            ("Sources/VelmoraCore/Text/Paste.cpp", "#include <xkbcommon/xkbcommon.h>",
             "headers are included only in VelmoraCore/Platform/"),
            ("Sources/VelmoraCore/Text/Paste.cpp", "#include <wlr-data-control-unstable-v1-client-protocol.h>",
             "headers are included only in VelmoraCore/Platform/"),
            ("Sources/VelmoraCore/Audio/AudioFile.cpp", "#include <QWidget>", "never include Qt Widgets"),
            ("Sources/Kestrune/TTS/Voice.cpp", '#include "Kestrune/ASR/AsrError.h"',
             "Kestrune's TTS/ may not include ASR/"),
            ("Sources/Kestrune/Shared/Download.cpp", '#include "Kestrune/TTS/TtsCache.h"',
             "Kestrune's Shared/ sits under the areas"),
            ("Sources/Kestrune/ASR/Recognizer.cpp", "#include <torch/script.h>", "only Kestrune/ML"),
        ]
        for including_file, include_line, rule in broken:
            with self.subTest(including_file=including_file, include=include_line):
                found = self.found(including_file, include_line)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(f"{including_file}:2: {include_line}: "), found[0])
                self.assertIn(rule, found[0])

    def test_a_page_that_lets_platform_include_a_feature_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, "Sources/VelmoraCore/Audio/AudioFile.cpp", "")
            with open(os.path.join(root, "ARCHITECTURE.md"), "a") as fh:
                fh.write("\n```platform-contracts\nAudio/AudioInputEngine.h\n```\n")
            with self.assertRaises(SystemExit):
                check_layer_order.violations(root)

    def test_a_page_without_the_order_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, "Sources/VelmoraCore/Audio/AudioFile.cpp", "")
            with open(os.path.join(root, "ARCHITECTURE.md"), "w") as fh:
                fh.write("# Architecture\n")
            with self.assertRaises(SystemExit):
                check_layer_order.violations(root)


if __name__ == "__main__":
    unittest.main()
