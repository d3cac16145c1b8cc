# A box of six 3D faces spanning x 2000..5000, y -10..10, z 0..10, with the drawing extents stored.
import sys

import ezdxf

doc = ezdxf.new("R2010")
msp = doc.modelspace()
x0, x1, y0, y1, z0, z1 = 2000, 5000, -10, 10, 0, 10
c = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
     (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
for f in [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]:
    msp.add_3dface([c[i] for i in f])
# The modelspace's extents are what the header's $EXTMIN and $EXTMAX are written from.
msp.reset_extents((x0, y0, z0), (x1, y1, z1))
doc.saveas(sys.argv[1])
