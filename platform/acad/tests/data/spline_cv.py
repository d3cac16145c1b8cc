# For every spline of a DXF file's model space, one line: its fit point count, its control point
# count and whether its control points and knots are those of a cubic rebuilt from its fit points
# and end tangents ("same") or the largest differences.
import sys

import ezdxf
from ezdxf.math import Vec3, fit_points_to_cad_cv

doc = ezdxf.readfile(sys.argv[1])
for s in doc.modelspace().query("SPLINE"):
    fit = list(s.fit_points)
    tangents = None
    if s.dxf.hasattr("start_tangent") and s.dxf.hasattr("end_tangent"):
        tangents = [s.dxf.start_tangent, s.dxf.end_tangent]
    ref = fit_points_to_cad_cv(fit, tangents=tangents)
    cv = Vec3.list(s.control_points)
    knots = list(s.knots)
    if len(cv) != len(ref.control_points) or len(knots) != len(ref.knots()):
        print(len(fit), len(cv), "counts differ", len(ref.control_points), len(ref.knots()))
        continue
    dc = max(a.distance(b) for a, b in zip(cv, ref.control_points))
    dk = max(abs(a - b) for a, b in zip(knots, ref.knots()))
    print(len(fit), len(cv), "same" if dc < 1e-9 and dk < 1e-12 else "differs %g %g" % (dc, dk))
