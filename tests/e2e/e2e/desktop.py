"""The desktop a user's session gives the app: the accessibility bus, the show host on loopback, scheme
handlers that record what they are asked to open, private XDG folders, and the app's process itself."""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import urllib.parse
from pathlib import Path


class SuiteError(Exception):
    """A case's expectation that did not hold; its text says what was expected and what was found."""


def _end_with_the_suite():
    """Run in each child before it starts: it gets SIGTERM when the suite's process dies (a CTest time-out
    kills the runner, not its children), so nothing outlives a run."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def child(arguments, **options):
    return subprocess.Popen(arguments, preexec_fn=_end_with_the_suite, **options)


def wait_until(what, probe, timeout=20.0, interval=0.1):
    """Polls `probe` until it gives something true, and returns that; raises SuiteError naming `what`. A probe
    that fails (a node that went away while it was read) is tried again."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except SuiteError:
            raise
        except Exception as error:  # noqa: BLE001  (the accessibility bus reports vanished nodes this way)
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise SuiteError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


class Settings:
    """What the build fixed and where its programs are, as the suite's command line gives them."""

    def __init__(self, args):
        self.app = args.app
        self.feed_tool = args.feed_tool
        self.devserver = args.devserver
        self.source_dir = Path(args.source_dir)
        self.feed_address = args.feed_address
        self.site_address = args.site_address
        self.mail_address = args.mail_address
        self.version = args.version
        feed = urllib.parse.urlsplit(self.feed_address)
        self.origin = f"{feed.scheme}://{feed.netloc}"
        self.feed_path = feed.path
        self.port = feed.port

    def unusable_reason(self):
        """Why this build cannot be driven against a loopback show host, or None."""
        feed = urllib.parse.urlsplit(self.feed_address)
        site = urllib.parse.urlsplit(self.site_address)
        if feed.scheme != "http" or feed.hostname != "127.0.0.1" or not feed.port:
            return f"the build's feed address {self.feed_address} is no http://127.0.0.1:PORT address"
        if f"{site.scheme}://{site.netloc}" != self.origin:
            return f"the build's site address {self.site_address} is not on the feed's host {self.origin}"
        return None


class ShowHost:
    """The built devserver serving a folder of the suite's own at the build's feed address, logging every
    request; the feed document is swapped per case."""

    def __init__(self, settings, work):
        self.settings = settings
        self.root = work / "show"
        shutil.copytree(settings.source_dir / "resources" / "demo", self.root)
        self.log_file = work / "show.log"
        self.log_file.touch()
        # The server shares its port with any other listener on it, so one there already would answer
        # some of the app's requests in its stead.
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", settings.port)) == 0:
                raise SuiteError(f"port {settings.port} of the build's feed address is in use by another program "
                                 "(a demo devserver?)")
        errors_file = work / "devserver-stderr.txt"
        with open(errors_file, "wb") as errors:
            self.process = child(
                [settings.devserver, "--root", str(self.root), "--state-dir", str(work / "devserver"),
                 "--show-port", str(settings.port), "--backend-port", "0", "--show-log", str(self.log_file)],
                stdout=subprocess.PIPE, stderr=errors, text=True)
        ready = self.process.stdout.readline()
        if not ready.startswith("devserver: show"):
            self.process.wait(10)
            raise SuiteError(f"the show host did not start on port {settings.port}: "
                             + errors_file.read_text(errors="replace").strip())
        self._mark = 0

    def serve_feed(self, document):
        """Serves `document` (bytes or text) at the feed address from now on."""
        target = self.root / self.settings.feed_path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(document.encode() if isinstance(document, str) else document)

    def add_page(self, path, text):
        target = self.root / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)

    def add_file(self, path, data):
        target = self.root / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)

    def begin(self):
        """Forgets the requests so far: `requests` then gives only those of the current case."""
        self._mark = self.log_file.stat().st_size

    def requests(self):
        """The addresses asked for since `begin`, as the client sent them (method and target)."""
        with open(self.log_file, "rb") as log:
            log.seek(self._mark)
            lines = log.read().decode("utf-8", "replace").splitlines()
        return [line.rsplit(" ", 1)[0] for line in lines if line]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


RECORDER = """#!/bin/sh
# Records the address it was asked to open, one per line.
printf '%s\\n' "$2" >> "$1"
"""


