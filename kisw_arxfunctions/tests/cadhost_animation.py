#!/usr/bin/python3
# The animation module's AutoLISP functions inside the headless CAD host, beside the render host
# they forward to and a small module that paints the model viewport and answers the codec dialog:
# the spline, the compression options dialog, the forwarders
# against the render host's own answers, the viewport saved as Targa and read by ImageMagick, the
# script tools (programs started without a shell, files deleted, command text sent), the argument
# checks, and the functions gone after the module is unloaded.
#
#   cadhost_animation.py CADHOST RENDER_HOST MODULE HELPERS WORK_DIR
import os
import re
import shutil
import stat
import subprocess
import sys
import time

CADHOST, RENDER_HOST, MODULE, HELPERS, WORK = sys.argv[1:6]
failures = []

SHOW = '(defun show (tag v) (princ "\\n@") (princ tag) (princ " | ") (prin1 v) (princ "\\n") v)\n'


def check(ok, what):
    if not ok:
        failures.append(what)


def run_host(script, name, answers=None):
    transcript = os.path.join(WORK, name + ".txt")
    path = os.path.join(WORK, name + ".scr")
    with open(path, "w", encoding="utf-8") as f:
        f.write(SHOW + script)
    args = [CADHOST, "--load", RENDER_HOST, "--load", MODULE, "--load", HELPERS, "--transcript", transcript,
            "--script", path, "--test-clock"]
    if answers:
        apath = os.path.join(WORK, name + ".answers")
        with open(apath, "w", encoding="utf-8") as f:
            f.write("\n".join(answers) + "\n")
        args += ["--answers", apath]
    # Programs a script starts are found as the platform finds them, here among the system's.
    env = dict(os.environ, OV_REGISTRY=os.path.join(WORK, name + ".registry"),
               OV_DRIVES=os.path.join(WORK, "drives"), OV_MODULE_PATH="/usr/bin")
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600, cwd=WORK, env=env)
    with open(transcript, encoding="utf-8") as f:
        text = f.read()
    if done.returncode != 0:
        sys.exit("cadhost ended with %d\n%s\n%s" % (done.returncode, done.stdout.decode(errors="replace"), text))
    return text, done.stdout.decode(errors="replace")


def shown(transcript):
    """What the show calls printed, by tag, as printed text."""
    out = {}
    for line in transcript.split("\n"):
        m = re.match(r"@(.+?) \| (.*)$", line)
        if m:
            out[m.group(1)] = m.group(2)
    return out


def printed_before(transcript, tag):
    """The lines the call of a show line printed before its value."""
    start = transcript.find('(show "%s"' % tag)
    end = transcript.find("@%s |" % tag, start)
    return transcript[start:end] if start >= 0 and end >= 0 else ""


def spline_and_arguments():
    points = "'((0 0 0) (1 1 0) (2 4 0) (3 9 0))"
    cases = [
        ("mid", "(arx_catmull_smooth 2.5 %s 1.0)" % points, "6.375"),
        ("at key", "(arx_catmull_smooth 1 %s 1.0)" % points, "1.0"),
        ("beyond", "(arx_catmull_smooth 3.5 %s 1.0)" % points, "nil"),
        ("no points", "(arx_catmull_smooth 0.5 nil 1.0)", "nil"),
        ("version", "(kisw_arx_version)", '"kiSWEEP ARX extensions version: 4.0.0.0"'),
    ]
    # Missing or mistyped arguments: nil and the one complaint, nothing read past the chain.
    invalid = [
        ("time text", '(arx_catmull_smooth "2.5" %s 1.0)' % points),
        ("no list", "(arx_catmull_smooth 2.5)"),
        ("no tension", "(arx_catmull_smooth 2.5 %s)" % points),
        ("text point", "(arx_catmull_smooth 2.5 '((0 0 0) \"p\") 1.0)"),
        ("list not points", "(arx_catmull_smooth 2.5 '((0 0 0) (1 (1) 0)) 1.0)"),
        ("execute none", "(kisw_dosexecute)"),
        ("execute number", "(kisw_dosexecute 5)"),
        ("execute empty", '(kisw_dosexecute "")'),
        ("delete none", "(kisw_sure_delete)"),
        ("delete number", "(kisw_sure_delete 1.5)"),
        ("send none", "(kisw_sendcommand)"),
        ("send list", "(kisw_sendcommand '(1 2))"),
    ]
    script = "".join('(show "%s" %s)\n' % (t, e) for t, e, _ in cases)
    script += "".join('(show "%s" %s)\n' % (t, e) for t, e in invalid)
    # Out of order: the second point is refused with the interpolator's warning, the curve runs
    # through the others.
    # The codec dialog: cancelled (nobody answers it) gives nil, a choice gives T.
    script += '(show "options cancelled" (arx_avicompressoptions))\n(kisw_test_choose_codec)\n'
    script += '(show "options chosen" (arx_avicompressoptions))\n'
    script += "(show \"unordered\" (arx_catmull_smooth 1.5 '((0 0 0) (2 4 0) (1 1 0) (3 9 0)) 1.0))\n"
    script += "(show \"ordered\" (arx_catmull_smooth 1.5 '((0 0 0) (2 4 0) (3 9 0)) 1.0))\n"
    text, _ = run_host(script, "spline", answers=["click 1"] * 4)
    got = shown(text)
    for tag, expr, want in cases:
        check(got.get(tag) == want, "%s: %s gave %r, expected %r" % (tag, expr, got.get(tag), want))
    check(got.get("options cancelled") == "nil" and got.get("options chosen") == "T",
          "the options dialog: %r when cancelled, %r when chosen" % (got.get("options cancelled"), got.get("options chosen")))
    for tag, expr in invalid:
        check(got.get(tag) == "nil", "%s: %s gave %r" % (tag, expr, got.get(tag)))
        check("Invalid argument\n" in printed_before(text, tag), "%s: %s did not say Invalid argument" % (tag, expr))
    check(got.get("unordered") is not None and got.get("unordered") == got.get("ordered"),
          "an out-of-order point is skipped: %r against %r" % (got.get("unordered"), got.get("ordered")))


