# A room drawn by another program, rendered the product's way (scripts/render-drawing): with the
# CAD view it was saved with (its "*Active" viewport looking along (1, -2, 1), no Orvista settings)
# the room fills the middle of the picture and its red box shows about where that view puts it; drawn
# without any view or extents, the room is framed from its extents and the box shows too.
#   python3 check_room_view.py RENDER_DRAWING_SCRIPT BUILD_DIR WORK_DIR
import math
import os
import subprocess
import sys

import room_view

script, build, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
env = dict(os.environ, OV_RENDER_DRAWING_NO_BUILD="1", OV_BUILD_DIR=build)
W, H = 160, 120


def render(drawing, image):
    out = subprocess.run([script, drawing, "--size", f"{W}x{H}", "--quality", "1", "--out", image], env=env,
                         capture_output=True, text=True)
    print(out.stdout + out.stderr)
    assert out.returncode == 0, f"render-drawing failed on {drawing} with {out.returncode}"
    ppm = subprocess.run(["convert", image, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    magic, width, height, depth, data = ppm.split(maxsplit=4)
    assert magic == b"P6" and int(width) == W and int(height) == H, (magic, width, height)
    return [tuple(data[i:i + 3]) for i in range(0, W * H * 3, 3)]


def judge(name, pixels, expect_box=None):
    # What the room does not cover is the background: the colour of most of the picture's corners.
    corners = [pixels[0], pixels[W - 1], pixels[(H - 1) * W], pixels[H * W - 1]]
    background = max(corners, key=corners.count)
    near = lambda p, q: sum(abs(a - b) for a, b in zip(p, q)) <= 24
    room = [(i % W, i // W) for i, p in enumerate(pixels) if not near(p, background)]
    red = [(i % W, i // W) for i, (r, g, b) in enumerate(pixels) if r > 60 and r > 2 * g and r > 2 * b]
    assert room, f"{name}: nothing but background"
    xs, ys = [x for x, _ in room], [y for _, y in room]
    across, high = (max(xs) - min(xs) + 1) / W, (max(ys) - min(ys) + 1) / H
    print(f"{name}: the room spans {across:.0%} of the width and {high:.0%} of the height, {len(red)} red pixels")
    # The CAD view shows the room 60% as wide as the picture; the render frames the view's extents
    # for a 30 degree field and traces them through the walkabout camera's wider lens.
    assert across >= 0.4 and high >= 0.4, f"{name}: the room fills too little of the picture"
    assert len(red) >= 12, f"{name}: the red box does not show"
    if expect_box:
        cx, cy = sum(x for x, _ in red) / len(red) / W, sum(y for _, y in red) / len(red) / H
        ex, ey = expect_box
        print(f"{name}: the box's middle at ({cx:.2f}, {cy:.2f}) of the picture, the view puts it at ({ex:.2f}, {ey:.2f})")
        assert abs(cx - ex) <= 0.12 and abs(cy - ey) <= 0.12, f"{name}: the box is not where the drawing's view shows it"


def where_the_view_puts(point):
    # The drawing's view projected as the CAD program shows it (parallel, its height over the
    # picture's height, centred on the target): the fraction of the picture's width and height,
    # from the top left.
    d = room_view.DIRECTION
    n = math.sqrt(sum(c * c for c in d))
    d = [c / n for c in d]
    x = [-d[1], d[0], 0.0]  # level: the world's z across the direction
    m = math.sqrt(x[0] ** 2 + x[1] ** 2)
    x = [c / m for c in x]
    y = [d[1] * x[2] - d[2] * x[1], d[2] * x[0] - d[0] * x[2], d[0] * x[1] - d[1] * x[0]]
    rel = [p - t for p, t in zip(point, room_view.TARGET)]
    u, v = sum(a * b for a, b in zip(rel, x)), sum(a * b for a, b in zip(rel, y))
    h = room_view.VIEW_HEIGHT
    return 0.5 + u / (h * W / H), 0.5 - v / h


with_view, plain = os.path.join(work, "room-view.dxf"), os.path.join(work, "room-plain.dxf")
room_view.with_view(with_view)
room_view.plain(plain)
(x0, y0, z0), (x1, y1, z1) = room_view.BOX
box_middle = ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)
judge("with its view", render(with_view, os.path.join(work, "room-view.png")), where_the_view_puts(box_middle))
judge("without a view", render(plain, os.path.join(work, "room-plain.png")))
