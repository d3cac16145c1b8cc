# A room as another program draws it, without any of Orvista's settings: a floor and two walls of
# 3D faces, a red box on the floor, and (in the first drawing) the CAD view the drawing was saved
# with, its "*Active" viewport looking along (1, -2, 1) at the room. The second drawing holds the
# same faces and layers alone: no header and no viewport, so neither extents nor a view.
#   python3 room_view.py WITH_VIEW.dxf PLAIN.dxf
import sys

import ezdxf

WIDTH, DEPTH, HEIGHT = 6.0, 4.0, 3.0
BOX = ((2.5, 1.5, 0.0), (3.5, 2.5, 1.0))  # the red box's corners
DIRECTION = (1.0, -2.0, 1.0)
TARGET = (3.0, 2.0, 1.5)
VIEW_HEIGHT = 9.0
LAYERS = {"Floor": 8, "Walls": 9, "Box": 1}  # the layers and their colours (1 red)


def faces():
    """The faces as (corners, layer): floor, back wall (y = DEPTH), left wall (x = 0), the box."""
    w, d, h = WIDTH, DEPTH, HEIGHT
    out = [
        ([(0, 0, 0), (w, 0, 0), (w, d, 0), (0, d, 0)], "Floor"),
        ([(0, d, 0), (w, d, 0), (w, d, h), (0, d, h)], "Walls"),
        ([(0, 0, 0), (0, d, 0), (0, d, h), (0, 0, h)], "Walls"),
    ]
    (x0, y0, z0), (x1, y1, z1) = BOX
    out += [
        ([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], "Box"),
        ([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], "Box"),
        ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], "Box"),
        ([(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], "Box"),
        ([(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)], "Box"),
    ]
    return out


def with_view(path):
    doc = ezdxf.new("R2010")
    for layer, colour in LAYERS.items():
        doc.layers.add(layer, color=colour)
    msp = doc.modelspace()
    for corners, layer in faces():
        msp.add_3dface(corners, dxfattribs={"layer": layer})
    vport = doc.viewports.get("*Active")[0]
    vport.dxf.direction = DIRECTION
    vport.dxf.target = TARGET
    vport.dxf.center = (0, 0)
    vport.dxf.height = VIEW_HEIGHT
    doc.saveas(path)


def plain(path):
    def pair(code, value):
        return "%3d\n%s\n" % (code, value)

    text = pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE") + pair(2, "LAYER") + pair(70, len(LAYERS))
    for layer, colour in LAYERS.items():
        text += pair(0, "LAYER") + pair(2, layer) + pair(70, 0) + pair(62, colour) + pair(6, "CONTINUOUS")
    text += pair(0, "ENDTAB") + pair(0, "ENDSEC") + pair(0, "SECTION") + pair(2, "ENTITIES")
    for corners, layer in faces():
        text += pair(0, "3DFACE") + pair(8, layer)
        for i, (x, y, z) in enumerate(corners):
            text += pair(10 + i, x) + pair(20 + i, y) + pair(30 + i, z)
    text += pair(0, "ENDSEC") + pair(0, "EOF")
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    with_view(sys.argv[1])
    plain(sys.argv[2])
