# Copies a drawing with its render settings asking for automatic saving: the settings block
# "OV3_INFO" (keyed values of application "Orvista3") gets the save format, the image name and the
# image size, and ray-tracing flags that show the image on the raytrace layout rather than in the
# viewport, replacing what it held under those keys.
#   python3 autosave_copy.py IN.dxf OUT.dxf FORMAT NAME WIDTH HEIGHT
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
replaced = {1300: (1071, 0x0800), 1301: (1071, int(width)), 1302: (1071, int(height)), 1510: (1071, int(fmt)), 1511: (1000, name)}
kept = []
i = 0
while i < len(tags):
    code, value = tags[i]
    if code == 1070 and value in replaced and i + 1 < len(tags):
        i += 2
        continue
    kept.append((code, value))
    i += 1
for key, item in replaced.items():
    kept += [(1070, key), item]
record.set_xdata("Orvista3", kept)
doc.saveas(target)
