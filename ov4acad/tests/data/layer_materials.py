# Prints the keyed values of application "Orvista3" on every layer of a DXF that has them, as ezdxf
# reads them: a line "[layer name]", then one "key=value" line each (keyed_values.py).
import sys
import ezdxf
from keyed_values import print_keyed_values

doc = ezdxf.readfile(sys.argv[1])
for layer in doc.layers:
    if layer.has_xdata("Orvista3"):
        print("[%s]" % layer.dxf.name)
        print_keyed_values(layer.get_xdata("Orvista3"))
