"""The player on the desktop's media controls, reached as a user's media keys reach it: playerctl over the
session bus."""

import io
import math
import shutil
import struct
import subprocess
import time
import wave

from e2e.cases import case, check
from e2e.desktop import SuiteError, wait_until

TITLE = "Pigs & Plans"
SECONDS = 30


def tone_wav(seconds):
    """A quiet tone as 16-bit mono PCM at 8 kHz: long enough to pause and play, no encoder needed."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(2000 * math.sin(2 * math.pi * 440 * i / 8000)))
                               for i in range(8000 * seconds)))
    return out.getvalue()


def media_feed(origin):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Farrowcast</title>
    <item>
      <title>
        Pigs &amp; Plans
      </title>
      <link>{origin}/episode.html</link>
      <description>Where the pigs go in winter.</description>
      <pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>
      <enclosure url="{origin}/audio/tone.wav" type="audio/wav"/>
    </item>
  </channel>
</rss>
"""


def playerctl(*arguments):
    """What `playerctl ARGUMENTS` prints, as (exit status, output)."""
    if not shutil.which("playerctl"):
        raise SuiteError("playerctl is not installed (scripts/install-deps installs it)")
    done = subprocess.run(["playerctl", *arguments], capture_output=True, text=True, timeout=20)
    return done.returncode, (done.stdout + done.stderr).strip()


def players():
    """The players playerctl finds on the session bus (it says "No players found" on stderr otherwise)."""
    if not shutil.which("playerctl"):
        raise SuiteError("playerctl is not installed (scripts/install-deps installs it)")
    done = subprocess.run(["playerctl", "--list-all"], capture_output=True, text=True, timeout=20)
    return done.stdout.split()


def position():
    status, output = playerctl("position")
    check(status == 0, f"playerctl position failed: {output}")
    return float(output)


def wait_for_status(wanted):
    return wait_until(f"playerctl status to say {wanted}", lambda: playerctl("status")[1] == wanted, timeout=15)


@case
def media_keys_pause_and_play_the_episode_and_read_its_title_and_position(suite):
    suite.host.add_file("/audio/tone.wav", tone_wav(SECONDS))
    run = suite.launch(media_feed(suite.settings.origin))
    run.wait_for_rows()
    check(players() == [], f"a player is on the bus before any episode plays: {players()}")
    run.press_in_row(TITLE, "Play")
    run.wait_for("Episode", "filler")
    # One player, the app's: the web engine's own would be a second one.
    found = wait_until("the player on the session bus", players, timeout=20)
    check(found == ["farrowcast"], f"the players on the bus are {found}")
    # playerctl answers for the track once the page's media element has told of itself, a moment after
    # the player opens (before that it says "No player could handle this command").
    try:
        wait_until("playerctl metadata to answer",
                   lambda: playerctl("metadata", "--format", "{{xesam:title}}")[0] == 0, timeout=10)
    except SuiteError:
        pass
    status, title = playerctl("metadata", "--format", "{{xesam:title}}")
    check(status == 0 and title == TITLE, f"playerctl metadata gives the title {title!r}")
    status, metadata = playerctl("metadata")
    check(f"xesam:url {suite.settings.origin}/audio/tone.wav" in " ".join(metadata.split()),
          f"playerctl metadata gives no audio address:\n{metadata}")
    wait_until("the length", lambda: "mpris:length" in playerctl("metadata")[1], timeout=20)
    check(playerctl("metadata", "mpris:length")[1] == str(SECONDS * 1000000),
          f"length {playerctl('metadata', 'mpris:length')[1]}")

    status, output = playerctl("play-pause")
    check(status == 0, f"playerctl play-pause failed: {output}")
    wait_for_status("Playing")
    started = position()
    time.sleep(1.5)
    moved = position()
    check(moved > started + 0.5, f"the position went from {started} to {moved} in 1.5 s of playing")

    playerctl("play-pause")
    wait_for_status("Paused")
    paused = position()
    time.sleep(1)
    check(position() == paused, f"the position moved while paused: {paused} then {position()}")
    playerctl("play-pause")
    wait_for_status("Playing")

    run.click("Back")
    run.wait_for_rows()
    wait_until("the player to leave the session bus", lambda: players() == [], timeout=10)
