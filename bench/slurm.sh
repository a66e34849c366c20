#!/usr/bin/env bash
# A hunt on a real (one-node) Slurm cluster, as docs/hunting.md describes it:
#   bench/slurm.sh [BIN_DIR]          (as root; BIN_DIR defaults to build/bin)
#
# Starts munged, slurmctld and slurmd from Debian's packages in the foreground, with a
# throw-away configuration in a temporary folder; submits
#   tessellon-search --all 6 --format squares --shard $SLURM_ARRAY_TASK_ID/8 --positions
# on wamerican-huge as an 8-task array job in which task 3 is stopped by SIGTERM, as a time
# limit stops it (its job script sends it two seconds after the start: a slowed-down task no
# longer outlasted a one-minute limit reliably), reads from its standard error where to go on, resubmits the rest of that shard with --from, merges
# the shards with the command of docs/hunting.md and compares the result with one process's output.
# Every task writes a certificate (--certificate; task 3's says where it was stopped, its rest
# has one of its own); two tasks run again on another thread count must give byte for byte the
# same certificates (cmp), and --check-certificates checks the set against the merged output.
# Stops everything it started and removes the folder. Prints what it does and ends with
# "slurm: identical" (status 0) or says what differed (status 1).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "slurm: run as root (the daemons run as root in a throw-away configuration)" >&2
  exit 2
fi
scripts/install-packages slurm-wlm munge wamerican-huge
bin="$(cd "${1:-build/bin}" && pwd)"
for program in tessellon-search tessellon-dict; do
  [ -x "$bin/$program" ] || { echo "slurm: $bin/$program missing: build first" >&2; exit 2; }
done
export LC_ALL=C

