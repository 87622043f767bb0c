#!/usr/bin/env bash
# wikiToHtml beside cmark on generated pages of the same size and shape.
# bash bench/wikimarkup/run.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?usage: run.sh <build-dir>}" && pwd)

install_packages() {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y "$@" >/dev/null 2>&1 \
        || { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$@" >/dev/null; }
}

command -v cmark >/dev/null || install_packages cmark

cmake --build "$build" --target bench_wikimarkup >/dev/null
"$build/bench/wikimarkup/bench_wikimarkup" --cmark "$(command -v cmark)" --work "$build/bench-wikimarkup" --repeat 7
