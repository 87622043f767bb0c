#!/usr/bin/env bash
# The search index: building it over 10 000 generated pages, searches per second through
# a real server, and the commit rate of a server with the index beside one without.
# bash bench/search/run.sh <build-dir> [bench_search options, e.g. --rounds 5 --seconds 3]
set -euo pipefail
build=$(cd "${1:?usage: run.sh <build-dir> [options]}" && pwd)
shift
cmake --build "$build" --target bench_search >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tavik-bench-search.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/search/bench_search" --work "$work" "$@"
