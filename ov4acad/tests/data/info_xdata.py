# Prints the keyed values of application "Orvista3" on the block record "OV3_INFO" of a DXF, as
# ezdxf reads them (keyed_values.py).
import sys
import ezdxf
from keyed_values import print_keyed_values

doc = ezdxf.readfile(sys.argv[1])
record = doc.block_records.get("OV3_INFO")
print_keyed_values(record.get_xdata("Orvista3"))
