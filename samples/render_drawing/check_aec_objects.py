# Objects of an AEC add-on render when their module is loaded in the CAD host: the test module
# AecTestObjects (loaded under its own name, so model loading keeps AEC objects out of the face
# pipeline) puts a wall, a wall in a block whose base is (10, 0, 0) and an object of a class named
# "AEC..." into a drawing of one floor face; the drawing then renders with the floor's 2 triangles
# and each wall's 8 (a square with a square hole), nothing of the other class.
#   python3 check_aec_objects.py BUILD_DIR WORK_DIR
import os
import re
import subprocess
import sys

import ezdxf

build, work = sys.argv[1:3]
os.makedirs(work, exist_ok=True)
floor = os.path.join(work, "floor.dxf")
doc = ezdxf.new("R2010")
doc.modelspace().add_3dface([(-20, -20, 0), (20, -20, 0), (20, 20, 0), (-20, 20, 0)])
doc.saveas(floor)

image = os.path.join(work, "aec.bmp")
script = os.path.join(work, "aec.scr")
with open(script, "w") as f:
    f.write("AECTESTSCENE\nRENDERDRAWING\n80\n60\n1\n%s\n" % image)
if os.path.exists(image):
    os.remove(image)
transcript = os.path.join(work, "transcript.txt")
out = subprocess.run([os.path.join(build, "bin", "cadhost"), "--open", floor,
                      "--load", os.path.join(build, "bin", "AecTestObjects.arx"),
                      "--load", os.path.join(build, "orvista", "libov4_r18.so"),
                      "--load", os.path.join(build, "bin", "librender_drawing.so"),
                      "--script", script, "--transcript", transcript], capture_output=True, text=True)
text = open(transcript, encoding="utf-8").read() if os.path.exists(transcript) else ""
print(out.stdout + out.stderr + text)
assert out.returncode == 0, f"cadhost ended with {out.returncode}"
assert "AEC test scene made." in text, "the test module's scene was not made"
found = re.search(r"^(\d+) triangles", text, re.M)
assert found, "no triangle count on the command line"
assert int(found.group(1)) == 2 + 2 * 8, f"{found.group(1)} triangles, not the floor's 2 and two walls' 8 each"
assert os.path.getsize(image) > 0, "no image"
