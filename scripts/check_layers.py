#!/usr/bin/env python3
"""Fails on an #include that goes up a layer, or into another library's internal/ folder.

Each folder of src/ is one library; it may include itself and the folders listed for it below
(the layers under it). Run from anywhere: scripts/check_layers.py [SRC_DIR]
"""
import pathlib
import re
import sys

ENGINE_LOW = ["engine/base"]
ENGINE = ["engine/base", "engine/scene", "engine/tween", "engine/geom", "engine/physics",
          "engine/ui", "engine/audio", "engine/render", "engine/runtime"]
GAME_STATE = ENGINE + ["game/data", "game/head", "game/state"]

ALLOWED = {
    "engine/base": [],
    "engine/scene": ["engine/base"],
    "engine/tween": ["engine/base", "engine/scene"],
    "engine/geom": ["engine/base", "engine/scene"],
    "engine/physics": ["engine/base", "engine/scene", "engine/geom"],
    "engine/ui": ["engine/base", "engine/scene", "engine/tween", "engine/geom"],
    "engine/audio": ["engine/base", "engine/scene"],
    "engine/render": ["engine/base", "engine/scene", "engine/geom", "engine/ui"],
    "engine/runtime": ENGINE,
    "backends/headless": ENGINE,
    "backends/gl": ENGINE,
    "backends/openal": ENGINE,
    "backends/web": ENGINE + ["backends/gl", "backends/openal"],
    "backends/sdl": ENGINE + ["backends/gl", "backends/openal"],
    "game/data": ENGINE,
    "game/head": ENGINE + ["game/data"],
    "game/state": GAME_STATE,
    "game/steps": GAME_STATE,
    "game/ui": GAME_STATE,
    "game/finish": GAME_STATE + ["game/steps", "game/ui"],
    "game/services": GAME_STATE,
    "game/assembly": GAME_STATE + ["game/steps", "game/ui", "game/finish", "game/services"],
    "game/debug": GAME_STATE + ["game/steps", "game/ui", "game/finish", "game/services",
                                "game/assembly"],
}
# The program sits on top of everything.
TOP = {"app"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def library_of(rel):
    parts = rel.split("/")
    if parts[0] in TOP:
        return parts[0]
    return "/".join(parts[:2]) if len(parts) > 2 else None


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        lib = library_of(rel)
        if lib is None:
            problems.append(f"{rel}: not inside a library folder")
            continue
        if lib not in ALLOWED and lib not in TOP:
            problems.append(f"{rel}: {lib} is not a known library; add it to {__file__}")
            continue
        for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            target_lib = library_of(target)
            if target_lib is None or not (src / target).exists():
                problems.append(f"{rel}:{n}: \"{target}\" is not a header under src/")
                continue
            if target_lib != lib and "/internal/" in target:
                problems.append(f"{rel}:{n}: \"{target}\" is private to {target_lib}")
            if lib in TOP or target_lib == lib or target_lib in ALLOWED[lib]:
                continue
            problems.append(f"{rel}:{n}: {lib} may not include \"{target}\" ({target_lib} is "
                            f"not below it)")
    return problems


def self_test():
    """The check must catch a planted upward include and a reach into internal/."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp)
        for rel, text in {
            "engine/base/low.h": '#include "game/state/high.h"\n',
            "engine/scene/peek.cpp": '#include "engine/tween/internal/secret.h"\n',
            "engine/tween/internal/secret.h": "",
            "game/state/high.h": '#include "engine/base/ok.h"\n',
            "engine/base/ok.h": "",
        }.items():
            (src / rel).parent.mkdir(parents=True, exist_ok=True)
            (src / rel).write_text(text)
        found = check(src)
        expected = ["engine/base/low.h:1: engine/base may not include",
                    "engine/scene/peek.cpp:1: \"engine/tween/internal/secret.h\" is private"]
        missing = [e for e in expected if not any(p.startswith(e) for p in found)]
        if missing or len(found) != 3:  # the peek is also an upward include
            print("layers: self-test failed; found:", *found, sep="\n  ")
            return 1
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = check(src)
    for p in problems:
        print("layers:", p)
    if problems:
        print(f"layers: {len(problems)} include(s) break the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
