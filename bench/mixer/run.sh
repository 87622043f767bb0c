#!/usr/bin/env bash
# Mixer throughput: source-seconds mixed per second of wall time by the game's mixer with
# 8, 32 and 64 voices, beside `sox -m` mixing the same generated files in the same run
# (22050 Hz 16-bit mono in, 22050 Hz 16-bit stereo out, sox without dither), the best of
# several runs each. The goal is loading plus mixing at least 10 times as fast as sox at
# every voice count; the last column tells whether it is met.
#     bash bench/mixer/run.sh <build-dir>
set -euo pipefail
build=${1:?usage: run.sh <build-dir>}
bench=$build/bench/mixer/bench_mixer
seconds=${MIXER_BENCH_SECONDS:-20}
goal=10
runs=${MIXER_BENCH_RUNS:-5}

command -v sox >/dev/null || { echo "sox is missing (scripts/install-deps installs it)" >&2; exit 1; }
cmake --build "$build" --target bench_mixer >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One tone per voice, all of the same length.
for voice in $(seq 64); do
    sox -n -r 22050 -c 1 -b 16 "$work/voice$voice.wav" \
        synth "$seconds" sine $((110 + voice * 7)) vol 0.5
done

# Prints the best wall time of the sox mix, in seconds.
sox_best_seconds() {
    local best= run start end elapsed
    for run in $(seq "$runs"); do
        start=$(date +%s%N)
        sox -D -m "$@" -r 22050 -c 2 -b 16 -t raw /dev/null
        end=$(date +%s%N)
        elapsed=$((end - start))
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.6f", ns / 1e9 }'
}

printf '%-7s %14s %14s %12s %12s %12s   %s\n' voices "mixer mix" "mixer load+mix" "sox -m" \
    "ratio mix" "ratio l+m" "goal: l+m >= ${goal}x sox -m"
for voices in 8 32 64; do
    files=()
    for voice in $(seq "$voices"); do files+=("$work/voice$voice.wav"); done
    read -r mix load_and_mix < <("$bench" "$runs" "${files[@]}" 2>/dev/null)
    sox_seconds=$(sox_best_seconds "${files[@]}")
    awk -v v="$voices" -v s="$seconds" -v mix="$mix" -v lm="$load_and_mix" -v t="$sox_seconds" \
        -v goal="$goal" 'BEGIN {
        sox = v * s / t
        verdict = lm / sox >= goal ? "met" : "NOT met"
        printf "%-7d %14.0f %14.0f %12.0f %11.1fx %11.1fx   %s\n", v, mix, lm, sox, mix / sox,
            lm / sox, verdict
    }'
done
echo "(source-seconds per second of wall time; best of $runs runs of $seconds s voices)"
