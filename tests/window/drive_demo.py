#!/usr/bin/python3
"""The real launcher window against the demo community, driven through the
accessibility bus (AT-SPI) as a screen reader would: INSTALL, the search
dialog's "Download missing", the download, PLAY. Screenshots of the screen at
INSTALL, during the download and at PLAY go to the artifacts folder.

Run inside `dbus-run-session -- xvfb-run -a -s "-fbdir DIR"`:
  drive_demo.py LAUNCHER DEMO_MASTER SOURCE_DIR ARTIFACTS FBDIR
"""
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import pyatspi

LAUNCHER, DEMO_MASTER, SOURCE_DIR, ARTIFACTS, FBDIR = sys.argv[1:6]
BOUND = 120  # seconds; far beyond what a run takes


def wait_for(what, condition, bound=BOUND):
    end = time.monotonic() + bound
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    raise SystemExit(f"FAIL: no {what} within {bound} s")


def screenshot(name):
    """Xvfb's frame buffer (an XWD image) written as a PNG."""
    with open(os.path.join(FBDIR, "Xvfb_screen0"), "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        print(f"no screenshot: {bits_per_pixel} bits per pixel")
        return
    pixels = data[header_size + ncolors * 12:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
    folder = os.path.join(ARTIFACTS, "screenshots")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"demo_{name}.png")
    with open(path, "wb") as f:
        f.write(png)
    print(f"Screenshot: {path}", flush=True)


def find(root, predicate):
    """Depth-first search of the accessible tree."""
    try:
        if predicate(root):
            return root
        for i in range(root.childCount):
            found = find(root.getChildAtIndex(i), predicate)
            if found:
                return found
    except Exception:  # an object that vanished while being read
        return None
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app and app.name == "VeltmarkLauncher":
            return app
    return None


def button(app, name, enabled=True):
    def match(node):
        if node.getRoleName() != "push button" or node.name != name:
            return False
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and (
            not enabled or states.contains(pyatspi.STATE_ENABLED))
    return find(app, match)


def text_named(app, prefix):
    return find(app, lambda n: n.name.startswith(prefix))


def press(node):
    node.queryAction().doAction(0)


def main():
    data = tempfile.mkdtemp(prefix="veltmark-demo-")
    processes = []
    try:
        master = subprocess.Popen(
            [DEMO_MASTER, os.path.join(data, "community"), "--write-devmode",
             os.path.join(data, "launcher", "devmode.conf"), "--upload-limit", "600"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        processes.append(master)
        os.makedirs(os.path.join(data, "launcher"), exist_ok=True)
        os.symlink(os.path.join(SOURCE_DIR, "resources"), os.path.join(data, "launcher", "resources"))
        for line in master.stdout:
            if "Ctrl+C or SIGTERM stops it" in line:
                break
        else:
            raise SystemExit("FAIL: the demo master did not start")
        subprocess.run(["bash", "-c", 'source "$1/tools/demo.sh" && demo_player "$2"', "_",
                        SOURCE_DIR, data], check=True)
        env = dict(os.environ, VELTMARK_TREE_TOP=os.path.join(data, "launcher"),
                   LOCALAPPDATA=os.path.join(data, "local"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy")
        log_path = os.path.join(ARTIFACTS, "demo-launcher.log")

        def start_launcher():
            with open(log_path, "w") as log:
                started = subprocess.Popen([LAUNCHER], env=env, stdout=log,
                                           stderr=subprocess.STDOUT)
            processes.append(started)
            return started

        launcher = start_launcher()
        # The X server has now and then refused the first client here (not
        # the launcher's doing): a launcher that could not reach the display
        # is started once more.
        time.sleep(2)
        if launcher.poll() is not None and "could not connect to display" in open(log_path).read():
            print("The launcher could not reach the X display; starting it again", flush=True)
            time.sleep(1)
            launcher = start_launcher()

        app = wait_for("launcher on the accessibility bus", application)
        install = wait_for("enabled INSTALL button", lambda: button(app, "INSTALL"))
        time.sleep(1)
        screenshot("install")
        press(install)
        download = wait_for('"Download missing" button', lambda: button(app, "Download missing"))
        time.sleep(0.5)
        press(download)
        wait_for("progress with speed and time left", lambda: text_named(app, "Status: Syncing:"))
        time.sleep(1)
        screenshot("syncing")
        play = wait_for("enabled PLAY button", lambda: button(app, "PLAY"), bound=300)
        time.sleep(1)
        screenshot("play")
        # The preferences: the window mode switched on reaches the game's command line.
        press(wait_for("Options button", lambda: button(app, "Options")))
        back = wait_for("Back button", lambda: button(app, "Back"))
        window_mode = wait_for("Window mode check box", lambda: find(
            app, lambda n: n.getRoleName() == "check box" and n.name == "Window mode"))
        press(window_mode)
        wait_for("Window mode checked",
                 lambda: window_mode.getState().contains(pyatspi.STATE_CHECKED))
        time.sleep(0.5)
        screenshot("preferences")
        press(back)
        play = wait_for("enabled PLAY button again", lambda: button(app, "PLAY"))
        press(play)
        game_log = os.path.join(data, "game.log")
        wait_for("the game started through Steam in a window",
                 lambda: os.path.exists(game_log) and "-applaunch 107410" in open(game_log).read()
                 and "-window" in open(game_log).read())
        print("PASS: INSTALL, download, the preferences, PLAY and the game's start through Steam",
              flush=True)
        launcher.send_signal(signal.SIGTERM)
        launcher.wait(timeout=30)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    process.kill()
        subprocess.run(["rm", "-rf", data])


if __name__ == "__main__":
    main()
