# Writes box-on-floor.dxf: a floor and a box of 3D faces in metres, the drawing's units and a
# stored camera in the render settings block "OV3_INFO" (keyed values of application "Orvista3").
#   python3 box_on_floor.py box-on-floor.dxf
import sys

import ezdxf

doc = ezdxf.new("R2010")
msp = doc.modelspace()
doc.appids.new("Orvista3")


def box(x0, y0, z0, x1, y1, z1, layer):
    c = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    for f in [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]:
        msp.add_3dface([c[i] for i in f], dxfattribs={"layer": layer})


doc.layers.add("Floor", color=8)
doc.layers.add("Box", color=2)
# The floor: one face, 10 m square.
msp.add_3dface([(-5, -5, 0), (5, -5, 0), (5, 5, 0), (-5, 5, 0)], dxfattribs={"layer": "Floor"})
box(-1, -1, 0, 1, 1, 1.5, "Box")
msp.reset_extents((-5, -5, 0), (5, 5, 1.5))

# The render settings: metres (unit type 0, factor 1, scale 1) and the last view (flags bit 0: a
# view is present), its points in drawing units.
info = doc.blocks.new("OV3_INFO")
record = doc.block_records.get("OV3_INFO")
record.set_xdata("Orvista3", [
    (1070, 1001), (1071, 0),
    (1070, 1002), (1040, 1.0),
    (1070, 1003), (1040, 1.0),
    (1070, 1100), (1071, 1),
    (1070, 1101), (1010, (6.0, -8.0, 4.5)),
    (1070, 1102), (1010, (0.0, 0.0, 0.6)),
    (1070, 1103), (1040, 35.0),
    (1070, 1105), (1071, 2),
])
msp.add_blockref("OV3_INFO", (0, 0, 0), dxfattribs={"layer": "0"})
# The CAD view it opens with: the plan of the floor, ten metres high.
doc.set_modelspace_vport(height=10, center=(0, 0))
doc.saveas(sys.argv[1])
