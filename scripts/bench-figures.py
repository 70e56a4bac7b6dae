#!/usr/bin/env python3
"""Runs benchmarks of one build, or of two side by side, and prints the figures as Markdown.

  scripts/bench-figures.py [--before BUILD] [--after BUILD] [--rounds N] [--min-time S]
                           PROGRAM FILTER FIELD [FIELD...]

PROGRAM is the program's path below the build folder (bench/physics/bench_physics), FILTER a
--benchmark_filter, each FIELD "real_time", "cpu_time" or a counter's name. With --before the two
builds run in turns, round after round, so that both meet the same load on a shared machine; each
cell lists every round's figure, and the last column the ratio of the medians (after / before)
of the first field. The performance guide's tables are made with this (scripts/performance-figures.sh).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def run(build, program, bench_filter, min_time):
    path = os.path.join(build, program)
    command = [path, f"--benchmark_filter={bench_filter}", "--benchmark_format=json"]
    if min_time is not None:
        command.append(f"--benchmark_min_time={min_time}")
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{path} failed ({done.returncode}): {done.stderr[-2000:]}")
    results = {}
    for bench in json.loads(done.stdout)["benchmarks"]:
        if "error_message" in bench:
            sys.exit(f"{path}: {bench['name']}: {bench['error_message']}")
        if bench.get("run_type") == "aggregate":
            continue
        results[bench["name"]] = bench
    return results


def value(bench, field):
    if field not in bench:
        sys.exit(f"{bench['name']} has no field {field!r}: {sorted(bench)}")
    figure = float(bench[field])
    # Times in the benchmark's own unit; rates inverted by the benchmark are seconds: show µs.
    if field not in ("real_time", "cpu_time") and figure < 1e-2:
        return figure * 1e6, "µs"
    return figure, bench.get("time_unit", "") if field in ("real_time", "cpu_time") else ""


def cell(values):
    shown = []
    for figure, unit in values:
        shown.append(f"{figure:.4g}")
    unit = values[0][1] if values else ""
    return " / ".join(shown) + (f" {unit}" if unit else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before")
    parser.add_argument("--after", default="build/release")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--min-time", type=float)
    parser.add_argument("program")
    parser.add_argument("filter")
    parser.add_argument("fields", nargs="+")
    args = parser.parse_args()

    sides = [("before", args.before), ("after", args.after)] if args.before else [("after", args.after)]
    rounds = {side: [] for side, _ in sides}
    for _ in range(args.rounds):
        for side, build in sides:
            rounds[side].append(run(build, args.program, args.filter, args.min_time))

    names = list(rounds["after"][0])
    header = ["benchmark"]
    for side, _ in sides:
        header += [f"{field} ({side})" if args.before else field for field in args.fields]
    if args.before:
        header.append(f"after / before ({args.fields[0]})")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name in names:
        row = [f"`{name}`"]
        medians = {}
        for side, _ in sides:
            for field in args.fields:
                values = [value(r[name], field) for r in rounds[side] if name in r]
                row.append(cell(values) if values else "—")
                if field == args.fields[0] and values:
                    medians[side] = statistics.median(v for v, _ in values)
        if args.before:
            ratio = medians["after"] / medians["before"] if medians.get("before") else float("nan")
            row.append(f"{ratio:.3f}")
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
