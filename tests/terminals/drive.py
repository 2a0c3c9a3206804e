#!/usr/bin/python3
"""The program in the terminals people have, for real.

Pixels: each terminal (xterm with sixel and a large font, xterm with its
default font, kitty, mlterm) is started under Xvfb running qwizard in the
EGA/VGA flavour with a fixed seed; keys are typed with xdotool; at the title,
the menu, a problem after typed digits and the results grid the window is
captured with ImageMagick's import, the 640x350 page is found in it and
compared pixel for pixel with the headless snapshot of the same keys: no
pixel may be off by more than TOLERANCE in any channel (sixel gives colours
in percent).

tmux: the EGA/VGA run as blocks (what auto gives under tmux) uses only
characters that fontconfig finds in DejaVu Sans Mono, and its results grid
keeps its rules; at every end of a text flavour (normal, break, error
report) the shell's next output lands on the row below the last drawn row.

Every wait is bounded. Cases listed in AWAITING_FIX run and are reported,
but do not fail the suite until their fix comes; one of them that passes
fails it, so that the list is kept true. Run by tests/terminals/run-tests.sh.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

TOLERANCE = 6  # per channel
SEED_TIME = "30000"
PAUSE_SCALE = "0.5"  # the title stays 3.5 s, long enough to be captured
STILL_S = 4.0  # longer than any pause of the run at that scale
WAIT_S = 20  # for a screen to show, a window to come, a run to end
ENDED = "SHELL-AFTER-QWIZARD"  # what the shell prints once the program ends

# Cases that wait on fixes to the terminal presenter; each name with why.
AWAITING_FIX = {
    "xterm-default/title": "the page does not fit 80x25 cells of 6x13 pixels: it is cut",
    "xterm-default/menu": "the page does not fit 80x25 cells of 6x13 pixels: it is cut",
    "xterm-default/problem": "the page does not fit 80x25 cells of 6x13 pixels: it is cut",
    "xterm-default/results": "the page does not fit 80x25 cells of 6x13 pixels: it is cut",
    "mlterm/title": "mlterm draws a hollow cursor box after each sixel image",
    "mlterm/menu": "mlterm draws a hollow cursor box after each sixel image",
    "mlterm/problem": "mlterm paints the empty sixels that skip to the changed cell",
    "mlterm/results": "mlterm draws a hollow cursor box after each sixel image",
    "tmux-end/mono-closing": "the prompt lands on the closing box's bottom row",
    "tmux-end/cga-closing": "the prompt lands on the closing box's bottom row",
}

# The terminals: the command before the program's, and their environment.
TERMINALS = [
    ("xterm-large", ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "12",
                     "-geometry", "80x25+0+0", "-e"], {}),
    ("xterm-default", ["xterm", "-ti", "vt340", "-geometry", "80x25+0+0", "-e"], {}),
    ("kitty", ["kitty", "--config", "NONE", "-o", "font_family=DejaVu Sans Mono", "-o", "font_size=11",
               "-o", "remember_window_size=no", "-o", "initial_window_width=80c",
               "-o", "initial_window_height=25c", "-o", "window_padding_width=0",
               "-o", "placement_strategy=top-left", "-o", "update_check_interval=0"],
     {"LIBGL_ALWAYS_SOFTWARE": "1"}),
    ("mlterm", ["mlterm", "--geometry", "80x25+0+0", "--fontsize", "16", "--sbmod=none", "-e"], {}),
]


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def run(args, timeout=WAIT_S, **kwargs):
    return subprocess.run(args, timeout=timeout, check=False, **kwargs)


# --- the headless reference --------------------------------------------------

class Headless:
    """Headless runs of the same program, in folders of their own."""

    def __init__(self, binary, work, config):
        self.binary = binary
        self.work = work
        self.config = config
        self.runs = 0

    def run(self, keys, config=None):
        """The snapshots of a run with these keys: a list of (text, png path)."""
        self.runs += 1
        folder = os.path.join(self.work, "headless-%d" % self.runs)
        os.makedirs(folder)
        write_config(folder, config if config is not None else self.config)
        with open(os.path.join(folder, "keys.txt"), "w", encoding="utf-8") as f:
            f.write(keys)
        run([self.binary, "--display=headless", "--keys=keys.txt", "--snapshots=shots", "--pause-scale=0",
             "--seed-time=" + SEED_TIME], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shots = os.path.join(folder, "shots")
        stems = sorted(n[:-4] for n in os.listdir(shots) if n.endswith(".txt"))
        out = []
        for stem in stems:
            with open(os.path.join(shots, stem + ".txt"), encoding="utf-8") as f:
                out.append((f.read(), os.path.join(shots, stem + ".png")))
        return out

    def waited(self, keys, marker):
        """The screen a run with these keys waits on when they run out (the
        end clears the EGA/VGA page after it)."""
        shots = self.run(keys)
        if len(shots) < 2 or shots[-1][0].strip() or marker not in shots[-2][0]:
            raise Failure("the headless run of %r does not wait on a screen with %r" % (keys, marker))
        return shots[-2]


def write_config(folder, config):
    path = os.path.join(folder, "qwizard.cfg")
    if config == "directory":
        os.makedirs(path)
    else:
        with open(path, "wb") as f:
            f.write(config)


def column_answer(text):
    """The digits of the addition on the screen, in the order they are typed
    (from the right)."""
    numbers = re.findall(r"What is\s+(\d+)\s*\n\s*\+\s*(\d+)", text)
    if not numbers:
        raise Failure("no addition on the screen:\n" + text)
    a, b = (int(n) for n in numbers[0])
    return str(a + b)[::-1]


# The moments captured, in order: a name, the keys typed since the last, the
# text the screen shows then. The problem's keys are known once its numbers
# are (see Moments).
def moments(headless):
    problem_keys = "n{Enter}11{Enter}"
    answer = column_answer(headless.waited(problem_keys, "PROBLEM # 1")[0])
    steps = [
        ("title", "", "Q U I Z  W I Z A R D"),
        ("menu", "n{Enter}", "Pick a number"),
        ("problem", "11{Enter}" + answer[0], "PROBLEM # 1"),
        ("results", answer[1:] + "{Enter}n{Enter}", "RESULTS"),
    ]
    out = []
    typed = ""
    for name, keys, marker in steps:
        typed += keys
        if name == "title":
            text, png = headless.run(typed)[0]  # the title's first pause
        else:
            text, png = headless.waited(typed, marker)
        out.append((name, keys, text, png))
    return out, "{Enter}"  # at the results: the closing screen, and the end


def split_keys(keys):
    """Key-script text as a list of keys: characters, and {Name}."""
    return re.findall(r"\{[A-Za-z0-9]+\}|.", keys)


# --- X: the server, the windows, the captures --------------------------------

class Display:
    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], pass_fds=[write],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + WAIT_S
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                byte = r.read(1)
                if not byte:
                    break
                number += byte
        if not number.strip():
            self.close()
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def env(self, extra=None):
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra or {})
        return env

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


def find_window(display, pid):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=display.env(),
                    capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    raise Failure("the terminal's window did not appear")


def capture(display, window):
    done = run(["import", "-window", window, "png:-"], env=display.env(), capture_output=True)
    if done.returncode != 0 or not done.stdout:
        return None
    from io import BytesIO
    return np.asarray(Image.open(BytesIO(done.stdout)).convert("RGB"), dtype=np.int16)


def type_keys(display, window, keys):
    env = display.env()
    run(["xdotool", "windowfocus", "--sync", window], env=env)
    for key in split_keys(keys):
        if key == "{Enter}":
            run(["xdotool", "key", "Return"], env=env)
        elif key == "{Break}":
            run(["xdotool", "key", "ctrl+c"], env=env)
        else:
            run(["xdotool", "type", "--delay", "20", "--", key], env=env)
        time.sleep(0.05)


# --- the page in a capture -----------------------------------------------------

SEARCH = 48  # how far from the window's top-left the page may start, in pixels


def pixels_off(shot, page, dx, dy):
    """How many pixels of the page are off by more than the tolerance at
    (dx, dy) in the capture; pixels outside the window count as off."""
    h, w = page.shape[:2]
    region = np.full((h, w, 3), -1000, dtype=np.int16)
    got = shot[dy:dy + h, dx:dx + w]
    region[:got.shape[0], :got.shape[1]] = got
    return int(np.count_nonzero(np.abs(region - page).max(axis=2) > TOLERANCE))


def best_offset(shot, page):
    """The place of the page in the capture: the offset where a sample of
    its pixels fits best."""
    sample = page[::5, ::5]
    best = None
    for dy in range(0, SEARCH + 1):
        for dx in range(0, SEARCH + 1):
            got = shot[dy::5, dx::5][:sample.shape[0], :sample.shape[1]]
            if got.shape[:2] != sample.shape[:2]:
                continue
            off = int(np.count_nonzero(np.abs(got - sample).max(axis=2) > TOLERANCE))
            if best is None or off < best[0]:
                best = (off, dx, dy)
    return (best[1], best[2]) if best else (0, 0)


def wait_for_page(display, window, png, place, artifacts):
    """Captures until the page shows the reference; gives the pixels off of
    the closest capture (0 when it showed) and the page's place."""
    page = np.asarray(Image.open(png).convert("RGB"), dtype=np.int16)
    deadline = time.monotonic() + WAIT_S
    closest = None
    last, still_since = None, time.monotonic()
    while time.monotonic() < deadline:
        shot = capture(display, window)
        if shot is None:
            time.sleep(0.2)
            continue
        # A window that shows the same wrong picture for longer than any
        # pause of the run will not show the page.
        if last is None or last.shape != shot.shape or not np.array_equal(last, shot):
            last, still_since = shot, time.monotonic()
        elif time.monotonic() - still_since > STILL_S and closest is not None:
            break
        spots = [place] if place else []
        if shot.shape[0] >= 8 and shot.shape[1] >= 8:
            spots.append(best_offset(shot, page))
        for spot in spots:
            off = pixels_off(shot, page, *spot)
            if closest is None or off < closest[0]:
                closest = (off, spot, shot)
            if off == 0:
                return 0, spot
        time.sleep(0.2)
    off, spot, shot = closest if closest else (page.shape[0] * page.shape[1], (0, 0), None)
    if shot is not None:
        os.makedirs(artifacts, exist_ok=True)
        Image.fromarray(shot.clip(0, 255).astype(np.uint8)).save(os.path.join(artifacts, "captured.png"))
        shutil.copy(png, os.path.join(artifacts, "expected.png"))
    return off, spot


