# Prints the extended data an application keeps on the model space's entities, as ezdxf reads it:
# one "code value" line an item, entity after entity.
#   python3 entity_xdata.py DRAWING.dxf APPLICATION
import sys

import ezdxf

for entity in ezdxf.readfile(sys.argv[1]).modelspace():
    if entity.has_xdata(sys.argv[2]):
        for tag in entity.get_xdata(sys.argv[2]):
            print(tag.code, tag.value)
