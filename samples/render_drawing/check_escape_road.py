# Escape pressed while the product renders stops the trace at once, on the road a user takes: the
# host starts with the loader alone over a copy of the shipped drawing asking for 1920 x 1080 at
# quality 5, the render command is typed, and one second after the trace's meter appears the
# person presses Escape on the keyboard. The meter ends where the trace stopped, with its time; the
# stop is the stop command's own (nothing is typed on the command line for it, no "*Cancel*"), and
# no image is saved. The time is checked loosely (a loaded machine is slow to read the meter and to
# stop); the figures are printed.
#   python3 check_escape_road.py BUILD_DIR SOURCE_DIR WORK_DIR
import os
import re
import shutil
import subprocess
import sys
import threading
import time

build, source, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "drawing"))
env = dict(os.environ, OV_REGISTRY=os.path.join(work, "registry.txt"), OV_DRIVES=os.path.join(work, "drives"),
           XDG_DATA_HOME=os.path.join(work, "home"))
cadhost, tree = os.path.join(build, "bin", "cadhost"), os.path.join(build, "orvista")
subprocess.run([os.path.join(build, "bin", "registry_writer"), os.path.join(source, "installation", "machine_registry.txt"),
                tree, "2026-01-01"], env=env, check=True)
copy = os.path.join(work, "drawing", "escape.dxf")
options = subprocess.run([cadhost, "--open", os.path.join(source, "samples", "drawings", "box-on-floor.dxf"), "--load",
                          os.path.join(tree, "libov4_r18.so"), "--load", os.path.join(build, "bin", "librender_options.so"),
                          "--eval", '(ovs_render_options 1920 1080 5 6 "escape")', "--save", copy],
                         env=env, capture_output=True, text=True)
assert options.returncode == 0 and "\nT\n" in options.stdout, options.stdout + options.stderr

transcript = os.path.join(work, "transcript.txt")
host = subprocess.Popen([cadhost, "--open", copy, "--load", os.path.join(tree, "libov4_2010loader.so"), "--keyboard",
                         "--eval", "_.ov4_rtm", "--transcript", transcript],
                        env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
start = time.monotonic()
pressed = []


def press_escape_in(seconds):
    time.sleep(seconds)
    pressed.append(time.monotonic() - start)
    host.stdin.write(b"\x1b")
    host.stdin.flush()


presser, meter = None, []
for raw in host.stderr:
    line = raw.decode(errors="replace").rstrip("\n")
    if line.startswith("Ray tracing "):
        meter.append(line)
        if presser is None:
            presser = threading.Thread(target=press_escape_in, args=(1.0,))
            presser.start()
status = host.wait()
if presser:
    presser.join()
said = open(transcript, encoding="utf-8", errors="replace").read()
print(said)
print("\n".join(meter))
assert status == 0, f"the host ended with {status}"
assert presser, "the trace's meter never appeared"
ended = re.fullmatch(r"Ray tracing (\d+)% in ([0-9.]+) s", meter[-1] if meter else "")
assert ended, f"the meter did not end with its time: {meter[-1:]}"
percent, seconds = int(ended.group(1)), float(ended.group(2))
print(f"Escape pressed 1 s after the trace's meter appeared: the trace stopped at {percent}% "
      f"after {seconds:.2f} s of tracing, {seconds - 1.0:.2f} s after the key")
assert percent < 100, "the trace ran to its end"
assert seconds < 1.0 + 2.5, f"the trace went on for {seconds - 1.0:.2f} s after Escape"
assert not os.path.exists(os.path.join(work, "drawing", "escape.png")), "a stopped rendering saved its image"
assert "*Cancel*" not in said and "ov4_stop" not in said, "the stop went through the command line"
