"""One case's use of the app: a fresh home, the feed it is served, the running app and its window."""

import json
import subprocess
import time

from e2e import screen
from e2e.desktop import App, Home, SuiteError, wait_until

TAB_ROLE = "page tab"


class Run:
    """The app started for one case, with its window on the accessibility bus."""

    def __init__(self, suite, home, app):
        self.suite = suite
        self.home = home
        self.app = app
        self.root = screen.application(app.pid)

    # The episode list and its rows.

    def episode_list(self):
        def probe():
            for node in screen.find_all(self.root, name_is="Episodes"):
                if screen.role(node) not in (TAB_ROLE, "page tab list", "label", "frame", "window"):
                    return node
            return None

        return wait_until("the episode list", probe)

    def rows(self):
        """The shown rows, top to bottom, as (cell, title label, date label)."""
        rows = []
        for play in screen.find_all(self.episode_list(), name_is="Play", role_is="push button"):
            # The buttons sit in the cell's content view; the cell itself carries the row's name.
            cell = play.parent.parent
            labels = [n for n in screen.descendants(play.parent) if screen.role(n) == "label"]
            if len(labels) < 2:
                raise SuiteError(f"row {screen.name(cell)!r} has {len(labels)} labels, not a title and a date")
            # The cell's built-in text label comes first; the title and date labels are the last two.
            rows.append((screen.extents(cell)[1], cell, labels[-2], labels[-1]))
        rows.sort(key=lambda row: row[0])
        return [row[1:] for row in rows]

    def wait_for_rows(self, timeout=30.0):
        return wait_until("the list's rows", self.rows, timeout=timeout)

    def row(self, title):
        """The shown row whose accessible name is `title` (the trimmed title)."""
        for cell, title_label, date_label in self.wait_for_rows():
            if screen.name(cell) == title:
                return cell
        names = [screen.name(cell) for cell, _, _ in self.rows()]
        raise SuiteError(f"no row named {title!r} among {names}")

    def press_in_row(self, title, button):
        cell = self.row(title)
        node = screen.find(cell, name_is=button, role_is="push button")
        if node is None:
            raise SuiteError(f"row {title!r} has no button {button!r}")
        screen.click(node)

    # Everything else on screen.

    def find(self, name_is=None, role_is=None):
        return screen.find(self.root, name_is, role_is)

    def wait_for(self, name_is=None, role_is=None, timeout=20.0):
        return screen.wait_for(self.root, name_is, role_is, timeout)

    def wait_gone(self, name_is=None, role_is=None, timeout=20.0):
        screen.wait_gone(self.root, name_is, role_is, timeout)

    def click(self, name_is, role_is="push button", timeout=20.0):
        screen.click(self.wait_for(name_is, role_is, timeout))

    def tab(self, title):
        return self.wait_for(title, TAB_ROLE)

    def alert(self, title, timeout=20.0):
        return self.wait_for(title, "alert", timeout)

    def close_alert(self, alert):
        ok = screen.find(alert, name_is="OK", role_is="push button")
        if ok is None:
            raise SuiteError(f"the alert {screen.name(alert)!r} has no \"OK\" button")
        screen.click(ok)
        wait_until(f"the alert {screen.name(alert)!r} to close",
                   lambda: not any(screen.name(a) == screen.name(alert)
                                   for a in screen.find_all(self.root, role_is="alert")))

    def outline(self):
        return screen.outline(self.root)


class Suite:
    """What every case shares: the build's settings, the work folder and the show host."""

    def __init__(self, settings, work, host):
        self.settings = settings
        self.work = work
        self.host = host
        self.current = None  # the case's Run, for the runner's report of a failure
        self._apps = []

    def home(self, handlers=()):
        home = Home(self.work)
        for scheme in handlers:
            home.add_handler(scheme)
        return home

    def start(self, home, arguments=()):
        app = App(self.settings, home, arguments)
        self._apps.append(app)
        return app

    def launch(self, feed, arguments=(), handlers=(), home=None):
        """Serves `feed`, starts the app in a fresh home with recording handlers for `handlers`, and waits
        for its window to reach the accessibility bus."""
        self.host.serve_feed(feed)
        self.host.begin()
        home = home or self.home(handlers)
        app = self.start(home, arguments)
        try:
            run = Run(self, home, app)
        except SuiteError:
            time.sleep(0.5)
            raise SuiteError(f"the app did not come up; exit status {app.process.poll()}; stderr:\n"
                             + app.errors()[-2000:])
        self.current = run
        return run

    def reader_rows(self, feed_file):
        """The rows the feed tool says the list shows for `feed_file`, in the suite's locale and zone."""
        env = self.home().environment()
        done = subprocess.run([self.settings.feed_tool, "--list", str(feed_file)], env=env, capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            raise SuiteError(f"farrowcast-feed --list {feed_file} failed: {done.stderr.strip()}")
        return [(row["title"], row["date"] or "") for row in json.loads(done.stdout)]

    def end_case(self):
        self.current = None
        while self._apps:
            self._apps.pop().stop()
