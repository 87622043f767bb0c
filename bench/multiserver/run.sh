#!/usr/bin/env bash
# Fetch and commit rates of 1, 2 and 4 servers sharing one PostgreSQL database, beside one
# server on its file store, on a throwaway cluster of scripts/start-postgres (a private
# one: its own TMPDIR, so that no cluster of a test run is stopped).
# bash bench/multiserver/run.sh <build-dir> [bench_multiserver options, e.g. --seconds 5]
set -euo pipefail
build=$(cd "${1:?usage: run.sh <build-dir> [options]}" && pwd)
shift
root=$(cd "$(dirname "$0")/../.." && pwd)

cmake --build "$build" --target bench_multiserver >/dev/null
bench=$build/bench/multiserver/bench_multiserver

work=$(mktemp -d "${TMPDIR:-/tmp}/tavik-bench-multiserver.XXXXXX")
chmod 755 "$work"
export TMPDIR=$work
cleanup() {
    "$root/scripts/start-postgres" --stop || true
    rm -rf "$work"
}
trap cleanup EXIT
eval "$("$root/scripts/start-postgres")"

"$bench" --work "$work/tavik" "$@"
