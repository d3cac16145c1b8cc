# Writes curves.dxf: curves that render by their widths and thicknesses, in metres. A closed red
# square band of width 1 on the floor (0,0)-(4,4), mitred at its corners; a circle of radius 1 with
# a thickness of 2 (a cylinder with its disks); an arc of radius 1.5 with a thickness of 1.5 (a
# curved wall). The render settings give the units and a stored camera that looks at the band's
# outer corner at (-0.3, -0.3, 0), which only the mitre covers: the image's centre shows it.
#   python3 curves.py curves.dxf
import sys

import ezdxf

doc = ezdxf.new("R2010")
msp = doc.modelspace()
doc.appids.new("Orvista3")

doc.layers.add("Band", color=1)
doc.layers.add("Columns", color=5)
msp.add_lwpolyline([(0, 0), (4, 0), (4, 4), (0, 4)], close=True,
                   dxfattribs={"layer": "Band", "color": 1, "const_width": 1})
msp.add_circle((7, 2, 0), 1, dxfattribs={"layer": "Columns", "thickness": 2})
msp.add_arc((2, 8, 0), 1.5, 180, 360, dxfattribs={"layer": "Columns", "thickness": 1.5})
msp.reset_extents((-0.5, -0.5, 0), (8, 9.5, 2))

# The render settings: metres (unit type 0, factor 1, scale 1) and the last view (flags bit 0: a
# view is present), its points in drawing units.
info = doc.blocks.new("OV3_INFO")
record = doc.block_records.get("OV3_INFO")
record.set_xdata("Orvista3", [
    (1070, 1001), (1071, 0),
    (1070, 1002), (1040, 1.0),
    (1070, 1003), (1040, 1.0),
    (1070, 1100), (1071, 1),
    (1070, 1101), (1010, (-4.3, -6.3, 6.0)),
    (1070, 1102), (1010, (-0.3, -0.3, 0.0)),
    (1070, 1103), (1040, 35.0),
    (1070, 1105), (1071, 2),
])
msp.add_blockref("OV3_INFO", (0, 0, 0), dxfattribs={"layer": "0"})
doc.saveas(sys.argv[1])
