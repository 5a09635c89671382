# A real Samba share for the end-to-end tests, as NAS boxes serve one: smbd
# on port 445 of a network namespace of the test's own, mounted with smbnetfs
# (FUSE) in the same namespace. Nothing outside the namespace is touched and
# no address but its own loopback is used. Sourced, not run: first
# nas_enter_namespace (before anything else, it starts the script again
# inside the namespace), then, with E2E_TMP set and e2e_lib.sh sourced,
# nas_start; nas_stop on every way out.

NAS_HOST=127.0.0.1
NAS_SHARE=photos        # read and write
NAS_SHARE_RO=photos-ro  # the same folder, read only = yes
NAS_SMBD_PID=
NAS_SMBNETFS_PID=

# Starts the calling script again inside a network and mount namespace of
# its own, or says why it cannot and ends it as skipped (status 77, which
# CTest reports as a test that did not run). Returns inside the namespace
# with its loopback up.
nas_enter_namespace() {
  if [ "${NAS_IN_NAMESPACE:-}" = 1 ]; then
    ip link set lo up || { echo "[e2e] ERROR: cannot bring up the namespace's loopback" >&2; exit 1; }
    return 0
  fi
  local why= tool
  PATH="$PATH:/usr/sbin:/sbin"
  if [ "$(id -u)" != 0 ]; then
    why="needs root for a network namespace and smbd on port 445"
  elif [ ! -e /dev/fuse ]; then
    why="no /dev/fuse for smbnetfs"
  else
    for tool in smbd pdbedit smbnetfs fusermount unshare ip setsid; do
      command -v "$tool" >/dev/null || { why="$tool is not installed"; break; }
    done
  fi
  if [ -z "$why" ] && ! unshare --net --mount true 2>/dev/null; then
    why="cannot make a network and mount namespace here"
  fi
  if [ -n "$why" ]; then
    echo "[e2e] SKIPPED the Samba share test: $why" >&2
    exit 77
  fi
  # A mount namespace too: the FUSE mount goes with it whatever happens.
  exec env NAS_IN_NAMESPACE=1 PATH="$PATH" unshare --net --mount --propagation private \
    bash "$0" "$@"
}

# The folder the share serves, as the NAS box's own disk holds it.
nas_server() { echo "$E2E_TMP/server"; }

# The share as this machine sees it through smbnetfs: SHARE is photos or
# photos-ro.
nas_mounted() { echo "$E2E_TMP/mnt/$NAS_HOST/$1"; }

nas_write_config() {
  local conf=$1 dir=$2 server=$3
  cat >"$conf" <<EOF
[global]
  server role = standalone server
  interfaces = lo
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  private dir = $dir/private
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  pid directory = $dir/pid
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log/smbd.%m
  passdb backend = tdbsam:$dir/private/passdb.tdb
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  # mangled names stays at its default (illegal): a name Windows forbids
  # is shown under a made-up 8.3 stand-in, as on a NAS box.
[$NAS_SHARE]
  path = $server
  read only = no
[$NAS_SHARE_RO]
  path = $server
  read only = yes
EOF
}