# --- the cases -------------------------------------------------------------------

class Results:
    def __init__(self):
        self.failed = []
        self.awaiting = []
        self.fixed = []

    def report(self, case, ok, detail=""):
        if case in AWAITING_FIX:
            if ok:
                self.fixed.append(case)
                log("PASS, but listed as awaiting a fix: %s (remove it from AWAITING_FIX)" % case)
            else:
                self.awaiting.append(case)
                log("awaiting a fix: %s: %s (%s)" % (case, detail, AWAITING_FIX[case]))
        elif ok:
            log("ok: %s %s" % (case, detail))
        else:
            self.failed.append(case)
            log("FAIL: %s: %s" % (case, detail))


def terminal_case(binary, work, display, results, name, command, env, steps, end_keys):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    write_config(folder, b" 3 \r\n")
    status_file = os.path.join(folder, "status")
    program = "%s --seed-time=%s --pause-scale=%s; echo $? >%s" % (
        binary, SEED_TIME, PAUSE_SCALE, status_file)
    terminal = subprocess.Popen(command + ["sh", "-c", program], cwd=folder, env=display.env(env),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(display, terminal.pid)
        place = None
        for moment, keys, _text, png in steps:
            if keys:
                type_keys(display, window, keys)
            off, place = wait_for_page(display, window, png, place,
                                       os.path.join(work, "artifacts", name, moment))
            results.report("%s/%s" % (name, moment), off == 0, "%d pixels off" % off)
        type_keys(display, window, end_keys)
        deadline = time.monotonic() + WAIT_S
        while not os.path.exists(status_file) and time.monotonic() < deadline:
            time.sleep(0.2)
        status = open(status_file).read().strip() if os.path.exists(status_file) else "none"
        results.report("%s/end" % name, status == "0", "status " + status)
    except Failure as e:
        results.report("%s/run" % name, False, str(e))
    finally:
        terminal.terminate()
        try:
            terminal.wait(timeout=5)
        except subprocess.TimeoutExpired:
            terminal.kill()
            terminal.wait()


class Tmux:
    """A tmux server of its own with one 80x25 pane running a shell."""

    def __init__(self, work, name):
        self.socket = os.path.join(work, "tmux-" + name)
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder, exist_ok=True)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-c", self.folder,
                  "env -u TMUX PS1='$ ' sh")

    def tmux(self, *args):
        return run(["tmux", "-S", self.socket] + list(args), capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")[:25]

    def send(self, keys):
        # Runs of characters go as one literal argument: alone, a ";" would
        # end tmux's command.
        for key in re.findall(r"\{[A-Za-z0-9]+\}|[^{]+", keys):
            if key == "{Enter}":
                self.tmux("send-keys", "Enter")
            elif key == "{Break}":
                self.tmux("send-keys", "C-c")
            else:
                self.tmux("send-keys", "-l", key)

    def wait_for(self, text):
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            if any(text in line for line in self.screen()):
                return True
            time.sleep(0.1)
        return False

    def close(self):
        self.tmux("kill-server")


def fontconfig_has(font, ch, cache={}):
    key = (font, ch)
    if key not in cache:
        families = run(["fc-list", ":charset=%x" % ord(ch), "family"], capture_output=True, text=True).stdout
        cache[key] = font in families
    return cache[key]


def tmux_blocks_case(binary, work, results, steps, end_keys):
    """The EGA/VGA run under tmux, everything it sends kept: every character
    is in DejaVu Sans Mono, and the results grid has its rules."""
    t = Tmux(work, "tmux-blocks")
    try:
        write_config(t.folder, b" 3 \r\n")
        sent = os.path.join(t.folder, "sent.bin")
        t.tmux("pipe-pane", "-o", "cat >>" + sent)
        t.send("%s --seed-time=%s --pause-scale=0 --graphics=auto; echo END $?{Enter}" % (binary, SEED_TIME))
        grid = None
        for moment, keys, text, _png in steps:
            t.send(keys)
            # The last line drawn: the screen is whole.
            marker = [line for line in text.split("\n") if line.strip()][-1].strip()
            if moment == "title":
                marker = "WOULD YOU LIKE"  # the title's pauses are gone at once
            if not t.wait_for(marker):
                results.report("tmux-blocks/" + moment, False, "never showed %r" % marker)
                return
            if moment == "results":
                grid = t.screen()
        t.send(end_keys)
        ended = t.wait_for("END 0")
        t.tmux("pipe-pane")
        results.report("tmux-blocks/end", ended, "status 0" if ended else "no orderly end")
        with open(sent, "rb") as f:
            drawn = set(f.read().decode("utf-8", errors="replace"))
        missing = sorted("U+%04X" % ord(c) for c in drawn if ord(c) > 0x7F and not fontconfig_has(
            "DejaVu Sans Mono", c))
        results.report("tmux-blocks/dejavu", not missing,
                       "every character in DejaVu Sans Mono" if not missing else "missing: " + " ".join(missing))
        # The grid: its rows of rules across (with their crossings), its
        # columns' rules, and the heading's underline.
        grid = grid or []
        across = [row for row in grid if sum(row.count(c) for c in "─┌┐└┘├┤┬┴┼") >= 60]
        down = [row for row in grid if row.count("│") >= 5]
        underline = any(re.fullmatch(r"\s*─{7}\s*", row) for row in grid[:6])
        results.report("tmux-blocks/grid", len(across) >= 4 and len(down) >= 4 and underline,
                       "%d rows of rules across, %d rows crossed by rules, the heading's underline %s" % (
                           len(across), len(down), "kept" if underline else "lost"))
    finally:
        t.close()


def last_drawn_row(text):
    rows = text.split("\n")[:25]
    drawn = [i for i, row in enumerate(rows) if row.strip()]
    return (drawn[-1] + 1 if drawn else 0), [row.rstrip() for row in rows]


def tmux_end_case(binary, work, headless, results, flavour, config, end, steps):
    """The end of a text flavour in tmux: the shell's next output on the row
    below the last drawn row, nothing drawn overwritten. `steps` are (text
    to wait for, keys to type then); the last drawn row is the headless
    run's of the same keys, or for the break (whose place among the keys
    depends on when it is typed) the screen before the last key."""
    case = "tmux-end/%s-%s" % (flavour, end)
    t = Tmux(work, "tmux-end-%s-%s" % (flavour, end))
    try:
        write_config(t.folder, config)
        t.send("%s --seed-time=%s --pause-scale=0; echo %s{Enter}" % (binary, SEED_TIME, ENDED))
        final = None
        for wait, keys in steps:
            if not t.wait_for(wait):
                results.report(case, False, "never showed %r" % wait)
                return
            final = "\n".join(t.screen())
            t.send(keys)
        if end != "break":
            final = headless.run("".join(keys for _, keys in steps), config=config)[-1][0]
        last, drawn = last_drawn_row(final)
        deadline = time.monotonic() + WAIT_S
        rows = [r.rstrip() for r in t.screen()]
        while not any(ENDED in r for r in rows) and time.monotonic() < deadline:
            time.sleep(0.1)
            rows = [r.rstrip() for r in t.screen()]
        if not any(ENDED in r for r in rows):
            results.report(case, False, "the run did not end")
            return
        at = [i for i, r in enumerate(rows) if ENDED in r][0]
        # The rows drawn, where they are to be once the shell's line is below
        # them (one row up when the last is the bottom one).
        want_row, shown = (last + 1, drawn[:last]) if last < 25 else (25, drawn[1:25])
        kept = all(rows[i] == shown[i] for i in range(len(shown)) if i != at)
        alone = rows[at] == ENDED
        results.report(case, at + 1 == want_row and alone and kept,
                       "next output on row %d%s, the last drawn row is %d%s" % (
                           at + 1, "" if alone else " over what was drawn there", last,
                           "" if kept else ", and the screen above it changed"))
    finally:
        t.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--work", required=True, help="a folder for the runs and, on failure, the captures")
    parser.add_argument("--only", default="", help="run only the cases whose names start so")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    top = os.path.abspath(args.work)
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)
    work = tempfile.mkdtemp(dir=top)
    results = Results()
    headless = Headless(binary, work, b" 3 \r\n")
    try:
        steps, end_keys = moments(headless)
    except Failure as e:
        log("FAIL: the headless reference: %s" % e)
        return 1

    display = Display()
    try:
        for name, command, env in TERMINALS:
            if name.startswith(args.only) and shutil.which(command[0]):
                terminal_case(binary, work, display, results, name, command, env, steps, end_keys)
            elif name.startswith(args.only):
                results.report(name + "/run", False, command[0] + " is not installed")
    finally:
        display.close()

    if "tmux-blocks".startswith(args.only) or args.only.startswith("tmux-blocks"):
        tmux_blocks_case(binary, work, results, steps, end_keys)
    ends = [
        # No instructions, End Program, Enter at the results: the closing screen.
        ("closing", [("WOULD YOU LIKE", "n{Enter}"), ("Pick a number", "5"), ("Press the", "{Enter}")]),
        # The break key at the menu, and a key after its report.
        ("break", [("WOULD YOU LIKE", "n{Enter}"), ("Pick a number", "{Break}"), ("Hit any key", "x")]),
        # The configuration file's name taken by a folder: the error report.
        ("error", []),
    ]
    for flavour, config in (("mono", b" 1 \r\n"), ("cga", b" 2 \r\n")):
        for end, end_steps in ends:
            case = "tmux-end/%s-%s" % (flavour, end)
            if case.startswith(args.only) or args.only.startswith(case):
                tmux_end_case(binary, work, headless, results, flavour,
                              "directory" if end == "error" else config, end, end_steps)

    log("")
    log("%d failed, %d awaiting a fix, %d listed as awaiting a fix that pass" % (
        len(results.failed), len(results.awaiting), len(results.fixed)))
    if results.failed or results.fixed:
        log("captures of the failed cases: %s" % os.path.join(work, "artifacts"))
        return 1
    shutil.rmtree(top, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
