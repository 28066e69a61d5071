"""A row's actions: play, web page, description and its links, the two shares."""

import time
import urllib.parse

from e2e import feeds, screen
from e2e.cases import case, case_table, check
from e2e.desktop import SuiteError, handler_for, wait_until

FIRST = "Pigs & Plans"


def wait_for_request(suite, path, what):
    want = f"GET {path}"
    try:
        return wait_until(f"the show host to be asked for {path}", lambda: want in suite.host.requests(),
                          timeout=30)
    except SuiteError:
        asked = [r for r in suite.host.requests() if not r.endswith(suite.settings.feed_path)]
        raise SuiteError(f"{what}: the show host was not asked for {path!r}; it was asked for {asked}")


PLAYS = {
    "as_given": (FIRST, "/audio/farrowcast-001.mp3"),
    "without_the_blanks_around_it": ("Hedges, Ditches & the Long View", "/audio/farrowcast-002.mp3"),
}


@case_table(PLAYS)
def play_asks_the_show_host_for_the_audio_address(suite, play):
    title, path = play
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.press_in_row(title, "Play")
    run.wait_for("Episode", "filler")
    wait_for_request(suite, path, "play")
    run.click("Back")
    run.wait_for_rows()


@case
def web_page_asks_for_the_link_without_its_surrounding_white_space(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    suite.host.add_page("/episode.html", "<!DOCTYPE html><title>Episode</title><p>The episode's page.</p>")
    run.press_in_row(FIRST, "Web page")
    wait_for_request(suite, "/episode.html", "web page")
    stray = [r for r in suite.host.requests() if r.startswith("GET /episode.html") and r != "GET /episode.html"]
    check(not stray, f"the page screen also asked for {stray}")


def web_engine_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({line.split()[-1] for line in maps if "libQt6WebEngine" in line})


@case
def web_engine_comes_into_the_process_with_the_first_web_screen(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    mapped = web_engine_libraries(run.app.pid)
    check(not mapped, f"the web engine is in the process before any web screen opened: {mapped}")
    screen.click(run.row(FIRST), where=(0.2, 0.3))
    run.wait_for("Description", "filler")
    mapped = web_engine_libraries(run.app.pid)
    check(any("libQt6WebEngineCore" in path for path in mapped),
          f"the description shows, but the web engine's core is not in the process: {mapped}")


@case
def row_click_opens_the_description_without_running_its_scripts(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    screen.click(run.row(FIRST), where=(0.2, 0.3))
    run.wait_for("Description", "filler")
    time.sleep(3)
    ran = [r for r in suite.host.requests() if "description-script-ran" in r]
    check(not ran, f"the description page ran its script: {ran}")
    run.click("Back")
    run.wait_for_rows()


@case
def link_followed_from_the_description_runs_the_pages_scripts(suite):
    suite.host.add_page("/reached.html", feeds.REACHED_PAGE)
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    screen.click(run.row(FIRST), where=(0.2, 0.3))
    page = run.wait_for("Description", "filler")
    # The description's link is a block taller than the screen: a click in the page's lower half follows it,
    # once the page has been drawn (which the web view does not tell the accessibility bus), so a user
    # whose click came too early clicks again.
    for attempt in range(5):
        time.sleep(2)
        screen.click(page, where=(0.5, 0.75))
        try:
            wait_until("the reached page", lambda: "GET /reached.html" in suite.host.requests(), timeout=4)
            break
        except SuiteError:
            continue
    wait_for_request(suite, "/reached.html", "clicks on the description's link")
    # The description was drawn and followed, so its own script had its chance: it must not have run.
    ran = [r for r in suite.host.requests() if "description-script-ran" in r]
    check(not ran, f"the description page ran its script: {ran}")
    try:
        wait_until("the reached page's script to run", lambda: any(
            r.startswith("GET /script-ran.png") for r in suite.host.requests()), timeout=10)
    except SuiteError:
        raise SuiteError("the page reached from the description ran no script (scripts stay off past the "
                         "composed description)")


SERVICES = {
    "twitter": ("Twitter", "https://twitter.com/intent/tweet", "text"),
    "facebook": ("Facebook", "https://www.facebook.com/sharer/sharer.php", "quote"),
}


@case_table(SERVICES)
def share_posts_the_text_through_the_https_handler(suite, service):
    name, address, field = service
    run = suite.launch(feeds.show_feed(suite.settings.origin), handlers=["https"])
    title = "\n        A Title Over\n        Two Lines\n      ".strip()
    run.press_in_row(title, f"Share on {name}")
    sheet = run.wait_for(f"Share on {name}", "dialog")
    text = screen.text(screen.wait_for(sheet, "Post text"))
    expected = f"Listening to Farrowcast {title}, {suite.settings.site_address}"
    check(text == expected, f"the sheet holds {text!r}, expected {expected!r}")
    screen.click(screen.wait_for(sheet, "Post", "push button"))
    opened = wait_until("the https handler to be run", lambda: run.home.opened("https"))
    check(len(opened) == 1, f"the https handler ran {len(opened)} times: {opened}")
    url = urllib.parse.urlsplit(opened[0])
    check(f"{url.scheme}://{url.netloc}{url.path}" == address, f"opened {opened[0]!r}, expected {address}")
    query = urllib.parse.parse_qs(url.query)
    check(query.get(field) == [expected], f"{field} is {query.get(field)}, expected {[expected]}")
    if name == "Facebook":
        check(query.get("u") == [suite.settings.site_address], f"u is {query.get('u')}")
    run.wait_gone(f"Share on {name}", "dialog")


@case_table(SERVICES)
def share_without_an_https_handler_shows_the_alert(suite, service):
    name = service[0]
    home = suite.home()
    check(not handler_for(home.environment(), "https"),
          "this machine has an https handler of its own; the case needs a desktop without one")
    run = suite.launch(feeds.show_feed(suite.settings.origin), home=home)
    run.press_in_row(FIRST, f"Share on {name}")
    alert = run.alert(f"Could not connect to {name}")
    message = screen.description(alert)
    check(message == "Check your settings and try again", f"message {message!r}")
    check(run.find(f"Share on {name}", "dialog") is None, "a share sheet opened as well")
    run.close_alert(alert)
    check(not home.opened("https"), "something was opened")
