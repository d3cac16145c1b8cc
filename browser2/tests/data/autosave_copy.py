# Copies a drawing with its render settings asking for automatic saving: the settings block
# "OV3_INFO" (keyed values of application "Orvista3") gets the save format, the image name and the
# image size, ray-tracing flags that show the image on the raytrace layout rather than in the
# viewport and, when given, the render method (1: a radiosity solution first) and the lens of the
# stored view in millimetres, replacing what it held under those keys.
# A number is the key (1070) followed by its value; a text is a group: "{" (1002), the key, its
# UTF-16LE bytes in binary chunks (1004) of at most 126 text bytes (a full chunk carries a 127th
# filler byte), "}".
#   python3 autosave_copy.py IN.dxf OUT.dxf FORMAT NAME WIDTH HEIGHT [METHOD [LENS]]
import sys

import ezdxf

source, target, fmt, name, width, height = sys.argv[1:7]
doc = ezdxf.readfile(source)
if "Orvista3" not in doc.appids:
    doc.appids.new("Orvista3")
if "OV3_INFO" not in doc.blocks:
    doc.blocks.new("OV3_INFO")
    doc.modelspace().add_blockref("OV3_INFO", (0, 0, 0), dxfattribs={"layer": "0"})
record = doc.block_records.get("OV3_INFO")
tags = list(record.get_xdata("Orvista3")) if record.has_xdata("Orvista3") else []
numbers = {1300: 0x0800, 1301: int(width), 1302: int(height), 1510: int(fmt)}
if len(sys.argv) > 7:
    numbers[1010] = int(sys.argv[7])
reals = {1103: float(sys.argv[8])} if len(sys.argv) > 8 else {}
texts = {1511: name}


def chunks(text):
    data = text.encode("utf-16-le")
    out = []
    while len(data) > 126:
        out.append((1004, data[:126] + b"\0"))
        data = data[126:]
    out.append((1004, data))
    return out


kept = []
i = 0
while i < len(tags):
    code, value = tags[i]
    if code == 1070 and (value in numbers or value in reals) and i + 1 < len(tags):
        i += 2
        continue
    if code == 1002 and value == "{" and i + 1 < len(tags) and tags[i + 1][0] == 1070 and tags[i + 1][1] in texts:
        i += 2
        while i < len(tags) and tags[i][0] != 1002:
            i += 1
        i += 1  # its "}"
        continue
    kept.append((code, value))
    i += 1
for key, value in numbers.items():
    kept += [(1070, key), (1071, value)]
for key, value in reals.items():
    kept += [(1070, key), (1040, value)]
for key, text in texts.items():
    kept += [(1002, "{"), (1070, key)] + chunks(text) + [(1002, "}")]
record.set_xdata("Orvista3", kept)
doc.saveas(target)
