#!/usr/bin/env python3
# Pointer-only paint replays of level 1 at any screen size, as a newcomer paints: 20 separate
# downward swipes, and a continuous 10 s zigzag, each laid over the head's screenRect read from
# the state dump at the colour pick. Prints the painted share each leaves.
#   scripts/paint_replay.py build/dev/kelvara 1080x2340
import json, subprocess, sys, tempfile, math
B = sys.argv[1]; W, H = map(int, sys.argv[2].split('x'))
dy = (H - 1920 * W / 1080) / 2   # the scene stays centred; width kept
def px(x, y): return [round(x * W / 1080, 1), round(y * W / 1080 + dy, 1)]
prefix = [
 {"t":3.0,"click":"taskPanelOkButton"},
 {"t":7.0,"drag":[px(540,1400),px(540,440)],"duration":0.5},
 {"t":11.0,"click":"stepDoneButton"},
 {"t":12.0,"drag_world":[[0,-0.3182246,-3.8364491],[0,-0.604,-3.81]],"duration":0.5},
 {"t":13.0,"drag_world":[[-0.3182246,0,-3.8364491],[-0.226,0,-3.81]],"duration":0.5},
 {"t":14.0,"drag_world":[[0.3182246,0,-3.8364491],[0.226,0,-3.81]],"duration":0.5},
 {"t":15.0,"drag_world":[[0,0.3182246,-3.8364491],[0,0.604,-3.81]],"duration":0.5},
 {"t":17.5,"click":"stepDoneButton"},
 {"t":19.0,"click":"PaintColorButton9"}]
def run(lines, end):
    d = tempfile.mkdtemp(); sc = d + '/s.jsonl'; st = d + '/state.json'
    open(sc, 'w').write(''.join(json.dumps(l) + '\n' for l in prefix + lines))
    r = subprocess.run([B, '--headless', '--seed', '1', '--size', f'{W}x{H}', '--seconds', str(end),
                        '--data-dir', d, '--script', sc, '--state', st], capture_output=True, text=True)
    if r.returncode: print(r.stdout, r.stderr)
    return json.load(open(st))
s = run([], 19.9)
view = [v for v in s['face']['views'] if v.get('active')][0]
x, y, w, h = view['screenRect']; cx, cy = x + w / 2, y + h / 2
sp = s['level']['steps'][2].get('spray')
print(f'{W}x{H}: head screenRect {[round(v) for v in view["screenRect"]]}, can at {sp and [round(v) for v in sp["screen"]]}')
T0 = 20.0; hw, hh = 0.45 * w, 0.45 * h
sw = [{"t": round(T0 + 0.7 * i, 3), "drag": [[cx - hw + 2 * hw * i / 19, cy + hh], [cx - hw + 2 * hw * i / 19, cy - hh]], "duration": 0.35} for i in range(20)]
s = run(sw, T0 + 14.5); print(f'  20 downward swipes: paintRatio {s["face"]["paintRatio"]:.3f}')
zig = [{"t": T0, "down": [cx, cy]}]
for f in range(1, 601):
    u = f / 600
    zig.append({"t": round(T0 + f / 60, 4), "move": [round(cx + hw * math.sin(2 * math.pi * u * 10), 1), round(cy - hh * math.sin(2 * math.pi * u * 2), 1)]})
zig.append({"t": round(T0 + 10.02, 4), "up": zig[-1]["move"]})
s = run(zig, T0 + 10.5); print(f'  10 s zigzag: paintRatio {s["face"]["paintRatio"]:.3f}')