def forwarders():
    script = """(regapp "Orvista3")
(entmake '((0 . "LINE") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0)))
(setq ln (entlast))
(show "setent" (kisw_ov3_setent ln 1001 3))
(show "getent own" (ov3_getent ln 1001))
(show "getent" (kisw_ov3_getent ln 1001))
(ov3_setent ln 1310 '(0.25 0.5 0.75))
(show "getent point" (kisw_ov3_getent ln 1310))
(show "getent point own" (ov3_getent ln 1310))
(show "setvar" (kisw_ov3_setvar 1010 2))
(show "getvar own" (ov3_getvar 1010))
(show "getvar" (kisw_ov3_getvar 1010))
(show "view before" (kisw_ov3_getview))
(show "setview" (kisw_ov3_setview '(1.0 2.0 3.0) '(11.0 12.0 13.0) 50.0))
(show "getview" (kisw_ov3_getview))
(show "getview own" (ov3_getview))
(show "getent error" (kisw_ov3_getent))
"""
    text, _ = run_host(script, "forward")
    got = shown(text)
    for tag in ("setent", "setvar", "setview"):
        check(got.get(tag) == "nil", "%s answers nil, not %r" % (tag, got.get(tag)))
    check(got.get("getent own") == "3", "the set value reached the render host: %r" % got.get("getent own"))
    check(got.get("getent") == "3", "getent forwards: %r" % got.get("getent"))
    check(got.get("getent point") == got.get("getent point own") and got.get("getent point", "").startswith("("),
          "a point comes back as the render host gives it: %r, %r" % (got.get("getent point"), got.get("getent point own")))
    check(got.get("getvar own") == "2" and got.get("getvar") == "2",
          "getvar: %r, own %r" % (got.get("getvar"), got.get("getvar own")))
    check(got.get("getview") == got.get("getview own") and got.get("getview") != got.get("view before"),
          "getview returns the render host's list: %r, own %r, before %r"
          % (got.get("getview"), got.get("getview own"), got.get("view before")))
    check(" 50.0 " in got.get("getview", ""), "the lens reached the render host: %r" % got.get("getview"))
    # The render host's refusals reach the caller as nil, with its own report.
    check(got.get("getent error") == "nil" and "Error" in printed_before(text, "getent error"),
          "an argument error of the render host: %r" % printed_before(text, "getent error"))


