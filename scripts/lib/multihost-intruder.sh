# Sourced by scripts/multihost --tls: a fourth host on the bridge tries every
# kind of call with every kind of wrong certificate, against the components
# (by their references) and the naming service; each try must be refused
# while the three hosts keep streaming at their rate.
#
# Uses from multihost: ns, addr, ns_switch, made, out, bin, root, nsaddr,
# in_ns, rtctl, counters, rate_between, links, check, fail, say, tls_dir,
# ssl_library, base_capture, base_composer.

make_intruder() {  # the fourth namespace, 10.213.0.4
  ns[intruder]="$tag-intruder"
  addr[intruder]=10.213.0.4
  ip netns add "${ns[intruder]}" || return 1
  made+=("${ns[intruder]}")
  ip -n "$ns_switch" link add to-intruder type veth peer name eth0 netns "${ns[intruder]}" || return 1
  ip -n "$ns_switch" link set to-intruder master br0 up || return 1
  ip -n "${ns[intruder]}" link set lo up || return 1
  ip -n "${ns[intruder]}" addr add "${addr[intruder]}/24" dev eth0 || return 1
  ip -n "${ns[intruder]}" link set eth0 up || return 1
  in_ns intruder ping -c 1 -W 2 "${addr[composer]}" >/dev/null 2>&1 || true
}

# The intruders' settings files: none (plain IIOP), self-signed, another
# authority, expired, revoked. Each trusts the fleet's authority, so only its
# own certificate is wrong. Made before the programs start: they read the
# revocation list once, at start.
make_intruder_certs() {
  local d="$tls_dir/intruders"
  mkdir -p "$d"
  "$root/scripts/make-certs" "$d/other" --hosts other-authority --tools "" >/dev/null || return 1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
    -subj "/O=Skyplan fleet/OU=host/CN=self-signed" -keyout "$d/self.key" -out "$d/self.crt" 2>/dev/null || return 1
  cat "$d/self.key" "$d/self.crt" >"$d/self-signed.pem" && chmod 600 "$d/self-signed.pem"
  "$root/scripts/make-certs" "$tls_dir" --hosts expired --tools "" --startdate 20200101000000Z \
    --enddate 20200102000000Z >/dev/null || return 1
  "$root/scripts/make-certs" "$tls_dir" --hosts revoked --tools "" >/dev/null || return 1
  "$root/scripts/make-certs" "$tls_dir" --revoke revoked >/dev/null || return 1
  : >"$d/none.conf"
  local who pem
  for who in self-signed other-authority expired revoked; do
    case $who in
      self-signed) pem="$d/self-signed.pem" ;;
      other-authority) pem="$d/other/other-authority.pem" ;;
      *) pem="$tls_dir/$who.pem" ;;
    esac
    printf '%s\n' "corba.ssl.certificate_authority_file: $tls_dir/ca.crt" "corba.ssl.key_file: $pem" >"$d/$who.conf"
  done
  convert -size 320x240 xc:gray "$d/frame.png" 2>/dev/null || return 1
}

# A stringified reference from the naming service, looked up by the fleet's
# tool over TLS.
resolve_ior() {  # NAME (e.g. SkyplanComposer0)
  local path
  path=$(rtctl ls 2>/dev/null | awk -v n="$1.rtc" '{ p = $1; sub(/^\/[^\/]*\//, "", p) } p ~ "/" n "$" { print p; exit }')
  [ -n "$path" ] || return 1
  printf '%s\n' "sslCAFile = $tls_dir/ca.crt" "sslKeyFile = $tls_dir/rtctl.pem" "sslKeyPassword = unencrypted" \
    "clientTransportRule = * ssl" >"$tls_dir/nameclt.cfg"
  in_ns composer env OMNIORB_CONFIG="$tls_dir/nameclt.cfg" LD_PRELOAD="$ssl_library" \
    nameclt -ORBInitRef "NameService=corbaloc:ssliop:$nsaddr/NameService" resolve "$path" 2>/dev/null | tr -d ' \n'
}

