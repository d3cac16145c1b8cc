# Prints, for each normal and point given on the command line as "nx,ny,nz:px,py,pz", the world
# point ezdxf's object coordinate system maps the point to.
import sys
from ezdxf.math import OCS, Vec3

for arg in sys.argv[1:]:
    n, p = arg.split(":")
    n = tuple(float(v) for v in n.split(","))
    p = tuple(float(v) for v in p.split(","))
    w = Vec3(OCS(n).to_wcs(p))
    print("%.9f %.9f %.9f" % (w.x, w.y, w.z))
