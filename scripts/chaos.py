#!/usr/bin/env python3
"""Online play on a bad network: pairs of headless games (`--autoplay 1 --online`) play through real relays
on test hosts (scripts/testhosts.py) with shaped links, loss, partitions and a stopped relay, and one table
of what happened.

  chaos.py                 every scenario at about ten minutes' size (make chaos)
  chaos.py --short         a short form for make test: two scenarios, a pair each, one match
  chaos.py --only 2 4      some scenarios only; --pairs/--matches change their size

Checked in every scenario, from each game's --match-log and its save: the two devices' results mirror
each other in every match both began (a device that never saw a result keeps the loss booked when the
match began); each match booked once at its start and settled at most once; the save ends as the last
match left it. Matches finished, departures noticed and round trips are measured and printed.
Exit status: 0 all checks held, 1 a check failed, 77 test hosts cannot be made here (nothing ran).
"""

import argparse
import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testhosts  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELAY_PORT = 5055
REDIS_PORT = 6379
MATCH_SECONDS = 150  # a generous bound for one match of level 1 against level 1 on a busy machine
SEARCH_SECONDS = 40  # games that search this long while no match runs anywhere have nobody left to meet


class Scenario:
    def __init__(self, key, title, delay=0, jitter=0, loss=0.0, cluster=False, faults=(), pairs=3, matches=2,
                 finish_target=None):
        self.key, self.title = key, title
        self.delay, self.jitter, self.loss = delay, jitter, loss
        self.cluster = cluster
        self.faults = list(faults)  # (seconds after every pair began, kind, argument)
        self.pairs, self.matches = pairs, matches
        self.finish_target = finish_target  # share of matches that must finish, or None


SCENARIOS = [
    Scenario("1", "150 ms +- 50 ms each way", 150, 50, finish_target=0.99),
    Scenario("2", "80 ms +- 20 ms, 5 % loss each way", 80, 20, 5.0, finish_target=0.99),
    # The cut outlasts the relay's 8 s peer time-out and stays within its 10 s grace: the session resumes.
    Scenario("3", "one player cut off for 9 s mid-match; one killed", 80, 20, matches=1,
             faults=[(10, "partition-player", 9.0), (26, "kill-player", None)]),
    Scenario("4", "the relay stopped (SIGSTOP) for 3 s mid-load", 80, 20, matches=1,
             faults=[(10, "stop-relay", 3.0)]),
    Scenario("5", "3 relays + Redis: a relay's host cut off 10 s, then Redis 10 s", 80, 20, cluster=True,
             faults=[(8, "partition-relay", 10.0), (30, "partition-redis", 10.0)]),
]


def log(text):
    print(f"[chaos {time.strftime('%H:%M:%S')}] {text}", flush=True)


def read_lines(path):
    if not os.path.exists(path):
        return []
    lines = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                try:
                    lines.append(json.loads(line))
                except json.JSONDecodeError:
                    lines.append({"event": "garbled", "text": line})
    return lines


def saved_record(data_dir):
    """The online record and rating in a game's save, as the game left it."""
    path = os.path.join(data_dir, "save.db")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(path)
    try:
        row = db.execute("SELECT value FROM records WHERE key = 'App'").fetchone()
    finally:
        db.close()
    if row is None:
        return None
    record = json.loads(row[0])
    online = record.get("histories", {}).get("histories", {}).get("Multi Play", {})
    return {"win": online.get("win"), "lose": online.get("lose"), "rating": record.get("rating")}


def seed_save(data_dir, nickname):
    # A save as the game writes it, holding only the nickname: each device is known by it to the other.
    os.makedirs(data_dir, exist_ok=True)
    db = sqlite3.connect(os.path.join(data_dir, "save.db"))
    db.execute("CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")
    db.execute("INSERT INTO records VALUES ('App', ?)", (json.dumps({"nickname": nickname}),))
    db.commit()
    db.close()


