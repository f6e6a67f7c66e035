#!/usr/bin/env bash
# Message-thread CPU with the plug-in's editor open in a real window under
# Xvfb, audio running, for one or more bundles side by side. Runs alternate
# between the bundles so that a busy machine weighs on all of them alike;
# the median of the runs is reported per bundle and scale.
#   bash scripts/editor-cpu.sh [--bundle PATH]... [--scale S]... [--runs K] [--seconds N] [--set NAME=VALUE]...
# Defaults: this tree's bundle, scales 1.0 and 2.0, 5 runs of 20 s each.
# Needs the release build (bash scripts/test.sh) and xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${BUILD_DIR:-build}/tools/quorvale_editor_cpu
bundles=()
scales=()
runs=5
seconds=20
extra=()

while (($#)); do
    case "$1" in
    --bundle) bundles+=("$2"); shift 2 ;;
    --scale) scales+=("$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --set) extra+=(--set "$2"); shift 2 ;;
    *) echo "editor-cpu: unknown option $1" >&2; exit 2 ;;
    esac
done

((${#bundles[@]})) || bundles=("${BUILD_DIR:-build}/source/QuorvaleFX_artefacts/Release/VST3/Quorvale FX.vst3")
((${#scales[@]})) || scales=(1.0 2.0)
[[ -x "$tool" ]] || { echo "editor-cpu: $tool is missing; build first" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The tool's own messages are kept aside and shown only when a run fails, so
# that a missing bundle or display says why instead of ending the script.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

declare -A results
for scale in "${scales[@]}"; do
    for ((run = 1; run <= runs; ++run)); do
        for i in "${!bundles[@]}"; do
            status=0
            output=$(xvfb-run -a -s "-screen 0 2000x1400x24" "$tool" "${bundles[$i]}" --scale "$scale" \
                --seconds "$seconds" "${extra[@]}" 2>"$errors") || status=$?
            line=$(grep "message thread" <<<"$output" || true)
            if ((status != 0)) || [[ -z "$line" ]]; then
                echo "editor-cpu: bundle $((i + 1)) (${bundles[$i]}) at scale $scale, run $run failed" \
                    "(exit status $status):" >&2
                cat "$errors" >&2
                [[ -z "$output" ]] || echo "$output" >&2
                exit $((status != 0 ? status : 1))
            fi
            echo "bundle $((i + 1)) run $run: $line"
            percent=$(sed -E 's/.*message thread ([0-9.]+) %.*/\1/' <<<"$line")
            results["$i/$scale"]+="$percent "
        done
    done
done

echo
for i in "${!bundles[@]}"; do
    echo "bundle $((i + 1)): ${bundles[$i]}"
    for scale in "${scales[@]}"; do
        echo "  scale $scale: median $(tr ' ' '\n' <<<"${results["$i/$scale"]}" | grep . | median) % of a core" \
            "(runs: ${results["$i/$scale"]})"
    done
done
