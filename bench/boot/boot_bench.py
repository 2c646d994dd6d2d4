#!/usr/bin/env python3
"""Boot benchmarks of the real player against nginx on loopback (TLS, a CA made
for the run), five full runs each, min / median / max:

  P3  applying a large revision (a few hundred files, tens of MB) from a data
      folder at revision 100, unthrottled (--fixed-dt), next to a peer that
      does the same work with standard tools: curl fetches the same files
      from the same server one after the other, unzip unpacks the same
      archives, and sync(1) flushes every file written, as the shell does.
  P5  a second start with nothing to update, unthrottled, to the game's
      Main(), by phase, next to the shell's own --run-scripts start of the
      same game.

  bench/boot/boot_bench.py [--runs N] [--keep DIR]
"""

import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build", "default")
SHELL = os.path.join(BUILD, "app", "shell")
PACK = os.path.join(BUILD, "tools", "pack", "pack")
GAME = os.path.join(ROOT, "game")
INFO_PATH = "version/upgrade/client_update_config"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_tls(folder):
    os.makedirs(folder)
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca-key.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server-key.pem", "server.csr", "server-cert.pem"))
    ext = os.path.join(folder, "server.ext")
    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
         "-subj", "/CN=bench CA", "-keyout", ca_key, "-out", ca])
    run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
         "-keyout", key, "-out", csr])
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
         "-extfile", ext, "-out", cert])
    return ca, cert, key


