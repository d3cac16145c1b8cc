# Drawings of curves for curve faceting, one kind of case a drawing, in drawing order:
#   curve_entities.py OUT circle FACETRES [RES]  a flat circle of radius 1 (RES: its own circle
#                                                resolution, key 3028)
#   curve_entities.py OUT bulge BULGE            a two-vertex polyline of thickness 1 with the bulge
#   curve_entities.py OUT wall                   a two-vertex polyline of thickness 5, no width
#   curve_entities.py OUT turn ANGLE             two segments of width 1 and thickness 1 turning by
#                                                ANGLE degrees at (4, 0)
#   curve_entities.py OUT square                 the closed square (0,0)-(4,4) of width 1
#   curve_entities.py OUT cylinder               a circle of radius 1 and thickness 25
#   curve_entities.py OUT twins                  a 2D polyline (with a spline control vertex) and a
#                                                lightweight polyline of the same vertices
#   curve_entities.py OUT polyface               a polyface mesh of one quad
import math
import sys

import ezdxf

out, case = sys.argv[1], sys.argv[2]
args = sys.argv[3:]
doc = ezdxf.new("R2010")
msp = doc.modelspace()
doc.appids.new("Orvista3")

if case == "circle":
    c = msp.add_circle((0, 0, 0), 1)
    if len(args) > 1:
        c.set_xdata("Orvista3", [(1070, 3028), (1071, int(args[1]))])
elif case == "bulge":
    msp.add_lwpolyline([(0, 0, 0, 0, float(args[0])), (4, 0, 0, 0, 0)], format="xyseb",
                       dxfattribs={"thickness": 1})
elif case == "wall":
    msp.add_lwpolyline([(0, 0), (4, 0)], dxfattribs={"thickness": 5})
elif case == "turn":
    a = math.radians(float(args[0]))
    msp.add_lwpolyline([(0, 0), (4, 0), (4 + 4 * math.cos(a), 4 * math.sin(a))],
                       dxfattribs={"const_width": 1, "thickness": 1})
elif case == "square":
    msp.add_lwpolyline([(0, 0), (4, 0), (4, 4), (0, 4)], close=True, dxfattribs={"const_width": 1})
elif case == "cylinder":
    msp.add_circle((0, 0, 0), 1, dxfattribs={"thickness": 25})
elif case == "twins":
    points = [(0, 0, 0.5, 1.0, 0.3), (4, 0, 1.0, 1.0, 0), (4, 4, 1.0, 0.2, -0.6), (0, 6, 0.2, 0.2, 0)]
    p = msp.add_polyline2d(points[:2] + [(2, 2, 0, 0, 0)] + points[2:], format="xyseb",
                           dxfattribs={"thickness": 2})
    p.vertices[2].dxf.flags = 16
    msp.add_lwpolyline(points, format="xyseb", dxfattribs={"thickness": 2})
elif case == "polyface":
    f = msp.add_polyface()
    f.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
else:
    sys.exit("unknown case " + case)
doc.saveas(out)
if case == "circle":
    # ezdxf does not write FACETRES; the CAD program keeps it among the header's variables.
    text = open(out, encoding="utf-8").read()
    at = text.index("  9\n$ACADVER\n")
    text = text[:at] + "  9\n$FACETRES\n 40\n%s\n" % float(args[0]) + text[at:]
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
