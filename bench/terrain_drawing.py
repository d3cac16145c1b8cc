# Writes a terrain of triangular 3D faces, as survey programs hand them over: a height field over
# a grid of one-metre cells, each cell two faces, on three layers by height.
#   python3 terrain_drawing.py OUT.dxf FACES [VIEW]   (FACES even; the grid is near square)
# VIEW names a file that receives the view to store with the drawing, as AutoLISP arguments: the eye
# and the target (drawing units) and the 30 mm lens the UI plug-in sees a stored view through, from
# the front right and above at a distance that holds the terrain's bounding sphere in the lens's
# angle across a wide image.
import math
import sys

import ezdxf

out, faces = sys.argv[1], int(sys.argv[2])
cells = faces // 2
# The widest grid side that divides the cell count and keeps the grid near square.
rows = max(d for d in range(1, int(math.isqrt(cells)) + 1) if cells % d == 0)
cols = cells // rows


def height(x, y):
    return 12 * math.sin(x / 47.0) * math.cos(y / 61.0) + 3 * math.sin(x / 9.0 + y / 13.0) + 0.02 * x


doc = ezdxf.new("R2010")
doc.units = ezdxf.units.M
bands = [("TERRAIN_LOW", 3), ("TERRAIN_MID", 30), ("TERRAIN_HIGH", 8)]
for name, colour in bands:
    doc.layers.add(name, color=colour)
msp = doc.modelspace()
z = [[height(c, r) for c in range(cols + 1)] for r in range(rows + 1)]
lo = min(min(row) for row in z)
hi = max(max(row) for row in z)


def layer(zs):
    t = (sum(zs) / len(zs) - lo) / (hi - lo or 1)
    return bands[min(2, int(t * 3))][0]


for r in range(rows):
    for c in range(cols):
        a = (c, r, z[r][c])
        b = (c + 1, r, z[r][c + 1])
        d = (c + 1, r + 1, z[r + 1][c + 1])
        e = (c, r + 1, z[r + 1][c])
        for tri in ((a, b, d), (a, d, e)):
            msp.add_3dface([tri[0], tri[1], tri[2], tri[2]], dxfattribs={"layer": layer([p[2] for p in tri])})
doc.header["$EXTMIN"] = (0, 0, lo)
doc.header["$EXTMAX"] = (cols, rows, hi)
doc.saveas(out)
if len(sys.argv) > 3:
    lens = 30.0
    target = (cols / 2, rows / 2, (lo + hi) / 2)
    radius = math.sqrt(cols * cols + rows * rows + (hi - lo) ** 2) / 2
    distance = radius / math.sin(math.atan(18.0 / lens)) * 1.05
    d = (0.55, -0.75, 0.45)
    n = math.sqrt(sum(c * c for c in d))
    eye = tuple(t + c / n * distance for t, c in zip(target, d))
    with open(sys.argv[3], "w") as f:
        f.write("'(%.6f %.6f %.6f) '(%.6f %.6f %.6f) %.1f\n" % (eye + target + (lens,)))
print(f"{rows * cols * 2} faces on a {cols} x {rows} grid")
