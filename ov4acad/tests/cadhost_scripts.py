#!/usr/bin/python3
# The render host driven by scripts inside the headless CAD host, loaded by its path beside the probe
# module: drawings written by ezdxf, scripts that call the render host's LISP functions and commands
# and the probe's calls into its exports, the transcript read back, saved drawings read by ezdxf and
# by a second run of the host, files written checked by outside tools.
#
#   cadhost_scripts.py lisp|api CADHOST RENDER_HOST PROBE STRINGS WORK_DIR
#
# lisp: every key of the key table set and read on a line (kinds, limits, colours kept linear,
#       wide texts) and found again by ezdxf in the saved drawing; the error codes and their
#       messages, quiet or printed; the render camera; settings and document values; the metafile
#       command through the clipboard; the saving commands' refusals; the 77 names in each of two
#       drawings.
# api:  the outside interface bound by name from another module; batch jobs written, saved and
#       read again by another run of the host.
# schemes: a settings scheme saved by the scripting function and loaded with the first four
#       sections chosen: materials, lights, plants and environment come back, the answer is nil (the
#       fifth section, not chosen, is not in the file) and the host goes on.
# materials: the material assignment dialog of OV3_MATERIALS: assignments loaded from a file into it
#       reach the drawing's layer and colour record only with OK; cleared and OK, they go; Cancel
#       writes nothing.
# plants: the plant manager lists the drawing's two plants, switches one off (its row and its flags
#       say so), and asks before deleting one plant and two plants with their own questions; No keeps
#       both, as the saved drawing shows.
# lighting: the lights dialog of OV3_LIGHTING on a drawing with four lights: zones off with the sun row
#       first; zones switched on and three zones made (1, 2, 3); two lights dragged onto zone 3 leave
#       the main zone's list and are listed in zone 3; zone 3 deleted after its question brings them
#       back; a fourth zone; after OK the saved drawing keeps zones on, the next number 5 and every
#       light in the main zone.
# properties: three lines whose flags differ, selected at the command line for the object properties
#       sheet: its three-state box left, unchecked or checked, and Cancel, read back by ezdxf.
# reactors: with two drawings open, the reload marks of a LINE drawn, changed while SETVAR runs
#       and after it, of VIEWRES and of a light made and moved; after the render host is unloaded
#       its reactors must never be called (the address checks of the build catch that).
import math
import os
import re
import shutil
import struct
import subprocess
import sys

import ezdxf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "data"))
import keyed_values  # noqa: E402

MODE, CADHOST, RENDER_HOST, PROBE, STRINGS, WORK = sys.argv[1:7]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


# ---- The key table as scripts know it: kind by key, and the limits of those that have them ------

INTS = [1001, 1010, 1051, 1070, 1110, 1201, 1300, 1301, 1302, 1304, 1305, 1325, 1330, 1332, 1350, 1351,
        1365, 1370, 1373, 1376, 1380, 1381, 1384, 1385, 1399, 1420, 1421, 1423, 1500, 1510, 2000, 2002,
        2010, 2012, 2070, 3000, 3010, 3028, 3040, 3050, 3200, 3211, 3212, 3214, 8000, 8001, 8030, 8031]
# 1375 is a point and 1401 a real: the kinds the drawing settings keep them in.
REALS = [1002, 1020, 1060, 1061, 1062, 1120, 1121, 1122, 1130, 1131, 1132, 1133, 1205, 1206, 1307, 1311,
         1320, 1326, 1327, 1331, 1333, 1360, 1367, 1368, 1369, 1371, 1379, 1383, 1387, 1388, 1392, 1394,
         1401, 1402, 1405, 1406, 1411, 1412, 1422, 1430, 1431, 1432, 1433, 1434, 1440, 1441, 2004, 2005,
         2006, 2011, 2013, 2014, 2015, 2016, 2030, 2051, 2052, 2071, 2072, 2078, 2080, 2095, 2096, 3021,
         3041, 3054, 3210, 3213, 8011, 8012, 8013, 8032]
POINTS = [1310, 1352, 1353, 1354, 1355, 1366, 1372, 1374, 1375, 1377, 1378, 1386, 1389, 1390, 1391, 1393,
          1435, 1436, 2031, 3042, 3053, 2003, 2050, 3052, 3215, 3216, 3217, 3218, 8010, 2075, 2076, 3051,
          3055, 3204, 3205, 8020, 8021]
TEXTS = [1361, 1362, 1382, 1410, 1511, 2001, 3011, 3012, 3201, 3202, 3203, 8005]
GAMMA = {1310, 1352, 1353, 1354, 1366, 1374, 1377, 1386, 2031, 3042}
UNIT = (0.0, 1.0)
LIMITS = {1001: (0, 4), 1002: (1e-8, None), 1010: (0, 2), 1060: (-4, 4), 1061: (0.0001, 1), 1062: (0, 2),
          1307: (0, 2), 1070: (0, 1), 1201: (0, None), 1365: (0, None), 1304: (0, 20), 1305: (0, 20),
          1320: (0, 0.25), 1325: (1, 5), 1420: (1, 365), 1421: (0, 1440), 3214: (3, 4)}
for k in (1205, 1206, 1311, 1368, 1383, 1387, 1388, 1402, 2078, 3213):
    LIMITS[k] = UNIT
for k in (1326, 1327, 1360, 1367, 1369):
    LIMITS[k] = (0, None)
for k in (1405, 1406):
    LIMITS[k] = (0, 4)
for k in (1430, 1431, 1432, 1433, 1434, 2030):
    LIMITS[k] = (1000, 14000)
for k in GAMMA | {1435, 1436}:
    LIMITS[k] = UNIT

