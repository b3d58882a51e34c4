#!/usr/bin/env python3
"""Checks the module walls and the layer order that ARCHITECTURE.md writes down.

    check_layer_order.py [REPOSITORY]

Reads the fenced blocks of ARCHITECTURE.md tagged `layers` and `kestrune-areas`,
resolves every quoted #include of Sources/ as the
compiler does (the including file's folder, then Sources/), and prints one line
per include that breaks a rule: the file, the include and the rule. Exits 1 when
there is any, 0 otherwise.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
CORE = "Sources/VelmoraCore/"
KESTRUNE = "Sources/Kestrune/"
# System headers that only Platform/ (VelmoraCore) or ML/ (Kestrune) include; the
# Wayland protocols' generated client headers among them.
PLATFORM_ONLY_HEADERS = re.compile(
    r"^(X11/|pulse/|libsecret/|gio/|glib|xcb/|QtDBus|QDBus|atspi/|wayland-|xkbcommon/|[\w.-]+-client-protocol\.h$)")
# The values Platform fills and the interfaces it implements, below every
# feature; Platform includes them, AppProfile/ and Support/, and no feature.
CONTRACTS = "Contracts"
PLATFORM_GROUND = ("AppProfile", CONTRACTS)
TORCH_HEADERS = re.compile(r"^(torch/|ATen/|c10/)")
WIDGETS_HEADERS = re.compile(r"^(QtWidgets|QWidget|QApplication|QMainWindow|QDialog|QMessageBox|QSystemTrayIcon)")


def fenced_blocks(text, tag):
    return re.findall(r"^```" + re.escape(tag) + r"\n(.*?)^```", text, re.M | re.S)


def block_lines(text, tag):
    lines = []
    for block in fenced_blocks(text, tag):
        for line in block.splitlines():
            line = line.split("#", 1)[0].strip()
            if line:
                lines.append(line)
    return lines


class Rules:
    def __init__(self, architecture):
        layers = block_lines(architecture, "layers")
        if not layers:
            raise SystemExit("ARCHITECTURE.md has no ```layers block")
        # Listed top first: a higher number is a lower layer.
        self.rank = {}
        for index, line in enumerate(layers):
            for feature in line.split():
                self.rank[feature] = index
        if fenced_blocks(architecture, "platform-contracts"):
            raise SystemExit("ARCHITECTURE.md lists platform-contracts, but Platform/ includes no "
                             "feature: move what it needs into Contracts/")
        areas = block_lines(architecture, "kestrune-areas")
        self.kestrune_areas = set(" ".join(areas).split())

    def feature_of(self, rel):
        parts = rel[len(CORE):].split("/")
        return parts[0] if len(parts) > 1 else None


def resolve(repo, includer, text):
    for base in (os.path.dirname(includer), "Sources"):
        candidate = os.path.normpath(os.path.join(base, text)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(repo, candidate)):
            return candidate
    return None


def core_violation(rules, rel, target):
    if target.startswith("Sources/Velmora/"):
        return "VelmoraCore never includes the program (Sources/Velmora)"
    if not target.startswith(CORE):
        return None
    source, included = rules.feature_of(rel), rules.feature_of(target)
    if source is None or included is None or source == included:
        return None
    if included == "Support":
        return None
    if source == "Support":
        return "Support/ includes nothing above it"
    if source == "Platform":
        if included in PLATFORM_GROUND:
            return None
        return ("Platform/ includes Support/, AppProfile/ and only the feature contracts in "
                "Contracts/, never a feature")
    if included == "Platform":
        if source == CONTRACTS:
            return "Contracts/ sits under Platform/ and includes only Support/ and AppProfile/"
        if rel.endswith(".h"):
            return ("a feature header never includes a Platform/ header: the interface it needs "
                    "lives in Contracts/, the .cpp or the composition root builds the Platform class")
        return None
    for feature in (source, included):
        if feature not in rules.rank:
            return f"{feature}/ is not in the layer order of ARCHITECTURE.md"
    if rules.rank[included] <= rules.rank[source]:
        where = "the same layer as" if rules.rank[included] == rules.rank[source] else "a layer above"
        return f"{source}/ may not include {included}/, which is in {where} it"
    return None


def kestrune_violation(rules, rel, target):
    if target.startswith(("Sources/VelmoraCore/", "Sources/Velmora/")):
        return "Kestrune stands alone: it includes nothing of VelmoraCore or the program"
    if not target.startswith(KESTRUNE):
        return None
    source = rel[len(KESTRUNE):].split("/")[0]
    included = target[len(KESTRUNE):].split("/")[0]
    if source == included or included not in rules.kestrune_areas:
        return None
    if source in rules.kestrune_areas:
        return (f"Kestrune's {source}/ may not include {included}/: the areas never include "
                "each other, what they share lives in Shared/")
    if source in ("ML", "Shared"):
        return f"Kestrune's {source}/ sits under the areas and may not include {included}/"
    return None


def system_header_violation(rel, text):
    if rel.startswith(CORE) and not rel.startswith(CORE + "Platform/") and PLATFORM_ONLY_HEADERS.match(text):
        return ("X11, Wayland, PulseAudio, libsecret, GIO, AT-SPI and D-Bus headers are included only in "
                "VelmoraCore/Platform/")
    if rel.startswith((CORE, KESTRUNE)) and WIDGETS_HEADERS.match(text):
        return "the libraries never include Qt Widgets"
    if rel.startswith(("Sources/", "Tests/", "bench/")) and TORCH_HEADERS.match(text) and \
            not rel.startswith((KESTRUNE + "ML/", "Tests/KestruneTests/TestModels/", "bench/")):
        return "only Kestrune/ML (and the test model writer) include LibTorch headers"
    return None


def violations(repo):
    with open(os.path.join(repo, "ARCHITECTURE.md"), encoding="utf-8") as fh:
        rules = Rules(fh.read())
    found = []
    for top in (CORE, KESTRUNE):
        for dirpath, _, files in os.walk(os.path.join(repo, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), repo).replace(os.sep, "/")
                with open(os.path.join(repo, rel), encoding="utf-8", errors="replace") as fh:
                    content = fh.read()
                for match in INCLUDE.finditer(content):
                    kind, text = match.groups()
                    line = content.count("\n", 0, match.start()) + 1
                    rule = system_header_violation(rel, text) if kind == "<" else None
                    if kind == '"':
                        target = resolve(repo, rel, text)
                        if target:
                            check = core_violation if rel.startswith(CORE) else kestrune_violation
                            rule = check(rules, rel, target)
                    if rule:
                        found.append(f"{rel}:{line}: #include {kind}{text}{'>' if kind == '<' else kind}: {rule}")
    return found


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    found = violations(os.path.abspath(repo))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} includes break the module walls or the layer order (ARCHITECTURE.md)")
        return 1
    print("The includes keep the module walls and the layer order of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
