# Writes a drawing of the previous product generation: its render data as keyed values (1070 key,
# then the value; groups "{", 1070 key, items, "}") of application "RT_QZT". Arguments: the output
# path and the value of key 150 of the settings holder ("none" leaves the key out).
#
# Contents: the settings holder "RT_DEFS$$" (units, layer materials, environment); light symbols
# LT_POINT, LT_SPOT, LT_TSPOT, LT_LINE (X scale 10), LT_RECT (10 x 2), LT_DIR; two lines with the
# same material library, one with a mapping, a decal and two waves, one whose material is kept,
# one of the default library;
# a plant insert; and block OUTER holding a plant and an insert of INNER, whose line has a material.
import sys
import ezdxf

out, units = sys.argv[1], sys.argv[2]
doc = ezdxf.new("R2010")
doc.appids.new("RT_QZT")
for layer in ("WALLS", "GLASS", "FLOOR"):
    doc.layers.add(layer)
msp = doc.modelspace()


def keyed(*entries):
    """Tags of keyed values: (key, code, value) for a value, (key, [(code, value), ...]) for a group."""
    tags = []
    for e in entries:
        if len(e) == 3:
            tags += [(1070, e[0]), (e[1], e[2])]
        else:
            tags += [(1002, "{"), (1070, e[0])] + e[1] + [(1002, "}")]
    return tags


def block(name):
    b = doc.blocks.new(name)
    b.add_line((0, 0, 0), (1, 0, 0))
    return b


for name in ("RT_DEFS$$", "LT_POINT", "LT_SPOT", "LT_TSPOT", "LT_LINE", "LT_RECT", "LT_DIR", "TREE"):
    block(name)

holder = []
if units != "none":
    holder.append((150, 1040, float(units)))
holder += [
    (10000, [(1000, "WALLS"), (1000, "BRICK"), (1000, r"C:\old\libs\stones.mli"),
             (1000, "GLASS"), (1000, "CLEAR"), (1000, r"C:\old\libs\glass.mli"),
             (1000, "NOSUCH"), (1000, "GONE"), (1000, r"C:\old\libs\gone.mli"),
             (1000, "FLOOR"), (1000, ""), (1000, r"C:\old\libs\floor.mli")]),
    (501, 1070, 0x1 | 0x2 | 0x4 | 0x20),
    (520, 1010, (0.5, 0.25, 1.0)),
    (521, 1010, (0.1, 0.2, 0.3)),
    (525, 1040, -0.5),
    (526, 1040, 0.7),
    (550, 1000, r"C:\old\sky.tga"),
    (551, 1040, 40.0),
    (553, 1010, (5.5, 2.0, 0.0)),
    (554, 1010, (0.5, 3.0, 0.0)),
    (558, 1070, 4),
    (580, 1000, "GRASS"),
    (581, 1000, r"C:\old\libs\ground.mli"),
    (585, 1040, -1.25),
]
msp.add_blockref("RT_DEFS$$", (0, 0, 0)).set_xdata("RT_QZT", keyed(*holder))

msp.add_blockref("LT_POINT", (1, 2, 3)).set_xdata("RT_QZT", keyed(
    (99, 1070, 0), (100, 1010, (1.0, 0.5, 0.25)), (101, 1010, (4, 5, 6)), (110, 1040, 60.0),
    (200, 1000, "Desk lamp")))
msp.add_blockref("LT_SPOT", (0, 0, 5), dxfattribs={"extrusion": (0, 1, 0)}).set_xdata("RT_QZT", keyed(
    (130, 1040, 2.0)))
msp.add_blockref("LT_TSPOT", (0, 0, 0)).set_xdata("RT_QZT", keyed(
    (102, 1010, (0, 0, -1)), (131, 1040, 0.9), (132, 1040, 0.5)))
msp.add_blockref("LT_LINE", (0, 0, 0), dxfattribs={"xscale": 10, "yscale": 3}).set_xdata("RT_QZT", keyed(
    (99, 1070, 1)))
msp.add_blockref("LT_RECT", (0, 0, 0), dxfattribs={"xscale": 10, "yscale": 2}).set_xdata("RT_QZT", keyed(
    (110, 1040, 40.0)))
msp.add_blockref("LT_DIR", (0, 0, 0)).set_xdata("RT_QZT", keyed((110, 1040, 40.0)))

decal = [(1000, "sign.tga"), (1070, 80), (1070, 50), (1070, 20),
         (1010, (1, 0, 0)), (1010, (0, 0, 1)), (1010, (0, -1, 0)),
         (1010, (2, 0, 0)), (1010, (3, 4, 0)),
         (1040, 0.1), (1040, 0.2), (1040, 0.3), (1040, 0.4), (1040, 5.0), (1040, 6.0),
         (1070, 0), (1070, 2), (1070, 1), (1070, 0x4), (1010, (0.5, 0.5, 0.5)), (1070, 51)]
waves = [(1011, (1, 2, 3)), (1040, 0.1), (1040, 10.0), (1040, 0.25), (1040, 1.5),
         (1011, (4, 5, 6)), (1040, 0.5), (1040, 2.0), (1040, 2.0), (1040, 0.0)]
msp.add_line((0, 0, 0), (1, 0, 0), dxfattribs={"layer": "WALLS"}).set_xdata("RT_QZT", keyed(
    (110, 1000, "OAK"), (120, 1000, r"C:\old\libs\woods.mli"),
    (200, 1010, (1, 1, 0)), (201, 1010, (0, 1, 0)), (203, 1010, (0, 0, 1)),
    (12000, decal), (20000, waves)))
msp.add_line((0, 0, 0), (2, 0, 0)).set_xdata("RT_QZT", keyed(
    (110, 1000, "BEECH"), (120, 1000, r"D:\other\WOODS.MLI")))
msp.add_line((0, 0, 0), (3, 0, 0)).set_xdata("RT_QZT", keyed(
    (110, 1000, "KEPT"), (140, 1070, 0x400)))
msp.add_line((0, 0, 0), (4, 0, 0)).set_xdata("RT_QZT", keyed((110, 1000, "PINE")))

msp.add_blockref("TREE", (7, 8, 0)).set_xdata("RT_QZT", keyed(
    (900, 1000, "Red Maple  X"), (903, 1000, r"C:\old\plants\trees.pli"), (910, 1040, 120.0),
    (940, 1010, (2, 3, 0)), (941, 1010, (0, 1, 0)), (942, 1010, (-1, 0, 0)), (944, 1070, 0)))

inner = doc.blocks.new("INNER")
inner.add_line((0, 0, 0), (0, 1, 0)).set_xdata("RT_QZT", keyed((110, 1000, "STEEL")))
outer = doc.blocks.new("OUTER")
outer.add_blockref("INNER", (1, 0, 0))
outer.add_blockref("TREE", (0, 5, 0)).set_xdata("RT_QZT", keyed((900, 1000, "Birch X"), (944, 1070, 1)))
msp.add_blockref("OUTER", (20, 0, 0))

doc.saveas(out)
