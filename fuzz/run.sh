#!/usr/bin/env bash
# Runs each fuzz target for a while, one at a time, and sums up runs and findings per target.
# Usage: fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]   (default: every target)
# New inputs go to BUILD_DIR/corpus/<target>, crashes to BUILD_DIR/artifacts/<target>/; the seed
# corpus in fuzz/corpus stays as it is.
set -uo pipefail

build_dir=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
seeds=$(cd "$(dirname "$0")/corpus" && pwd)
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for folder in "$seeds"/*/; do
        targets+=("$(basename "$folder")")
    done
fi

summary=()
failed=0
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target"
    log="$build_dir/logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    echo "== $target: $seconds s"
    "$build_dir/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$seeds/$target" >"$log" 2>&1
    status=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    if [ "$status" -eq 0 ]; then
        summary+=("$target: ${runs:-?} runs, no finding")
    else
        failed=1
        summary+=("$target: ${runs:-?} runs, FINDING (exit $status), see $log and $artifacts/")
        grep -E 'property broken|ERROR:|runtime error|terminate called|Test unit written' "$log"
    fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