def large_overlay(folder, archives=10, files_per_archive=20, file_kb=100, bundles=200, bundle_kb=50):
    """Scripts in `archives` top folders and `bundles` one-asset bundles, all
    of bytes that do not compress."""
    rand = open("/dev/urandom", "rb")
    for a in range(archives):
        for f in range(files_per_archive):
            path = os.path.join(folder, "lua", "Bench%02d" % a, "blob%02d.txt" % f)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(rand.read(file_kb * 1024))
    with open(os.path.join(GAME, "bundles.json")) as f:
        spec = json.load(f)
    for b in range(bundles):
        key = "Bench/Blob%03d" % b
        path = os.path.join(folder, "Resources", key + ".txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(rand.read(bundle_kb * 1024))
        spec["bundles"].append({"name": "bench%03d" % b, "isbase": False, "dependencies": [], "assets": [key]})
    with open(os.path.join(folder, "bundles.json"), "w") as f:
        json.dump(spec, f)


class World:
    def __init__(self, base):
        self.base = base
        self.port = free_port()
        self.url = "https://127.0.0.1:%d/" % self.port
        self.ca, cert, key = make_tls(os.path.join(base, "tls"))
        content = os.path.join(base, "content")
        self.package = os.path.join(base, "package")
        run([PACK, "--game", GAME, "--no-progress", "--package", self.package, "--content", content,
             "--server-url", self.url])
        overlay = os.path.join(base, "overlay")
        large_overlay(overlay)
        run([PACK, "--game", GAME, "--no-progress", "--overlay", overlay, "--revision", "101", "--content", content,
             "--server-url", self.url])
        self.content = content
        nginx_dir = os.path.join(base, "nginx")
        os.makedirs(os.path.join(nginx_dir, "tmp"))
        with open(os.path.join(ROOT, "tools", "pack", "nginx.conf.in")) as f:
            conf = f.read()
        for k, v in {"@PORT@": str(self.port), "@ROOT@": content, "@CERT@": cert, "@KEY@": key,
                     "@RUN@": nginx_dir}.items():
            conf = conf.replace(k, v)
        with open(os.path.join(nginx_dir, "nginx.conf"), "w") as f:
            f.write(conf)
        self.nginx = subprocess.Popen(["nginx", "-p", nginx_dir + "/", "-c", os.path.join(nginx_dir, "nginx.conf"),
                                       "-e", os.path.join(nginx_dir, "error.log"), "-g",
                                       "daemon off; master_process off;"])
        for _ in range(200):
            if subprocess.run(["curl", "-sf", "--cacert", self.ca, "-o", "/dev/null",
                               self.url + INFO_PATH + "?channel=2001_dev"]).returncode == 0:
                break
            time.sleep(0.05)
        with open(os.path.join(GAME, "settings", "desktop.json")) as f:
            settings = json.load(f)
        settings.update({"DebugMode": False, "HotUpdateURLHost": "127.0.0.1:%d" % self.port,
                         "CDNFolderURL": self.url + "groups/"})
        self.settings = os.path.join(base, "release.json")
        with open(self.settings, "w") as f:
            json.dump(settings, f)
        self.cache = os.path.join(base, "cache")
        os.makedirs(self.cache)

    def close(self):
        self.nginx.terminate()
        self.nginx.wait()

    def shell(self, data, extra=()):
        """Runs the player; returns [(seconds since start, line)]."""
        cmd = [SHELL, "--package", self.package, "--data", data, "--cache", self.cache, "--settings", self.settings,
               "--ca-file", self.ca, "--log", "--headless", "--quit-after-boot", "--fixed-dt", "0.0333333",
               "--frames", "10000000"] + list(extra)
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        lines = []
        for line in proc.stdout:
            lines.append((time.monotonic() - start, line.rstrip("\n")))
        proc.wait()
        lines.append((time.monotonic() - start, "<exit %d>" % proc.returncode))
        return lines


def at(lines, text):
    for t, line in lines:
        if text in line:
            return t, line
    raise RuntimeError("no line with %r:\n%s" % (text, "\n".join(l for _, l in lines[-40:])))


def stats(values):
    return "%.3f / %.3f / %.3f" % (min(values), statistics.median(values), max(values))


def bench_p3(world, runs):
    # A data folder extracted at revision 100 (the info names 101 from the start,
    # so the first start both extracts and updates; we keep the state before
    # the update by asking for revision 100's info first).
    info_dir = os.path.join(world.content, INFO_PATH)
    infos = {name: open(os.path.join(info_dir, name)).read() for name in os.listdir(info_dir) if name.endswith(".txt")}
    info101 = json.loads(infos["default.txt"])
    info100 = dict(info101, SvnVersion=100, MinSvnVersion=100, ServerURL=world.url + "rev/100/")
    for name in infos:
        with open(os.path.join(info_dir, name), "w") as f:
            json.dump(info100, f)
    seed = os.path.join(world.base, "data-100")
    world.shell(seed)
    for name, text in infos.items():
        with open(os.path.join(info_dir, name), "w") as f:
            f.write(text)
    # The files the update fetches, as the shell's log lists them.
    shell_times, frames_per_file, peer_times, urls = [], [], [], None
    for i in range(runs):
        data = os.path.join(world.base, "data-p3-%d" % i)
        shutil.copytree(seed, data, symlinks=True)
        lines = world.shell(data)
        t0, first = at(lines, "AppUpdate: downloading ")
        t1, last = at(lines, "AppUpdate: revision 101 recorded")
        shell_times.append(t1 - t0)
        f0 = int(first.split("frame ")[1].split(")")[0])
        done = at(lines, "AppUpdate: downloaded ")[1]
        f1 = int(done.split("frame ")[1].split(")")[0])
        files = int(done.split("downloaded ")[1].split(" files")[0])
        frames_per_file.append((f1 - f0) / files)
        urls = [l.split("AppUpdate: file ")[1].split(" ", 1)[1] for _, l in lines if "AppUpdate: file " in l]
        shutil.rmtree(data)
    total_bytes = 0
    for i in range(runs):
        peer = os.path.join(world.base, "peer-%d" % i)
        os.makedirs(os.path.join(peer, "dl"))
        config = os.path.join(world.base, "curl-%d.cfg" % i)
        with open(config, "w") as f:
            for n, url in enumerate(urls):
                f.write('url = "%s"\noutput = "%s"\n' % (url, os.path.join(peer, "dl", "%04d" % n)))
        start = time.monotonic()
        subprocess.run(["curl", "-sf", "--cacert", world.ca, "-K", config], check=True)
        written = []
        for n, url in enumerate(urls):
            path = os.path.join(peer, "dl", "%04d" % n)
            if url.endswith(".zip"):
                out = os.path.join(peer, "lua" if "/lua/" in url else "ab")
                listing = subprocess.run(["unzip", "-Z1", path], check=True, stdout=subprocess.PIPE, text=True).stdout
                subprocess.run(["unzip", "-q", "-o", path, "-d", out], check=True)
                written += [os.path.join(out, name) for name in listing.split() if not name.endswith("/")]
            else:
                written.append(path)
        subprocess.run(["sync"] + written, check=True)
        peer_times.append(time.monotonic() - start)
        total_bytes = sum(os.path.getsize(os.path.join(peer, "dl", "%04d" % n)) for n in range(len(urls)))
        shutil.rmtree(peer)
    return {"files": len(urls), "bytes": total_bytes, "shell": shell_times, "peer": peer_times,
            "frames_per_file": frames_per_file}


def bench_p5(world, runs):
    data = os.path.join(world.base, "data-p5")
    world.shell(data)  # extracts and updates once
    phases = {"process start": [], "extraction check": [], "info round trip": [], "version check": [],
              "run state": [], "total": []}
    for _ in range(runs):
        lines = world.shell(data)
        t_start = at(lines, "AppStartup: checking")[0]
        t_check = at(lines, "nothing to extract")[0]
        t_ask = at(lines, "AppUpdate: asking for the hot-update info")[0]
        t_info = at(lines, "AppUpdate: hot-update info:")[0]
        t_decision = at(lines, "AppUpdate: decision")[0]
        t_main = at(lines, "[demo] Main: the demo game starts")[0]
        phases["process start"].append(t_start)
        phases["extraction check"].append(t_check - t_start)
        phases["info round trip"].append(t_info - t_ask)
        phases["version check"].append(t_decision - t_info)
        phases["run state"].append(t_main - t_decision)
        phases["total"].append(t_main)
    peer = []
    for _ in range(runs):
        lines = world.shell(data, ["--run-scripts"])
        peer.append(at(lines, "[demo] Main: the demo game starts")[0])
    return phases, peer


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="full runs of each side (default 5)")
    parser.add_argument("--keep", help="work in this folder and keep it (default: a temporary folder)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    for tool in (SHELL, PACK):
        if not os.path.exists(tool):
            sys.exit("boot_bench: %s is not built (cmake --build build/default --target shell pack)" % tool)
    base = args.keep or tempfile.mkdtemp(prefix="boot-bench-")
    os.makedirs(base, exist_ok=True)
    world = World(base)
    try:
        p3 = bench_p3(world, args.runs)
        p5, p5_peer = bench_p5(world, args.runs)
    finally:
        world.close()
        if not args.keep:
            shutil.rmtree(base, ignore_errors=True)
    print("P3: apply revision 101, %d files, %.1f MB, %d runs (min / median / max)" %
          (p3["files"], p3["bytes"] / 1e6, args.runs))
    print("  shell           %s s" % stats(p3["shell"]))
    print("  curl+unzip+sync %s s" % stats(p3["peer"]))
    print("  ratio (median)  %.2f" % (statistics.median(p3["shell"]) / statistics.median(p3["peer"])))
    print("  frames per file %s" % stats(p3["frames_per_file"]))
    print("P5: a second start with nothing to update, to the game's Main() (min / median / max, s)")
    for name, values in p5.items():
        print("  %-17s %s" % (name, stats(values)))
    print("  --run-scripts     %s" % stats(p5_peer))
    print("  ratio (median)    %.2f" % (statistics.median(p5["total"]) / statistics.median(p5_peer)))


if __name__ == "__main__":
    main()
