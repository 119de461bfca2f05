#!/usr/bin/env python3
"""The README's ways to run a balance study on a cluster hold together with the game.

The Kubernetes indexed Job: a valid manifest whose completions and parallelism are the number of
slices its command asks for, whose pods know their slice ($JOB_COMPLETION_INDEX), play on the CPUs
their limit gives them and write inside the mounted volume; its command runs (with fewer players).
The Slurm example: every option it gives scripts/cluster_sim.sh or the simulator is one they take.

    tests/app/sim_manifest_test.py README TIGERHUNT CLUSTER_SIM
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

import yaml

readme_path, tigerhunt, cluster_sim = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def block_after(text, marker, language):
    """The first fenced block of `language` after `marker`."""
    at = text.find(marker)
    m = re.compile(r"^```" + language + r"\n(.*?)^```$", re.S | re.M).search(text, at) if at >= 0 else None
    if not m:
        raise SystemExit(f"FAIL: no ```{language} block after {marker!r} in the README")
    return m.group(1)


def options_of(command):
    """The --options a program's usage names."""
    r = subprocess.run(command, capture_output=True, text=True)
    return set(re.findall(r"--[a-z][a-z-]*", r.stderr + r.stdout))


readme = open(readme_path, encoding="utf-8").read()
sim_options = options_of([tigerhunt, "sim", "--no-such-option"])
script_options = options_of(["bash", cluster_sim])
if not sim_options or not script_options:
    raise SystemExit("FAIL: cannot read the options from the usage of tigerhunt sim or cluster_sim.sh")

# ---- Kubernetes
job = yaml.safe_load(block_after(readme, "*On Kubernetes*", "yaml"))
# Kubernetes keeps an object's wanted state under one field; the Job's and its pod template's.
BODY = "spec"
job_body = job.get(BODY, {})
pod = job_body.get("template", {}).get(BODY, {})
check(job.get("apiVersion") == "batch/v1" and job.get("kind") == "Job", "the manifest is not a batch/v1 Job")
check(job_body.get("completionMode") == "Indexed", "the Job's completionMode is not Indexed")
check(pod.get("restartPolicy") == "Never", "the pods' restartPolicy is not Never (backoffLimitPerIndex needs it)")
containers = pod.get("containers", [])
check(len(containers) == 1, "the pod has not one container")
container = containers[0] if containers else {}
command = container.get("command", [])
check(command[:2] == ["sh", "-c"] and len(command) == 3, "the command is not sh -c with one line")
words = shlex.split(command[-1]) if command else []
check(words[:2] == ["tigerhunt", "sim"], "the command is not tigerhunt sim")
args = {}
for i, w in enumerate(words[2:], 2):
    if w.startswith("--"):
        check(w in sim_options, f"tigerhunt sim has no option {w}")
        args[w] = words[i + 1] if i + 1 < len(words) and not words[i + 1].startswith("--") else None

shard = re.fullmatch(r"\$JOB_COMPLETION_INDEX/(\d+)", args.get("--shard") or "")
if check(shard, "the command's --shard is not $JOB_COMPLETION_INDEX/N"):
    slices = int(shard.group(1))
    check(job_body.get("completions") == slices, f"completions is {job_body.get('completions')}, the command plays {slices} slices")
    check(job_body.get("parallelism") == slices, f"parallelism is {job_body.get('parallelism')}, not {slices}")

limits = container.get("resources", {}).get("limits", {})
requests = container.get("resources", {}).get("requests", {})
check(str(limits.get("cpu")) == args.get("--jobs"), f"--jobs {args.get('--jobs')} is not the CPU limit {limits.get('cpu')}")
check(str(requests.get("cpu")) == str(limits.get("cpu")), "the pod requests other CPUs than its limit")

out = args.get("--out") or ""
check("$JOB_COMPLETION_INDEX" in out, "each pod's --out is not its own slice's folder")
mounts = {m.get("name"): m.get("mountPath") for m in container.get("volumeMounts", [])}
volumes = {v.get("name") for v in pod.get("volumes", [])}
inside = [name for name, path in mounts.items() if path and out.startswith(path.rstrip("/") + "/")]
check(inside, f"--out {out} is not inside a mounted volume")
check(all(name in volumes for name in inside), "the mounted volume is not one of the pod's volumes")

# The command itself, as a pod of index 3 runs it: 40 players of a minute rather than 10,000 of a
# week, its volume a temporary folder (so only when the command writes nowhere else).
if inside and command:
    with tempfile.TemporaryDirectory() as work:
        mount = mounts[inside[0]].rstrip("/") + "/"
        line = re.sub(r"--players \d+", "--players 40", command[-1])
        line = re.sub(r"--days \d+", "--days 1 --sessions-per-day 1 --minutes 1", line)
        line = line.replace("tigerhunt sim", shlex.quote(tigerhunt) + " sim", 1).replace(mount, work + "/")
        r = subprocess.run(["sh", "-c", line], env={**os.environ, "JOB_COMPLETION_INDEX": "3"},
                           capture_output=True, text=True)
        run_json = os.path.join(out.replace(mount, work + "/").replace("$JOB_COMPLETION_INDEX", "3"), "run.json")
        if check(r.returncode == 0, f"the pod's command failed ({r.returncode}): {r.stderr.strip()}") and check(
                os.path.isfile(run_json), f"the pod's command wrote no {run_json}"):
            run = open(run_json, encoding="utf-8").read()
            check(re.search(r'"present": \[\s*3\s*\]', run), "the pod of index 3 did not play slice 3")

# ---- Slurm
example = block_after(readme, "*On Slurm*", "sh")
for line in example.replace("\\\n", " ").splitlines():
    code = line.split("#", 1)[0].strip()
    comment = line.split("#", 1)[1] if "#" in line else ""
    if code.startswith("scripts/cluster_sim.sh"):
        words = shlex.split(code)
        cut = words.index("--") if "--" in words else len(words)
        script_part, sim_args = words[1:cut], words[cut + 1:]
        for w in script_part:
            if w.startswith("--"):
                check(w in script_options, f"the README gives cluster_sim.sh {w}, which it does not take")
        for w in sim_args:
            if w.startswith("--"):
                check(w in sim_options, f"the README gives tigerhunt sim {w} through cluster_sim.sh")
    elif comment.strip().startswith("--"):
        option = comment.split()[0]
        check(option in script_options, f"the README tells of cluster_sim.sh {option}, which it does not take")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok: the README's Kubernetes Job and Slurm example hold together with the game")