intrude() {
  echo
  make_intruder || { check "the intruder's host is made" 1; return; }
  say "a fourth host (${addr[intruder]}) tries its way in"
  local composer_ior capture_ior
  composer_ior=$(resolve_ior SkyplanComposer0)
  capture_ior=$(resolve_ior Octograb0)
  [[ $composer_ior == IOR:* && $capture_ior == IOR:* ]] || { check "the components' references are found" 1; return; }
  local frames=()
  for _ in 1 2 3 4 5 6 7 8; do frames+=("$tls_dir/intruders/frame.png"); done

  local t0 before
  t0=$(date +%s.%N)
  before=$(counters Octograb0 SkyplanComposer0)
  local intruders=(none self-signed other-authority expired revoked)
  local tries=("list names" "read a profile" "deactivate" "set a configuration value" "connect a port"
               "put a record" "call a service setter" "notify_connect flood")
  # Each try: the component by its reference, and (where the call goes
  # through names) the naming service. A try is refused when rtctl fails or,
  # for ls, shows no component state.
  declare -A refused total
  local who try target args r output conf
  for who in "${intruders[@]}"; do
    conf="$tls_dir/intruders/$who.conf"
    for try in "${tries[@]}"; do
      for target in component naming; do
        case "$try/$target" in
          "list names/component") continue ;;
          "list names/naming") args=(ls) ;;
          "read a profile/component") args=(cat "$composer_ior") ;;
          "read a profile/naming") args=(cat SkyplanComposer0) ;;
          "deactivate/component") args=(deactivate "$composer_ior") ;;
          "deactivate/naming") args=(deactivate SkyplanComposer0) ;;
          "set a configuration value/component") args=(conf "$composer_ior" set Angle_B -45) ;;
          "set a configuration value/naming") args=(conf SkyplanComposer0 set Angle_B -45) ;;
          "connect a port/component")
            args=(connect "$capture_ior:MultiCaptureDataOut" "$composer_ior:MultiCaptureDataIn" --property
                  dataport.allow_dup_connection=YES) ;;
          "connect a port/naming")
            args=(connect Octograb0:MultiCaptureDataOut SkyplanComposer0:MultiCaptureDataIn --property
                  dataport.allow_dup_connection=YES) ;;
          "put a record/component") args=(inject "$composer_ior:MultiCaptureDataIn" --images "${frames[@]}") ;;
          "put a record/naming") args=(inject SkyplanComposer0:MultiCaptureDataIn --images "${frames[@]}") ;;
          "call a service setter/component")
            args=(call "$composer_ior:SkyplanControlServ" SkyplanComposeMode SetSkyplanComposeMode 0) ;;
          "call a service setter/naming")
            args=(call SkyplanComposer0:SkyplanControlServ SkyplanComposeMode SetSkyplanComposeMode 0) ;;
          "notify_connect flood/component") args=(flood "$capture_ior" "$composer_ior") ;;
          "notify_connect flood/naming") continue ;;
        esac
        local n=1 ok=0 i
        if [ "${args[0]}" = flood ]; then
          # Twenty connects back to back, each a notify_connect on both ports.
          n=20
          for ((i = 0; i < n; i++)); do
            in_ns intruder timeout 20 "$bin/rtctl" --conf "$conf" --ns "corbaloc:ssliop:$nsaddr" connect \
              "${args[1]}:MultiCaptureDataOut" "${args[2]}:MultiCaptureDataIn" --property \
              dataport.allow_dup_connection=YES >/dev/null 2>&1 || ((ok++))
          done
        else
          output=$(in_ns intruder timeout 20 "$bin/rtctl" --conf "$conf" --ns "corbaloc:ssliop:$nsaddr" "${args[@]}" 2>&1)
          r=$?
          if ((r != 0)) || { [ "${args[0]}" = ls ] && ! grep -qE ' (ACTIVE|INACTIVE|ERROR)$' <<<"$output"; }; then
            ok=1
          fi
        fi
        refused[$who/$try/$target]=$ok
        total[$who/$try/$target]=$n
      done
    done
  done
  local t1 after during_capture during_composer
  t1=$(date +%s.%N)
  after=$(counters Octograb0 SkyplanComposer0)
  during_capture=$(rate_between written "${links[0]}" "$before" "$t0" "$after" "$t1")
  during_composer=$(rate_between written "${links[2]}" "$before" "$t0" "$after" "$t1")

  # The table: refused/tried per intruder, component (naming service).
  printf '    %-26s' "refused (component / naming)"
  for who in "${intruders[@]}"; do printf ' %-16s' "$who"; done
  echo
  local all=0 all_refused=0 cell
  for try in "${tries[@]}"; do
    printf '    %-26s' "$try"
    for who in "${intruders[@]}"; do
      cell=""
      for target in component naming; do
        if [ -n "${total[$who/$try/$target]:-}" ]; then
          cell+="${refused[$who/$try/$target]}/${total[$who/$try/$target]}"
          ((all += total[$who/$try/$target], all_refused += refused[$who/$try/$target]))
        else
          cell+="-"
        fi
        [ "$target" = component ] && cell+=" "
      done
      printf ' %-16s' "$cell"
    done
    echo
  done
  echo "    $all_refused of $all tries refused"
  ((all_refused == all))
  check "every intruder's try is refused" $?

  # A TLS client without any certificate, at the naming service and a component's port.
  local port
  port=$(in_ns composer ss -Htlnp 2>/dev/null | awk -v pid="${pid_of[composer]}" '$0 ~ "pid=" pid "," { sub(/.*:/, "", $4); print $4; exit }')
  local handshake=0
  for target in "$nsaddr" "${addr[composer]}:$port"; do
    # Under TLS 1.3 the server's alert comes after the client's side of the
    # handshake: the client waits a moment to read it.
    output=$({ sleep 1; } | in_ns intruder timeout 10 openssl s_client -connect "$target" -CAfile "$tls_dir/ca.crt" 2>&1)
    grep -qiE 'alert|certificate required|handshake failure' <<<"$output" && ((handshake++))
  done
  echo "    a TLS client without a certificate: $handshake of 2 handshakes refused (naming service, composer)"
  ((handshake == 2))
  check "a peer without a certificate is refused in the handshake" $?

  echo "    over the intrusion: capture writes $during_capture records/s (before $base_capture)," \
    "composer $during_composer (before $base_composer)"
  within5() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b > 0 && (a - b) / b <= 0.05 && (b - a) / b <= 0.05) }'; }
  within5 "$during_capture" "$base_capture"
  check "the capture's rate stays within 5% of its rate before" $?
  within5 "$during_composer" "$base_composer"
  check "the composer's rate stays within 5% of its rate before" $?
  [ "$(rtctl state SkyplanComposer0)" = ACTIVE ]
  check "the composer is still active" $?
  local refusals
  refusals=$(grep -c "TLS peer refused" "$out/logs/composer.log")
  echo "    the composer's log names the refused peers in $refusals lines (one a minute per subject)"
}
