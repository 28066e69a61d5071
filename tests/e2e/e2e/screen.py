"""The app's window as a screen reader sees it (AT-SPI), and a real mouse and keyboard (xdotool)."""

import functools
import subprocess
import time

import pyatspi

from e2e.desktop import SuiteError, wait_until

# Web documents hold the pages' own trees, which the suite never searches and which can be large.
_OPAQUE_ROLES = {"document web", "document frame"}


def _children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # a node that went away while being read
        return []


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def text(node):
    """The node's text: a label's exact text (line breaks kept), else its name."""
    try:
        content = node.queryText()
        return content.getText(0, content.characterCount)
    except Exception:
        return name(node)


def description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def extents(node):
    """(x, y, width, height) on the screen."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def descendants(root, only_showing=True):
    """Every node under `root` in document order, skipping hidden subtrees and web documents' insides."""
    found = []
    stack = list(reversed(_children(root)))
    while stack:
        node = stack.pop()
        if only_showing and not showing(node):
            continue
        found.append(node)
        if role(node) not in _OPAQUE_ROLES:
            stack.extend(reversed(_children(node)))
    return found


def find_all(root, name_is=None, role_is=None, only_showing=True):
    root.clear_cache()
    return [n for n in descendants(root, only_showing)
            if (name_is is None or name(n) == name_is) and (role_is is None or role(n) == role_is)]


def find(root, name_is=None, role_is=None, only_showing=True):
    nodes = find_all(root, name_is, role_is, only_showing)
    return nodes[0] if nodes else None


def wait_for(root, name_is=None, role_is=None, timeout=20.0):
    what = " ".join(filter(None, [f"a {role_is}" if role_is else "a node", f"named {name_is!r}" if name_is else ""]))
    return wait_until(what + " on screen", lambda: find(root, name_is, role_is), timeout=timeout)


def wait_gone(root, name_is=None, role_is=None, timeout=20.0):
    what = f"{role_is or 'node'} {name_is!r} to leave the screen"
    wait_until(what, lambda: find(root, name_is, role_is) is None, timeout=timeout)


def application(pid, timeout=60.0):
    """The accessible application of the process `pid`, once it is on the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)

    def probe():
        desktop.clear_cache()
        for app in _children(desktop):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    return wait_until(f"the app (pid {pid}) on the accessibility bus", probe, timeout=timeout)


def outline(root, limit=200):
    """The showing tree as text, for failure messages."""
    lines = []

    def walk(node, depth):
        if len(lines) >= limit:
            return
        for child in _children(node):
            if not showing(child):
                continue
            lines.append("  " * depth + f"[{role(child)}] {name(child)!r}")
            if role(child) not in _OPAQUE_ROLES:
                walk(child, depth + 1)

    root.clear_cache()
    walk(root, 0)
    return "\n".join(lines)


def xdotool(*arguments):
    done = subprocess.run(["xdotool", *map(str, arguments)], capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        raise SuiteError(f"xdotool {' '.join(map(str, arguments))} failed: {done.stderr.strip()}")


def pointer():
    """Where the pointer is, and the window under it: a dict with X, Y and WINDOW."""
    done = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, timeout=20)
    return dict(line.split("=", 1) for line in done.stdout.splitlines() if "=" in line)


def move_to(x, y):
    # A move to where the pointer already is reports no motion, which "--sync" would wait for in vain.
    here = pointer()
    if (here.get("X"), here.get("Y")) != (str(x), str(y)):
        xdotool("mousemove", "--sync", x, y)


def click_at(x, y):
    move_to(x, y)
    xdotool("click", "1")


def click(node, where=(0.5, 0.5)):
    """A real left click inside the node's extents (by default its centre)."""
    x, y, width, height = extents(node)
    if width <= 0 or height <= 0:
        raise SuiteError(f"{role(node)} {name(node)!r} has no area on screen to click")
    click_at(x + int(width * where[0]), y + int(height * where[1]))
    # Let the app take the click before the next look at its tree.
    time.sleep(0.2)


def key(node, *keys):
    """Keys typed into `node`'s window, which gets the keyboard focus first, as a window manager gives it to
    the window a user works in (the virtual display has no window manager)."""
    x, y, width, height = extents(node)
    move_to(x + width // 2, y + height // 2)
    window = pointer().get("WINDOW")
    if window:
        xdotool("windowfocus", window)
        time.sleep(0.2)
    node.queryComponent().grabFocus()
    for k in keys:
        xdotool("key", k)
    time.sleep(0.2)



@functools.lru_cache(maxsize=None)
def _display():
    from Xlib import display  # Debian's python3-xlib; only the cases that look at pixels need it

    return display.Display()


def grab(box, every=16):
    """A sample of the screen's pixels inside `box` (x, y, width, height) as they are now: every `every`th
    byte of the display's own pixel format, enough to compare two grabs. One X request: fast even on a busy
    machine, where a whole-screen capture takes seconds."""
    from Xlib import X

    root = _display().screen().root
    geometry = root.get_geometry()
    x, y, width, height = box
    x, y = max(0, x), max(0, y)
    width, height = min(width, geometry.width - x), min(height, geometry.height - y)
    if width <= 0 or height <= 0:
        raise SuiteError(f"nothing of {box} lies on the screen")
    return root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data[::every]


def difference(first, second):
    """The mean difference, byte by byte (0 to 255), between two grabs of the same box."""
    return sum(abs(a - b) for a, b in zip(first, second)) / max(1, min(len(first), len(second)))
