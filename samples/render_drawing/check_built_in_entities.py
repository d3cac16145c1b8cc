# The built-in entity kinds render whole: the drawing of built_in_entities.py loads the number of
# triangles ezdxf's geometry predicts, each kind shows in the picture (leaving its layer's objects
# out changes the picture), and the drawing saved by the CAD host as DXF and as its own drawing
# file, then reopened, loads the same triangles and renders the same picture.
#   python3 check_built_in_entities.py RENDER_DRAWING_SCRIPT BUILD_DIR WORK_DIR
import os
import re
import subprocess
import sys

import built_in_entities

script, build, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
env = dict(os.environ, OV_RENDER_DRAWING_NO_BUILD="1", OV_BUILD_DIR=build)


def render(drawing, image):
    out = subprocess.run([script, drawing, "--size", "160x120", "--quality", "1", "--out", image], env=env,
                         capture_output=True, text=True)
    print(out.stdout + out.stderr)
    assert out.returncode == 0, f"render-drawing failed on {drawing} with {out.returncode}"
    found = re.search(r"^(\d+) triangles", out.stdout, re.M)
    assert found, "no triangle count on the command line"
    return int(found.group(1)), pixels(image)


def pixels(image):
    ppm = subprocess.run(["convert", image, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    magic, width, height, depth, data = ppm.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255", magic
    return int(width), int(height), data


def differing(a, b):
    assert a[:2] == b[:2]
    return sum(1 for i in range(0, len(a[2]), 3) if sum(abs(a[2][i + k] - b[2][i + k]) for k in range(3)) > 24)


def drawing(name, omit=None):
    path = os.path.join(work, name)
    doc = built_in_entities.make(omit)
    doc.saveas(path)
    return path, built_in_entities.expected_triangles(doc)


whole, expected = drawing("entities.dxf")
print(f"ezdxf predicts {expected} triangles")
triangles, picture = render(whole, os.path.join(work, "entities.bmp"))
assert triangles == expected, f"{triangles} triangles loaded, ezdxf's geometry gives {expected}"

for layer in built_in_entities.LAYERS:
    path, _ = drawing(f"without-{layer}.dxf", layer)
    _, without = render(path, os.path.join(work, f"without-{layer}.bmp"))
    changed = differing(picture, without)
    print(f"{layer}: {changed} pixels show it")
    assert changed >= 20, f"the objects of layer {layer} are not visible ({changed} pixels)"

for saved in ("saved.dxf", "saved.dwg"):
    path = os.path.join(work, saved)
    if os.path.exists(path):
        os.remove(path)
    host = subprocess.run([os.path.join(build, "bin", "cadhost"), "--open", whole, "--save", path, "--exit"],
                          capture_output=True, text=True)
    assert host.returncode == 0 and os.path.exists(path), host.stdout + host.stderr
    again, reopened = render(path, os.path.join(work, saved + ".bmp"))
    assert again == expected, f"{saved}: {again} triangles after reopening, {expected} before"
    assert differing(picture, reopened) == 0, f"{saved} renders another picture after reopening"
print("every kind renders whole, also after saving and reopening")
