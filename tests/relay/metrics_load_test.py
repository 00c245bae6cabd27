#!/usr/bin/env python3
"""The relay's /metrics during a short load run, read with prometheus_client's parser of the text format:
every scrape parses, the players online are seen per transport while the run goes on, and what the relay
counted agrees with the load tool's own counts (players, events, refusals)."""
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

from prometheus_client.parser import text_string_to_metric_families

CLIENTS = 120


def samples(text):
    """{(sample name, frozenset of labels): value} of a page, parsed strictly."""
    found = {}
    for family in text_string_to_metric_families(text):
        for sample in family.samples:
            found[(sample.name, frozenset(sample.labels.items()))] = sample.value
    return found


def value(page, name, **labels):
    return page[(name, frozenset(labels.items()))]


def main():
    load_tool = sys.argv[1]
    out = Path(tempfile.mkdtemp(prefix="tictactics-metrics-"))
    metrics_file = out / "metrics.txt"
    run = subprocess.Popen(
        [load_tool, "--clients", str(CLIENTS), "--events", "40", "--rate", "20", "--threads", "2",
         "--transport", "mixed", "--time-limit", "60", "--metrics-out", str(metrics_file)],
        stdout=subprocess.PIPE, text=True)
    during = []  # pages read while the players played
    errors = []
    stop = threading.Event()

    def scrape(url):
        while not stop.is_set():
            try:
                with urllib.request.urlopen(url, timeout=2) as response:
                    assert response.headers["Content-Type"].startswith("text/plain; version=0.0.4")
                    during.append(samples(response.read().decode()))
            except OSError:
                if during:
                    return  # the relay phase is over: the load tool stopped the relay
                # before its first answer the relay may still be starting
            except (ValueError, AssertionError) as error:
                errors.append(repr(error))  # a page that does not parse
            time.sleep(0.05)

    scraper = None
    lines = []
    for line in run.stdout:
        lines.append(line)
        found = re.match(r"metrics: (http://\S+)", line)
        if found and scraper is None:
            scraper = threading.Thread(target=scrape, args=(found.group(1),))
            scraper.start()
    status = run.wait()
    stop.set()
    if scraper:
        scraper.join()
    output = "".join(lines)
    assert status == 0, f"the load run failed:\n{output}"
    assert scraper is not None, f"the load tool gave no metrics address:\n{output}"
    ours = dict(re.findall(r"(\w+)=(\d+)", re.search(r"^relay: (clients=.*)$", output, re.M).group(1)))
    assert during, "no scrape during the run answered"

    # While the run went on: both transports' players were online, and in rooms.
    for transport in ("enet", "websocket"):
        seen = max(value(p, "tictactics_relay_players_online", transport=transport) for p in during)
        assert seen == CLIENTS // 2, f"{transport}: at most {seen} players online of {CLIENTS // 2}"
        in_rooms = max(value(p, "tictactics_relay_players_in_rooms", transport=transport) for p in during)
        assert in_rooms == CLIENTS // 2, f"{transport}: at most {in_rooms} players in rooms"
    relayed = [value(p, "tictactics_relay_events_relayed_total") for p in during]
    assert relayed == sorted(relayed), "a counter went down between scrapes"

    # After the relay phase: the relay's counts against the load tool's.
    final = samples(metrics_file.read_text())
    assert value(final, "tictactics_relay_connections_total") == int(ours["clients"]), (final, ours)
    assert value(final, "tictactics_relay_events_relayed_total") == int(ours["sent"]), ours
    assert int(ours["delivered"]) == int(ours["sent"]), ours
    # One hop timed for each event, each relayed to the one other player of its room.
    assert value(final, "tictactics_relay_hop_seconds_count") == int(ours["sent"])
    assert value(final, "tictactics_relay_hop_seconds_bucket", le="+Inf") == int(ours["sent"])
    assert value(final, "tictactics_relay_rooms_opened_total") >= int(ours["pairs"])
    for reason in ("rate", "invalid", "server_full"):
        assert value(final, "tictactics_relay_refusals_total", reason=reason) == 0, reason
    assert value(final, "tictactics_relay_kicks_total") == 0
    assert not errors, errors
    print(f"{len(during)} scrapes parsed; relay and load tool agree on {ours['clients']} players and "
          f"{ours['sent']} events")


if __name__ == "__main__":
    main()