# Starts smbd and mounts both shares with smbnetfs; dies when either does
# not come up.
nas_start() {
  local dir="$E2E_TMP/samba" home="$E2E_TMP/smbhome" i
  mkdir -p "$dir"/{private,lock,state,cache,pid,ncalrpc,log} "$home/.smb" "$(nas_server)" \
    "$E2E_TMP/mnt"
  nas_write_config "$dir/smb.conf" "$dir" "$(nas_server)"
  printf 'fenmarrow\nfenmarrow\n' | pdbedit -s "$dir/smb.conf" -a -u root -t >/dev/null ||
    e2e_die "pdbedit could not add the share's user"
  # smbd signals its process group when it stops: a session of its own.
  setsid smbd --foreground --no-process-group -s "$dir/smb.conf" </dev/null \
    >"$dir/log/smbd.out" 2>&1 &
  NAS_SMBD_PID=$!
  for i in $(seq 300); do
    (echo >"/dev/tcp/$NAS_HOST/445") 2>/dev/null && break
    kill -0 "$NAS_SMBD_PID" 2>/dev/null || e2e_die "smbd ended: $(cat "$dir/log/smbd.out")"
    sleep 0.1
  done
  (echo >"/dev/tcp/$NAS_HOST/445") 2>/dev/null || e2e_die "smbd does not answer on port 445"
  # smbnetfs ignores its auth line in a config that others may read, and
  # then every listing says "permission denied".
  cp "$dir/smb.conf" "$home/.smb/smb.conf"
  printf 'auth "root" "fenmarrow"\n' >"$home/.smb/smbnetfs.conf"
  chmod 600 "$home/.smb/smbnetfs.conf"
  HOME="$home" smbnetfs "$E2E_TMP/mnt" -f \
    -o "config=$home/.smb/smbnetfs.conf,smb_query_browsers=false" >"$dir/log/smbnetfs.out" 2>&1 &
  NAS_SMBNETFS_PID=$!
  for i in $(seq 300); do
    [ -d "$(nas_mounted "$NAS_SHARE")" ] && [ -d "$(nas_mounted "$NAS_SHARE_RO")" ] && break
    kill -0 "$NAS_SMBNETFS_PID" 2>/dev/null ||
      e2e_die "smbnetfs ended: $(cat "$dir/log/smbnetfs.out")"
    sleep 0.1
  done
  [ -d "$(nas_mounted "$NAS_SHARE")" ] || e2e_die "the share did not show in the smbnetfs mount"
  e2e_log "Samba $(smbd --version | cut -d' ' -f2) serves $(nas_server) on $NAS_HOST:445," \
    "mounted at $E2E_TMP/mnt"
}

# Unmounts the shares and stops smbnetfs and smbd (and smbd's children),
# whatever state they are in. Safe to call more than once.
nas_stop() {
  if [ -n "$NAS_SMBNETFS_PID" ]; then
    fusermount -u "$E2E_TMP/mnt" 2>/dev/null || fusermount -uz "$E2E_TMP/mnt" 2>/dev/null || true
    kill "$NAS_SMBNETFS_PID" 2>/dev/null || true
    wait "$NAS_SMBNETFS_PID" 2>/dev/null || true
    NAS_SMBNETFS_PID=
  fi
  if [ -n "$NAS_SMBD_PID" ]; then
    kill -TERM -- "-$NAS_SMBD_PID" 2>/dev/null || kill "$NAS_SMBD_PID" 2>/dev/null || true
    wait "$NAS_SMBD_PID" 2>/dev/null || true
    # Children that outlived the main process, by the group it leads.
    kill -KILL -- "-$NAS_SMBD_PID" 2>/dev/null || true
    NAS_SMBD_PID=
  fi
}

# Under Wine, the drive letters S: (the share) and R: (the read-only one),
# as a mapped network drive would be, and the Windows path of FOLDER under
# one of them. (winepath cuts paths at 260 characters: built here.)
nas_map_drives() {
  ln -sfn "$(nas_mounted "$NAS_SHARE")" "$WINEPREFIX/dosdevices/s:"
  ln -sfn "$(nas_mounted "$NAS_SHARE_RO")" "$WINEPREFIX/dosdevices/r:"
}

# The library FOLDER (a folder of the share) as the program is given it:
# HOW is linux or wine, SHARE photos or photos-ro.
nas_library() {
  local how=$1 share=$2 folder=$3
  if [ "$how" = wine ]; then
    local letter=S:
    [ "$share" = "$NAS_SHARE_RO" ] && letter=R:
    echo "$letter\\${folder//\//\\}"
  else
    echo "$(nas_mounted "$share")/$folder"
  fi
}

# Runs the program with the given arguments, as from a shell, and keeps its
# exit status in $status, its output in $E2E_TMP/out and $E2E_TMP/err (lines
# ended as on Linux).
nas_run() {
  status=0
  (cd "$E2E_TMP" && e2e_cli_exec "$how" "$program" "$@") >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
    status=$?
  sed -i 's/\r$//' "$E2E_TMP/out" "$E2E_TMP/err"
}

nas_expect_status() {
  local expected=$1 what=$2
  [ "$status" = "$expected" ] || {
    e2e_fail "$what: exit status $status, expected $expected"
    sed 's/^/  out: /' "$E2E_TMP/out" >&2
    sed 's/^/  err: /' "$E2E_TMP/err" >&2
  }
}

# Fails WHAT unless the output file FILE holds LINE as a whole line.
nas_expect_line() {
  local file=$1 line=$2 what=$3
  grep -qxF -- "$line" "$file" || {
    e2e_fail "$what: no line \"$line\" in:"
    sed 's/^/  /' "$file" >&2
  }
}