# The 77 names in their order: name i is defined with the function code i + 1.
NAMES = """C:TEST_RELRB C:OV_REINIT C:OV C:OV3 C:CONTROL BUILD_MATLIB BUILD_LIGHTLIB C:OV_WMF C:OV_EMF
C:LIGHTPREP OV3_TEST OV3_TEST_ED OV3_TEST_ID testapi c:ov3_dumplib c:ov3_dump_plants c:ov3_translib
c:ov3_matlib c:ov3_lightlib c:ov3_plantlib c:ov3_lighting c:ov3_materials c:ov3_environment c:ov3_plants
c:ov3_object_properties c:ov3_raytrace_settings c:ov3_adjust_exposure c:ov3_radiosity_settings c:ov3_rt
c:ov3_rtw c:ov3_rti c:ov3_rtwi c:ov3_rad c:ov3_radi c:ov3_batch c:ov3_save_rt c:ov3_save_rad OV3_SETENT
OV3_GETENT OV3_SETVAR OV3_GETVAR OV3_GETDECALS OV3_SETDECALS OV3_SET_LAYERMAT OV3_GET_LAYERMAT
OV3_SETCOLOR OV3_GETCOLOR OV3_SETLAYER OV3_GETLAYER OV3_TAGLIGHT OV3_TAGPLANT OV3_FORCE_RELOAD
OV3_SELECT_OBJECTS OV3_OV2CONVERT USE_SCREEN_BUFFER TONEOP OV3_SETVIEW OV3_GETVIEW OV3_LOADSCHEME
OV3_SAVESCHEME OV3_LOCK_TONEOP OV3_IGNORE_CHANGES OV3_VERSION OV3_METHOD OV3_GAMMA OV3_FRAME
OV3_CALIBRATION_MODE c:tarnik c:rpc c:edit_rpc c:testbg c:skydome c:testbin c:reset_bg m2 g2 c:anon""".split()


def clamp(v, key, i=0):
    lo, hi = LIMITS.get(key, (None, None))
    if lo is not None and v < lo:
        v = lo
    if hi is not None and v > hi:
        v = hi
    return v


def value_for(key):
    """The value a script sets for the key: what it gives, what it reads back, what the drawing holds."""
    if key in INTS:
        given = {1304: 99}.get(key, key % 97 - 10)
        kept = int(clamp(given, key))
        return str(given), kept, kept
    if key in REALS:
        given = (key % 89) / 8.0 - 3.0
        kept = clamp(given, key)
        return repr(given), kept, kept
    if key in POINTS:
        given = (0.5, 0.5, 0.5) if key == 1310 else ((key % 7) / 4.0 - 0.25, (key % 5) / 3.0, 1.5)
        kept = tuple(clamp(c, key) for c in given)
        stored = tuple(c ** 2.2 for c in kept) if key in GAMMA else kept
        return "'(%r %r %r)" % given, kept, stored
    text = "\u03a9 text %d \"quoted\" \\ end" % key
    return lisp_string(text), text, text


def lisp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# ---- Running the host and reading what it printed ----------------------------------------------

def run_host(opens, script, evals=(), answers=None, save=None, name="run", cwd=None):
    transcript = os.path.join(WORK, name + ".txt")
    args = [CADHOST]
    for o in opens:
        args += ["--open", o]
    args += ["--load", RENDER_HOST, "--load", PROBE, "--transcript", transcript]
    if script:
        path = os.path.join(WORK, name + ".scr")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        args += ["--script", path]
    if answers:
        path = os.path.join(WORK, name + ".answers")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(answers) + "\n")
        args += ["--answers", path]
    for e in evals:
        args += ["--eval", e]
    if save:
        args += ["--save", save]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, cwd=cwd)
    with open(transcript, encoding="utf-8") as f:
        text = f.read()
    if done.returncode != 0:
        sys.exit("cadhost ended with %d\n%s\n%s" % (done.returncode, done.stdout.decode(errors="replace"), text))
    return text


TOKEN = re.compile(r'\s*(\(|\)|"(?:[^"\\]|\\.)*"|[^\s()]+)')


def parse(text):
    """A printed LISP value: lists, T, nil, integers, reals and strings."""
    tokens = TOKEN.findall(text)

    def item(i):
        t = tokens[i]
        if t == "(":
            out, i = [], i + 1
            while tokens[i] != ")":
                v, i = item(i)
                out.append(v)
            return out, i + 1
        if t.startswith('"'):
            return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), t[1:-1]), i + 1
        if t == "nil":
            return None, i + 1
        if t == "T":
            return True, i + 1
        if re.fullmatch(r"-?\d+", t):
            return int(t), i + 1
        return float(t), i + 1

    return item(0)[0] if tokens else None


def shown(transcript):
    """What the script's show calls printed, by tag."""
    out = {}
    for line in transcript.split("\n"):
        m = re.match(r"@(.+?) \| (.*)$", line)
        if m:
            out[m.group(1)] = parse(m.group(2))
    return out


SHOW = '(defun show (tag v) (princ "\\n@") (princ tag) (princ " | ") (prin1 v) (princ "\\n") v)\n'


def near(a, b, tol=1e-5):
    if isinstance(b, (tuple, list)):
        return isinstance(a, list) and len(a) == len(b) and all(near(x, y, tol) for x, y in zip(a, b))
    if isinstance(b, float) or isinstance(a, float):
        return isinstance(a, (int, float)) and not isinstance(a, bool) and abs(a - b) <= tol * max(1.0, abs(b))
    return a == b and isinstance(a, bool) == isinstance(b, bool)


def scripted(cases):
    """The script of a table of cases: (tag, expression, expected) shown for checking, or a plain
    line (tag None) that prepares the cases after it."""
    return "".join(expr + "\n" if tag is None else '(show "%s" %s)\n' % (tag, expr) for tag, expr, _ in cases)


def check_cases(got, cases):
    for tag, expr, want in cases:
        if tag is not None:
            check(near(got.get(tag), want), "%s: %s gave %r, expected %r" % (tag, expr, got.get(tag), want))


