# Writes a drawing with nothing in it.   python3 empty.py OUT.dxf
import sys

import ezdxf

ezdxf.new("R2010").saveas(sys.argv[1])