def screen_shot():
    script = """(setq size (kisw_test_paint))
(show "size" size)
(show "save" (kisw_saveimg "shot" "tga"))
(show "save lower" (kisw_saveimg (strcat "sub" "/low") "Tga"))
(show "bmp" (kisw_saveimg "other" "BMP"))
(show "number" (kisw_saveimg 5 "tga"))
(show "one" (kisw_saveimg "other"))
"""
    os.makedirs(os.path.join(WORK, "sub"), exist_ok=True)
    text, _ = run_host(script, "shot")
    got = shown(text)
    check(got.get("save") == "nil", "saveimg answers nil: %r" % got.get("save"))
    m = re.match(r"\((\d+) (\d+)\)", got.get("size", ""))
    if not m:
        failures.append("the viewport was not painted: %r" % got.get("size"))
        return
    w, h = int(m.group(1)), int(m.group(2))
    shot = os.path.join(WORK, "shot.tga")
    check(os.path.exists(os.path.join(WORK, "sub", "low.tga")), "a lower-case format writes name.tga")
    ident = subprocess.run(["identify", "-format", "%m %w %h", shot], capture_output=True, text=True)
    check(ident.stdout.strip() == "TGA %d %d" % (w, h), "identify: %r for %dx%d" % (ident.stdout, w, h))
    raw = subprocess.run(["convert", shot, "-auto-orient", "-depth", "8", "rgb:-"], capture_output=True).stdout
    check(len(raw) == w * h * 3, "the picture has %d bytes" % len(raw))
    if len(raw) == w * h * 3:
        wrong = 0
        for r in range(0, h, 7):
            for c in range(0, w, 5):
                p = raw[(r * w + c) * 3:(r * w + c) * 3 + 3]
                want = bytes([((c >> 8) & 15) | ((r >> 8) << 4), r & 255, c & 255])
                wrong += p != want
        check(wrong == 0, "%d sampled pixels are not where the viewport showed them" % wrong)
    check(got.get("bmp") == "nil" and "File format not supported\n" in printed_before(text, "bmp"),
          "BMP: %r" % printed_before(text, "bmp"))
    check(not os.path.exists(os.path.join(WORK, "other.bmp")) and not os.path.exists(os.path.join(WORK, "other.tga")),
          "a refused format writes nothing")
    for tag in ("number", "one"):
        check("String argument expected\n" in printed_before(text, tag), "%s: %r" % (tag, printed_before(text, tag)))


def script_tools():
    locked = os.path.join(WORK, "locked.txt")
    with open(locked, "w") as f:
        f.write("x")
    os.chmod(locked, stat.S_IRUSR)
    script = """(show "exec" (kisw_dosexecute "touch.exe \\"a b.txt\\" c;touch d"))
(show "delete" (kisw_sure_delete "locked.txt"))
(show "delete missing" (kisw_sure_delete "missing.txt"))
(show "send" (kisw_sendcommand "(setq sent 42) "))
(show "sent" sent)
"""
    text, _ = run_host(script, "tools")
    got = shown(text)
    check(got.get("exec") == "T", "dosexecute answers T: %r" % got.get("exec"))
    # The program saw three arguments; no shell split the line at the semicolon. It runs on its own
    # after the host ended: its files are waited for, for a bounded time.
    for _ in range(100):
        if all(os.path.exists(os.path.join(WORK, m)) for m in ("a b.txt", "c;touch", "d")):
            break
        time.sleep(0.1)
    for made in ("a b.txt", "c;touch", "d"):
        check(os.path.exists(os.path.join(WORK, made)), "the program made %r" % made)
    check(got.get("delete") == "nil" and not os.path.exists(locked), "a read-only file is deleted")
    check(got.get("delete missing") == "nil", "a missing file: %r" % got.get("delete missing"))
    check(got.get("send") == "nil" and got.get("sent") == "42", "sendcommand ran the text: %r, %r"
          % (got.get("send"), got.get("sent")))


def unloading():
    name = os.path.basename(MODULE)
    script = """(show "before" (kisw_arx_version))
(arxunload "%s")
""" % name
    names = ["arx_catmull_smooth", "arx_avicompressoptions", "kisw_dosexecute", "kisw_ov3_setent",
             "kisw_ov3_getent", "kisw_ov3_setview", "kisw_ov3_getview", "kisw_ov3_setvar", "kisw_ov3_getvar",
             "kisw_sure_delete", "kisw_sendcommand", "kisw_arx_version", "kisw_saveimg"]
    script += "".join("(%s)\n" % n for n in names)
    text, _ = run_host(script, "unload")
    check(shown(text).get("before", "").startswith('"kiSWEEP'), "the module was loaded")
    for n in names:
        check(("no function definition: " + n.upper()) in text, "%s is still defined after unload" % n)


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    spline_and_arguments()
    forwarders()
    screen_shot()
    script_tools()
    unloading()
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)
