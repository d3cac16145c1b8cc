# Prints the names of a DXF's registered applications, one a line, as ezdxf reads them.
#   python3 appids.py DRAWING.dxf
import sys

import ezdxf

for appid in ezdxf.readfile(sys.argv[1]).appids:
    print(appid.dxf.name)
