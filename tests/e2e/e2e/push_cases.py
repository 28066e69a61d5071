"""A push handed over by `farrowcast --notify`, as the show's server would send it."""

from e2e import feeds, screen
from e2e.cases import case, check
from e2e.desktop import SignalMonitor, launcher_updates, wait_until

LAUNCHER_RULE = "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"


@case
def push_shows_the_alert_and_signals_the_launcher(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    monitor = SignalMonitor(suite.work, LAUNCHER_RULE)
    try:
        text = "New episode: Pigs & Plans <b>tonight</b>"
        status, output = run.app.notify({"aps": {"alert": text, "badge": 3, "sound": "default"}})
        check(status == 0, f"farrowcast --notify ended with {status}: {output}")
        alert = run.alert("Farrowcast")
        check(screen.description(alert) == text, f"the alert says {screen.description(alert)!r}")
        updates = wait_until("the launcher signal", lambda: launcher_updates(monitor.text()), timeout=10)
    finally:
        monitor.stop()
    uri, properties = updates[-1]
    check(uri == "application://org.farrowcast.Farrowcast.desktop", f"launcher signal for {uri!r}")
    check(properties.get("count") == 3 and properties.get("count-visible") == "true",
          f"launcher signal carries {properties}")
    run.close_alert(alert)
