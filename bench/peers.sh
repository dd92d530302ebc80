#!/usr/bin/env bash
# Times iconqox against the independent icon file tools on every real icon file, the same work
# side by side and interleaved (each round runs every tool once, in a rotating order):
#   family   whole-family decode to PNG: iconqox members --out, icns2png -x, Pillow (every size)
#   member   the file's largest member to PNG: iconqox render --width W, icns2png -x with the
#            -s and -d that select just that member (its -s table is shifted: -s 48 gives the
#            128-pixel member), Pillow
#   write    a family from the same pictures: iconqox make, png2icns, Pillow's icns writer
#   convert  every member of every file: iconqox convert at the file's member sizes,
#            icns2png -x, Pillow (every size), reported per member decoded and per file, over
#            the files the peer converts (icns2png writes a PNG per member depth as well)
# and the peak memory (maximum resident set) of iconqox members --out on the largest file
# against Pillow's whole-family decode. Prints medians in milliseconds and iconqox's ratio to
# each peer (below 1: iconqox is faster). Every timed run must write its output: a peer that
# exits 0 having written nothing did not do the work and is shown as failing. Every run writes
# into files or folders that do not exist yet: ext4 flushes a file truncated by its writer when
# it is closed (about 0.27 ms for a 2 KB PNG here), which a tool writing into a fresh folder
# never pays.
#   bench/peers.sh [ROUNDS]                 default 15
#   ICONQOX=path/to/iconqox bench/peers.sh  default build/bin/iconqox
# Every time is of a whole process, start-up included, as a user or a build script runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
data=${ICON_SHARED_DATA_DIR:-../shared/data}
[[ $data = /* ]] || data=$PWD/$data
iconqox=${ICONQOX:-$PWD/build/bin/iconqox}
python=/usr/bin/python3

for tool in "$iconqox" icns2png png2icns "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "peers: $tool is missing (build the project; scripts/setup.sh installs the peers)" >&2
    exit 2
  fi
done
if ! "$python" -c "import PIL" 2>/dev/null; then
  echo "peers: $python has no PIL (scripts/setup.sh installs python3-pil)" >&2
  exit 2
fi
if ! compgen -G "$data/icns/*.icns" >/dev/null; then
  echo "peers: no real icon files in $data/icns (set ICON_SHARED_DATA_DIR)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/iconqox-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT

exec "$python" - "$rounds" "$iconqox" "$work" "$data"/icns/*.icns <<'EOF'
import os, shutil, statistics, subprocess, sys, time

rounds, iconqox, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
files = sys.argv[4:]
python = sys.executable

# Pillow's side of each task, run as its own process like the other tools.
PIL_FAMILY = r"""
import sys
from PIL import Image
with Image.open(sys.argv[1]) as im:
    for n, size in enumerate(sorted(im.info["sizes"])):
        im.size = size
        im.load()
        im.save("%s/%d.png" % (sys.argv[2], n))
"""
PIL_MEMBER = r"""
import sys
from PIL import Image
with Image.open(sys.argv[1]) as im:
    w = int(sys.argv[2])
    im.size = (w, w)
    im.load()
    im.save(sys.argv[3])
"""
PIL_WRITE = r"""
import sys
from PIL import Image
images = [Image.open(p) for p in sys.argv[2:]]
images.sort(key=lambda im: im.width)
images[-1].save(sys.argv[1], append_images=images[:-1])
"""


def run(argv, quiet=True, peer=False, wrote=None):
    """Runs argv to its end: (seconds, peak resident kilobytes). A peer that fails, or that exits
    0 without writing what wrote() looks for, gives None; such an iconqox stops the script."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL if quiet else None,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    err = child.stderr.read()
    child.stderr.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    failure = None
    if child.returncode != 0:
        failure = "failed (%d): %s" % (child.returncode, err.decode(errors="replace").strip())
    elif wrote is not None and not wrote():
        failure = "exited 0 but wrote nothing"
    if failure and peer:
        return None
    if failure:
        sys.exit("peers: %s %s" % (" ".join(argv), failure))
    return elapsed, usage.ru_maxrss


def pngs_in(folder, suffix=".png"):
    """True when folder holds at least one non-empty file ending in suffix."""
    return any(name.endswith(suffix) and os.path.getsize(os.path.join(folder, name)) > 0
               for name in os.listdir(folder))


def nonempty(path):
    return os.path.isfile(path) and os.path.getsize(path) > 8


def fresh_file(path):
    """path, with no file left there by an earlier run."""
    if os.path.exists(path):
        os.remove(path)
    return path


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def listed_sizes(path):
    """(width, depth) of every square member icns2png lists."""
    out = subprocess.run(["icns2png", "-l", path], capture_output=True, text=True).stdout
    sizes = []
    for line in out.splitlines():
        words = line.split()
        if len(words) >= 3 and "x" in words[1] and words[2].endswith("-bit"):
            w, _, h = words[1].partition("x")
            if w.isdigit() and w == h and int(w) > 0:
                sizes.append((int(w), int(words[2][:-4])))
    return sizes


def icns2png_selecting(path, width, depth):
    """The icns2png arguments that extract just the width x width, depth-bit member, found by
    trying each size its -s takes (its table does not map every size to itself), or None."""
    for size in (16, 32, 48, 128, 256, 512, 1024):
        folder = fresh(os.path.join(work, "probe"))
        args = ["-x", "-s", str(size), "-d", str(depth)]
        subprocess.run(["icns2png"] + args + ["-o", folder, path], capture_output=True)
        written = os.listdir(folder)
        if len(written) == 1 and written[0].endswith("_%dx%dx%d.png" % (width, width, depth)):
            return args
    return None


def pillow_sizes(path):
    probe = ("import sys\nfrom PIL import Image\ntry:\n    im = Image.open(sys.argv[1])\n"
             "    print(' '.join(str(w * s) for w, h, s in im.info['sizes']))\n"
             "except Exception:\n    pass\n")
    out = subprocess.run([python, "-c", probe, path], capture_output=True, text=True).stdout
    return sorted({int(w) for w in out.split()})


def prepare_write_inputs(path, name):
    """RGBA PNGs of the file's sizes that every writer takes, and for iconqox the same pictures
    as image and mask (black = opaque) pairs. Made once, not timed."""
    folder = fresh(os.path.join(work, name + "-inputs"))
    script = r"""
import os, sys
from PIL import Image
path, folder = sys.argv[1], sys.argv[2]
wanted = {16, 32, 48, 128, 256, 512, 1024}
pictures = {}
try:
    with Image.open(path) as im:
        for size in im.info["sizes"]:
            if size[0] * size[2] in wanted:
                im.size = size
                im.load()
                pictures[size[0] * size[2]] = im.convert("RGBA")
except Exception:
    pass
for png in sorted(os.listdir(folder + "/icns2png")):
    w, h, depth = png[:-4].rsplit("_", 1)[1].split("x")
    if w == h and int(w) in wanted and int(w) not in pictures:
        pictures[int(w)] = Image.open(folder + "/icns2png/" + png).convert("RGBA")
for w, im in sorted(pictures.items()):
    im.save("%s/%d.png" % (folder, w))
    im.convert("RGB").save("%s/%d-image.png" % (folder, w))
    im.getchannel("A").point(lambda a: 255 - a).save("%s/%d-mask.png" % (folder, w))
    print(w)
"""
    # icns2png's extraction, best depth first, stands in where Pillow reads nothing.
    fresh(os.path.join(folder, "icns2png"))
    subprocess.run(["icns2png", "-x", "-o", folder + "/icns2png", path], capture_output=True)
    keep = {}
    for png in sorted(os.listdir(folder + "/icns2png")):
        w, h, depth = png[:-4].rsplit("_", 1)[1].split("x")
        if keep.get((w, h), ("", -1))[1] < int(depth):
            keep[(w, h)] = (png, int(depth))
    for png in os.listdir(folder + "/icns2png"):
        if png not in {v[0] for v in keep.values()}:
            os.remove(folder + "/icns2png/" + png)
    out = subprocess.run([python, "-c", script, path, folder], capture_output=True, text=True,
                         check=True).stdout
    return folder, [int(w) for w in out.split()]


def tasks_for(path):
    name = os.path.basename(path)[:-5]
    tasks = []
    out = os.path.join(work, name)
    readable = pillow_sizes(path)
    family = {
        "iconqox": (lambda: [iconqox, "members", path, "--out", fresh(out + "-q")],
                    lambda: pngs_in(out + "-q")),
        "icns2png": (lambda: ["icns2png", "-x", "-o", fresh(out + "-i"), path],
                     lambda: pngs_in(out + "-i")),
    }
    if readable:
        family["Pillow"] = (lambda: [python, "-c", PIL_FAMILY, path, fresh(out + "-p")],
                            lambda: pngs_in(out + "-p"))
    tasks.append(("family", family))
    listed = listed_sizes(path)
    best = max((w for w, d in listed if d == 32), default=0)
    depth = 32 if best else max((d for w, d in listed), default=0)
    if not best:
        best = max((w for w, d in listed if d == depth), default=0)
    if best:
        selecting = icns2png_selecting(path, best, depth)
        member = {
            "iconqox": (lambda: [iconqox, "render", path, "--width", str(best), "--out",
                                 fresh_file(out + "-q.png")], lambda: nonempty(out + "-q.png")),
        }
        if selecting:
            member["icns2png"] = (lambda: ["icns2png"] + selecting + ["-o", fresh(out + "-i1"),
                                                                   path],
                                  lambda: pngs_in(out + "-i1"))
        else:
            unselectable.append("%s %d" % (name, best))
        if best in readable:
            member["Pillow"] = (lambda: [python, "-c", PIL_MEMBER, path, str(best),
                                         fresh_file(out + "-p.png")], lambda: nonempty(out + "-p.png"))
        tasks.append(("member %d" % best, member))
    inputs, widths = prepare_write_inputs(path, name)
    if widths:
        pairs = []
        for w in widths:
            pairs += ["--image", "%s/%d-image.png" % (inputs, w), "--mask",
                      "%s/%d-mask.png" % (inputs, w)]
        rgba = ["%s/%d.png" % (inputs, w) for w in widths]
        tasks.append(("write " + ",".join(map(str, widths)), {
            "iconqox": (lambda: [iconqox, "make", "--out", fresh_file(out + "-q.icns")] + pairs,
                        lambda: nonempty(out + "-q.icns")),
            "png2icns": (lambda: ["png2icns", fresh_file(out + "-i.icns")] + rgba,
                         lambda: nonempty(out + "-i.icns")),
            "Pillow": (lambda: [python, "-c", PIL_WRITE, fresh_file(out + "-p.icns")] + rgba,
                       lambda: nonempty(out + "-p.icns")),
        }))
    return name, tasks


print("%d rounds, interleaved; median milliseconds per run; ratio = iconqox / peer" % rounds)
print("%-28s %-22s %9s %9s %9s %9s %9s" % ("file", "work", "iconqox", "icns2png", "Pillow",
                                          "/icns2png", "/Pillow"))
worst = 0.0
unselectable = []
for path in files:
    name, tasks = tasks_for(path)
    for label, tools in tasks:
        order = list(tools)
        times = {tool: [] for tool in order}
        for r in range(rounds):
            for tool in order[r % len(order):] + order[:r % len(order)]:
                if times[tool] is None:
                    continue
                argv, wrote = tools[tool]
                got = run(argv(), peer=tool != "iconqox", wrote=wrote)
                times[tool] = None if got is None else times[tool] + [got[0]]
        failed = [tool for tool, t in times.items() if t is None]
        median = {tool: statistics.median(t) * 1000 for tool, t in times.items() if t}
        peer = "icns2png" if "icns2png" in tools else "png2icns"
        cells = [median["iconqox"], median.get(peer), median.get("Pillow")]
        ratios = [median["iconqox"] / m if m else None for m in cells[1:]]
        worst = max([worst] + [r for r in ratios if r])

        def shown(tool, value, digits="%.2f"):
            if tool in failed:
                return "fails"
            return digits % value if value else "n/a"
        print("%-28s %-22s %9.2f %9s %9s %9s %9s" % (
            name, label, cells[0], shown(peer, cells[1]), shown("Pillow", cells[2]),
            shown(peer, ratios[0]), shown("Pillow", ratios[1])))
print("(the write peer is png2icns; n/a: that peer does not read the file or has no such "
      "member; fails: it exits with an error or a signal on that file)")
if unselectable:
    print("(no icns2png -s/-d selects just the member of %s, so that row has no icns2png time)"
          % ", ".join(unselectable))
print("(a peer that exits 0 without writing its output counts as failing)")
print("largest ratio: %.2f" % worst)

# convert: every member of every file decoded to PNG, one process per file and tool.
import json
info = json.loads(subprocess.run([iconqox, "info", "--json"] + files, capture_output=True,
                                 text=True, check=True).stdout)
widths = {entry["file"]: sorted({e["width"] for e in entry["elements"]
                                 if e["readBy"] and e["width"]}) for entry in info}
convert = {
    "iconqox": lambda path, out: [iconqox, "convert", path, "--what", "image", "--width",
                                  ",".join(map(str, widths[path])), "--out", out],
    "icns2png": lambda path, out: ["icns2png", "-x", "-o", out, path],
    "Pillow": lambda path, out: [python, "-c", PIL_FAMILY, path, out],
}
# Per file and tool: the run times and the pictures written. A peer's ratio is taken over the
# files it converts in every round, with iconqox's time on those same files: a file a peer
# fails on would otherwise count in iconqox's time and not in the peer's.
times = {tool: {path: [] for path in files} for tool in convert}
counts = {tool: {} for tool in convert}
for r in range(rounds):
    order = list(convert)
    for tool in order[r % 3:] + order[:r % 3]:
        for n, path in enumerate(files):
            out = fresh(os.path.join(work, "convert-%s-%d" % (tool, n)))
            got = run(convert[tool](path, out), peer=tool != "iconqox",
                      wrote=lambda: pngs_in(out))
            if got is None:
                times[tool][path].append(None)
            else:
                times[tool][path].append(got[0])
                counts[tool][path] = len(os.listdir(out))


def converted(tool):
    """The files tool converted in every round."""
    return [path for path in files if None not in times[tool][path]]


def per_member(tool, paths):
    spent = sum(statistics.median(times[tool][path]) for path in paths)
    return spent * 1000 / max(1, sum(counts[tool][path] for path in paths))


cells = []
for peer in ("icns2png", "Pillow"):
    common = converted(peer)
    if not common:
        cells.append("%s converts none of the files" % peer)
        continue
    mine, theirs = per_member("iconqox", common), per_member(peer, common)
    whole = sum(statistics.median(times["iconqox"][p]) for p in common) / sum(
        statistics.median(times[peer][p]) for p in common)
    cells.append("/%s per member %.2f, per file %.2f (on the %d files it converts: iconqox %.3f ms "
                 "per member, %d members; %s %.3f, %d)" % (
                     peer, mine / theirs, whole, len(common), mine,
                     sum(counts["iconqox"][p] for p in common), peer, theirs,
                     sum(counts[peer][p] for p in common)))
print("convert, every member of every file: " + "; ".join(cells))

largest = max(files, key=os.path.getsize)
name = os.path.basename(largest)[:-5]
peaks = {"iconqox": [], "Pillow": []}
for r in range(max(3, rounds // 3)):
    peaks["iconqox"].append(run([iconqox, "members", largest, "--out",
                                 fresh(os.path.join(work, "peak-q"))])[1])
    peaks["Pillow"].append(run([python, "-c", PIL_FAMILY, largest,
                                fresh(os.path.join(work, "peak-p"))])[1])
q, p = max(peaks["iconqox"]), max(peaks["Pillow"])
print("peak memory, whole-family decode of %s: iconqox members --out %d KiB, Pillow %d KiB, "
      "ratio %.2f" % (name, q, p, q / p))
EOF
