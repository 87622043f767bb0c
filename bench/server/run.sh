#!/usr/bin/env bash
# The server beside nginx (access log off, fetching the same 4 KiB file over HTTP/1.0) and
# beside PostgreSQL (durable 4 KiB-row inserts, one per transaction), each a throwaway peer
# started here on a free port in a temporary folder, then the growth run. Two nginx run side
# by side: one worker for the one-core figures, a worker per core for the every-core ones.
# bash bench/server/run.sh <build-dir> [bench_server options, e.g. --growth no --rounds 5]
set -euo pipefail
build=$(cd "${1:?usage: run.sh <build-dir> [options]}" && pwd)
shift

install_packages() {
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y "$@" >/dev/null 2>&1 \
        || { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$@" >/dev/null; }
}

postgres_bin() {
    ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { install_packages nginx; nginx=$(command -v nginx || echo /usr/sbin/nginx); }
pg_bin=$(postgres_bin)
[ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || { install_packages postgresql; pg_bin=$(postgres_bin); }

cmake --build "$build" --target bench_server >/dev/null
bench=$build/bench/server/bench_server

work=$(mktemp -d "${TMPDIR:-/tmp}/tavik-bench-server.XXXXXX")
chmod 755 "$work"
# PostgreSQL refuses to run as root: the cluster belongs to nobody then.
if [ "$(id -u)" -eq 0 ]; then
    as_postgres() { runuser -u nobody -- "$@"; }
else
    as_postgres() { "$@"; }
fi
pg_data=$work/postgres
stop_peers() {
    local pid_file
    for pid_file in "$work"/nginx-*.pid; do
        [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
    done
    [ -f "$pg_data/postmaster.pid" ] \
        && as_postgres "$pg_bin/pg_ctl" -D "$pg_data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap stop_peers EXIT

mkdir -p "$work/www"
# start_nginx <name> <worker_processes>: prints the port it listens on.
start_nginx() {
    local name=$1 workers=$2 port
    port=$("$bench" --free-port)
    mkdir -p "$work/$name"
    cat >"$work/$name.conf" <<CONF
worker_processes $workers;
pid $work/$name.pid;
error_log $work/$name/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/$name/body;
    proxy_temp_path $work/$name/proxy;
    fastcgi_temp_path $work/$name/fastcgi;
    uwsgi_temp_path $work/$name/uwsgi;
    scgi_temp_path $work/$name/scgi;
    server {
        listen 127.0.0.1:$port;
        root $work/www;
    }
}
CONF
    "$nginx" -e "$work/$name/error.log" -c "$work/$name.conf" -p "$work/$name"
    echo "$port"
}
nginx_one_port=$(start_nginx nginx-one 1)
nginx_every_port=$(start_nginx nginx-every auto)

pg_port=$("$bench" --free-port)
mkdir -p "$pg_data"
[ "$(id -u)" -ne 0 ] || chown nobody "$pg_data"
as_postgres "$pg_bin/initdb" -D "$pg_data" -U bench --auth=trust -E UTF8 >/dev/null
as_postgres "$pg_bin/pg_ctl" -D "$pg_data" -l "$pg_data/server.log" -w \
    -o "-p $pg_port -k $pg_data -c listen_addresses=127.0.0.1" start >/dev/null
"$pg_bin/psql" -q -h 127.0.0.1 -p "$pg_port" -U bench -d postgres \
    -c "CREATE TABLE rows (id bigserial PRIMARY KEY, body text NOT NULL)"
# 4096 characters that do not compress, so that every row takes its 4 KiB.
echo "INSERT INTO rows (body) VALUES ('$(head -c 3072 /dev/urandom | base64 -w0)');" \
    >"$work/insert.sql"

"$bench" --work "$work/tavik" --nginx-root "$work/www" \
    --nginx-port "$nginx_one_port" --nginx-pid-file "$work/nginx-one.pid" \
    --nginx-every-core-port "$nginx_every_port" --nginx-every-core-pid-file "$work/nginx-every.pid" \
    --pgbench "$pg_bin/pgbench" --pg-port "$pg_port" --pg-user bench --pg-db postgres \
    --pg-script "$work/insert.sql" "$@"