def keyed(tags):
    """The keyed values of "Orvista3" data as ezdxf reads them: {key text: value text}."""
    lines = []
    sys_stdout, sys.stdout = sys.stdout, type("Sink", (), {"write": lambda self, x: lines.append(x), "flush": lambda self: None})()
    try:
        keyed_values.print_keyed_values(tags)
    finally:
        sys.stdout = sys_stdout
    return dict(l.split("=", 1) for l in "".join(lines).split("\n") if l)


def strings():
    out = {}
    with open(STRINGS, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\[(\d+)\] "(.*)"\s*$', line)
            if m:
                out[int(m.group(1))] = m.group(2)
    return out


def message(code):
    s = strings()
    return s[5700].replace("%i", str(code), 1).replace("%s", s[5700 + code], 1).replace("%s", "", 1)


# ---- Scripts and the render host's LISP functions -----------------------------------------------

def lisp_case():
    drawing, other = os.path.join(WORK, "keys.dxf"), os.path.join(WORK, "other.dxf")
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    line = msp.add_line((0, 0, 0), (10, 0, 0))
    second = msp.add_line((0, 0, 0), (0, 5, 0))
    gone = msp.add_line((5, 5, 0), (6, 6, 0))
    block = doc.blocks.new("LAMP")
    block.add_circle((0, 0), 0.5)
    insert = msp.add_blockref("LAMP", (3, 3))
    doc.saveas(drawing)
    ezdxf.new("R2010").saveas(other)

    keys = sorted(INTS + REALS + POINTS + TEXTS)
    check(len(keys) == 169 and len(set(keys)) == 169, "the key table has 169 keys")
    s = SHOW
    s += '(setq ov_suppress_error 1 ln (handent "%s") ln2 (handent "%s") gone (handent "%s") ins (handent "%s"))\n' % (
        line.dxf.handle, second.dxf.handle, gone.dxf.handle, insert.dxf.handle)
    s += "(ov3_setvar 1001 0)\n"
    expected = {}
    for k in keys:
        given, back, stored = value_for(k)
        expected[k] = (back, stored)
        s += '(show "key %d" (list (ov3_setent ln %d %s) (ov3_getent ln %d)))\n' % (k, k, given, k)

    # Refusals: the code each leaves, nothing answered.
    refusals = [
        ("(ov3_setent ln 1304 2.5)", 2), ("(ov3_setent ln 9999 1)", 4), ("(ov3_setent ln 1304)", 1),
        ("(ov3_setent)", 1), ('(ov3_setent "ln" 1304 1)', 2), ("(ov3_getent ln 1304.0)", 2),
        ("(ov3_getent ln 9999)", 4), ("(ov3_getent ln)", 1), ("(ov3_setent gone 1304 1)", 5),
        ("(ov3_getent gone 1304)", 5), ("(ov3_taglight ln 1)", 12), ("(ov3_tagplant ln2 0)", 12),
        ("(ov3_taglight ins)", 1), ('(ov3_setcolor 0 "Brick" "Walls")', 4), ('(ov3_setcolor 256 "Brick" "Walls")', 4),
        ("(ov3_getcolor 0)", 2), ("(ov3_getcolor 256)", 2), ('(ov3_setcolor 1 "Brick")', 1),
    ]
    # The saving commands answer 0 with their code: no rendering and no solution to save yet.
    saving = [('(c:ov3_save_rt "x.xyz")', 6), ('(c:ov3_save_rt "x.tga")', 6), ('(c:ov3_save_rad "x.rad")', 9)]
    s += "(entdel gone)\n"
    for n, (expr, _) in enumerate(refusals + saving):
        s += "(setq ov_errorcode nil)\n"
        s += '(show "refusal %d" (list %s ov_errorcode))\n' % (n, expr)
    # Tagging an insert still works after them.
    s += '(show "tag" (list (ov3_taglight ins 1) (ov3_getent ins 2000)))\n'
    # Printed unless suppressed; the symbols are set either way.
    s += "(setq ov_suppress_error 0)\n"
    s += '(show "loud" (list (ov3_setent ln 9999 1) ov_errorcode ov_errormsg))\n'
    s += "(setq ov_suppress_error 1)\n"
    s += '(show "quiet" (list (ov3_setent ln 1304 2.5) ov_errorcode ov_errormsg))\n'
    # The texts come again from the string file beside the module after they are reloaded.
    s += "ov_reinit\n"
    s += '(show "reloaded" (list (ov3_getent ln 9999) ov_errormsg))\n'

    # The render camera: defaults, then the whole form with a twist in millimetres.
    def view_case(tag, camera, target, args, want):
        pt = lambda p: "'(%r %r %r)" % p
        out = '(show "%s set" (ov3_setview %s %s%s))\n' % (tag, pt(camera), pt(target), args)
        out += "(setq v (ov3_getview))\n"
        diffs = ["(- (nth %d (car v)) %r)" % (i, camera[i]) for i in range(3)]
        diffs += ["(- (nth %d (cadr v)) %r)" % (i, target[i]) for i in range(3)]
        diffs += ["(- (caddr v) %r)" % want[0], "(nth 3 v)", "(- (nth 4 v) %r)" % want[2]]
        out += '(show "%s" (list %s))\n' % (tag, " ".join(diffs))
        return out

    s += view_case("view", (10.0, 20.0, 30.0), (1.0, 2.0, 3.0), "", (35.0, 2, 0.0))
    s += '(show "units" (list (ov3_setvar 1001 1) (ov3_getvar 1001)))\n'
    s += view_case("view mm", (1000.0, -2000.0, 3000.0), (10.0, 20.0, 30.0), " 35.0 2 0.3", (35.0, 2, 0.3))
    s += view_case("view mm lens", (0.0, 0.0, 5000.0), (0.0, 1.0, 0.0), " 50.0 1 -1.2", (50.0, 1, -1.2))
    s += "(ov3_setvar 1001 0)\n"

    # Settings and document values; decals as lists: the defaults of a short description, v and the
    # mask colour of a longer one (whose corners lie at its axes times c and d; a planar decal keeps
    # no radius).
    values = [
        ("setvar", "(list (ov3_setvar 1325 7) (ovp_info 1325) (ov3_getvar 1325))", [True, 5, 5]),
        ("frame", "(list (ov3_frame -5) (ov3_frame))", [True, 0]),
        ("method", "(list (ov3_method 7) (ov3_getvar 1010))", [2, 2]),
        ("gamma", "(ov3_gamma 0.5)", 1.0),
        ("colour", '(list (ov3_setcolor 7 "Brick" "Walls") (ov3_getcolor 7) (ov3_getcolor 8))', [True, ["Brick", "Walls"], ["", ""]]),
        ("layer", '(list (ov3_setlayer "0" "Oak" "Woods") (ov3_get_layermat "0") (ov3_getlayer "0"))', [True, ["Oak", "Woods"], ["Oak", "Woods"]]),
        ("version", "(ov3_version)", [4, 0, 1]),
        ("decal short", '(list (ov3_setdecals ln2 \'(("a.jpg" 0 (0.0 0.0 0.0)))) (ov3_getdecals ln2))',
         [True, [["a.jpg", 0, [0, 0, 0], [1, 0, 0], [0, 1, 0], 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1, 0.0, 0.0, 0.0, 0.0, 0, 0,
                  [0, 0, 0], 0.1, 0.0, 1.0, 0.0, [1, 1, 1], 1.3, 0.0, 0.0]]]),
        ("decal long", '(list (ov3_setdecals ln2 \'(("b.jpg" 0 (1.0 2.0 3.0) (2.0 0.0 0.0) (0.0 3.0 0.0) 0.0 0.0 4.0 5.0 0.5'
         ' 0.25 3 1.0 0.3 0.1 0.2 1 2 (0.5 0.5 0.5)))) (ov3_getdecals ln2))',
         [True, [["b.jpg", 0, [1, 2, 3], [2, 0, 0], [0, 3, 0], 0.0, 0.0, 8.0, 15.0, 0.5, 0.25, 3, 0.0, 0.3, 0.1, 0.2, 1, 2,
                  [0.5] * 3, 0.1, 0.0, 1.0, 0.0, [1, 1, 1], 1.3, 0.0, 0.0]]]),  # the mask colour comes back as given
        ("decal none", "(list (ov3_setdecals ln2 nil) (ov3_getdecals ln2))", [True, None]),
    ]
    s += scripted(values)
    # The metafile: an empty selection leaves the clipboard alone; two lines make a picture.
    emf = os.path.join(WORK, "two lines.emf")
    if os.path.exists(emf):
        os.remove(emf)
    s += '(show "clip before" (ovp_clipboard "kept"))\n'
    s += "ov_emf\n"
    s += '(show "clip empty" (ovp_clipboard))\n'
    s += "ov_emf\n"
    s += '(show "clip two" (ovp_clipboard))\n'
    answers = ["text", "pick %s" % line.dxf.handle, "pick %s" % second.dxf.handle, "text", "file " + emf]

    # Each drawing knows the 77 names once, with their codes (taking them away: the script ends).
    listed = "'(" + " ".join(lisp_string(n) for n in NAMES) + ")"
    evals = ["(ovp_codes %s)" % listed, "(ovp_activate 0)", "(ovp_codes %s)" % listed, "(ovp_activate 1)"]

    saved = os.path.join(WORK, "keys-saved.dxf")
    t = run_host([other, drawing], s, evals, answers, saved, "lisp")
    got = shown(t)

    for k in keys:
        back = got.get("key %d" % k)
        check(isinstance(back, list) and back[0] is True and near(back[1], expected[k][0]),
              "key %d: set and read %r, expected %r" % (k, back, expected[k][0]))
    for n, (expr, code) in enumerate(refusals + saving):
        want = [None if n < len(refusals) else 0, code]
        check(got.get("refusal %d" % n) == want, "%s: %r, expected %r" % (expr, got.get("refusal %d" % n), want))
    check(got.get("tag") == [True, 1], "tagging the insert: %r" % got.get("tag"))
    loud, quiet = got.get("loud"), got.get("quiet")
    check(loud == [None, 4, message(4)], "the printed error: %r, expected message %r" % (loud, message(4)))
    check(quiet == [None, 2, message(2)], "the quiet error: %r" % quiet)
    check(got.get("reloaded") == [None, message(4)], "after reloading the texts: %r" % got.get("reloaded"))
    between = lambda tag: t[t.index('Command: (show "%s"' % tag):t.index("@%s |" % tag)]
    check(message(4) in between("loud"), "the message is printed:\n" + between("loud"))
    check(message(2) not in between("quiet") and "Error" not in between("quiet"),
          "nothing printed while suppressed:\n" + between("quiet"))

    for tag in ("view", "view mm", "view mm lens"):
        check(got.get(tag + " set") is True, tag + " set")
        v = got.get(tag)
        check(isinstance(v, list) and len(v) == 9 and all(abs(x) <= 1e-9 for i, x in enumerate(v) if i != 7),
              "%s: differences from what was set %r" % (tag, v))
    check(got.get("view")[7] == 2 and got.get("view mm")[7] == 2 and got.get("view mm lens")[7] == 1,
          "projections %r" % [got.get(x) for x in ("view", "view mm", "view mm lens")])
    check(got.get("units") == [True, 1], "millimetres: %r" % got.get("units"))
    check_cases(got, values)

    check(got.get("clip before") == [13] and got.get("clip empty") == [13],
          "an empty selection leaves the clipboard: %r %r" % (got.get("clip before"), got.get("clip empty")))
    check(got.get("clip two") == [14], "the selection's picture on the clipboard: %r" % got.get("clip two"))
    check(os.path.exists(emf), "the metafile is written")
    if os.path.exists(emf):
        svg = os.path.join(WORK, "two lines.svg")
        conv = subprocess.run(["emf2svg-conv", "-i", emf, "-o", svg], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(conv.returncode == 0, "emf2svg-conv: " + conv.stdout.decode(errors="replace"))
        lint = subprocess.run(["xmllint", "--noout", svg], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(lint.returncode == 0, "xmllint: " + lint.stdout.decode(errors="replace"))
        with open(svg, encoding="utf-8") as f:
            paths = re.findall(r"<path[^>]*\bd=\"([^\"]*)\"", f.read())
        check(len(paths) == 2, "two lines in the picture: %r" % paths)

    for n, codes in enumerate(re.findall(r"Command: \(ovp_codes [^\n]*\n(.*)\n", t)):
        check(parse(codes) == list(range(1, 78)), "drawing %d: codes %s" % (n, codes))
    check(len(re.findall(r"Command: \(ovp_codes", t)) == 2, "both drawings asked")
    for name in ("x.xyz", "x.tga", "x.rad"):
        check(not os.path.exists(os.path.join(WORK, name)), name + " is not written")

    # The saved drawing holds on the line what the script read.
    back = ezdxf.readfile(saved)
    stored = keyed(back.entitydb[line.dxf.handle].get_xdata("Orvista3"))
    check(len(stored) == 169, "the saved line holds %d keys" % len(stored))
    for k in keys:
        want = expected[k][1]
        text = stored.get(str(k))
        if text is None:
            check(False, "key %d is not in the saved drawing" % k)
        elif k in TEXTS:
            check(text == want, "key %d saved as %r, expected %r" % (k, text, want))
        else:
            got_v = [float(x) for x in text.split()]
            want_v = list(want) if isinstance(want, tuple) else [want]
            check(near(got_v, want_v, 1e-8), "key %d saved as %s, expected %r" % (k, text, want))


# ---- The outside interface from another module, and jobs across two runs -------------------------

def panorama_defaults():
    record = bytearray(1440)

    def put(at, fmt, v):
        record[at:at + struct.calcsize(fmt)] = struct.pack("<" + fmt, v)

    for at, fmt, v in [(260, "i", 5), (288, "d", 1.0), (296, "d", 0.0), (304, "d", 0.0), (312, "d", 2 * math.pi),
                       (320, "d", math.pi), (328, "d", 30.0), (336, "i", 1400), (340, "i", 700), (348, "i", 2),
                       (352, "f", 0.1), (356, "i", 3), (360, "i", 3), (368, "d", 3.0), (376, "f", 3.5),
                       (380, "f", 1.0), (384, "i", 0), (392, "d", 0.5), (400, "d", 0.8), (408, "i", 2)]:
        put(at, fmt, v)
    return record.hex()


def api_case():
    drawing = os.path.join(WORK, "api.dxf")
    ezdxf.new("R2010").saveas(drawing)
    s = SHOW + "(setq ov_suppress_error 1)\n(ov3_setvar 1001 0)\n(ov3_setvar 1002 1.0)\n"
    # A name of 300 characters comes back in five chunks of whole UTF-16 units.
    material = "".join(chr(ord("a") + i % 26) for i in range(299)) + "\u00e9"
    night = [3, -25536, -1, 2, 3, 4, 5, 6, 4464]
    cases = [(n, "(ovp_api %s)" % lisp_string(n), [-1])
             for n in ["GET_VERSION", "Get_version", "get_version ", "get_spherical_panorama_Defaults", "raytrace2"]]
    cases += [
        ("version", '(list (ovp_api "get_version") (ov3_version))', [[1, 4, 0, 1], [4, 0, 1]]),
        ("panorama", '(ovp_api "get_spherical_panorama_defaults")', [1, panorama_defaults()]),
        # Object data from the caller's builder: the flags asked for.
        ("xdata 0", "(ovp_xdata 0)", [1001, "Orvista3"]),
        ("xdata 8|16", "(ovp_xdata 24)", [1001, "Orvista3", 1070, 3000, 1070, 4]),
        ("xdata 16", "(ovp_xdata 16)", [1001, "Orvista3", 1070, 3000, 1070, 1]),
        ("xdata 4|16", "(ovp_xdata 20)", [1001, "Orvista3", 1070, 3000, 1070, 0x81]),
        ("xdata named", '(ovp_xdata 1 %s "Walls")' % lisp_string(material),
         [1001, "Orvista3", 1070, 3010, 1070, 3, 1002, "{", 1070, 3012, 1004, 5, material, 1002, "}", 1002, "{", 1070,
          3011, 1004, 1, "Walls", 1002, "}"]),
        # Units: -1 stores what the document holds (its render method here), unknown kinds nothing.
        (None, "(ov3_setvar 1010 0)\n(ov3_method 2)", None),
        ("scale keep", "(list (ovp_scale -1 2.0) (ovp_info 1010) (ovp_info 1001) (ovp_info 1002))", [1, 2, 0, 1.0]),
        (None, "(ov3_method 1)", None),
        ("scale seven", "(list (ovp_scale 7 1.0) (ovp_info 1010) (ovp_info 1001) (ovp_info 1002))", [0, 2, 0, 1.0]),
        ("scale mm", "(list (ovp_scale 1 2.0) (ovp_info 1001) (ovp_info 1002) (ov3_getvar 1001))", [1, 1, 2.0, 1]),
        # Jobs: created once, written with 16-bit values, an empty one kept as empty.
        ("create", '(list (ovp_newjob "Night") (ovp_newjob "Night") (ovp_newjob "Empty"))', [1, -1, 1]),
        ("write", '(list (ovp_putjob "Night" 3 "C:\\\\images\\\\night.tga" 40000 -1 2 3 4 5 6 70000) (ovp_putjob "Empty"))',
         [1, 1]),
        ("read", '(list (ovp_job "Night") (ovp_job "Empty") (ovp_job "None"))', [night, True, None]),
    ]
    saved = os.path.join(WORK, "api-saved.dxf")
    check_cases(shown(run_host([drawing], s + scripted(cases), save=saved, name="api")), cases)

    # The stored records, as ezdxf reads them.
    back = ezdxf.readfile(saved)
    jobs = back.rootdict.get("OV3_JOBS")
    empty = jobs.get("Empty") if jobs else None
    check(empty is not None and [(t.code, t.value) for t in empty.tags] == [(102, "{"), (102, "}")],
          "the empty job's record: %r" % (empty and list(empty.tags)))
    # Another run of the host reads the saved drawing's jobs.
    again = run_host([saved], "", ['(ovp_job "Night")', '(ovp_job "Empty")'], name="reopened")
    check("(ovp_job \"Night\")\n(%s)\n" % " ".join(map(str, night)) in again, "reopened:\n" + again)
    check("(ovp_job \"Empty\")\nT\n" in again, "the empty job reopened:\n" + again)


def reactors_case():
    drawings = []
    for name in ("first.dxf", "second.dxf"):
        doc = ezdxf.new("R2010")
        doc.appids.new("OV3_LIGHT")
        drawings.append(os.path.join(WORK, name))
        doc.saveas(drawings[-1])
    s = SHOW
    cases = [
        # The second drawing opened last is current; its render document takes the marks.
        ("enter", "(progn (ovp_enter 0) (ovp_reload T) (ovp_reload))", 0),
        (None, "LINE\n0,0\n3,4\n", None),
        ("line", "(ovp_reload T)", 4),
        (None, "SETVAR\n'OVP_NUDGE\nUSERI1\n5\n", None),
        ("during setvar", "(list (getvar \"USERI1\") (ovp_reload T))", [5, 0]),
        (None, "OVP_NUDGE\n", None),
        ("after setvar", "(ovp_reload T)", 4),
        (None, "VIEWRES\nY\n500\n", None),
        ("viewres", "(ovp_reload T)", 4),
        # A light: its tag marks the lights only.
        (None, '(entmake (list (cons 0 "POINT") (list 10 1.0 2.0 3.0) '
               '(list -3 (list "OV3_LIGHT" (cons 1070 1) (cons 1070 0)))))', None),
        ("light made", "(ovp_reload T)", 0x40),
        (None, "OVP_NUDGE\n", None),
        ("light moved", "(ovp_reload T)", 0x40),
        # Unloaded: the marks stop (the last render document is gone) and nothing calls into it.
        ("unloaded", "(list (arxunload %s) (ovp_reload))" % lisp_string(os.path.basename(RENDER_HOST)),
         [os.path.basename(RENDER_HOST), -1]),
        (None, "LINE\n7,7\n8,8\n", None),
        (None, "OVP_NUDGE\n", None),
        (None, "VIEWRES\nY\n100\n", None),
        ("still running", "(+ 1 1)", 2),
    ]
    check_cases(shown(run_host(drawings, s + scripted(cases), name="reactors")), cases)


def schemes_case():
    drawing = os.path.join(WORK, "scheme.dxf")
    doc = ezdxf.new("R2010")
    doc.layers.add("Walls")
    for app in ("Orvista3", "OV3_LIGHT", "OV3_PLANT"):
        doc.appids.new(app)
    block = doc.blocks.new("LAMP")
    block.add_circle((0, 0), 0.5)
    msp = doc.modelspace()
    lamp = msp.add_blockref("LAMP", (3, 3))
    tree = msp.add_blockref("LAMP", (8, 8))
    doc.saveas(drawing)
    state = ('(list (ov3_get_layermat "Walls") (ov3_getent lamp 2014) (ov3_getent lamp 2002) '
             '(ov3_getent tree 3200) (ov3_getvar 1352))')
    s = SHOW
    s += '(setq lamp (handent "%s") tree (handent "%s"))\n' % (lamp.dxf.handle, tree.dxf.handle)
    s += ('(ov3_taglight lamp 1)\n(ov3_setent lamp 2002 48)\n(ov3_setent lamp 2014 60.0)\n(ov3_tagplant tree 1)\n'
          '(ov3_setent tree 3200 2)\n(ov3_set_layermat "Walls" "Brick" "WALLS")\n(ov3_setvar 1352 (list 0.2 0.4 0.6))\n')
    before = [["Brick", "WALLS"], 60.0, 48, 2, (0.2, 0.4, 0.6)]
    cases = [
        ("before", state, before),
        ("saved", '(ov3_savescheme "s.sc")', True),
        (None, '(ov3_set_layermat "Walls" "Glass" "CLEAR")\n(ov3_setent lamp 2014 5.0)\n(ov3_setent lamp 2002 32)\n'
               '(ov3_setent tree 3200 16)\n(ov3_setvar 1352 (list 0.9 0.9 0.9))', None),
        ("changed", state, [["Glass", "CLEAR"], 5.0, 32, 16, (0.9, 0.9, 0.9)]),
        ("loaded", '(ov3_loadscheme "s.sc" 23)', None),
        ("restored", state, before),
        ("still running", "(+ 1 1)", 2),
    ]
    got = shown(run_host([drawing], s + scripted(cases), name="schemes", cwd=WORK))
    check_cases(got, cases)
    # Four blocks, one line feed apart, as outside tools read the file.
    text = subprocess.run(["iconv", "-f", "UTF-16LE", "-t", "UTF-8", os.path.join(WORK, "s.sc")],
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    heads = [line for line in text.split("\n") if line.startswith("#OV3")]
    check(heads == ["#OV3 MATERIALS", "#OV3 LIGHTS", "#OV3 PLANTS", "#OV3 ENVIRONMENT"], "scheme headers %r" % heads)
    check(text.endswith("#END") and "\nWalls\tBrick\tWALLS\n" in text, "scheme text %r" % text[:200])


def colour_record(doc, key):
    """A colour's record in "OV3_COLORS" as [material, library] ([] when empty), None without one."""
    colours = doc.rootdict.get("OV3_COLORS")
    record = colours.get(key) if colours else None
    if record is None:
        return None
    texts, data = [], None
    for tag in record.tags:
        if tag.code == 102 and tag.value == "{":
            data = b""
        elif tag.code == 102 and tag.value == "}":
            texts.append(data.decode("utf-16-le").rstrip("\0"))
        elif tag.code == 310:
            data += bytes(tag.value)
    return texts


# The drawing's units given, so that the render host asks nothing before its dialog.
UNITS = "(ov3_setvar 1001 0)\n(ov3_setvar 1002 1.0)\n"


def materials_case():
    drawing = os.path.join(WORK, "materials.dxf")
    doc = ezdxf.new("R2010")
    doc.appids.new("Orvista3")
    doc.layers.add("Walls", color=3)
    doc.layers.add("Attic", color=1)
    doc.layers.add("Annex", color=2).freeze()
    doc.layers.add("Base", color=5).off()
    doc.saveas(drawing)
    assignments = os.path.join(WORK, "assign.ma")
    with open(assignments, "wb") as f:
        f.write("#OV3 MATERIALS\nWalls\tBrick\tWALLS\n##005\tPlaster\tWALLS\n#END".encode("utf-16-le"))

    def walls(path):
        layer = ezdxf.readfile(path).layers.get("Walls")
        return keyed(layer.get_xdata("Orvista3")) if layer.has_xdata("Orvista3") else {}

    loaded = os.path.join(WORK, "loaded.dxf")
    run_host([drawing], UNITS + "(c:ov3_materials)\n", answers=["file " + assignments, "click 118", "click 1"], save=loaded,
             name="loaded")
    got = walls(loaded)
    check(got.get("10000") == "Brick" and got.get("10001") == "WALLS", "loaded, the layer's keys: %r" % got)
    check(colour_record(ezdxf.readfile(loaded), "005") == ["Plaster", "WALLS"],
          "loaded, colour 5: %r" % colour_record(ezdxf.readfile(loaded), "005"))

    cancelled = os.path.join(WORK, "cancelled.dxf")
    run_host([loaded], UNITS + "(c:ov3_materials)\n", answers=["choose 1116 Walls", "click 1115", "click 2"], save=cancelled,
             name="cancelled")
    check(walls(cancelled) == got, "Cancel changed the layer: %r" % walls(cancelled))

    cleared = os.path.join(WORK, "cleared.dxf")
    run_host([loaded], UNITS + "(c:ov3_materials)\n",
             answers=["choose 1116 Walls", "click 1115", "choose 1178 By Colour", "choose 1116 005", "click 1115",
                      "click 1"], save=cleared, name="cleared")
    back = walls(cleared)
    check("10000" not in back and "10001" not in back, "cleared, the layer's keys: %r" % back)
    check(colour_record(ezdxf.readfile(cleared), "005") == [], "cleared, colour 5: %r" % colour_record(ezdxf.readfile(cleared), "005"))


def inserts_drawing(path, apps, block, places):
    """A drawing with the applications, a small block and an insert of it at each place: the inserts."""
    doc = ezdxf.new("R2010")
    for app in apps:
        doc.appids.new(app)
    doc.blocks.new(block).add_circle((0, 0), 0.5)
    msp = doc.modelspace()
    inserts = [msp.add_blockref(block, p) for p in places]
    doc.saveas(path)
    return inserts


def plants_case():
    drawing, saved = os.path.join(WORK, "plants.dxf"), os.path.join(WORK, "plants_saved.dxf")
    gate, pond = inserts_drawing(drawing, ("Orvista3", "OV3_PLANT"), "SHRUB", [(2, 2), (9, 4)])
    s = SHOW + '(setq gate (handent "%s") pond (handent "%s"))\n' % (gate.dxf.handle, pond.dxf.handle)
    for var, name in (("gate", "Gate"), ("pond", "")):
        s += ('(ov3_tagplant %s 1)\n(ov3_setent %s 3201 "Wide")\n(ov3_setent %s 3202 "Yard")\n'
              '(ov3_setent %s 3203 "%s")\n(ov3_setent %s 3210 0.3)\n' % (var, var, var, var, name, var))
    # Metres chosen, so that no units question comes before the manager.
    s += "(ovp_scale 0 1.0)\n"
    s += ("(ovp_ui '((\"rows\" 1434) (\"select\" 1434 0) (\"click\" 1151) (\"rows\" 1434)"
          " (\"select\" 1434 0) (\"click\" 1149) (\"answer\" 7) (\"select\" 1434 0 1) (\"click\" 1149)"
          " (\"answer\" 7) (\"rows\" 1434) (\"click\" 1)))\n(c:ov3_plants)\n")
    cases = [
        ("seen", "(ovp_ui_seen)", None),
        ("boxes", "(ovp_msgboxes)", None),
        ("flags", "(list (ov3_getent gate 3200) (ov3_getent pond 3200))", None),
    ]
    got = shown(run_host([drawing], s + scripted(cases), save=saved, name="plants"))
    t = strings()
    on, off, medium = t[3086], t[3085], t[3088]
    row = {"Gate": "Gate|Yard\\\\Wide|%s|" + medium, "": t[3084] + "|Yard\\\\Wide|%s|" + medium}
    seen = got.get("seen") or []
    check(len(seen) == 3, "three looks at the list: %r" % (seen,))
    if len(seen) == 3:
        check(sorted(seen[0]) == sorted([row["Gate"] % on, row[""] % on]), "the plants listed: %r" % (seen[0],))
        first = seen[0][0]
        switched = first.replace("|%s|" % on, "|%s|" % off)
        check(seen[1][0] == switched and seen[1][1] == seen[0][1], "the first plant switched off: %r" % (seen[1],))
        check(seen[2] == seen[1], "No keeps the plants: %r" % (seen[2],))
    check(got.get("boxes") == [t[3121], t[3120]], "the questions asked: %r" % (got.get("boxes"),))
    # The first row's plant was switched off and stored; the other was never stored (no flags yet).
    flags = dict(zip(("Gate", ""), got.get("flags") or [None, None]))
    off_one = "Gate" if seen and seen[0] and seen[0][0].startswith("Gate|") else ""
    check(isinstance(flags[off_one], int) and flags[off_one] & 1, "the plant switched off: %r" % (flags,))
    other = flags["" if off_one else "Gate"]
    check(other is None or not other & 1, "the other plant still on: %r" % (flags,))
    plants = [e for e in ezdxf.readfile(saved).modelspace() if e.dxftype() == "INSERT" and e.has_xdata("OV3_PLANT")]
    check(sorted(e.dxf.handle for e in plants) == sorted([gate.dxf.handle, pond.dxf.handle]),
          "both plants kept: %r" % [e.dxf.handle for e in plants])


def zones_record(doc):
    """The drawing's zones record as ezdxf reads it: {7000: next number, 7001: flags}."""
    if "OV3_ZONES" not in doc.blocks:
        return {}
    record = doc.blocks.get("OV3_ZONES").block_record
    tags = list(record.get_xdata("Orvista3")) if record.has_xdata("Orvista3") else []
    out = {}
    for i, tag in enumerate(tags[:-1]):
        if tag.code == 1070 and tag.value in (7000, 7001) and tag.value not in out:
            out[tag.value] = tags[i + 1].value
    return out


def lighting_case():
    drawing, saved = os.path.join(WORK, "lights.dxf"), os.path.join(WORK, "lights_saved.dxf")
    lamps = inserts_drawing(drawing, ("Orvista3", "OV3_LIGHT"), "LAMP", [(2 * i, 1) for i in range(4)])
    s = SHOW + UNITS
    for n, lamp in enumerate(lamps):
        s += '(ov3_taglight (handent "%s") 1)\n(ov3_setent (handent "%s") 2001 "L%d")\n' % (
            lamp.dxf.handle, lamp.dxf.handle, n + 1)
    steps = [("rows", 1175), ("click", 1180)]
    steps += [("click", 1156), ("click", 1)] * 3
    steps += [("rows", 1175), ("drag", 1175, 1565, 0, 1, 2), ("rows", 1175), ("tree", 1565, 0), ("rows", 1175),
              ("answer", 6), ("click", 1158), ("rows", 1175), ("click", 1156), ("click", 1), ("click", 1)]
    s += "(ovp_ui '(%s))\n(c:ov3_lighting)\n" % " ".join(
        "(%s)" % " ".join('"%s"' % x if isinstance(x, str) else str(x) for x in step) for step in steps)
    cases = [("seen", "(ovp_ui_seen)", None), ("boxes", "(ovp_msgboxes)", None)]
    got = shown(run_host([drawing], s + scripted(cases), save=saved, name="lighting"))
    t = strings()
    sun = " " + t[2822] + "|"
    seen = got.get("seen") or []
    check(len(seen) == 5, "five looks at the list: %r" % (seen,))
    if len(seen) == 5:
        first, zoned, dropped, zone3, deleted = seen
        check(len(first) == 5 and first[0].startswith(sun) and sorted(r.split("|")[0] for r in first[1:]) ==
              ["L1", "L2", "L3", "L4"], "zones off: the sun row and four lights: %r" % (first,))
        check(zoned == first, "zones on, the main zone: %r" % (zoned,))
        check(dropped == [first[0], first[3], first[4]], "two lights dragged away: %r" % (dropped,))
        check(zone3 == first[1:3], "zone 3 lists the two, no sun row: %r" % (zone3,))
        check(deleted == first, "zone 3 deleted, its lights back: %r" % (deleted,))
    check(got.get("boxes") == [t[7027]], "the questions asked: %r" % (got.get("boxes"),))
    back = ezdxf.readfile(saved)
    zones = zones_record(back)
    check(zones == {7000: 5, 7001: 1}, "the zones record: %r" % (zones,))
    for lamp in lamps:
        e = back.entitydb.get(lamp.dxf.handle)
        kept = keyed(e.get_xdata("Orvista3")) if e is not None and e.has_xdata("Orvista3") else None
        check(kept is not None and kept.get("2100", "0") == "0", "light %s in zone %r" % (
            lamp.dxf.handle, kept and kept.get("2100")))


def properties_case():
    drawing = os.path.join(WORK, "properties.dxf")
    doc = ezdxf.new("R2010")
    doc.appids.new("Orvista3")
    msp = doc.modelspace()
    lines = [msp.add_line((0, 0, 0), (1, i + 1, 0)) for i in range(3)]
    doc.saveas(drawing)
    handles = [line.dxf.handle for line in lines]
    # The three-state box 1102 left as it is, unchecked (one click from the third state) and
    # checked (two); Cancel after two clicks.
    for name, clicks, end, expected in (("kept", 0, 1, [0x21, 0x1, 0x21]), ("unchecked", 1, 1, [0x1] * 3),
                                         ("checked", 2, 1, [0x21] * 3), ("cancelled", 2, 2, [0x21, 0x1, 0x21])):
        s = UNITS + '(setq a (handent "%s") b (handent "%s") c (handent "%s"))\n' % tuple(handles)
        s += "(ov3_setent a 3000 33)\n(ov3_setent b 3000 1)\n(ov3_setent c 3000 33)\n(c:ov3_object_properties)\n"
        answers = ["pick %s" % h for h in handles] + ["cancel"] + ["click 1102"] * clicks + ["click %d" % end]
        saved = os.path.join(WORK, name + ".dxf")
        run_host([drawing], s, answers=answers, save=saved, name=name)
        values = [keyed(ezdxf.readfile(saved).entitydb[h].get_xdata("Orvista3")).get("3000") for h in handles]
        got = [int(v) if v is not None else None for v in values]
        check(got == expected, "%s: flags %r, not %r" % (name, got, expected))


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    {"lisp": lisp_case, "api": api_case, "reactors": reactors_case, "schemes": schemes_case,
     "materials": materials_case, "properties": properties_case, "plants": plants_case, "lighting": lighting_case}[MODE]()
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)
