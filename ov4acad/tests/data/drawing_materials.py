# Prints what a DXF keeps of the render host's materials, as ezdxf reads it: the group codes of the
# colour records named on the command line (dictionary "OV3_COLORS") and the 1004 chunk count of
# the layer's "Orvista3" data. Arguments: file, layer, colour keys...
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
colours = doc.rootdict["OV3_COLORS"]
print("records", len(colours))
for key in sys.argv[3:]:
    record = colours[key]
    print(key, " ".join(str(tag.code) for tag in record.tags))
layer = doc.layers.get(sys.argv[2])
print("layer", sum(1 for tag in layer.get_xdata("Orvista3") if tag.code == 1004))
