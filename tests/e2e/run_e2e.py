#!/usr/bin/python3
"""Drives the built app as a person does: on an X display, over the accessibility bus by the names a screen
reader hears, with real clicks, against a loopback show host that logs every address asked for, and with
recording handlers for the schemes it opens. Runs inside `xvfb-run -a dbus-run-session` (see
CMakeLists.txt); prints one line per case and a closing "N passed, N failed"."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from e2e.desktop import Settings, ShowHost, SuiteError, child, wait_until  # noqa: E402

SKIPPED = 77


def arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("app", "feed-tool", "devserver", "source-dir", "feed-address", "site-address", "mail-address",
                 "version"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--work", help="folder for the run's files (default: a fresh temporary one)")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only the cases whose name contains this text (repeatable)")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    return parser.parse_args()


def missing_desktop():
    """What the session lacks for the suite to run, or None."""
    if not os.environ.get("DISPLAY"):
        return "no X display (run under xvfb-run -a)"
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return "no session bus (run under dbus-run-session)"
    for program in ("xdotool", "dbus-monitor", "xdg-open", "xdg-mime"):
        if not shutil.which(program):
            return f"{program} is not installed (scripts/install-deps installs it)"
    return None


def start_accessibility_bus():
    """The accessibility bus of this session, as a desktop session starts it."""
    launcher = child(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)

    def answers():
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                               "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return done.returncode == 0 and "unix:" in done.stdout

    wait_until("the accessibility bus", answers, timeout=20)
    return launcher


def load_cases():
    from e2e import list_cases, episode_cases, media_cases, push_cases  # noqa: F401  (they register their cases, in this order)
    from e2e.cases import CASES
    return CASES


def chosen(cases, patterns):
    return [(n, f) for n, f in cases if not patterns or any(p in n for p in patterns)]


def main():
    args = arguments()
    if args.list:
        print("\n".join(n for n, _ in chosen(load_cases(), args.patterns)))
        return 0
    settings = Settings(args)
    reason = settings.unusable_reason()
    if reason:
        print(f"e2e: skipped: {reason}")
        return SKIPPED
    problem = missing_desktop()
    if problem:
        print(f"e2e: cannot run: {problem}")
        print("0 passed, 1 failed")
        return 1

    started = time.monotonic()
    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="farrowcast-e2e-"))
    if args.work:
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
    # The accessibility library finds its bus when first loaded, so the cases load once the bus is up.
    launcher = start_accessibility_bus()
    try:
        cases = chosen(load_cases(), args.patterns)
        from e2e.session import Suite
    except ImportError as error:
        launcher.terminate()
        print(f"e2e: cannot run: {error} (scripts/install-deps installs python3-pyatspi for {sys.executable})")
        print("0 passed, 1 failed")
        return 1
    host = None
    passed = failed = 0
    try:
        host = ShowHost(settings, work)
        suite = Suite(settings, work, host)
        for name, function in cases:
            begun = time.monotonic()
            suite.current = None
            try:
                function(suite)
                passed += 1
                print(f"PASS {name} ({time.monotonic() - begun:.1f} s)", flush=True)
            except Exception as error:  # noqa: BLE001  (every failure is one case's, reported as such)
                failed += 1
                reason = str(error) if isinstance(error, SuiteError) else traceback.format_exc().strip()
                print(f"FAIL {name} ({time.monotonic() - begun:.1f} s): {reason}", flush=True)
                run = suite.current
                if run is not None and run.app.process.poll() is None:
                    try:
                        print("  on screen:\n    " + run.outline().replace("\n", "\n    ")[:3000], flush=True)
                    except Exception:  # noqa: BLE001
                        pass
                elif run is not None:
                    print(f"  the app had ended with status {run.app.process.poll()}; its last log lines:\n    "
                          + "\n    ".join(run.app.errors().splitlines()[-15:]), flush=True)
            finally:
                suite.end_case()
    except SuiteError as error:
        print(f"e2e: cannot run: {error}")
        failed = len(cases) - passed
    finally:
        if host:
            host.stop()
        launcher.terminate()
        launcher.wait()
    print(f"e2e: {time.monotonic() - started:.0f} s, work folder {work}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