class Home:
    """One user's private folders: XDG data, config, cache and runtime, and the scheme handlers."""

    def __init__(self, parent):
        self.path = Path(tempfile.mkdtemp(prefix="home-", dir=parent))
        for name in ("data", "config", "cache", "runtime", "records"):
            (self.path / name).mkdir()
        os.chmod(self.path / "runtime", stat.S_IRWXU)
        self.recorder = self.path / "record-url"
        self.recorder.write_text(RECORDER)
        os.chmod(self.recorder, stat.S_IRWXU)
        self._handlers = {}

    def add_handler(self, scheme):
        """Registers a handler for `scheme` that records every address it gets."""
        desktop_id = f"e2e-recording-{scheme}.desktop"
        applications = self.path / "data" / "applications"
        applications.mkdir(exist_ok=True)
        record = self.record_file(scheme)
        (applications / desktop_id).write_text(
            "[Desktop Entry]\nType=Application\nName=Recording " + scheme + " handler\n"
            f"Exec={self.recorder} {record} %u\nMimeType=x-scheme-handler/{scheme};\nNoDisplay=true\n")
        self._handlers[scheme] = desktop_id
        lines = [f"x-scheme-handler/{s}={d}" for s, d in self._handlers.items()]
        (self.path / "config" / "mimeapps.list").write_text("[Default Applications]\n" + "\n".join(lines) + "\n")

    def record_file(self, scheme):
        return self.path / "records" / f"{scheme}.txt"

    def opened(self, scheme):
        """The addresses the handler for `scheme` was given so far."""
        record = self.record_file(scheme)
        return record.read_text().splitlines() if record.exists() else []

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                            "BROWSER", "QT_QPA_PLATFORM", "XDG_CONFIG_DIRS")}
        env.update({
            "HOME": str(self.path),
            "XDG_DATA_HOME": str(self.path / "data"),
            "XDG_CONFIG_HOME": str(self.path / "config"),
            "XDG_CACHE_HOME": str(self.path / "cache"),
            "XDG_RUNTIME_DIR": str(self.path / "runtime"),
            # The web engine's own sandbox cannot run in every container; the app's behaviour is the same.
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        })
        return env


class App:
    """One run of the built app on the X display with the accessibility bridge on."""

    def __init__(self, settings, home, arguments=(), extra_env=None):
        env = home.environment()
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        env.update(extra_env or {})
        self.env = env
        self.settings = settings
        self.home = home
        self.errors_file = home.path / "app-stderr.txt"
        self._errors = open(self.errors_file, "wb")
        self.process = child([settings.app, *arguments], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._errors)

    @property
    def pid(self):
        return self.process.pid

    def errors(self):
        return self.errors_file.read_text(errors="replace")

    def notify(self, payload):
        """Runs `farrowcast --notify -` with `payload` (a dict) against this run; gives (status, output)."""
        done = subprocess.run([self.settings.app, "--notify", "-"], env=self.env, input=json.dumps(payload),
                              capture_output=True, text=True, timeout=30)
        return done.returncode, (done.stdout + done.stderr).strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._errors.close()


class SignalMonitor:
    """Watches the session bus for one signal and keeps what dbus-monitor prints of it."""

    def __init__(self, work, rule):
        self.output = Path(tempfile.mkstemp(prefix="dbus-monitor-", suffix=".txt", dir=work)[1])
        self._file = open(self.output, "wb")
        self.process = child(["dbus-monitor", "--session", rule], stdout=self._file,
                                        stderr=subprocess.STDOUT)
        # dbus-monitor prints its own NameAcquired signal once its rules are in place.
        wait_until("dbus-monitor to start", lambda: "NameAcquired" in self.text(), timeout=10)

    def text(self):
        return self.output.read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self._file.close()


def launcher_updates(monitor_text):
    """The com.canonical.Unity.LauncherEntry.Update signals in dbus-monitor's text, as (uri, properties)."""
    updates = []
    for block in re.split(r"\n(?=signal )", monitor_text):
        if "member=Update" not in block or "com.canonical.Unity.LauncherEntry" not in block:
            continue
        uri = re.search(r'string "(application://[^"]*)"', block)
        properties = {}
        for key, kind, value in re.findall(r'string "([^"]+)"\s+variant\s+(\w+)\s+(\S+)', block):
            properties[key] = int(value) if kind.startswith(("int", "uint")) else value
        updates.append((uri.group(1) if uri else None, properties))
    return updates


def handler_for(env, scheme):
    """What `xdg-mime` answers as the handler for `scheme` in `env`."""
    done = subprocess.run(["xdg-mime", "query", "default", f"x-scheme-handler/{scheme}"], env=env,
                          capture_output=True, text=True, timeout=20)
    return done.stdout.strip()
