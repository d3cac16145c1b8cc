# Prints, one line each, the bytes (in hex) of the binary chunks in an entity's extended data of one
# application, as ezdxf reads them from a DXF: arguments file, entity handle, application.
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
entity = doc.entitydb[sys.argv[2]]
for tag in entity.get_xdata(sys.argv[3]):
    if tag.code == 1004:
        print(bytes(tag.value).hex())
