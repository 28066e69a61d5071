"""The episode list: its rows on real-shaped feeds, a long feed, a hostile one, and the list's own
controls (banner, tabs, about, mail)."""

import subprocess
import time
import urllib.parse

from e2e import feeds, screen
from e2e.cases import case, case_table, check
from e2e.desktop import SuiteError, wait_until

CORPUS = {
    "pretty_printed": "syndication-rss2/akregator_blog_rss2.xml",
    "dates_with_zone_names": "syndication-rss2/arstechnica.xml",
    "cdata_titles": "syndication-rss2/pennyarcade.xml",
    "entities": "syndication-rss2/spreeblick.xml",
    "non_latin_titles": "syndication-rss2/linux_org_ru.xml",
    "html_descriptions": "podcastparser/html_description.rss",
}


def shown_rows(run):
    return [(screen.text(title), screen.text(date)) for _, title, date in run.wait_for_rows()]


@case
def rows_show_each_title_as_collected_and_its_date_label(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    rows = run.wait_for_rows()
    shown = [(screen.text(title), screen.text(date)) for _, title, date in rows]
    check(shown == feeds.SHOW_ROWS, f"rows {shown}, expected {feeds.SHOW_ROWS}")
    names = [screen.name(cell) for cell, _, _ in rows]
    expected = [title.strip() for title, _ in feeds.SHOW_ROWS]
    check(names == expected, f"rows named {names} for screen readers, expected the trimmed titles {expected}")


@case_table(CORPUS)
def rows_show_what_the_reader_reads_from_corpus(suite, document):
    path = suite.settings.source_dir / "tests" / "data" / "corpus" / document
    expected = suite.reader_rows(path)
    run = suite.launch(path.read_bytes())
    shown = shown_rows(run)
    check(shown, "no rows shown")
    check(len(shown) <= len(expected), f"{len(shown)} rows shown for {len(expected)} items")
    for index, (row, want) in enumerate(zip(shown, expected)):
        check(row == want, f"row {index}: shown {row!r}, the reader gives {want!r}")


@case
def long_feed_shows_its_last_row_after_end(suite):
    count = 1000
    run = suite.launch(feeds.long_feed(suite.settings.origin, count))
    first = run.wait_for_rows()
    check(screen.name(first[0][0]) == "Episode 1", f"first row {screen.name(first[0][0])!r}")
    screen.key(run.episode_list(), "End")

    def last_row_shown():
        rows = run.rows()
        return rows and screen.name(rows[-1][0]) == f"Episode {count}" and rows

    rows = wait_until(f"row 'Episode {count}' at the bottom after End", last_row_shown, timeout=20)
    label = feeds.long_feed_date_label(count)
    check(screen.text(rows[-1][2]) == label, f"last row's date {screen.text(rows[-1][2])!r}, expected {label!r}")
    check(all(screen.name(r[0]) != "Episode 1" for r in rows), "the first row is still shown after End")


@case
def refresh_shows_the_same_rows_again(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    before = shown_rows(run)
    suite.host.serve_feed(feeds.long_feed(suite.settings.origin, 5))
    screen.key(run.episode_list(), "F5")
    wait_until("the refresh's log line", lambda: "Did finish refresh" in run.app.errors(), timeout=10)
    check(shown_rows(run) == before, "the rows changed on a refresh, which must not read the feed again")
    check(suite.host.requests().count(f"GET {suite.settings.feed_path}") == 1, "the feed was read again")


@case
def hostile_nested_feed_still_shows_the_window(suite):
    run = suite.launch(feeds.nested_feed())
    run.episode_list()
    run.tab("Hosts")
    check(run.app.process.poll() is None, "the app ended")


@case
def screenshot_ends_on_a_hostile_nested_feed_without_ads(suite):
    suite.host.serve_feed(feeds.nested_feed())
    home = suite.home()
    picture = home.path / "list.png"
    app = suite.start(home, ["--screenshot", str(picture), "--ads", "none"])
    try:
        status = app.process.wait(90)
    except subprocess.TimeoutExpired:
        raise SuiteError("farrowcast --screenshot --ads none did not end within 90 s on a feed of 24,000 "
                         "nested items")
    check(status == 0, f"exit status {status}; stderr: {app.errors()[-500:]}")
    check(picture.exists() and picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", "no PNG written")


@case
def help_lists_every_option(suite):
    done = subprocess.run([suite.settings.app, "--help"], env=suite.home().environment(), capture_output=True,
                          text=True, timeout=60)
    shown = done.stdout + done.stderr
    missing = [o for o in ("--idiom", "--screenshot", "--ads", "--notify", "--help", "--version") if o not in shown]
    check(not missing, f"--help does not list {missing}:\n{shown}")


@case
def list_logs_the_face_it_uses(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    lines = [line for line in run.app.errors().splitlines() if "tt0106m0.TTF: " in line]
    check(lines, "no font line \"tt0106m0.TTF: ...\" in the log")
    faces = lines[0].split("tt0106m0.TTF: ", 1)[1].strip()
    check(faces not in ("()", ""), f"the list's face is not installed: {lines[0]!r}")


@case
def about_shows_the_credit_alert(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    run.click("About")
    alert = run.alert("Farrowcast, written and designed by Ines Marlune")
    message = screen.description(alert)
    check(message == "Copyright \u00a9 2026 Ines Marlune. All rights reserved.", f"message {message!r}")
    run.close_alert(alert)


@case
def mail_hands_the_mail_program_a_plain_text_body(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin), handlers=["mailto"])
    run.wait_for_rows()
    run.click("Mail")
    run.wait_for("New Message")
    run.click("Send")
    opened = wait_until("the mailto: handler to be run", lambda: run.home.opened("mailto"))
    check(len(opened) == 1, f"the mail program was started {len(opened)} times: {opened}")
    address = urllib.parse.urlsplit(opened[0])
    check(address.scheme == "mailto" and urllib.parse.unquote(address.path) == suite.settings.mail_address,
          f"mail to {opened[0]!r}")
    fields = urllib.parse.parse_qs(address.query, keep_blank_values=True)
    check(fields.get("subject") == ["Farrowcast Email"], f"subject {fields.get('subject')}")
    body = fields.get("body", [""])[0]
    check("<" not in body and ">" not in body, f"the body carries markup: {body!r}")
    check(body.strip() == f"iOS app version number: {suite.settings.version}",
          f"body {body!r}, expected the blank lines and the version line")
    # RFC 6068: a body's line breaks travel as CRLF.
    check(body.startswith("\r\n"), f"body {body!r} does not start with the blank lines")
    check("\n" not in body.replace("\r\n", ""), f"body {body!r} has line breaks that are not CRLF")


@case
def mail_without_a_mail_program_shows_nothing(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    run.click("Mail")
    time.sleep(1.5)
    check(run.find("New Message") is None, "a mail sheet opened with no mailto: handler")
    check("mail support" in run.app.errors(), "no \"mail support\" line in the log")


@case
def hosts_tab_shows_the_version_and_opens_a_host_profile(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin), handlers=["twitter"])
    run.wait_for_rows()
    screen.click(run.tab("Hosts"))
    version = run.wait_for(f"Version {suite.settings.version}", "label")
    check(screen.text(version) == f"Version {suite.settings.version}", f"version label {screen.text(version)!r}")
    for host in ("marlune_ines", "tobias_farrow"):
        run.wait_for(host, "push button")
    run.click("tobias_farrow")
    opened = wait_until("the twitter: handler to be run", lambda: run.home.opened("twitter"))
    check(opened == ["twitter://user?screen_name=tobias_farrow"], f"opened {opened}")


@case
def web_site_tab_loads_the_show_site(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    run.wait_for_rows()
    screen.click(run.tab("Web site"))
    run.wait_for("Web site")
    site = urllib.parse.urlsplit(suite.settings.site_address)
    path = site.path or "/"
    wait_until(f"the show host to be asked for {path}", lambda: f"GET {path}" in suite.host.requests())


@case
def click_on_the_selected_tab_goes_back_to_the_list(suite):
    run = suite.launch(feeds.show_feed(suite.settings.origin))
    screen.click(run.row("Pigs & Plans"), where=(0.2, 0.3))
    run.wait_for("Description", "filler")
    screen.click(run.tab("Episodes"))
    try:
        run.wait_gone("Description", "filler", timeout=5)
    except SuiteError:
        raise SuiteError("a click on the selected tab \"Episodes\" left the description on screen")
    run.wait_for_rows()


@case
def banner_click_opens_the_site_and_no_episode(suite):
    # Rows fill the whole list, so a row lies under the banner wherever it stands.
    run = suite.launch(feeds.long_feed(suite.settings.origin, 40), handlers=["http"])
    run.wait_for_rows()
    banner = run.wait_for("Advertisement")
    time.sleep(1.5)  # the house ad loads and fades in
    screen.click(banner)
    opened = wait_until("the banner's action to open the site", lambda: run.home.opened("http"))
    check(opened == [suite.settings.site_address], f"the banner opened {opened}")
    time.sleep(1.0)
    check(run.find("Description", "filler") is None, "the banner click also opened an episode's description")


@case_table({"return": "Return", "space": "space"})
def banner_key_opens_the_site_and_no_episode(suite, key):
    run = suite.launch(feeds.long_feed(suite.settings.origin, 40), handlers=["http"])
    run.wait_for_rows()
    banner = run.wait_for("Advertisement")
    time.sleep(1.5)  # the house ad loads and fades in
    screen.key(banner, key)
    opened = wait_until(f"{key} on the banner to open the site", lambda: run.home.opened("http"))
    check(opened == [suite.settings.site_address], f"the banner opened {opened}")
    time.sleep(1.0)
    check(run.find("Description", "filler") is None, f"{key} on the banner also opened an episode's description")


@case
def withdrawn_ad_fades_out_with_its_picture(suite):
    # `--ads withdrawn`: the ad loads, fades in over a second, and is taken back three seconds after it loaded.
    run = suite.launch(feeds.long_feed(suite.settings.origin, 40), arguments=["--ads", "withdrawn"])
    box = screen.extents(run.wait_for("Advertisement"))
    # Grabs until the banner, having changed, has looked the same for longer than the ad stands fully shown
    # (two seconds), so the withdrawal's fade has come and gone.
    grabs = [(time.monotonic(), screen.grab(box))]
    changed = None
    while (changed is None or time.monotonic() - changed < 3.5) and time.monotonic() - grabs[0][0] < 30:
        time.sleep(0.01)
        grabs.append((time.monotonic(), screen.grab(box)))
        if screen.difference(grabs[-1][1], grabs[-2][1]) > 1:
            changed = grabs[-1][0]
    # How much of the ad each grab shows: its distance from the last grab (the list alone, the ad gone),
    # against the most the ad ever showed.
    away = [screen.difference(grab, grabs[-1][1]) for _, grab in grabs]
    most = max(away)
    check(most > 10, f"the banner never showed its ad (largest change {most:.1f})")
    shown = [distance / most for distance in away]
    last_full = max(i for i, part in enumerate(shown) if part >= 0.95)
    after = shown[last_full + 1:]
    check(after and after[-1] <= 0.05, "the withdrawn ad stayed on screen")
    first_gone = next(i for i, part in enumerate(after) if part <= 0.05)
    midway = [round(part, 2) for part in after[:first_gone] if 0.1 <= part <= 0.9]
    check(midway, f"the withdrawn ad vanished at once instead of fading out (what it showed, grab by grab, "
                  f"from full: {[round(part, 2) for part in after[:first_gone + 1]]})")


@case_table({"phone": [], "pad": ["--idiom", "pad"]})
def banner_stands_at_its_set_up_place_before_the_first_scroll(suite, arguments):
    run = suite.launch(feeds.long_feed(suite.settings.origin, 40), arguments=arguments)
    run.wait_for_rows()
    banner = run.wait_for("Advertisement")
    time.sleep(1.5)
    _, list_y, _, list_height = screen.extents(run.episode_list())
    _, banner_y, banner_width, banner_height = screen.extents(banner)
    above_bottom = list_y + list_height - banner_y
    check((banner_width, banner_height) == (320, 50), f"banner size {banner_width}x{banner_height}")
    # The list's frame may add a pixel or two around the visible area.
    after_scroll = 122 if arguments else 99
    check(abs(above_bottom - 160) <= 3,
          f"the banner's top is {above_bottom} px above the list's bottom before any scroll, expected 160 "
          f"({after_scroll} is its place after a scroll)")