work="$(mktemp -d /tmp/tessellon-slurm-XXXXXX)"
chmod 755 "$work"
pids=()
stop_all() {
  # Jobs first, then the daemons, each by the process id this script started.
  if [ -n "${SLURM_CONF:-}" ]; then scancel --quiet --user=root 2>/dev/null || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT

say() { echo "slurm: $*"; }

# --- munge: a fresh key, its own socket ---------------------------------------------------
mkdir -p "$work/munge"
chmod 711 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged --foreground --force --key-file="$work/munge/munge.key" \
  --socket="$work/munge/munge.socket" --pid-file="$work/munge/munged.pid" \
  --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed" \
  >"$work/munge/munged.out" 2>&1 &
pids+=($!)

# --- Slurm: one node, this machine ----------------------------------------------------------
node="$(hostname -s)"
cpus="$(nproc)"
memory_mb=$(($(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 / 2))
port=$((20000 + RANDOM % 20000))
mkdir -p "$work/state" "$work/spool" "$work/jobs"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=tessellon
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
KillWait=10
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory_mb State=UNKNOWN
PartitionName=hunt Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
  if sinfo -h -o '%T' 2>/dev/null | grep -qE '^(idle|mixed|allocated)'; then break; fi
  sleep 1
done
sinfo -h -o '%T' | grep -qE '^(idle|mixed|allocated)' || {
  say "the node did not come up"; tail -20 "$work/slurmctld.log" "$work/slurmd.log" >&2; exit 1
}
say "cluster up: node $node, $cpus CPUs ($(sinfo --version))"

# --- the hunt ---------------------------------------------------------------------------------
dic="$work/huge.dic"
"$bin/tessellon-dict" convert /usr/share/dict/american-english-huge "$dic" --yes >/dev/null
cd "$work/jobs"
threads=$(((cpus + 7) / 8))
cat >hunt.sh <<EOF
#!/bin/bash
# One shard and its certificate (PREFIX, default cert, then the task and SUFFIX: cert3.json);
# task 3 gets SIGTERM after two seconds, as a time limit sends it; THREADS overrides the
# threads.
cert="\${PREFIX:-cert}\$SLURM_ARRAY_TASK_ID\${SUFFIX:-}.json"
if [ "\$SLURM_ARRAY_TASK_ID" = 3 ] && [ "\${SLOW:-1}" = 1 ]; then
  "$bin/tessellon-search" --dic "$dic" --threads 1 --all 6 --format squares \\
    --shard \$SLURM_ARRAY_TASK_ID/8 --positions --certificate "\$cert" "\$@" &
  sleep 2
  kill -TERM \$!
  wait \$!
  exit
fi
exec "$bin/tessellon-search" --dic "$dic" --threads \${THREADS:-$threads} --all 6 \\
  --format squares --shard \$SLURM_ARRAY_TASK_ID/8 --positions --certificate "\$cert" "\$@"
EOF
chmod +x hunt.sh
start=$(date +%s)
job=$(sbatch --parsable --array=0-7 --cpus-per-task=$threads --time=1 \
  --output=shard%a.txt --error=shard%a.err hunt.sh)
say "submitted array job $job: 8 shards of --all 6 --format squares --positions"
wait_for() {
  while squeue -h -j "$1" 2>/dev/null | grep -q .; do sleep 2; done
}
wait_for "$job"
say "array job done after $(($(date +%s) - start)) s:"
for task in 0 1 2 3 4 5 6 7; do
  state=$(scontrol -o show job "${job}_$task" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2)
  say "  task $task: ${state:-?}, $(wc -l <shard$task.txt) lines, standard error: $(tr '\n' ' ' <shard$task.err)"
done

# --- task 3 goes on from where it was stopped -------------------------------------------------
message=$(cat shard3.err)
word=$(sed -n 's/.*run again with --from \([A-Z]*\) (position \([0-9]*\)).*/\1/p' <<<"$message")
position=$(sed -n 's/.*run again with --from \([A-Z]*\) (position \([0-9]*\)).*/\2/p' <<<"$message")
if [ -z "$word" ]; then
  say "task 3 did not say where to go on (it was to be stopped): $message"
  exit 1
fi
awk -F'\t' -v p="$position" '$1 < p' shard3.txt >shard3a.txt
rm shard3.txt
again=$(sbatch --parsable --array=3 --cpus-per-task=$threads --time=10 \
  --export=ALL,SLOW=0,SUFFIX=b --output=shard3b.txt --error=shard3b.err hunt.sh \
  --from "$word")
say "task 3 resubmitted as job $again with --from $word (its lines from position $position dropped)"
wait_for "$again"
say "  resumed: $(wc -l <shard3b.txt) lines, standard error: $(tr '\n' ' ' <shard3b.err)"

say "  task 3's certificate: $(grep -E '"(ended|resume_word|resume_position)"' cert3.json | tr -d ' \n')"

# --- a sample of tasks again, on another thread count: the same certificates -----------------
other=$((threads > 1 ? 1 : 2))
sample=$(sbatch --parsable --array=1,6 --cpus-per-task=$other --time=10 \
  --export=ALL,SLOW=0,THREADS=$other,PREFIX=again --output=/dev/null \
  --error=again%a.err hunt.sh)
wait_for "$sample"
for task in 1 6; do
  if [ -f "again$task.json" ] && cmp -s "cert$task.json" "again$task.json"; then
    say "task $task again on $other thread(s): the same certificate"
  else
    say "task $task again on $other thread(s): a DIFFERENT certificate"
    cmp "cert$task.json" "again$task.json" || true
    exit 1
  fi
done

# --- merge (docs/hunting.md's command) and compare with one process ------------------------
LC_ALL=C sort -m -s -t "$(printf '\t')" -k1,1n shard0.txt shard1.txt shard2.txt shard3a.txt \
  shard3b.txt shard4.txt shard5.txt shard6.txt shard7.txt >merged.txt
cut -f2- merged.txt >all.txt
say "check of the certificates:"
if ! "$bin/tessellon-search" --check-certificates cert0.json cert1.json cert2.json cert3.json \
  cert3b.json cert4.json cert5.json cert6.json cert7.json --output merged.txt >check.txt \
  2>check.err; then
  sed 's/^/slurm:   /' check.txt check.err
  say "the certificates do NOT hold"
  exit 1
fi
sed 's/^/slurm:   /' check.txt check.err
"$bin/tessellon-search" --dic "$dic" --all 6 --format squares >one.txt
say "merged: $(wc -l <all.txt) lines; one process: $(wc -l <one.txt) lines"
if cmp -s all.txt one.txt; then
  say "identical ($(md5sum <all.txt | cut -c1-32))"
else
  say "DIFFERENT: $(cmp all.txt one.txt 2>&1 | head -1)"
  exit 1
fi
