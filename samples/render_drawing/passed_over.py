# Writes a drawing of one 3D face beside objects the render cannot facet: two solids kept as their
# raw modeler data and a mesh of a kind the faceting pipeline does not know.
#   python3 passed_over.py OUT.dxf
import sys

import ezdxf

doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
for _ in range(2):
    msp.add_3dsolid()
mesh = msp.add_mesh()
with mesh.edit_data() as data:
    data.vertices = [(0, 0, 1), (1, 0, 1), (1, 1, 1)]
    data.faces = [(0, 1, 2)]
msp.reset_extents((0, 0, 0), (1, 1, 1))
doc.saveas(sys.argv[1])
