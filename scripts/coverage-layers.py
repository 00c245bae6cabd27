#!/usr/bin/env python3
"""Sums a gcovr JSON summary per layer of src/ and prints it as a Markdown table."""
import json
import sys

# Longest prefix first: a file counts for the most specific layer it lies in.
LAYERS = [
    "src/engine/headless/", "src/engine/sdl/", "src/game/scene/",
    "src/core/", "src/rules/", "src/ai/", "src/records/", "src/engine/", "src/net/", "src/relay/", "src/game/",
    "src/app/", "src/web/", "src/compat/",
]
KINDS = ("line", "function", "branch")


def layer_of(path):
    for layer in LAYERS:
        if path.startswith(layer):
            return layer
    return path.rsplit("/", 1)[0] + "/"


def percent(covered, total):
    return f"{100.0 * covered / total:.1f} %" if total else "—"


def main(summary_path):
    with open(summary_path, encoding="utf-8") as f:
        summary = json.load(f)
    sums = {}
    for entry in summary["files"]:
        row = sums.setdefault(layer_of(entry["filename"]), {"files": 0})
        row["files"] += 1
        for kind in KINDS:
            for part in ("covered", "total"):
                key = f"{kind}_{part}"
                row[key] = row.get(key, 0) + entry.get(key, 0)
    total = {"files": sum(r["files"] for r in sums.values())}
    for kind in KINDS:
        for part in ("covered", "total"):
            key = f"{kind}_{part}"
            total[key] = sum(r.get(key, 0) for r in sums.values())
    print("| layer | files | lines | lines covered | functions covered | branches covered |")
    print("|---|---|---|---|---|---|")
    order = {layer: i for i, layer in enumerate(
        ["src/core/", "src/rules/", "src/ai/", "src/records/", "src/engine/", "src/engine/headless/",
         "src/engine/sdl/", "src/net/", "src/relay/", "src/game/", "src/game/scene/", "src/app/"])}
    for layer in sorted(sums, key=lambda name: (order.get(name, len(order)), name)):
        row = sums[layer]
        print(f"| `{layer}` | {row['files']} | {row['line_total']:,} | "
              f"{percent(row['line_covered'], row['line_total'])} | "
              f"{percent(row['function_covered'], row['function_total'])} | "
              f"{percent(row['branch_covered'], row['branch_total'])} |")
    print(f"| all of `src/` | {total['files']} | {total['line_total']:,} | "
          f"{percent(total['line_covered'], total['line_total'])} | "
          f"{percent(total['function_covered'], total['function_total'])} | "
          f"{percent(total['branch_covered'], total['branch_total'])} |")


    # Where the most lines go unrun: the first places to look for a blind spot.
    files = sorted(summary["files"], key=lambda e: e["line_total"] - e["line_covered"], reverse=True)
    print()
    print("| most lines not run | lines | not run | lines covered |")
    print("|---|---|---|---|")
    for entry in files[:10]:
        missed = entry["line_total"] - entry["line_covered"]
        print(f"| `{entry['filename']}` | {entry['line_total']:,} | {missed:,} | "
              f"{percent(entry['line_covered'], entry['line_total'])} |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: coverage-layers.py SUMMARY.json")
    main(sys.argv[1])
