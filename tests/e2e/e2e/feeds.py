"""Feeds shaped as real ones are: pretty-printed, with CDATA and entities; a long one; a hostile one."""

from datetime import datetime, timedelta, timezone


def show_feed(origin):
    """The suite's own show, written as a feed generator writes one: indented, one element per line, the
    descriptions as HTML in CDATA. Addresses point at the suite's show host."""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
  <channel>
    <title>Farrowcast</title>
    <link>{origin}/</link>
    <description>Smallholding the hard way.</description>
    <item>
      <title>Pigs &amp; Plans</title>
      <link>{origin}/episode.html</link>
      <guid isPermaLink="false">e2e-001</guid>
      <description><![CDATA[<p>Where the pigs go in winter.</p>
<a id="reach" href="{origin}/reached.html" style="display:block;font-size:48px;height:2000px">Read on</a>
<script>new Image().src = '{origin}/description-script-ran';</script>]]></description>
      <pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>
      <enclosure url="{origin}/audio/farrowcast-001.mp3" length="25288" type="audio/mpeg"/>
    </item>
    <item>
      <title><![CDATA[Hedges, Ditches & the Long View]]></title>
      <link>{origin}/episodes/hedges-ditches-and-the-long-view.html</link>
      <guid isPermaLink="false">e2e-002</guid>
      <description>&lt;p&gt;Planting a hedge you will see grown in ten years.&lt;/p&gt;</description>
      <pubDate>Mon, 29 Dec 2014 10:00:00 -0500</pubDate>
      <enclosure url="  {origin}/audio/farrowcast-002.mp3 " length="23716" type="audio/mpeg"/>
    </item>
    <item>
      <title>
        A Title Over
        Two Lines
      </title>
      <link>{origin}/episode-3.html</link>
      <description>No date a reader can use.</description>
      <pubDate>2015-01-12</pubDate>
    </item>
  </channel>
</rss>
"""


# What the list shows for the show feed's rows in UTC: each title as the reader collects it (with the line
# break and indentation that follow its closing tag in a pretty-printed feed), the dates in the
# list's date format.
SHOW_ROWS = [
    ("Pigs & Plans\n      ", "Tue, Dec 02, 2014 3:00 PM"),
    ("Hedges, Ditches & the Long View\n      ", "Mon, Dec 29, 2014 3:00 PM"),
    ("\n        A Title Over\n        Two Lines\n      \n      ", ""),
]


REACHED_PAGE = """<!DOCTYPE html>
<html><head><title>Reached</title></head>
<body><p>A page reached by a link.</p>
<script>new Image().src = '/script-ran.png';</script>
</body></html>
"""


def _long_feed_date(n):
    return datetime(2010, 1, 5, 8, 0, tzinfo=timezone.utc) + timedelta(days=7 * (n - 1))


def long_feed_date_label(n):
    """The date label of item `n` of `long_feed` in UTC."""
    date = _long_feed_date(n)
    return date.strftime("%a, %b %d, %Y ") + f"{date.hour % 12 or 12}:{date.minute:02d} " + date.strftime("%p")


def long_feed(origin, count=1000):
    items = []
    for n in range(1, count + 1):
        date = _long_feed_date(n).strftime("%a, %d %b %Y %H:%M:%S +0000")
        items.append(f"""    <item>
      <title>Episode {n}</title>
      <link>{origin}/episode-{n}.html</link>
      <description><![CDATA[<p>Episode {n} of {count}.</p>]]></description>
      <pubDate>{date}</pubDate>
      <enclosure url="{origin}/audio/episode-{n}.mp3" type="audio/mpeg"/>
    </item>
""")
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n  <channel>\n"
            "    <title>Farrowcast</title>\n" + "".join(items) + "  </channel>\n</rss>\n")


def nested_feed(depth=24000):
    """Items nested inside items, as deep as a hostile host likes."""
    return ("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Farrowcast</title>"
            + "<item><title>Nested</title><pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>" * depth
            + "</item>" * depth + "</channel></rss>\n")
