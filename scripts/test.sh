#!/usr/bin/env bash
# Set-up with everything the tests need, build, then every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
MG_BUILD_TESTING=ON bash scripts/build.sh
cd build
# The end-to-end tests drive real windows by mouse and keyboard under Xvfb;
# on a loaded machine a click can come too early, so the tests that failed
# get one more run. A real fault fails both; a test that passed only on its
# retry is named at the end, so a flaky test is seen and fixed, not hidden.
if ctest --output-on-failure -j2 --timeout 300; then
    exit 0
fi
mapfile -t failed < <(cut -d: -f2- Testing/Temporary/LastTestsFailed.log)
echo "Running the ${#failed[@]} failed test(s) once more"
ctest --output-on-failure -j2 --timeout 300 --rerun-failed
echo
echo "Passed only on the retry (flaky; fix them):"
printf '    %s\n' "${failed[@]}"
