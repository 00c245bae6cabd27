#!/usr/bin/env python3
"""Test hosts for network faults: network namespaces on this machine, joined by a bridge, with shaped links.

Each host is a namespace of its own with one interface, eth0, on a private /24 that exists only inside
these namespaces. The bridge lives in a namespace of its own too ("-sw"), so nothing of the machine's own
network is touched, and parallel runs (each with its own prefix) never meet.

A shaped host's link runs through two tap devices in the bridge's namespace: eth0's peer sits on a
per-host bridge with tap A, a vde_switch hub joins tap A, and wirefilter joins that hub to tap B on the
network's bridge, delaying both directions (this kernel has no netem). Loss and partitions are nftables
rules inside the host's own namespace, on eth0 only.

Used as a library (TestHosts, a context manager that removes everything it made, also on an exception or
Ctrl-C) and from the command line:
  testhosts.py check                  exit 0 when hosts can be made here, else 77 with the reason
  testhosts.py demo [DELAY JITTER]    two hosts, one shaped, and the measured round trip
  testhosts.py clean                  removes what runs that were killed left behind (namespaces ttf-*)
Needs root, `ip` (iproute2), vde_switch, wirefilter and nft (scripts/install-deps installs them).
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SUBNET = "10.131.77"  # the hosts' /24: only inside these namespaces
PREFIX = "ttf-"  # every namespace a run makes starts with this
SKIP = 77  # the exit status of a test that cannot run here (CTest's SKIP_RETURN_CODE)


def _run(argv, check=True, **kw):
    return subprocess.run(argv, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def unavailable():
    """Why test hosts cannot be made here, or None."""
    if os.geteuid() != 0:
        return "test hosts need root (network namespaces)"
    for tool in ("ip", "vde_switch", "wirefilter", "nft", "ping"):
        if shutil.which(tool) is None:
            return f"test hosts need {tool} (scripts/install-deps installs it)"
    probe = f"{PREFIX}probe-{os.getpid()}"
    made = _run(["ip", "netns", "add", probe], check=False)
    if made.returncode != 0:
        return f"network namespaces cannot be made here: {made.stderr.strip()}"
    _run(["ip", "netns", "del", probe], check=False)
    return None


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def clean_stale():
    """Removes the namespaces (and their processes) of runs whose process is gone. Returns their names."""
    removed = []
    for line in _run(["ip", "netns", "list"]).stdout.splitlines():
        name = line.split()[0] if line.strip() else ""
        m = re.match(rf"^{re.escape(PREFIX)}(\d+)-", name)
        if m and not _alive(int(m.group(1))):
            _kill_namespace(name)
            removed.append(name)
    return removed


def _kill_namespace(ns):
    pids = _run(["ip", "netns", "pids", ns], check=False).stdout.split()
    for pid in pids:
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    deadline = time.time() + 5
    while time.time() < deadline and _run(["ip", "netns", "pids", ns], check=False).stdout.strip():
        time.sleep(0.05)
    _run(["ip", "netns", "del", ns], check=False)


class TestHosts:
    """Hosts named by the caller; `shaped` ones get a delay line and can have their delay changed."""

    def __init__(self, hosts, shaped=(), workdir=None):
        self.run_id = f"{PREFIX}{os.getpid()}-{os.urandom(2).hex()}"
        self.names = list(hosts)
        self.shaped = set(shaped)
        unknown = self.shaped - set(self.names)
        if unknown:
            raise ValueError(f"shaped hosts not among the hosts: {sorted(unknown)}")
        if len(self.names) > 200:
            raise ValueError("at most 200 hosts on one /24")
        self.index = {name: i for i, name in enumerate(self.names)}
        self._own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix=self.run_id + "-")
        self.switch_ns = self.run_id + "-sw"
        self._made = []  # namespaces made, removed in reverse
        self._filters = {}  # host -> wirefilter Popen
        self._timers = []
        self._lock = threading.Lock()
        self._previous_handlers = {}

    # --- naming ---

    def ns(self, host):
        return f"{self.run_id}-{self.index[host]}"

    def addr(self, host):
        return f"{SUBNET}.{10 + self.index[host]}"

    def mac(self, host):
        i = 10 + self.index[host]
        return f"02:31:77:00:{i // 256:02x}:{i % 256:02x}"

    # --- life ---

    def __enter__(self):
        # Ctrl-C and a termination both unwind through __exit__, which removes everything.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            self._previous_handlers[sig] = signal.signal(sig, self._on_signal)
        try:
            self.create()
        except BaseException:
            self.destroy()
            raise
        return self

    def __exit__(self, *exc):
        self.destroy()
        for sig, handler in self._previous_handlers.items():
            signal.signal(sig, handler)
        return False

    @staticmethod
    def _on_signal(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")

    def _netns_add(self, ns):
        _run(["ip", "netns", "add", ns])
        self._made.append(ns)
        _run(["ip", "-n", ns, "link", "set", "lo", "up"])

    def create(self):
        sw = self.switch_ns
        self._netns_add(sw)
        _run(["ip", "-n", sw, "link", "add", "br0", "type", "bridge"])
        _run(["ip", "-n", sw, "link", "set", "br0", "up"])
        for host in self.names:
            i, ns = self.index[host], self.ns(host)
            self._netns_add(ns)
            peer = f"v{i}"
            _run(["ip", "-n", sw, "link", "add", peer, "type", "veth", "peer", "name", f"h{i}"])
            _run(["ip", "-n", sw, "link", "set", f"h{i}", "netns", ns])
            _run(["ip", "-n", ns, "link", "set", f"h{i}", "name", "eth0"])
            _run(["ip", "-n", ns, "link", "set", "eth0", "address", self.mac(host)])
            _run(["ip", "-n", ns, "addr", "add", f"{self.addr(host)}/24", "dev", "eth0"])
            _run(["ip", "-n", ns, "link", "set", "eth0", "up"])
            if host in self.shaped:
                # eth0's peer and tap A on a bridge of the host's own; tap B on the network's bridge.
                _run(["ip", "-n", sw, "link", "add", f"b{i}", "type", "bridge"])
                for tap in (f"ta{i}", f"tb{i}"):
                    _run(["ip", "-n", sw, "tuntap", "add", "dev", tap, "mode", "tap"])
                _run(["ip", "-n", sw, "link", "set", peer, "master", f"b{i}"])
                _run(["ip", "-n", sw, "link", "set", f"ta{i}", "master", f"b{i}"])
                _run(["ip", "-n", sw, "link", "set", f"tb{i}", "master", "br0"])
                for dev in (f"b{i}", f"ta{i}", f"tb{i}"):
                    _run(["ip", "-n", sw, "link", "set", dev, "up"])
                hub = os.path.join(self.workdir, f"hub{i}")
                _run(["ip", "netns", "exec", sw, "vde_switch", "--daemon", "--hub", "--tap", f"ta{i}",
                      "--sock", hub, "--pidfile", os.path.join(self.workdir, f"hub{i}.pid")],
                     stdin=subprocess.DEVNULL)
                self.shape(host, 0, 0)
            else:
                _run(["ip", "-n", sw, "link", "set", peer, "master", "br0"])
            _run(["ip", "-n", sw, "link", "set", peer, "up"])
            # The chains that loss and partitions fill; they go with the namespace.
            self._nft(host, """
                table inet fault {
                  chain loss_in { type filter hook input priority 0; policy accept; }
                  chain loss_out { type filter hook output priority 0; policy accept; }
                  chain cut_in { type filter hook input priority -1; policy accept; }
                  chain cut_out { type filter hook output priority -1; policy accept; }
                }""")
        # Static neighbours: no ARP through the delay lines, and none lost to a partition.
        for host in self.names:
            for other in self.names:
                if other != host:
                    _run(["ip", "-n", self.ns(host), "neigh", "replace", self.addr(other), "lladdr",
                          self.mac(other), "dev", "eth0", "nud", "permanent"])
        for host in self.shaped:
            self._wait_link(host)

    def _wait_link(self, host):
        # The hub and the filter are up once a packet crosses; a first ping may still be lost.
        other = next((h for h in self.names if h != host), None)
        if other is None:
            return
        deadline = time.time() + 10
        while time.time() < deadline:
            if _run(["ip", "netns", "exec", self.ns(host), "ping", "-c", "1", "-W", "2", self.addr(other)],
                    check=False).returncode == 0:
                return
        raise RuntimeError(f"the shaped link of {host} carries nothing")

    def destroy(self):
        with self._lock:
            for timer in self._timers:
                timer.cancel()
            self._timers.clear()
            for proc in self._filters.values():
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            self._filters.clear()
            # Every process still in one of our namespaces (games, relays, hubs) is ours.
            for ns in reversed(self._made):
                _kill_namespace(ns)
            self._made.clear()
            if self._own_workdir:
                shutil.rmtree(self.workdir, ignore_errors=True)

    # --- faults ---

    def shape(self, host, delay_ms, jitter_ms=0):
        """Delay of each direction of the host's link: delay_ms, uniformly +- jitter_ms (order kept)."""
        if host not in self.shaped:
            raise ValueError(f"{host} was not made shaped")
        i = self.index[host]
        old = self._filters.pop(host, None)
        if old is not None:
            old.kill()
            old.wait()
        argv = ["ip", "netns", "exec", self.switch_ns, "wirefilter", "-v",
                f"{os.path.join(self.workdir, f'hub{i}')}:tap://tb{i}"]
        if delay_ms > 0:
            argv += ["-d", f"{delay_ms}+{jitter_ms}" if jitter_ms else f"{delay_ms}"]
        log = open(os.path.join(self.workdir, f"wirefilter{i}.log"), "a")
        # A standard input that never ends keeps wirefilter running (its console reads it).
        self._filters[host] = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=log, stderr=log,
                                               start_new_session=True)
        log.close()

    def _nft(self, host, script):
        _run(["ip", "netns", "exec", self.ns(host), "nft", "-f", "-"], input=script)

    def loss(self, host, percent):
        """Drops a share of the packets of each direction of the host's link (0 removes the loss)."""
        per_mille = int(round(percent * 10))
        rules = "flush chain inet fault loss_in\nflush chain inet fault loss_out\n"
        if per_mille > 0:
            rules += (f'add rule inet fault loss_in iifname "eth0" numgen random mod 1000 < {per_mille} drop\n'
                      f'add rule inet fault loss_out oifname "eth0" numgen random mod 1000 < {per_mille} drop\n')
        self._nft(host, rules)

    def partition(self, host, seconds=None):
        """Drops everything on the host's link; heals after `seconds` (in the background) if given."""
        self._nft(host, 'flush chain inet fault cut_in\nflush chain inet fault cut_out\n'
                        'add rule inet fault cut_in iifname "eth0" drop\n'
                        'add rule inet fault cut_out oifname "eth0" drop\n')
        if seconds is not None:
            timer = threading.Timer(seconds, self.heal, args=(host,))
            timer.daemon = True
            with self._lock:
                self._timers.append(timer)
            timer.start()

    def heal(self, host):
        if self.ns(host) in self._made:
            self._nft(host, "flush chain inet fault cut_in\nflush chain inet fault cut_out\n")

    # --- running things ---

    def popen(self, host, argv, **kw):
        """Starts a program inside the host's namespace."""
        return subprocess.Popen(["ip", "netns", "exec", self.ns(host)] + list(argv), **kw)

    def ping(self, src, dst, count=20, interval=0.05):
        """Round trips in ms of `count` pings from src to dst (lost ones left out)."""
        out = _run(["ip", "netns", "exec", self.ns(src), "ping", "-n", "-c", str(count), "-i", str(interval),
                    "-W", "3", self.addr(dst)], check=False).stdout
        return [float(m) for m in re.findall(r"time=([\d.]+) ms", out)]


def quantile(values, q):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def main(argv):
    command = argv[1] if len(argv) > 1 else "check"
    if command == "clean":
        for name in clean_stale():
            print(f"removed {name}")
        return 0
    why = unavailable()
    if why:
        print(f"SKIP: {why}")
        return SKIP
    if command == "check":
        print("test hosts can be made here")
        return 0
    if command == "demo":
        delay = int(argv[2]) if len(argv) > 2 else 100
        jitter = int(argv[3]) if len(argv) > 3 else 20
        with TestHosts(["a", "b"], shaped=["a"]) as hosts:
            bare = hosts.ping("b", "a", 1)
            hosts.shape("a", delay, jitter)
            rtts = hosts.ping("a", "b", 50, 0.02)
            print(f"{hosts.addr('a')} -> {hosts.addr('b')}: delay {delay}+-{jitter} ms each way: "
                  f"{len(rtts)}/50 answered, p50 {quantile(rtts, 0.5)} ms, p99 {quantile(rtts, 0.99)} ms "
                  f"(unshaped first ping {bare})")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
