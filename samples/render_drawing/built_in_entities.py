# Writes a drawing of the built-in entity kinds a render must show whole, each on its own layer:
# an 6 x 3 array insert (MINSERT) of a chair block made of 3D faces, a closed 2D polyline with a
# thickness (walls), a 2D solid with a thickness (a prism) and a trace, under a stored camera that
# sees them all. Prints the number of triangles ezdxf's own geometry predicts for them.
#   python3 built_in_entities.py OUT.dxf [--omit LAYER]     (the named layer's objects left out)
import sys

import ezdxf
from ezdxf.render import forms

LAYERS = ("CHAIRS", "WALLS", "SOLID", "TRACE")


def box(block, x0, y0, z0, x1, y1, z1):
    cube = forms.cube().scale(x1 - x0, y1 - y0, z1 - z0).translate((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)
    cube.render_3dfaces(block)


def make(omit=None):
    doc = ezdxf.new("R2010")
    doc.appids.new("Orvista3")
    for name in LAYERS:
        doc.layers.add(name)
    chair = doc.blocks.new("CHAIR")
    box(chair, 0, 0, 0.45, 0.5, 0.5, 0.5)  # seat
    box(chair, 0, 0.45, 0.5, 0.5, 0.5, 1.0)  # back
    for x, y in [(0, 0), (0.45, 0), (0, 0.45), (0.45, 0.45)]:
        box(chair, x, y, 0, x + 0.05, y + 0.05, 0.45)  # legs
    msp = doc.modelspace()
    if omit != "CHAIRS":
        chairs = msp.add_blockref("CHAIR", (0, 0, 0), dxfattribs={"layer": "CHAIRS"})
        chairs.grid(size=(3, 6), spacing=(1.2, 1.0))  # 3 rows, 6 columns
    if omit != "WALLS":
        msp.add_polyline2d([(8, 0), (11, 0), (11, 3), (9.5, 4), (8, 3)], close=True,
                           dxfattribs={"layer": "WALLS", "thickness": 2})
    if omit != "SOLID":
        msp.add_solid([(13, 0), (15, 0), (13, 3), (15, 3)], dxfattribs={"layer": "SOLID", "thickness": 1})
    if omit != "TRACE":
        msp.add_trace([(17, 0), (19, 0), (17, 3), (19, 3)], dxfattribs={"layer": "TRACE"})
    # Metres, and a camera in front of the row of objects, to the right and above (render settings
    # kept as keyed values of application "Orvista3" on the block "OV3_INFO").
    doc.blocks.new("OV3_INFO")
    doc.block_records.get("OV3_INFO").set_xdata("Orvista3", [
        (1070, 1001), (1071, 0), (1070, 1002), (1040, 1.0), (1070, 1003), (1040, 1.0),
        (1070, 1100), (1071, 1),
        (1070, 1101), (1010, (16.0, -14.5, 10.0)), (1070, 1102), (1010, (10.5, 1.8, 0.5)),
        (1070, 1103), (1040, 35.0), (1070, 1105), (1071, 2),
    ])
    msp.add_blockref("OV3_INFO", (0, 0, 0), dxfattribs={"layer": "0"})
    return doc


def corners(points):
    """The distinct corners of a face or quadrilateral, in order."""
    out = []
    for p in points:
        if not out or not p.isclose(out[-1]):
            out.append(p)
    if len(out) > 1 and out[-1].isclose(out[0]):
        out.pop()
    return out


def expected_triangles(doc):
    """Triangles by ezdxf's own geometry: every array cell's faces, a wall of two triangles for
    every segment of a thick polyline, both caps and the walls of a thick 2D solid, the caps alone
    of a thin one."""
    total = 0
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "INSERT" and e.dxf.name == "CHAIR":
            cells = list(e.multi_insert())
            assert len(cells) == e.mcount == 18, len(cells)
            for cell in cells:
                for face in cell.virtual_entities():
                    assert face.dxftype() == "3DFACE"
                    total += len(corners(face.wcs_vertices())) - 2
        elif kind == "POLYLINE":
            segments = list(e.virtual_entities())
            assert all(s.dxftype() == "LINE" for s in segments) and e.is_closed
            total += 2 * len(segments) if e.dxf.thickness else 0
        elif kind in ("SOLID", "TRACE"):
            k = len(corners(e.wcs_vertices()))
            total += 2 * (k - 2) + 2 * k if e.dxf.thickness else k - 2
    return total


if __name__ == "__main__":
    omit = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--omit" else None
    drawing = make(omit)
    drawing.saveas(sys.argv[1])
    print(expected_triangles(drawing))
