#!/usr/bin/env python3
"""Writes the sculpting targets of every level: assets/resources/FacePointsData<id>.json.

Each level gets its own head: one of a few base shapes (long face, round cheeks, pointed chin,
wide jaw, egg head...) at its own strength and lean. A target is where a point starts (its
lattice point halved, on a fully rounded ball) plus the shape's move for that point; every move
is at most 0.9, well inside the drag limit of 1.5 and the screen; a point the shape barely moves
still has to be picked up once to count.

Run from the repository root: python3 scripts/make_face_targets.py
"""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "assets", "levels.json")
OUT = os.path.join(ROOT, "assets", "resources")

HALF = 0.31  # a rounded ball's lattice spans +-0.62; the points sit at half that
FRONT_Z = -3.81  # the lattice's front layer in world space (head at z -3.2)
UNHALVED_LEVEL = 30  # its points sit on the lattice points themselves
MAX_MOVE = 0.9
# Keeps every target on the screen, clear of its edges and of the buttons along the top.
MAX_X, MIN_Y, MAX_Y = 0.7, -1.0, 0.75

# Points by lattice index: (column, row) from -1 to 1 on the front layer.
POINTS = {0: (-1, -1), 1: (0, -1), 2: (1, -1), 3: (-1, 0), 5: (1, 0),
          6: (-1, 1), 7: (0, 1), 8: (1, 1)}


def out(gx, gy, a):  # away from the centre
    n = math.hypot(gx, gy)
    return (gx / n * a, gy / n * a)


SHAPES = {
    "long face": lambda gx, gy: (-0.12 * gx, 0.42 * gy),
    "round cheeks": lambda gx, gy: (0.4 * gx * (1.2 - abs(gy) * 0.5), -0.1 * (gy == 1)),
    "pointed chin": lambda gx, gy: ((0.18 * gx, 0.5 if gy == 1 else 0.1) if gy >= 0 else
                                    ((-0.2 * gx, -0.15) if gx else (0, -0.6))),
    "wide jaw": lambda gx, gy: ((0.45 * gx, -0.2) if gy == -1 else
                                (0.3 * gx, 0.05) if gy == 0 else (-0.1 * gx, 0.35)),
    "egg head": lambda gx, gy: ((0.3 * gx, 0.4 if gx else 0.55) if gy == 1 else
                                (0.35 * gx, 0.1) if gy == 0 else (-0.15 * gx, -0.36)),
    "pear": lambda gx, gy: ((-0.2 * gx, 0.35) if gy == 1 else
                            (0.2 * gx, -0.1) if gy == 0 else (0.5 * gx, -0.25)),
    "square": lambda gx, gy: out(gx, gy, 0.5 if gx and gy else 0.36),
    "heart": lambda gx, gy: ((0.35 * gx, 0.45) if gy == 1 and gx else (0, -0.36)
                             if gx == 0 else (0.4 * gx, 0) if gy == 0 else (-0.25 * gx, -0.3)),
    "moon": lambda gx, gy: (0.4 * (gx + 1) * 0.5 + 0.15 * (gx == -1) - 0.2, 0.35 * gy),
    "tall dome": lambda gx, gy: ((0.15 * gx, 0.7) if gy == 1 else
                                 (0.36 * gx, 0.2) if gy == 0 else (0.1 * gx, -0.34)),
}


def clamp_move(dx, dy):
    n = math.hypot(dx, dy)
    if n <= MAX_MOVE:
        return (dx, dy)
    k = MAX_MOVE / n
    return (dx * k, dy * k)


# The game gets harder as it goes: the first levels move four points (the middles of the
# sides), the next ones six, then all eight; and the shapes grow stronger level by level.
def points_for(level_id):
    if level_id <= 2:
        return [1, 3, 5, 7]
    if level_id <= 6:
        return [1, 3, 5, 6, 7, 8]
    return sorted(POINTS)


def shape_name(level_id):
    """The base shape of a level's head; the level script names it in the sculpting hint."""
    names = list(SHAPES)
    return names[(level_id - 1) % len(names)]


def targets(level_id, order):
    shape = SHAPES[shape_name(level_id)]
    # Each round of ten levels plays the shapes again, further off and leaning more.
    round_ = (level_id - 1) // len(SHAPES)
    strength = 0.7 + 0.45 * (level_id - 1) / 30 + (0.0, -0.05, 0.05, 0.0)[round_ % 4]
    lean = (0.0, 0.06, -0.09, 0.13)[round_ % 4]  # the head tips a little left or right
    half = HALF
    if level_id == UNHALVED_LEVEL:
        # Its points start out on the lattice, twice as far out: the head is brought in from
        # there, or it would outgrow the spray's reach, and its shape is a gentler one.
        half = 1.5 * HALF
        strength *= 0.4
    records = []
    for index in order:
        gx, gy = POINTS[index]
        dx, dy = shape(gx, gy)
        dx, dy = clamp_move(dx * strength + lean * gy, dy * strength)
        x = max(-MAX_X, min(MAX_X, gx * half + dx))
        y = max(MIN_Y, min(MAX_Y, gy * half + dy))
        records.append({"index": index, "pos": {"x": round(x, 4), "y": round(y, 4),
                                                 "z": FRONT_Z}})
    return records, shape_name(level_id)


def main():
    with open(LEVELS) as f:
        levels = json.load(f)["levels"]
    os.makedirs(OUT, exist_ok=True)
    for level in levels:
        if not any(s["type"] == "sculpting" for s in level["steps"]):
            continue
        records, name = targets(level["id"], points_for(level["id"]))
        path = os.path.join(OUT, "FacePointsData%d.json" % level["id"])
        with open(path, "w") as f:
            f.write(json.dumps(records, separators=(",", ":")))
        print("level %d: %s" % (level["id"], name), flush=True)


if __name__ == "__main__":
    main()
