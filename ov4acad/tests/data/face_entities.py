# Writes a drawing of the built-in kinds that give faces besides plain 3D faces, each placed off
# the world axes: an array insert (2 rows, 3 columns, rotated, scaled, extruded, its block's base
# point moved) of a quadrilateral and a triangular 3D face, a closed 2D polyline with a thickness
# and an elevation, a 2D solid with a negative thickness, a triangular 2D solid and a trace. Prints
# what ezdxf's geometry gives for them: first the triangle count and the total area of their
# faces, then every distinct corner "x y z", one a line.
import sys

import ezdxf
from ezdxf.math import Vec3

doc = ezdxf.new("R2010")
seat = doc.blocks.new("SEAT", base_point=(1, 2, 0))
seat.add_3dface([(0, 0, 0), (4, 0, 0), (4, 3, 1), (0, 3, 1)])
seat.add_3dface([(1, 1, 1), (2, 1, 0), (2, 5, 2), (2, 5, 2)])
msp = doc.modelspace()
tilt = (0.3, -0.2, 0.9)
array = msp.add_blockref("SEAT", (10, -4, 7), dxfattribs={"xscale": 2, "yscale": 0.5, "zscale": 1.5, "rotation": 30,
                                                         "extrusion": (-0.5, 0.4, 0.7)})
array.grid(size=(2, 3), spacing=(6.5, 9.0))
msp.add_polyline2d([(0, 0), (4, 0), (4, 3), (1, 5)], close=True,
                   dxfattribs={"thickness": 1.5, "elevation": (0, 0, 2), "extrusion": tilt})
msp.add_solid([(20, 0, 3), (22, 0, 3), (20, 3, 3), (23, 4, 3)], dxfattribs={"thickness": -0.5, "extrusion": tilt})
msp.add_solid([(30, 0), (31, 0), (30, 2)])
msp.add_trace([(40, 0), (42, 1), (40, 3), (42, 2)])
doc.saveas(sys.argv[1])


def corners(points):
    out = []
    for p in points:
        if not out or not p.isclose(out[-1]):
            out.append(p)
    if len(out) > 1 and out[-1].isclose(out[0]):
        out.pop()
    return out


def fan_area(pts):
    return sum((pts[i] - pts[0]).cross(pts[i + 1] - pts[0]).magnitude / 2 for i in range(1, len(pts) - 1))


triangles, area, points = 0, 0.0, []
for e in msp:
    kind = e.dxftype()
    if kind == "INSERT":
        for cell in e.multi_insert():
            for face in cell.virtual_entities():
                c = corners(face.wcs_vertices())
                triangles, area, points = triangles + len(c) - 2, area + fan_area(c), points + c
    elif kind == "POLYLINE":
        up = Vec3(e.dxf.extrusion).normalize(e.dxf.thickness)
        for line in e.virtual_entities():
            a, b = Vec3(line.dxf.start), Vec3(line.dxf.end)
            triangles, area, points = triangles + 2, area + a.distance(b) * abs(e.dxf.thickness), points + [a, b, a + up, b + up]
    else:
        c = corners(e.wcs_vertices())
        triangles, area, points = triangles + len(c) - 2, area + fan_area(c), points + c
        if e.dxf.thickness:
            up = Vec3(e.dxf.extrusion).normalize(e.dxf.thickness)
            walls = sum(c[i].distance(c[(i + 1) % len(c)]) for i in range(len(c))) * abs(e.dxf.thickness)
            triangles, area, points = triangles + len(c) - 2 + 2 * len(c), area + fan_area(c) + walls, points + [p + up for p in c]
print(triangles, "%.17g" % area)
for p in sorted({(round(p.x, 9), round(p.y, 9), round(p.z, 9)) for p in points}):
    print("%.17g %.17g %.17g" % p)
