#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every suite: the host's own tests
# (ctest), the interface's logic in Node, the interface in headless Chromium, and the real
# window under a virtual display. Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --with-tests || { echo "0 passed, 1 failed"; exit 1; }

mkdir -p build/test-results
passed=0
failed=0

printf '[folioloom] host tests (ctest)\n'
ctest --test-dir build/host --output-on-failure -j"$(nproc)" 2>&1 | tee build/test-results/ctest.txt | tail -n 5
summary=$(grep -E '^[0-9]+% tests passed' build/test-results/ctest.txt | tail -n 1)
if [ -n "$summary" ]; then
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
else
  echo "[folioloom] ctest ran no test or did not finish"
  failed=$((failed + 1))
fi

# Logic and pages run two files at a time; the window's suites one at a time, since they
# share one display and send real X keys and clicks to whatever window has the focus.
run_vitest() {
  local key=$1 name=$2 workers=$3
  shift 3
  printf '[folioloom] %s\n' "$name"
  xvfb-run -a -s '-screen 0 1600x1000x24' npx vitest run "$@" --maxWorkers="$workers" --minWorkers=1 \
    --reporter=default --reporter=json --outputFile.json="build/test-results/vitest-${key}.json"
  local counts
  counts=$(node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    // a file whose tests all passed can still fail (a hook that threw): it counts as one failure
    const failedSuites = r.testResults.filter((s) => s.status === "failed" && !s.assertionResults.some((a) => a.status === "failed")).length;
    console.log(r.numPassedTests, r.numFailedTests + failedSuites);
  ' "build/test-results/vitest-${key}.json" 2>/dev/null) || counts="0 1"
  local vp vf
  read -r vp vf <<<"$counts"
  passed=$((passed + vp))
  failed=$((failed + vf))
}
rm -f build/test-results/vitest-*.json
run_vitest interface 'interface tests (vitest: Node and headless Chromium)' 2 --project unit --project browser
run_vitest window 'window tests (vitest: the WebKitGTK window under Xvfb)' 1 --project host

echo "${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
