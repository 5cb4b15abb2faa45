#!/usr/bin/env bash
# Prints where the last test run's time went: the ten slowest tests and the time per test binary, read
# from the XML results each test shard writes (build-test/test-results/ unless a folder is given).
set -euo pipefail
dir=${1:-"$(dirname "$0")/../build-test/test-results"}
[ -d "$dir" ] || { echo "no test results in $dir: run ./test.sh first" >&2; exit 1; }
python3 - "$dir" <<'PY'
import glob, os, sys
import xml.etree.ElementTree as ET

cases, binaries, shards = [], {}, {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.xml"))):
    binary = os.path.basename(path).split(".")[0]
    root = ET.parse(path).getroot()
    seconds = float(root.get("time", "0"))
    binaries[binary] = binaries.get(binary, 0.0) + seconds
    shards[binary] = max(shards.get(binary, 0.0), seconds)
    for case in root.iter("testcase"):
        cases.append((float(case.get("time", "0")), f"{case.get('classname')}.{case.get('name')}", binary))

print("Ten slowest tests (seconds):")
for seconds, name, binary in sorted(cases, reverse=True)[:10]:
    print(f"  {seconds:7.2f}  {name}  ({binary})")
print("\nTime per binary (seconds: all shards together, longest shard):")
for binary, seconds in sorted(binaries.items(), key=lambda item: -item[1]):
    print(f"  {seconds:7.1f}  {shards[binary]:6.1f}  {binary}")
print(f"\n  {sum(binaries.values()):7.1f}  in all, {len(cases)} tests")
PY
