#!/bin/sh
# make install's systemd unit for the relay: installed with its environment file into a temporary prefix,
# pointing at the installed relay, and accepted by systemd-analyze verify without a single complaint
# (it reports unknown keys and bad values but still exits 0). Skipped where systemd is absent.
set -eu
build=$1
prefix=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
unit="$prefix/lib/systemd/system/tictactics-relay.service"
environment="$prefix/etc/default/tictactics-relay"
for file in "$unit" "$environment"; do
    if [ ! -s "$file" ]; then
        echo "not installed: $file"
        exit 1
    fi
done
grep -qx "ExecStart=$prefix/bin/tictactics-relay \$TICTACTICS_RELAY_OPTIONS" "$unit"
grep -qx "EnvironmentFile=-$environment" "$unit"
grep -q "^TICTACTICS_RELAY_OPTIONS=" "$environment"

# An operator's edited options survive the next install.
echo "TICTACTICS_RELAY_OPTIONS=--port 6000" >"$environment"
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -qx "TICTACTICS_RELAY_OPTIONS=--port 6000" "$environment"

if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "skipped: systemd-analyze is not installed here, so the unit was not verified"
    exit 77
fi
complaints=$(systemd-analyze verify "$unit" 2>&1) || {
    echo "$complaints"
    exit 1
}
if [ -n "$complaints" ]; then
    echo "systemd-analyze verify complained:"
    echo "$complaints"
    exit 1
fi
echo "the unit verified: $unit"
