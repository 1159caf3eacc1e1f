#!/usr/bin/env python3
"""Writes assets/levels.json from the level table below.

A level designer edits LEVELS (and, where a level needs its own words, HINTS), runs this script
and then scripts/make_face_targets.py for the sculpting targets. Choices are named, not numbered:
the script looks the names up in assets/catalogue.json, so a template moved in the catalogue
keeps its levels.

The game gets harder in tiers:
  0  teaching: every hint spelled out (the first level also shows the hands)
  1  easy: colours and features with no look-alike in the catalogue
  2  medium: some targets have a look-alike that may turn up beside them
  3  hard: look-alike colours and features are the rule
  4  expert: the closest colour twins, look-alike eyes and mouths together
The sculpting targets grow with the level on their own (more points, further off): see
make_face_targets.py.

Run from the repository root: python3 scripts/make_levels.py
(--check: write nothing, fail when assets/levels.json is not what the table makes)
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_face_targets  # noqa: E402  (the head shape of each level)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, "assets", "catalogue.json")
OUT = os.path.join(ROOT, "assets", "levels.json")

MAX_HINT = 56  # characters: two lines of the hint label at most
CLEAR_GAP = 20  # colour distance (Lab) past which no colour in the row can be taken for another

# What the player calls each feature template, by catalogue name.
EYES = {"Eyes0": "round blue", "Eyes1": "big green", "Eyes2": "sleepy brown",
        "Eyes3": "happy purple", "Eyes4": "round teal", "Eyes5": "big olive",
        "Eyes6": "narrow black"}
NOSES = {"Nose0": "button", "Nose1": "round", "Nose2": "long", "Nose3": "wide", "Nose4": "pointy"}
MOUTHS = {"Mouth0": "red smile", "Mouth1": "open smile", "Mouth2": "grin",
          "Mouth3": "little round mouth", "Mouth4": "pink smile", "Mouth5": "flat mouth"}
EARS = {"Ears0": "round", "Ears1": "pointed", "Ears2": "big", "Ears3": "small"}
# Look-alikes: templates that differ only in colour.
TWINS = {"Eyes0": "Eyes4", "Eyes4": "Eyes0", "Eyes1": "Eyes5", "Eyes5": "Eyes1",
         "Mouth0": "Mouth4", "Mouth4": "Mouth0"}
CELEBS = {"CelebCharacter0": "rock star", "CelebCharacter1": "scientist",
          "CelebCharacter2": "chef"}
# The outline that fits each head shape: taller and narrower (0) to wider and shorter (5).
CONTOURS = {"long face": 0, "tall dome": 0, "egg head": 1, "pointed chin": 1, "moon": 1,
            "heart": 2, "pear": 3, "square": 4, "round cheeks": 4, "wide jaw": 5}

# id, tier, emotion, celebrity, colour, eyes, brows, nose, mouth, ears (None: no such task)
LEVELS = [
    (1, 0, "happy", None, "Coral", "Eyes3", -1, "Nose0", "Mouth1", "Ears0"),
    (2, 0, "evil", None, "Lemon", "Eyes2", 0, "Nose1", "Mouth3", None),
    (3, 1, "cute", None, "Lilac", "Eyes6", 1, None, "Mouth2", None),
    (4, 1, "hello", None, "Rose", "Eyes2", 2, "Nose4", "Mouth5", "Ears1"),
    (5, 1, "what", None, "Lemon", "Eyes3", 0, "Nose2", "Mouth3", None),
    (6, 1, "happy", None, "Coral", "Eyes6", -1, "Nose1", "Mouth2", "Ears2"),
    (7, 1, "cute", None, "Lilac", "Eyes3", 1, "Nose0", "Mouth1", "Ears3"),
    (8, 1, "hello", None, "Rose", "Eyes2", 2, "Nose3", "Mouth5", None),
    (9, 2, "evil", None, "Sky", "Eyes5", -1, "Nose4", "Mouth2", "Ears1"),
    (10, 2, "what", "CelebCharacter0", "Periwinkle", "Eyes1", 1, None, "Mouth2", None),
    (11, 2, "happy", None, "Rose", "Eyes4", 0, "Nose2", "Mouth1", None),
    (12, 2, "cute", None, "Sky", "Eyes0", 2, "Nose1", "Mouth3", "Ears3"),
    (13, 2, "evil", None, "Lemon", "Eyes6", 1, None, "Mouth5", "Ears1"),
    (14, 2, "hello", None, "Periwinkle", "Eyes2", -1, "Nose3", "Mouth4", None),
    (15, 2, "what", None, "Lilac", "Eyes5", 0, "Nose0", "Mouth1", "Ears2"),
    (16, 2, "happy", None, "Sky", "Eyes3", 2, "Nose4", "Mouth0", None),
    (17, 3, "cute", None, "Mint", "Eyes0", 1, "Nose1", "Mouth4", None),
    (18, 3, "evil", "CelebCharacter1", "Periwinkle", "Eyes4", -1, "Nose2", "Mouth5", "Ears1"),
    (19, 3, "hello", None, "Sage", "Eyes1", 2, None, "Mouth0", "Ears0"),
    (20, 3, "what", None, "Sky", "Eyes5", 0, "Nose3", "Mouth2", "Ears3"),
    (21, 3, "happy", None, "Mint", "Eyes4", 1, "Nose0", "Mouth4", None),
    (22, 3, "cute", None, "Sage", "Eyes0", -1, "Nose4", "Mouth0", "Ears2"),
    (23, 3, "evil", None, "Periwinkle", "Eyes1", 0, None, "Mouth1", "Ears1"),
    (24, 3, "hello", "CelebCharacter2", "Mint", "Eyes5", 2, "Nose1", "Mouth4", None),
    (25, 4, "what", None, "Apricot", "Eyes4", 2, "Nose2", "Mouth0", "Ears0"),
    (26, 4, "evil", None, "Peach", "Eyes0", 0, "Nose3", "Mouth4", "Ears2"),
    (27, 4, "cute", None, "Sage", "Eyes5", 1, "Nose0", "Mouth0", None),
    (28, 4, "happy", None, "Apricot", "Eyes1", -1, None, "Mouth4", "Ears3"),
    (29, 4, "hello", None, "Mint", "Eyes4", 0, "Nose4", "Mouth0", "Ears1"),
    (30, 4, "what", "CelebCharacter0", "Peach", "Eyes0", 2, "Nose2", "Mouth4", None),
    (31, 4, "cute", None, "Apricot", "Eyes5", 1, "Nose1", "Mouth0", "Ears2"),
]

# Words a level needs of its own, by level id and task; the rest are written from the table.
HINTS = {
    1: {"box": "Swipe down to squeeze the lump into a ball",
        "sculpt": "Drag each dot onto its circle to shape the head",
        "paint": "Tap the coral button, then drag the can over the head",
        "eyes": "Drag the happy purple eyes onto the face",
        "nose": "Now the little button nose, in the middle",
        "mouth": "Give it a big open smile below the nose",
        "ears": "Last, the round ears: drop them on the head"},
    2: {"box": "Squeeze the lump round again: swipe down",
        "sculpt": "Not sure of the shape? Tap the picture up top",
        "paint": "Lemon yellow this time, like the picture",
        "eyes": "Sleepy brown eyes, just as in the picture",
        "nose": "A round nose goes in the middle",
        "mouth": "And a little round mouth: oh!"},
    10: {"box": "A rock star needs a head! Squash the lump round",
         "mouth": "Rock stars grin: pick the grin"},
    18: {"box": "The scientist lost their head: roll a new one",
         "paint": "Periwinkle, not sky blue: science is precise"},
    24: {"box": "Chef's orders: one round head, please",
         "mouth": "The pink smile, not the red one, chef"},
    30: {"box": "The rock star is back for an encore",
         "sculpt": "The dots start out wide: bring them in"},
    31: {"box": "Last head of the round: make it a good one"},
}

BOX = ["Squash the lump into a ball: swipe down",
       "Round the lump off first",
       "Swipe down until the lump is a ball",
       "Ball first: swipe down",
       "Press the lump into a nice round ball",
       "Warm up: squeeze the lump round"]
# Three ways to say each shape, one per round of ten levels.
SCULPT = {
    "long face": ["Stretch the top and chin dots: a long face",
                  "A long face: pull the crown and chin apart",
                  "Long and thin: the dots go far up and down"],
    "round cheeks": ["Pull the side dots out for round cheeks",
                     "Chubby cheeks: the side dots go wide",
                     "Puff the cheeks out past the outline"],
    "pointed chin": ["Bring the chin dot down to a point",
                     "A pointed chin: drag the bottom dot low",
                     "Sharp chin, wide brow: follow the circles"],
    "wide jaw": ["Push the bottom corners out: a wide jaw",
                 "A big jaw: the low dots go wide",
                 "Wide at the jaw, narrow on top"],
    "egg head": ["Lift the top dots: an egg-shaped head",
                 "An egg head: high on top, tucked in below",
                 "Tall crown, small chin: an egg"],
    "pear": ["Narrow at the top, wide below: a pear",
             "A pear head: tuck the top dots in",
             "Heavy jowls: the low dots go far out"],
    "square": ["Push the corner dots out to square it off",
               "A square head: the corners go out",
               "Boxy this time: every corner out"],
    "heart": ["Wide brow, pointed chin: a heart",
              "A heart: corners up high, chin down low",
              "Heart-shaped: lift the top corners"],
    "moon": ["Stretch it tall and bulge one side",
             "Lopsided: one side sticks out further",
             "Tall, and leaning to one side"],
    "tall dome": ["Raise the top dots high for a tall dome",
                  "A dome head: the crown goes way up",
                  "Tallest yet: the top dots go very high"],
}


def lab(rgb):
    """CIE Lab of an sRGB colour: how far apart two colours look."""
    def lin(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in rgb[:3])
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116
    return (116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z)))


def colour_words(name):
    return "sky blue" if name == "Sky" else name.lower()


def nearest_decoy(target, buttons):
    """The look-alike the colour row may offer beside the target: decoys come from every place
    but the last."""
    pool = [b for b in buttons[:-1] if b["name"] != target["name"]]
    return min(pool, key=lambda b: math.dist(lab(b["color"]), lab(target["color"])))


def colour_gap(target, buttons):
    return math.dist(lab(target["color"]), lab(nearest_decoy(target, buttons)["color"]))


def pick(options, level_id):
    return options[level_id % len(options)]


def sentence(text):
    """Capital letters where a player expects them, and "an" before a vowel."""
    for vowel in "aeiou":
        text = text.replace(" a %s" % vowel, " an %s" % vowel)
        if text.startswith("a %s" % vowel) or text.startswith("A %s" % vowel):
            text = text[0] + "n" + text[1:]
    parts = text.split(". ")
    return ". ".join(p[0].upper() + p[1:] for p in parts)


def written_hints(row, buttons):
    lid, tier, _, celeb, colour, eyes, _, nose, mouth, ears = row
    target = next(b for b in buttons if b["short"] == colour)
    twin = nearest_decoy(target, buttons)
    c, t = colour_words(colour), colour_words(twin["short"])
    shape = make_face_targets.shape_name(lid)
    hints = {"box": pick(BOX, lid),
             "sculpt": SCULPT[shape][((lid - 1) // len(SCULPT)) % 3]}
    # A colour with a look-alike in the row's pool gets a warning about that look-alike.
    if colour_gap(target, buttons) > CLEAR_GAP:
        hints["paint"] = pick(["Tap %s and spray the whole head", "Spray it %s, every bit",
                               "%s it is: cover the whole head"], lid) % c
    else:
        hints["paint"] = pick(["%s, not %s: look before you tap",
                               "Look twice: %s, not %s", "Pick %s; %s is the trap",
                               "%s this time. %s looks close!"], lid) % (c, t)

    def feature(kind, name, words, plain, tricky):
        if name is None:
            return
        if name in TWINS and tier >= 2:
            hints[kind] = pick(tricky, lid) % (words[name], words[TWINS[name]])
        else:
            hints[kind] = pick(plain, lid) % words[name]

    feature("eyes", eyes, EYES, ["Find the %s eyes", "Now the eyes: %s ones",
                                 "%s eyes go on next"],
            ["%s eyes, not the %s ones", "Mind the colour: %s eyes, not %s",
             "The %s eyes. The %s ones are a trap"])
    feature("nose", nose, NOSES, ["A %s nose next", "Now a %s nose",
                                  "Pop a %s nose in the middle"], [])
    feature("mouth", mouth, MOUTHS, ["Give it a %s", "Then a %s underneath", "A %s, please"],
            ["The %s, not the %s", "Careful: a %s, not a %s", "%s. Not the %s!"])
    feature("ears", ears, EARS, ["Finish with %s ears", "Last, the %s ears",
                                 "%s ears on the sides"], [])
    if celeb is not None:
        hints["box"] = "A %s needs a head: squash the lump round" % CELEBS[celeb]
    hints = {k: sentence(v) for k, v in hints.items()}
    hints.update(HINTS.get(lid, {}))
    return hints


def level_json(row, cat, buttons):
    lid, tier, emotion, celeb, colour, eyes, brows, nose, mouth, ears = row
    hints = written_hints(row, buttons)
    place = {kind: cat["prefabs"][field] for kind, field in
             (("eyes", "eyesPrefabs"), ("nose", "nosesPrefabs"), ("mouth", "mouthesPrefabs"),
              ("ears", "earsPrefabs"))}
    contour = "Contour%d" % CONTOURS[make_face_targets.shape_name(lid)]
    steps = [
        {"index": 0, "type": "fromBoxToSphere", "facePrefab": "FaceBox",
         "hintText": hints["box"], "score": 0.1},
        {"index": 1, "type": "sculpting", "facePrefab": "FaceSculpt", "faceContour": contour,
         "hintText": hints["sculpt"]},
        {"index": 2, "type": "painting", "facePrefab": "FacePaint", "hintText": hints["paint"],
         "targetIndex": next(b["index"] for b in buttons if b["short"] == colour)},
    ]
    for kind, name in (("eyes", eyes), ("nose", nose), ("mouth", mouth), ("ears", ears)):
        if name is None:
            continue
        step = {"index": len(steps), "type": "placeItems", "placeAbleType": kind,
                "hintText": hints[kind], "targetIndex": place[kind].index(name)}
        if kind == "eyes":
            step["browsIndex"] = brows
        steps.append(step)
    level = {"id": lid, "levelTaskSprite": "LevelTask%d" % lid, "haveNose": nose is not None,
             "haveEars": ears is not None, "isCelebrity": celeb is not None,
             "emotionType": emotion, "steps": steps}
    if celeb is not None:
        level["celebChar"] = celeb
    return level


def check(levels, rows, cat, buttons):
    """The rules a level list must keep; the script stops on the first one broken."""
    def fail(what):
        sys.exit("make_levels: " + what)
    if len(levels) != 31:
        fail("31 levels are played, the table holds %d" % len(levels))
    if [lv["id"] for lv in levels] != list(range(1, 32)):
        fail("level ids must run 1..31 in order")
    looks = [tuple(r[2:]) for r in rows]
    if len(set(looks)) != len(looks):
        fail("two levels ask for the same head")
    if {r[2] for r in rows} != {"happy", "evil", "cute", "hello", "what"}:
        fail("every emotion must appear")
    if sum(r[3] is not None for r in rows) < 3:
        fail("at least three celebrity levels")
    wanted = {"colour": [b["short"] for b in buttons], "eyes": cat["prefabs"]["eyesPrefabs"],
              "nose": cat["prefabs"]["nosesPrefabs"], "mouth": cat["prefabs"]["mouthesPrefabs"],
              "ears": cat["prefabs"]["earsPrefabs"]}
    for column, names in zip(("colour", "eyes", "nose", "mouth", "ears"), (4, 5, 7, 8, 9)):
        used = {r[names] for r in rows}
        missing = [n for n in wanted[column] if n not in used]
        if missing:
            fail("no level asks for %s %s" % (column, ", ".join(missing)))
    hint_sets = set()
    for lv in levels:
        texts = tuple(s["hintText"] for s in lv["steps"])
        if texts in hint_sets:
            fail("level %d repeats another level's hints" % lv["id"])
        hint_sets.add(texts)
        for text in texts:
            if not text or len(text) > MAX_HINT:
                fail("level %d: hint %r is empty or longer than %d" % (lv["id"], text, MAX_HINT))
    tiers = [r[1] for r in rows]
    if tiers != sorted(tiers):
        fail("tiers must not go down")
    # Colours get closer to their look-alikes tier by tier.
    gaps = []
    for tier in sorted(set(tiers)):
        targets = [next(b for b in buttons if b["short"] == r[4]) for r in rows if r[1] == tier]
        gaps.append(sum(colour_gap(b, buttons) for b in targets) / len(targets))
    if any(later > earlier for earlier, later in zip(gaps, gaps[1:])):
        fail("colours must get closer tier by tier, the mean gaps are " +
             ", ".join("%.1f" % g for g in gaps))


def main():
    with open(CATALOGUE) as f:
        cat = json.load(f)
    by_name = {t["name"]: t for t in cat["templates"]}
    buttons = []
    for place, name in enumerate(cat["prefabs"]["painColorButtonPrefabs"]):
        b = dict(by_name[name])
        b["index"] = place
        b["short"] = name[len("PaintColorButton"):]
        buttons.append(b)
    levels = [level_json(r, cat, buttons) for r in LEVELS]
    check(levels, LEVELS, cat, buttons)
    text = json.dumps({"levels": levels}, indent=1) + "\n"
    if "--check" in sys.argv[1:]:
        with open(OUT) as f:
            if f.read() != text:
                sys.exit("make_levels: assets/levels.json differs from the table in "
                         "scripts/make_levels.py: edit the table and run the script")
        return
    with open(OUT, "w") as f:
        f.write(text)
    for r in LEVELS:
        target = next(b for b in buttons if b["short"] == r[4])
        print("level %2d tier %d %-10s nearest decoy %-10s %5.1f" %
              (r[0], r[1], r[4], nearest_decoy(target, buttons)["short"],
               colour_gap(target, buttons)))


if __name__ == "__main__":
    main()
