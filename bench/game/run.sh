#!/usr/bin/env bash
# The game's frame cost (advance plus readLevel, then painting the view) with 250, 1000 and 2000 sprites on
# screen, half of them collidable, against the 10 ms tick of the frame timer.
# bash bench/game/run.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?usage: run.sh <build-dir>}" && pwd)

cmake --build "$build" --target bench_game >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/game/bench_game" --frames 300 --warmup 30
