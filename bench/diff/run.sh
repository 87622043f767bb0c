#!/usr/bin/env bash
# diffTexts beside diff-match-patch (npm, under node) on the same ~100 KB texts.
# bash bench/diff/run.sh <build-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <build-dir>}" && pwd)

install_packages() {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y "$@" >/dev/null 2>&1 \
        || { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$@" >/dev/null; }
}

command -v node >/dev/null && command -v npm >/dev/null || install_packages nodejs npm
peer=$build/bench-node
if [ ! -f "$peer/node_modules/diff-match-patch/package.json" ]; then
    npm install --prefix "$peer" --no-audit --no-fund diff-match-patch >/dev/null
fi

cmake --build "$build" --target bench_diff >/dev/null
NODE_PATH=$peer/node_modules "$build/bench/diff/bench_diff" \
    --node-script "$here/dmp.js" --work "$build/bench-diff" --repeat 5
