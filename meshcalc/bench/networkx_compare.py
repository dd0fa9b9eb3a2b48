#!/usr/bin/env python3
"""meshcalc's whole run beside networkx's single-source Dijkstra.

For each size, sets up an installation with a generated network (the
benchmark's shape: 20 parts, 8 connections per system, 20 callout systems,
cost mode) through meshcalc_bench_install, then alternates runs of the
meshcalc program (the whole process, start-up and every output included)
with networkx.single_source_dijkstra on the same graph: the links meshcalc
routes over, weighted by link cost plus the bias of one hop. Building the
networkx graph is not timed. Prints medians with min and max, meshcalc's
peak memory, and how many times faster meshcalc is.

  networkx_compare.py [--build DIR] [--sizes 3000,30000,300000] [--runs 5]

networkx comes from the distribution (python3-networkx); the peak memory
is read through GNU time (/usr/bin/time, package time).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def load_graph(path, networkx):
    graph = networkx.DiGraph()
    with open(path) as f:
        source = int(f.readline().split()[1])
        for line in f:
            a, b, w = line.split()
            graph.add_edge(int(a), int(b), weight=float(w))
    graph.add_node(source)
    return graph, source


def run_meshcalc(binary, config):
    """Wall seconds of one whole run."""
    quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
             (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(binary, [binary, "!" + config], os.environ, file_actions=quiet)
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("meshcalc failed with status %d" % status)
    return wall


def meshcalc_peak_mb(binary, config):
    """Peak resident memory of one run, as GNU time reports it (a child's
    own peak as this process sees it would include this process's)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", binary, "!" + config],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1]) / 1024.0


def spread(values, scale=1000.0):
    return "%8.1f (%.1f-%.1f)" % (statistics.median(values) * scale,
                                  min(values) * scale, max(values) * scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--sizes", default="3000,30000,300000")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    try:
        import networkx
    except ImportError:
        sys.exit("networkx is missing: apt-get install -y python3-networkx")

    bindir = os.path.join(os.path.abspath(args.build), "bin")
    meshcalc = os.path.join(bindir, "meshcalc")
    install = os.path.join(bindir, "meshcalc_bench_install")
    scratch = tempfile.mkdtemp(prefix="meshcalc-vs-networkx-")
    print("networkx %s; %d alternating runs each; times in ms: median (min-max)"
          % (networkx.__version__, args.runs))
    print("%9s %9s %24s %24s %10s %10s" % ("systems", "links", "meshcalc whole run",
                                          "networkx dijkstra", "ratio", "peak MB"))
    try:
        for size in [int(s) for s in args.sizes.split(",")]:
            root = os.path.join(scratch, str(size)) + "/"
            config = subprocess.run([install, "--root", root, "--systems", str(size)],
                                    check=True, capture_output=True,
                                    text=True).stdout.strip()
            graph, source = load_graph(root + "graph.txt", networkx)
            run_meshcalc(meshcalc, config)  # first run writes the outputs
            peak = meshcalc_peak_mb(meshcalc, config)
            mesh, nx = [], []
            for _ in range(args.runs):
                mesh.append(run_meshcalc(meshcalc, config))
                start = time.perf_counter()
                networkx.single_source_dijkstra(graph, source, weight="weight")
                nx.append(time.perf_counter() - start)
            ratios = [n / m for n, m in zip(nx, mesh)]
            print("%9d %9d %24s %24s %9.1fx %10.1f" % (
                size, graph.number_of_edges(), spread(mesh), spread(nx),
                statistics.median(ratios), peak))
            shutil.rmtree(root)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
