# Process helpers shared by the scripts (demo, soak, multihost, the bench
# scripts). Source it after setting `script_name`; every process a script
# starts is recorded with `started PID NAME` and stopped by its PID, never
# by a name.

say() { echo "$script_name: $*"; }
fail() { echo "$script_name: error: $*" >&2; exit 1; }
skip() { echo "$script_name: skipped: $*"; exit 77; }

pids=()
names=()

started() {  # PID NAME
  pids+=("$1")
  names+=("$2")
}

alive() { kill -0 "$1" 2>/dev/null; }

stop_pid() {  # PID [NAME]: TERM, wait up to 5 s, then KILL
  local pid=$1 name=${2:-process} i
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    sleep 0.1
  done
  echo "$script_name: $name (pid $pid) did not stop; killing it" >&2
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

stop_started() {  # every recorded process, the last started first
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop_pid "${pids[i]}" "${names[i]:-process}"
  done
  pids=()
  names=()
}

# Called between the tries of wait_until (the demo checks its programs there).
wait_hook=:

wait_until() {  # SECONDS WHAT COMMAND...: poll COMMAND until it succeeds, else fail naming WHAT
  local limit=$1 what=$2 i
  shift 2
  for ((i = 0; i < limit * 5; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    "$wait_hook"
    sleep 0.2
  done
  fail "timed out after $limit s waiting for $what"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Starts omniNames on a free loopback port with its data in DATADIR, its
# output in LOG; sets nsport and nspid and records it. Extra arguments come
# before the command (such as a launcher that detaches it). ns_transport=ssl
# serves TLS only (the transport preloaded by the launcher's environment).
start_naming_service() {  # DATADIR LOG [LAUNCHER...]
  local datadir=$1 log=$2 attempt candidate i
  shift 2
  nsport=""
  for attempt in 1 2 3 4 5; do
    candidate=$((20000 + RANDOM % 40000))
    port_in_use "$candidate" && continue
    "$@" omniNames -start "$candidate" -always -datadir "$datadir" \
      -ORBendPoint "giop:${ns_transport:-tcp}:127.0.0.1:$candidate" >"$log" 2>&1 &
    nspid=$!
    for ((i = 0; i < 25; i++)); do
      port_in_use "$candidate" && break
      kill -0 "$nspid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$nspid" 2>/dev/null && port_in_use "$candidate"; then
      nsport=$candidate
      started "$nspid" omniNames
      return 0
    fi
    kill -TERM "$nspid" 2>/dev/null
    wait "$nspid" 2>/dev/null
  done
  fail "could not start omniNames on a loopback port (log: $log)"
}

# The run file the demo writes: KEY=VALUE lines (naming_service, interface,
# state and one <name>_pid per process). Prints VALUE of KEY, "" when absent.
run_value() {  # FILE KEY
  sed -n "s/^$2=//p" "$1" 2>/dev/null | tail -n 1
}