class Run:
    """One scenario on its own test hosts."""

    def __init__(self, scenario, build, workdir):
        self.s = scenario
        self.build = build
        self.workdir = workdir
        self.players = [f"p{i:02d}" for i in range(2 * scenario.pairs)]
        self.relays = ["relay0", "relay1", "relay2"] if scenario.cluster else ["relay0"]
        self.hosts_list = self.relays + (["redis"] if scenario.cluster else []) + self.players + ["probeA", "probeB"]
        self.shaped = self.players + ["probeA", "probeB"]
        self.games = {}
        self.relay_procs = {}
        self.faults_done = []  # (time, kind, target host)
        self.problems = []

    def binary(self, *parts):
        return os.path.join(self.build, *parts)

    def start_relays(self, hosts):
        env = dict(os.environ)
        if self.s.cluster:
            redis_log = open(os.path.join(self.workdir, "redis.log"), "w")
            self.redis = hosts.popen("redis", ["redis-server", "--bind", hosts.addr("redis"), "--port",
                                               str(REDIS_PORT), "--save", "", "--appendonly", "no",
                                               "--protected-mode", "no", "--daemonize", "no"],
                                     stdout=redis_log, stderr=redis_log, stdin=subprocess.DEVNULL)
            time.sleep(0.5)
        for relay in self.relays:
            argv = [self.binary("src", "relay", "tictactics-relay"), "--bind", hosts.addr(relay), "--port",
                    str(RELAY_PORT), "--log-level", "info"]
            if self.s.cluster:
                argv += ["--redis", f"{hosts.addr('redis')}:{REDIS_PORT}", "--advertise", hosts.addr(relay)]
            out = open(os.path.join(self.workdir, f"{relay}.log"), "w")
            self.relay_procs[relay] = hosts.popen(relay, argv, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                                                  env=env)
        time.sleep(1.0)
        for relay, proc in self.relay_procs.items():
            if proc.poll() is not None:
                raise RuntimeError(f"{relay} did not start (see {self.workdir}/{relay}.log)")

    def start_games(self, hosts):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="1")
        for i, player in enumerate(self.players):
            data = os.path.join(self.workdir, player)
            seed_save(data, player)
            relay = self.relays[i % len(self.relays)]
            argv = [self.binary("src", "app", "tictactics"), "--data-dir", data, "--seed", str(100 + i),
                    "--autoplay", "1", "--online", "--matches", str(self.s.matches), "--no-vsync",
                    "--windowed", "270x480", "--match-log", os.path.join(data, "matches.jsonl"),
                    "--relay", f"{hosts.addr(relay)}:{RELAY_PORT}"]
            out = open(os.path.join(data, "game.log"), "w")
            self.games[player] = hosts.popen(player, argv, stdout=out, stderr=out, stdin=subprocess.DEVNULL,
                                             env=env)

    def wait_games(self, limit):
        """Until every game has ended; games left searching with nobody to meet are stopped."""
        idle_since = None
        while True:
            alive = [p for p, g in self.games.items() if g.poll() is None]
            if not alive:
                return
            now = time.time()
            in_match = any(self.running_match(p) for p in alive)
            idle_since = None if in_match else (idle_since or now)
            stuck = idle_since is not None and now - idle_since > SEARCH_SECONDS
            if now > limit or stuck:
                why = "still running at the time limit" if now > limit else f"searching for {SEARCH_SECONDS} s with nobody in a match"
                for p in alive:
                    self.problems.append(f"{p} stopped: {why}")
                    self.games[p].kill()
                    self.games[p].wait()
                return
            time.sleep(0.5)

    def match_lines(self, player):
        return read_lines(os.path.join(self.workdir, player, "matches.jsonl"))

    def running_match(self, player):
        """True while the player is inside a match (a start without its end)."""
        lines = self.match_lines(player)
        return bool(lines) and lines[-1].get("event") == "start"

    def wait_all_began(self, limit):
        deadline = time.time() + limit
        while time.time() < deadline:
            if all(any(l.get("event") == "start" for l in self.match_lines(p)) for p in self.players):
                return time.time()
            time.sleep(0.2)
        return None

    def measure_rtt(self, hosts, label, pings=60):
        """The link's own round trip (ICMP, probe host to the relay) and the game's through the relay."""
        key = f"{hosts.run_id}-{label}"
        argv = [self.binary("tools", "relay-ping", "tictactics-relay-ping"), "--relay",
                f"{hosts.addr(self.relays[0])}:{RELAY_PORT}", "--key", key, "--time-limit", "60"]
        echo = hosts.popen("probeB", argv + ["--role", "echo"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        ping = hosts.popen("probeA", argv + ["--role", "ping", "--count", str(pings), "--interval-ms", "100"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        icmp = hosts.ping("probeA", self.relays[0], pings, 0.1)
        out, _ = ping.communicate(timeout=90)
        try:
            echo.wait(timeout=10)
        except subprocess.TimeoutExpired:
            echo.kill()
        fields = dict(kv.split("=") for kv in out.split() if "=" in kv)
        relay_p50 = float(fields.get("p50_ms", -1))
        relay_p99 = float(fields.get("p99_ms", -1))
        return {"icmp_p50": testhosts.quantile(icmp, 0.5), "icmp_p99": testhosts.quantile(icmp, 0.99),
                "icmp_answered": f"{len(icmp)}/{pings}",
                "relay_p50": relay_p50 if relay_p50 >= 0 else None, "relay_p99": relay_p99 if relay_p99 >= 0 else None,
                "relay_answered": f"{fields.get('answered', 0)}/{fields.get('sent', 0)}"}

    def rooms_held(self, relay):
        """Matches running in rooms of this relay: a cluster's room names begin with the first eight
        characters of the id its relay logs at start ("in the cluster's lobby as ID")."""
        with open(os.path.join(self.workdir, f"{relay}.log")) as f:
            m = re.search(r"in the cluster's lobby as ([0-9a-f]+)", f.read())
        if not m:
            return 0
        prefix = m.group(1)[:8] + "-"
        rooms = {lines[-1].get("room") for lines in map(self.match_lines, self.players)
                 if lines and lines[-1].get("event") == "start"}
        return sum(1 for room in rooms if room and room.startswith(prefix))

    def inject(self, hosts, kind, arg):
        now = time.time()
        if kind == "partition-player":
            target = next((p for p in self.players if self.running_match(p)), self.players[0])
            hosts.partition(target, arg)
        elif kind == "kill-player":
            # A player in the middle of a match that no other fault touched.
            running = [p for p in self.players if self.running_match(p) and self.games[p].poll() is None]
            touched = {t for _, _, t in self.faults_done}
            touched |= {self.match_lines(t)[-1].get("opponent") for t in touched if self.match_lines(t)}
            target = next((p for p in reversed(running)
                           if p not in touched and self.match_lines(p)[-1].get("opponent") not in touched), None)
            if target is None:
                log("no player in a match to kill")
                return
            self.games[target].send_signal(signal.SIGKILL)
        elif kind == "stop-relay":
            target = self.relays[0]
            self.relay_procs[target].send_signal(signal.SIGSTOP)
            threading.Timer(arg, lambda: self.relay_procs[target].send_signal(signal.SIGCONT)).start()
        elif kind == "partition-relay":
            # The relay holding the most matches (rooms gather on their creators' relays); the probes
            # measure through relay0, so another one when it holds as many.
            target = max(reversed(self.relays), key=self.rooms_held)
            hosts.partition(target, arg)
        elif kind == "partition-redis":
            target = "redis"
            hosts.partition(target, arg)
        else:
            raise ValueError(kind)
        log(f"{kind} {target}" + (f" for {arg} s" if arg else ""))
        self.faults_done.append((now, kind, target))

    def run(self):
        s = self.s
        with testhosts.TestHosts(self.hosts_list, shaped=self.shaped) as hosts:
            for host in self.shaped:
                hosts.shape(host, s.delay, s.jitter)
                if s.loss:
                    hosts.loss(host, s.loss)
            self.start_relays(hosts)
            idle = self.measure_rtt(hosts, "idle")
            log(f"scenario {s.key}: round trip idle: {idle}")
            started = time.time()
            self.start_games(hosts)
            began = self.wait_all_began(120)
            if began is None:
                self.problems.append("not every game began a match within 120 s")
                began = time.time()
            loaded = {}
            loader = threading.Thread(target=lambda: loaded.update(self.measure_rtt(hosts, "load", 100)))
            loader.start()
            for at, kind, arg in sorted(s.faults, key=lambda f: f[0]):
                time.sleep(max(0.0, began + at - time.time()))
                self.inject(hosts, kind, arg)
            self.wait_games(started + 60 + MATCH_SECONDS * s.matches)
            loader.join()
            self.seconds = time.time() - started
            log(f"scenario {s.key}: round trip under load: {loaded}")
            self.rtt = {"idle": idle, "load": loaded}
            for relay, proc in self.relay_procs.items():
                if proc.poll() is not None:
                    self.problems.append(f"{relay} ended by itself (status {proc.returncode})")
        return self.evaluate()

    # --- what happened ---

    def evaluate(self):
        devices = {}
        for player in self.players:
            lines = self.match_lines(player)
            matches = []
            for line in lines:
                if line.get("event") == "start":
                    matches.append({"start": line, "end": None})
                elif line.get("event") == "end" and matches and matches[-1]["end"] is None:
                    matches[-1]["end"] = line
                else:
                    self.problems.append(f"{player}: a line out of order: {line}")
            killed = any(t == player for _, k, t in self.faults_done if k == "kill-player")
            devices[player] = {"matches": matches, "killed": killed,
                               "save": saved_record(os.path.join(self.workdir, player))}
        bookings = self.check_bookings(devices)
        pairs, one_sided = self.pair_up(devices)
        finished = mirrored = both_lost = 0
        mismatches = []
        for a, b, ma, mb in pairs:
            ra, rb = effective(ma), effective(mb)
            if ma["end"] and ma["end"].get("result") and mb["end"] and mb["end"].get("result"):
                finished += 1
            kind = compare(ma, mb)
            if kind == "mirrored":
                mirrored += 1
            elif kind == "both lost":
                both_lost += 1
            else:
                mismatches.append(f"{a} {ra} ({how(ma)}) / {b} {rb} ({how(mb)}) in {ma['start'].get('room')}")
        departures = self.departure_times(devices)
        return {"key": self.s.key, "title": self.s.title, "pairs": self.s.pairs, "matches_per_game": self.s.matches,
                "started": len(pairs) + len(one_sided), "both_began": len(pairs), "one_sided": one_sided,
                "finished": finished, "mirrored": mirrored, "both_lost": both_lost, "mismatches": mismatches, "bookings": bookings,
                "departures": departures, "rtt": self.rtt, "problems": self.problems,
                "seconds": round(self.seconds), "link": {"delay": self.s.delay, "jitter": self.s.jitter,
                                                           "loss": self.s.loss},
                "finish_target": self.s.finish_target, "workdir": self.workdir}

    @staticmethod
    def check_bookings(devices):
        """Each match charges one loss at its start and settles at most once; the save ends as left."""
        errors = []
        for player, d in devices.items():
            before = {"win": 0, "lose": 0, "rating": 1500}
            for n, m in enumerate(d["matches"], 1):
                st, en = m["start"], m["end"]
                if st.get("win") != before["win"] or st.get("lose") != (before["lose"] or 0) + 1:
                    errors.append(f"{player} match {n}: began at {st.get('win')}-{st.get('lose')} after "
                                  f"{before['win']}-{before['lose']} (one loss is booked at a start)")
                if st.get("rating") is None or st["rating"] > before["rating"]:
                    errors.append(f"{player} match {n}: rating {st.get('rating')} at the start after {before['rating']}")
                after = en if en else st
                result = en.get("result") if en else None
                dw, dl = (after.get("win") or 0) - (st.get("win") or 0), (after.get("lose") or 0) - (st.get("lose") or 0)
                expected = {"won": (1, -1), "none": (0, -1), "lost": (0, 0), None: (0, 0)}[result]
                if (dw, dl) != expected:
                    errors.append(f"{player} match {n}: {result} moved the record by {dw:+d} won {dl:+d} lost")
                if result == "lost" or result is None:
                    if after.get("rating") != st.get("rating"):
                        errors.append(f"{player} match {n}: {result} changed the rating {st.get('rating')} -> "
                                      f"{after.get('rating')}")
                elif result == "won" and not (after.get("rating") or 0) > (st.get("rating") or 0):
                    errors.append(f"{player} match {n}: won without a rating gain")
                before = {"win": after.get("win"), "lose": after.get("lose"), "rating": after.get("rating")}
            save = d["save"]
            if d["matches"] and save and save != before:
                errors.append(f"{player}: the save holds {save} after its last match left {before}")
        return errors

    @staticmethod
    def pair_up(devices):
        """The two devices' views of each match: by room and the two nicknames (a cluster's relays may
        name rooms alike; the nicknames tell them apart), in order."""
        pools = {}
        for player, d in devices.items():
            for m in d["matches"]:
                st = m["start"]
                key = (st.get("room"), tuple(sorted([player, st.get("opponent") or "?"])))
                pools.setdefault(key, {}).setdefault(player, []).append(m)
        pairs, one_sided = [], []
        for key, sides in pools.items():
            names = list(sides)
            if len(names) == 2:
                a, b = names
                for ma, mb in zip(sides[a], sides[b]):
                    pairs.append((a, b, ma, mb))
                extra = abs(len(sides[a]) - len(sides[b]))
                if extra:
                    one_sided.append(f"{key}: {extra} seen by one device only")
            else:
                for player in names:
                    for m in sides[player]:
                        one_sided.append(f"{player} began a match in {key[0]} against {key[1]} that the other never "
                                         f"began (its result: {effective(m)})")
        return pairs, one_sided

    def departure_times(self, devices):
        """For each fault, the matches running across it (for a player: its own match) and when each
        device saw its result, in seconds after the fault began."""
        out = []
        for t, kind, target in self.faults_done:
            affected = []
            for player, d in devices.items():
                for m in d["matches"]:
                    st = m["start"]["t"] / 1000.0
                    en = m["end"]["t"] / 1000.0 if m["end"] and m["end"].get("t") else None
                    mine = target in (player, m["start"].get("opponent"))
                    if st <= t and (en is None or en >= t) and (mine or target not in self.players):
                        affected.append({"player": player, "result": effective(m), "how": how(m),
                                         "after_s": round(en - t, 1) if en else None})
            out.append({"fault": kind, "target": target, "matches": affected})
        return out


def effective(m):
    """A device's result of a match: what it saw, or the loss booked at the start when it saw none."""
    if m["end"] and m["end"].get("result"):
        return m["end"]["result"]
    return "lost"


def compare(ma, mb):
    """"mirrored", "both lost" (both lost the connection, a relay gone: alike, though nobody won) or
    "conflict", for one match as two devices saw it."""
    ra, rb = effective(ma), effective(mb)
    if (ra, rb) in (("won", "lost"), ("lost", "won"), ("none", "none")):
        return "mirrored"
    if (ra, rb) == ("lost", "lost") and not regular(ma) and not regular(mb):
        return "both lost"
    return "conflict"


def how(m):
    return (m["end"] or {}).get("how") or "no result seen"


def regular(m):
    """A result reached on the board (three marks, units, a draw), not by a departure or time-out."""
    return how(m) in ("three marks", "units", "draw")


def fmt_ms(v):
    return "-" if v is None else f"{v:.0f}"


def departure_text(r):
    """Per fault: how many devices saw their match end early (not on the board) and how long after."""
    parts = []
    for f in r["departures"]:
        name = f["fault"].replace("-", " ")
        early = sorted(m["after_s"] for m in f["matches"] if m["how"] == "other" and m["after_s"] is not None)
        if f["fault"] == "kill-player":
            seen = [m["after_s"] for m in f["matches"] if m["player"] != f["target"] and m["after_s"] is not None]
            parts.append(f"{name}: the other's result after {seen[0]} s" if seen else f"{name}: no result seen")
        elif early:
            span = f"{early[0]} s" if len(early) == 1 else f"{early[0]}-{early[-1]} s"
            parts.append(f"{name}: {len(early)} of {len(f['matches'])} devices ended early, after {span}")
        else:
            parts.append(f"{name}: {len(f['matches'])} devices played on")
    return "; ".join(parts) if parts else "-"


def both_lost_text(r):
    return f" (+{r['both_lost']} both lost)" if r.get("both_lost") else ""


def table(results):
    rows = ["| scenario | matches began | finished | results mirrored | bookings | departures: other side's result after | "
            "link RTT p50/p99 ms (idle, load) | through the relay p50/p99 ms (idle, load) |",
            "|---|---|---|---|---|---|---|---|"]
    for r in results:
        i, l = r["rtt"]["idle"], r["rtt"]["load"] or {}
        rows.append(
            f"| {r['key']}. {r['title']} | {r['started']} ({r['both_began']} on both) | {r['finished']} | "
            f"{r['mirrored']}/{r['both_began']}{both_lost_text(r)} | {'ok' if not r['bookings'] else str(len(r['bookings'])) + ' wrong'} | "
            f"{departure_text(r)} | {fmt_ms(i.get('icmp_p50'))}/{fmt_ms(i.get('icmp_p99'))}, "
            f"{fmt_ms(l.get('icmp_p50'))}/{fmt_ms(l.get('icmp_p99'))} | "
            f"{fmt_ms(i.get('relay_p50'))}/{fmt_ms(i.get('relay_p99'))}, "
            f"{fmt_ms(l.get('relay_p50'))}/{fmt_ms(l.get('relay_p99'))} |")
    return "\n".join(rows)


def verdict(r):
    """The targets that hold in every run whatever the machine's speed."""
    failed = []
    if r["mismatches"]:
        failed.append(f"results mirrored in {r['mirrored']} of {r['both_began']}: " + "; ".join(r["mismatches"]))
    if r["bookings"]:
        failed.append("bookings: " + "; ".join(r["bookings"]))
    if r["one_sided"]:
        failed.append("began on one device only: " + "; ".join(r["one_sided"]))
    if r["finish_target"] and r["started"] and r["finished"] < r["finish_target"] * r["started"]:
        failed.append(f"finished {r['finished']} of {r['started']}, below {r['finish_target']:.0%}")
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--short", action="store_true", help="the short form of make test")
    parser.add_argument("--only", nargs="*", help="scenario keys to run")
    parser.add_argument("--pairs", type=int, help="pairs of games in each scenario")
    parser.add_argument("--matches", type=int, help="matches each game plays")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "ci"), help="the build to test")
    parser.add_argument("--json", help="write the results here too")
    parser.add_argument("--keep", action="store_true", help="keep the games' folders (logs, saves)")
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--root", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        # Ended by the parent with SIGTERM: unwind, so that the hosts are removed.
        signal.signal(signal.SIGTERM, lambda signum, frame: (_ for _ in ()).throw(KeyboardInterrupt()))

    why = testhosts.unavailable()
    if why:
        print(f"SKIP: online fault scenarios not run: {why}")
        return testhosts.SKIP
    for tool in (("src", "app", "tictactics"), ("src", "relay", "tictactics-relay"),
                 ("tools", "relay-ping", "tictactics-relay-ping")):
        if not os.access(os.path.join(args.build, *tool), os.X_OK):
            print(f"chaos: {os.path.join(args.build, *tool)} is missing: build it first")
            return 2
    testhosts.clean_stale()

    chosen = [s for s in SCENARIOS if not args.only or s.key in args.only]
    if args.short:
        chosen = [s for s in SCENARIOS if s.key in (args.only or ["1", "3"])]
        for s in chosen:
            s.pairs, s.matches = 2 if s.key == "3" else 1, 1
            s.faults = [f for f in s.faults if f[1] != "kill-player"] if s.pairs < 2 else s.faults
    for s in chosen:
        s.pairs = args.pairs or s.pairs
        s.matches = args.matches or s.matches
    root = args.root or os.path.join(ROOT, "build", "chaos", time.strftime("%Y%m%d-%H%M%S") + f"-{os.getpid()}")
    os.makedirs(root, exist_ok=True)
    log(f"{len(chosen)} scenario(s); folders in {root}; load average {os.getloadavg()[0]:.1f}")
    results = []
    if args.short and len(chosen) > 1 and not args.child:
        # Side by side, each scenario in a process of its own (its own hosts, its own clean-up on a signal).
        children = []
        for s in chosen:
            out = os.path.join(root, f"scenario{s.key}.json")
            argv = [sys.executable, os.path.abspath(__file__), "--short", "--child", "--only", s.key, "--build",
                    args.build, "--json", out, "--root", root]
            children.append((s, out, subprocess.Popen(argv)))
        try:
            for _, _, child in children:
                child.wait()
        except BaseException:
            for _, _, child in children:
                child.send_signal(signal.SIGTERM)
            for _, _, child in children:
                child.wait()
            raise
        for s, out, child in children:
            if os.path.exists(out):
                with open(out) as f:
                    results += json.load(f)["results"]
            else:
                results.append({"key": s.key, "title": s.title, "error": f"exit status {child.returncode}"})
    else:
        for s in chosen:
            workdir = os.path.join(root, f"scenario{s.key}")
            os.makedirs(workdir)
            try:
                results.append(Run(s, args.build, workdir).run())
            except Exception as e:  # noqa: BLE001 - reported as a failed scenario, the others go on
                results.append({"key": s.key, "title": s.title, "error": repr(e)})
    results.sort(key=lambda r: r["key"])
    if args.child:
        with open(args.json, "w") as f:
            json.dump({"results": results}, f, indent=1)
        return 0
    failed = False
    good = [r for r in results if "error" not in r]
    stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    print()
    print(f"Online play on a bad network, {stamp}, `{' '.join(['scripts/chaos.py'] + sys.argv[1:])}`, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(table(good))
    for r in results:
        if "error" in r:
            failed = True
            print(f"scenario {r['key']}: FAILED to run: {r['error']}")
            continue
        for p in r["problems"]:
            print(f"scenario {r['key']}: note: {p}")
        for f in r["departures"]:
            print(f"scenario {r['key']}: {f['fault']} {f['target']}: " + ", ".join(
                f"{m['player']} {m['result']} ({m['how']}) after {m['after_s']} s" for m in f["matches"]))
        for v in verdict(r):
            failed = True
            print(f"scenario {r['key']}: FAILED: {v}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"date": stamp, "results": results}, f, indent=1)
    if not args.keep and not failed:
        subprocess.run(["rm", "-rf", root])
    else:
        print(f"the games' logs and saves: {root}")
    passed = sum(1 for r in results if "error" not in r and not verdict(r))
    print(f"chaos: {passed} passed, {len(results) - passed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
